// The address screen: the list of customers in columns 0 to 20, the scroll bar in column 21, the
// form of the current customer from column 23 on.
#include "addresses/address_screen.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "addresses/address_record.h"
#include "addresses/customer_search.h"
#include "pc/keys.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace addresses {
namespace {

using namespace toolkit;

// The extended codes of the screen's own hotspots.
constexpr uint8_t kListClick = 200, kFormClick = 201, kBarUp = 202, kBarDrag = 203, kBarDown = 204;
constexpr uint8_t kCtrlPrintScreen = 0x72;
// An extended key has character 0 and its code in the high byte, so kListClick (200) becomes
// 0xC800. Run then finds c == 0 and e == 200, and treats clicks and keys in one switch.
constexpr uint16_t ExtendedWord(uint8_t code) { return uint16_t(code << 8); }

constexpr int kListRows = 25;
constexpr uint8_t kLastRow = 24, kListWidth = 21, kBar = 21;
// The marker moves over rows 1 to 23, between the two end arrows. The small arrows stop at row 21
// because the frame's lines begin in the bar's column on rows 22 and 23.
constexpr uint8_t kFirstMarkerRow = 1, kLastMarkerRow = 23, kLastArrowRow = 21;
constexpr uint8_t kCurrentRowAttribute = 0x71;  // blue on light grey
constexpr std::chrono::milliseconds kDragRepeat{100};

// One input place of the form. The length is both the limit for typing and the width that is
// blanked and drawn, so a change must leave room on the row.
struct Field {
  uint8_t x, y, length;
  std::string AddressRecord::*text;  // none for the salutation code
  bool phone;
};

// Fields 1 to 12; index 0 is unused.
constexpr Field kFields[] = {
    {0, 0, 0, nullptr, false},
    {34, 0, 1, nullptr, false},
    {37, 1, 30, &AddressRecord::firstName, false},
    {37, 2, 30, &AddressRecord::surname, false},
    {37, 3, 30, &AddressRecord::street, false},
    {37, 4, 30, &AddressRecord::postcodeAndTown, false},
    {37, 6, 20, &AddressRecord::telephonePrivate, true},
    {37, 7, 20, &AddressRecord::telephoneWork, true},
    {37, 8, 20, &AddressRecord::faxPrivate, true},
    {37, 9, 20, &AddressRecord::faxWork, true},
    {37, 11, 40, &AddressRecord::email, false},
    {37, 12, 40, &AddressRecord::www, false},
    {23, 15, 55, &AddressRecord::comments, false},
};
constexpr int kLastField = 12;
constexpr int kSurnameField = 3;

struct Label {
  uint8_t row;
  std::string_view text;
};
// The literal is split after \xE1 because a hexadecimal escape takes every hexadecimal digit that
// follows, and the "e" would become part of it.
constexpr Label kLabels[] = {
    {1, "Vorname:"},       {2, "Nachname:"},      {3, "Stra\xE1" "e:"}, {4, "PLZ,Wohnort:"},
    {6, "Tel.(privat):"},  {7, "Tel.(arbeit):"},  {8, "Fax (privat):"}, {9, "Fax (arbeit):"},
    {11, "eMail:"},        {12, "www:"},          {14, "Kommentare:"},
};
// Column 23 plus width 14 ends just before column 37, where most values begin. Labels are padded
// to this width.
constexpr uint8_t kLabelColumn = 23, kLabelWidth = 14;

constexpr std::string_view kCommandRow = " Neu:<Einfg>   L\x94schen:<Entf>   ResDaten:<R>  Drucken:<D>";

struct Hotspot {
  uint8_t x1, y1, x2, y2;
  uint16_t code;
};
constexpr Hotspot kScreenHotspots[] = {
    {0, 0, 20, 24, ExtendedWord(kListClick)},
    {22, 0, 79, 19, ExtendedWord(kFormClick)},
    {29, 23, 34, 23, ExtendedWord(key::kPageUp)},
    {35, 23, 37, 23, ExtendedWord(key::kPageDown)},
    {46, 23, 48, 23, ExtendedWord(key::kUp)},
    {50, 23, 52, 23, ExtendedWord(key::kDown)},
    {61, 23, 65, 23, key::kTab},
    {75, 23, 78, 23, ExtendedWord(key::kF1)},
    {kBar, 0, kBar, 0, ExtendedWord(kBarUp)},
    {kBar, 1, kBar, 23, ExtendedWord(kBarDrag)},
    {kBar, 24, kBar, 24, ExtendedWord(kBarDown)},
};
// Set and cleared by DrawCommandRow together with the text they lie on; the columns must follow
// kCommandRow, which starts in column 22.
constexpr Hotspot kCommandHotspots[] = {
    {27, 24, 33, 24, ExtendedWord(key::kInsert)},
    {45, 24, 50, 24, ExtendedWord(key::kDelete)},
    {63, 24, 65, 24, 'R'},
    {76, 24, 78, 24, 'D'},
};

std::string Spaces(size_t n) { return std::string(n, ' '); }

// Adds the scan code to a character, so a key put back by the program looks like a typed one.
uint16_t KeyWord(uint8_t character) { return uint16_t(character | (pc::keys::ScanCodeOf(character) << 8)); }

// Adds half the denominator before dividing, so 3 / 2 gives (6 + 2) / 4 = 2. This rounds correctly
// for numerators that are not negative; the denominator must be above 0.
int RoundedDivision(int64_t numerator, int64_t denominator) {
  return int((2 * numerator + denominator) / (2 * denominator));
}

// The characters the search key takes: the printable ones and the letters the file orders.
bool SearchCharacter(uint8_t c) { return (c >= 32 && c <= 154) || c == 225; }

bool BeginsWith(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }

// State of one visit to the screen. While there is a current customer, it stands at place top_ +
// listRow_ + 1 of the file, and every move must keep these in step. The file's own cursor is no
// part of this state: drawing moves it, so methods place it anew by ordinal or identifier before
// they read on.
class Screen {
 public:
  Screen(Toolkit& tk, AddressScreenContext& context) : tk_(tk), c_(context), file_(context.file) {}

  void Run();

 private:
  int32_t Count() const { return file_.EntryCount(); }
  // Identifier 0 stands for no customer, the state while the file is empty.
  bool HasCurrent() const { return current_.identifier != 0; }
  // Makes the entry the current one and also the stored state that Save compares with, so a mere
  // move does not count as a change. The record is cleared first because a failed unpacking leaves
  // earlier contents in it.
  void SetCurrent(const FileEntry& entry) {
    current_ = saved_ = entry;
    record_ = AddressRecord{};
    UnpackAddress(current_, record_);
  }

  // Drawing.
  void SetScreenHotspots();
  void DrawFrame();
  void DrawArrows(uint8_t fromRow = 1, uint8_t toRow = kLastArrowRow);
  void DrawCommandRow();
  void DrawListRow(int row, const FileEntry& entry, bool current);
  void DrawListRowAt(int row);  // the entry of that row, or a blank row past the end
  void DrawList();
  void DrawFieldValue(int field);
  void DrawForm();
  void ShowCurrent();  // highlight, form, marker
  void PaintMarker(int row);
  void FollowMarker();
  void Redraw(int row);
  void RedrawEverything();
  void ScrollList(int lines);

  // Input.
  void Save();
  void EditField(uint8_t& c, uint8_t& e);
  void SetField(int field);
  void MoveTo(int row, const FileEntry& entry);
  void LineDown();
  void LineUp();
  void PageDown();
  void PageUp();
  void ScrollTo(int top);
  int TopForMarker(int row) const;
  void ClickOnList();
  void ClickOnForm();
  void DragMarker();
  void StepMarker(int step);
  void Search();
  void ReservationQuestion();
  void NewCustomer();
  void Delete();
  bool AskForFirstCustomer();
  void Warning(uint8_t x2, std::string_view what);

  Toolkit& tk_;
  AddressScreenContext& c_;
  AddressFile& file_;
  // saved_ is the entry as the file holds it: Save compares with it and goes back to it when a
  // change is refused.
  FileEntry current_, saved_;
  AddressRecord record_;
  // The screen row of the current customer, 0 to 24.
  int listRow_ = 0;
  // The number of entries above the first visible row, so row 0 shows place top_ + 1.
  int top_ = 0;
  int marker_ = kFirstMarkerRow;
  // Decides whether the up and down keys walk through the fields or the list; the arrows in the
  // bar point to the side that has them.
  bool formFocus_ = false;
  int field_ = 1;
};

void Screen::SetScreenHotspots() {
  ClearHotspots(tk_);
  for (const Hotspot& h : kScreenHotspots) SetHotspot(tk_, h.x1, h.y1, h.x2, h.y2, h.code);
}

void Screen::DrawFrame() {
  UseColour(tk_, kLightGreen);
  UseBackgroundColour(tk_, kBlue);
  WriteAt(tk_, kBar, 0, "\x1E");
  WriteAt(tk_, kBar, kLastRow, "\x1F");
  WriteAt(tk_, kBar, 22, "\xC3" + std::string(58, '\xC4'));
  WriteAt(tk_, kBar, 23,
          "\xB3 Seite:<Bild\x18/\x19>  Zeile:<\x18>/<\x19>   Feld:<Tab>   Suche:<F1>");
  UseColour(tk_, kWhite);
  WriteAt(tk_, kLabelColumn, 0, "Anrede:   ( ) ");
  WriteAt(tk_, 65, 0, "Kunde Nr. ");
  for (const Label& l : kLabels) {
    std::string text(l.text);
    text.resize(kLabelWidth, ' ');
    WriteAt(tk_, kLabelColumn, l.row, text);
  }
  DrawArrows();
  DrawCommandRow();
}

// Writing the arrows paints the bar blue, the marker's row included, so the marker is painted
// again at the end.
void Screen::DrawArrows(uint8_t fromRow, uint8_t toRow) {
  UseColour(tk_, kLightRed);
  UseBackgroundColour(tk_, kBlue);
  for (uint8_t row = fromRow; row <= toRow; ++row) WriteAt(tk_, kBar, row, formFocus_ ? "\x10" : "\x11");
  PaintMarker(marker_);
}

// The commands belong to field 1, because in the other fields the same keys edit text. Elsewhere
// the row is blanked and its hotspots get code 0, so a click there sends none of these commands.
void Screen::DrawCommandRow() {
  UseColour(tk_, kLightGreen);
  UseBackgroundColour(tk_, kBlue);
  const bool shown = field_ == 1;
  WriteAt(tk_, 22, kLastRow, shown ? std::string(kCommandRow) : Spaces(kCommandRow.size()));
  for (const Hotspot& h : kCommandHotspots) SetHotspot(tk_, h.x1, h.y1, h.x2, h.y2, shown ? h.code : 0);
}

// Draws a full row of 21 columns: the number padded to three places, a space and the surname, as
// in "  7 Abel". The resize cuts a long surname before it could run into the bar.
void Screen::DrawListRow(int row, const FileEntry& entry, bool current) {
  std::string number = std::to_string(entry.identifier);
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  AddressRecord r;
  UnpackAddress(entry, r);
  std::string text = number + " " + r.surname;
  text.resize(kListWidth, ' ');
  UseBackgroundColour(tk_, kBlue);
  UseColour(tk_, kWhite);
  WriteAt(tk_, 0, uint8_t(row), Spaces(kListWidth));
  // The highlight covers this one write; the colours are set back below so that later drawing does
  // not inherit it.
  if (current) SetAttribute(tk_, kCurrentRowAttribute);
  WriteAt(tk_, 0, uint8_t(row), text);
  UseBackgroundColour(tk_, kBlue);
  UseColour(tk_, kWhite);
}

void Screen::DrawListRowAt(int row) {
  FileEntry entry;
  if (file_.EntryAtOrdinal(top_ + row + 1, entry)) {
    DrawListRow(row, entry, false);
  } else {
    UseColour(tk_, kWhite);
    WriteAt(tk_, 0, uint8_t(row), Spaces(kListWidth));
  }
}

// EntryAtOrdinal leaves the file's cursor behind the first visible entry, so NextEntry can supply
// the other rows without a search for each. Rows past the end are blanked. No row is highlighted;
// the caller does that afterwards.
void Screen::DrawList() {
  FileEntry entry;
  bool more = file_.EntryAtOrdinal(top_ + 1, entry);
  for (int row = 0; row < kListRows; ++row) {
    if (more) {
      DrawListRow(row, entry, false);
      more = file_.NextEntry(entry);
    } else {
      UseColour(tk_, kWhite);
      WriteAt(tk_, 0, uint8_t(row), Spaces(kListWidth));
    }
  }
}

void Screen::DrawFieldValue(int field) {
  const Field& f = kFields[field];
  UseBackgroundColour(tk_, kBlue);
  UseColour(tk_, field == kSurnameField ? kLightRed : kLightGreen);
  if (f.text == nullptr) {
    WriteAt(tk_, f.x, f.y, std::string(1, record_.salutationCode));
    WriteAt(tk_, 37, 0, Spaces(15));
    WriteAt(tk_, 37, 0, Salutation(record_.salutationCode));
    return;
  }
  std::string value = record_.*f.text;
  // A stored text may be longer than the field is wide, and the excess would overwrite what stands
  // to the right.
  value.resize(std::min<size_t>(value.size(), f.length));
  WriteAt(tk_, f.x, f.y, Spaces(f.length));
  WriteAt(tk_, f.x, f.y, value);
}

void Screen::DrawForm() {
  for (int field = 1; field <= kLastField; ++field) DrawFieldValue(field);
  UseColour(tk_, kLightGreen);
  WriteAt(tk_, 75, 0, Spaces(5));
  WriteAt(tk_, 75, 0, record_.customerNumber);
}

// Takes the red from the old row before marker_ changes, then colours the new one. Just the
// background is painted, so the arrow characters stay.
void Screen::PaintMarker(int row) {
  PaintBackground(tk_, kBar, uint8_t(marker_), kBar, uint8_t(marker_), ColourTable[kBlue]);
  marker_ = std::clamp(row, int(kFirstMarkerRow), int(kLastMarkerRow));
  PaintBackground(tk_, kBar, uint8_t(marker_), kBar, uint8_t(marker_), ColourTable[kRed]);
}

// Maps the scroll positions 0 to count - 25 onto rows 1 to 23. With 125 customers and top_ 50 it
// is 50 * 22 / 100 = 11, so row 12. Up to 25 customers nothing scrolls, and the early return also
// avoids dividing by zero.
void Screen::FollowMarker() {
  const int32_t count = Count();
  if (count <= kListRows) return;
  PaintMarker(RoundedDivision(int64_t(top_) * 22, count - kListRows) + 1);
}

void Screen::ShowCurrent() {
  DrawListRow(listRow_, current_, true);
  DrawForm();
  FollowMarker();
}

// Builds the list around the current identifier, with the customer on the wished row where
// possible. Place 40 on row 0 gives top_ 39. Place 3 on row 10 would need entries before the
// first, so top_ becomes 0 and the row 2.
void Screen::Redraw(int row) {
  FileEntry entry{"", current_.identifier};
  if (!file_.LoadDynamic(entry)) ReportLoadFailure(tk_, entry, "UpdateScreen1");
  const int ordinal = file_.EntryOrdinal(entry.identifier);
  top_ = std::max(ordinal - 1 - row, 0);
  listRow_ = ordinal - 1 - top_;
  DrawList();
  if (!file_.LoadDynamic(entry)) ReportLoadFailure(tk_, entry, "UpdateScreen2");
  current_ = entry;
  record_ = AddressRecord{};
  UnpackAddress(current_, record_);
  ShowCurrent();
}

void Screen::RedrawEverything() {
  UseColour(tk_, kLightGreen);
  UseBackgroundColour(tk_, kBlue);
  ClearInColour(tk_, kLightGreen);
  DrawFrame();
  if (HasCurrent()) Redraw(listRow_);
}

void Screen::ScrollList(int lines) {
  UseColour(tk_, kWhite);
  UseBackgroundColour(tk_, kBlue);
  ScrollRegion(tk_, 0, 0, kListWidth - 1, kLastRow, int16_t(lines));
}

// The number shown is the engine's error code plus 100, so code 15 appears as 115. It is read
// here, so no other file operation may come between the failure and this call.
void Screen::Warning(uint8_t x2, std::string_view what) {
  OpenWindow(tk_, 4, 8, x2, 10, 2, ColourTable[kWhite], ColourTable[kRed], GetPage(tk_));
  UseColour(tk_, kWhite);
  UseBackgroundColour(tk_, kRed);
  WriteAt(tk_, 5, 9, "Addressfile warning " + NumberToText(file_.LastError() + 100, 3) + std::string(what));
  WaitForKey(tk_);
  CloseWindow(tk_);
}

// Run calls this after every key. It packs the record silently and returns at once when the text
// equals the stored one; otherwise the entry is rewritten under its old identifier.
void Screen::Save() {
  FileEntry packed;
  PackAddress(record_, packed);
  if (packed.text == saved_.text) return;
  PackAddress(tk_, record_, packed);  // the user learns here why a long entry is refused
  const AddressRecord before = [&] {
    AddressRecord r;
    UnpackAddress(saved_, r);
    return r;
  }();
  const uint8_t c = OpenCentredWindow(tk_, 18, 8, 10, 1, ColourTable[kWhite], ColourTable[kRed], GetPage(tk_));
  UseColour(tk_, kWhite);
  UseBackgroundColour(tk_, kRed);
  WriteAt(tk_, uint8_t(c + 1), 9, "Am speichern ...");
  const int32_t placeBefore = file_.EntryOrdinal(packed.identifier);
  if (file_.ModifyEntry(packed)) {
    current_ = saved_ = packed;
    // Compared with the surname from saved_ as it was before the change, and reported after the
    // file has taken the entry, so the stays do not get a name that was refused.
    if (record_.surname != before.surname && c_.stays.surnameChanged)
      c_.stays.surnameChanged(record_.customerNumber, record_.surname);
    CloseWindow(tk_);
    // An entry that now sorts past a neighbour leaves its place in the list: it is shown on top.
    if (file_.EntryOrdinal(packed.identifier) != placeBefore) Redraw(0);
    return;
  }
  Warning(56, ": Unable to modify address !");
  CloseWindow(tk_);
  // The refused edit is dropped: record and list go back to the stored entry. Otherwise Save would
  // find the same difference again on the next key.
  SetCurrent(saved_);
  RedrawEverything();
}

// Edits the current field. c and e bring the key that started the edit, which is put back so that
// it becomes the first input, and they return what Run may still act on.
void Screen::EditField(uint8_t& c, uint8_t& e) {
  const Field& f = kFields[field_];
  std::string& text = record_.*f.text;
  PutBackKey(tk_, uint16_t(c | (e << 8)));
  UseBackgroundColour(tk_, kBlue);
  UseColour(tk_, field_ == kSurnameField ? kLightRed : kLightGreen);
  GotoXY(tk_, f.x, f.y);
  CheckSeparator(tk_, text, f.length);
  if (f.phone) NormalisePhoneNumber(text);
  const Key ending = LastKey(tk_);
  DrawFieldValue(field_);
  if (field_ == kSurnameField) {
    FileEntry shown = current_;
    PackAddress(record_, shown);
    // PackAddress derives the identifier from the customer number text, so the current one is put
    // back before the row is drawn. The list thus shows the new surname before it is saved.
    shown.identifier = current_.identifier;
    DrawListRow(listRow_, shown, true);
  }
  // Esc takes back the edit alone. As c becomes 0 below, Run does not see the key and the screen
  // stays open.
  if (ending.character == key::kEsc) {
    record_ = AddressRecord{};
    UnpackAddress(current_, record_);
    DrawForm();
  }
  // Enter is passed on so that Run goes to the next field. Any other ending key is swallowed; a
  // cursor key ends the edit without also moving the list.
  c = ending.character == key::kEnter ? key::kEnter : 0;
  e = 0;
}

void Screen::SetField(int field) {
  const bool commandsBefore = field_ == 1;
  field_ = field;
  // The command row changes just when field 1 is entered or left, so other moves need no drawing.
  if (commandsBefore != (field_ == 1)) DrawCommandRow();
}

void Screen::MoveTo(int row, const FileEntry& entry) {
  // The old row loses its highlight while listRow_ and current_ still describe it; after the
  // assignments below it could no longer be found.
  DrawListRow(listRow_, current_, false);
  listRow_ = row;
  SetCurrent(entry);
  ShowCurrent();
}

void Screen::LineDown() {
  FileEntry next{"", current_.identifier};
  // Loading the current entry places the file's cursor behind it, so that NextEntry gives its
  // neighbour. On the last entry nothing changes.
  file_.LoadDynamic(next);
  if (!file_.NextEntry(next)) return;
  DrawListRow(listRow_, current_, false);
  if (listRow_ < kLastRow) {
    ++listRow_;
  } else {
    // On the bottom row the list moves instead of the highlight. The old row was drawn plain
    // before, so it scrolls up without its highlight.
    ScrollList(1);
    ++top_;
  }
  SetCurrent(next);
  ShowCurrent();
}

void Screen::LineUp() {
  FileEntry previous{"", current_.identifier};
  file_.LoadDynamic(previous);
  if (!file_.PreviousEntry(previous)) return;
  DrawListRow(listRow_, current_, false);
  if (listRow_ > 0) {
    --listRow_;
  } else {
    ScrollList(-1);
    --top_;
  }
  SetCurrent(previous);
  ShowCurrent();
}

void Screen::PageUp() {
  FileEntry entry;
  // The first press goes to the top row of the visible page; scrolling begins when the highlight
  // is already there.
  if (listRow_ > 0) {
    if (file_.EntryAtOrdinal(top_ + 1, entry)) MoveTo(0, entry);
    return;
  }
  if (top_ == 0) return;
  DrawListRow(0, current_, false);
  // Scrolls up to 25 lines and fills the freed top row each time. With top_ at 10 it stops after
  // ten, at the start of the file.
  for (int step = 0; step < kListRows && top_ > 0; ++step) {
    ScrollList(-1);
    --top_;
    DrawListRowAt(0);
  }
  file_.EntryAtOrdinal(top_ + 1, entry);
  SetCurrent(entry);
  ShowCurrent();
}

void Screen::PageDown() {
  FileEntry entry;
  // A short list ends above the bottom row: three customers with top_ 0 give row 2. The first
  // press goes to this row, the next one scrolls.
  const int lastRow = std::min<int>(kLastRow, Count() - 1 - top_);
  if (listRow_ < lastRow) {
    if (file_.EntryAtOrdinal(top_ + lastRow + 1, entry)) MoveTo(lastRow, entry);
    return;
  }
  if (listRow_ < kLastRow || top_ + kListRows >= Count()) return;
  DrawListRow(kLastRow, current_, false);
  for (int step = 0; step < kListRows && top_ + kListRows < Count(); ++step) {
    ScrollList(1);
    ++top_;
    DrawListRowAt(kLastRow);
  }
  // Scrolling near the end may stop before 25 lines; the current customer is then simply the one
  // now on the bottom row.
  file_.EntryAtOrdinal(top_ + kListRows, entry);
  SetCurrent(entry);
  ShowCurrent();
}

// The reverse of FollowMarker: with 125 customers row 12 gives 11 * 100 / 22 = 50. Callers make
// sure that there are more than 25 customers, as a smaller count would give a negative top.
int Screen::TopForMarker(int row) const {
  return RoundedDivision(int64_t(row - 1) * (Count() - kListRows), 22);
}

// Scrolls the list line by line to a new top, the current entry keeping its row; a jump of a page
// or more draws the new page at once, which ends in the same picture.
void Screen::ScrollTo(int top) {
  if (top == top_) return;
  DrawListRow(listRow_, current_, false);
  // After a jump top_ already equals top, so neither loop below runs.
  if (std::abs(top - top_) >= kListRows) {
    top_ = top;
    DrawList();
  }
  while (top_ < top) {
    ScrollList(1);
    ++top_;
    DrawListRowAt(kLastRow);
  }
  while (top_ > top) {
    ScrollList(-1);
    --top_;
    DrawListRowAt(0);
  }
  FileEntry entry;
  // The row stays and the customer on it changes, so the current entry is read again from its new
  // place. The marker is left to the callers, which know the row it was moved to.
  if (file_.EntryAtOrdinal(top_ + listRow_ + 1, entry)) SetCurrent(entry);
  DrawListRow(listRow_, current_, true);
  DrawForm();
}

void Screen::StepMarker(int step) {
  if (Count() <= kListRows) return;
  const int row = std::clamp(marker_ + step, int(kFirstMarkerRow), int(kLastMarkerRow));
  ScrollTo(TopForMarker(row));
  // Painted at the chosen row, not through FollowMarker. With 30 customers rows 1 to 3 all give
  // top 0, and a marker computed from top_ would return to row 1 at each step and not get past it.
  PaintMarker(row);
}

void Screen::DragMarker() {
  for (;;) {
    const MouseReading m = ReadMouse(tk_);
    if (Count() > kListRows) {
      const int row = std::clamp(int(m.y), int(kFirstMarkerRow), int(kLastMarkerRow));
      ScrollTo(TopForMarker(row));
      PaintMarker(row);
    }
    // Tested after the scrolling, so the place where the button is released still counts and a
    // short click moves the marker once.
    if (!m.left) return;
    tk_.machine.clock().Sleep(kDragRepeat);
  }
}

void Screen::ClickOnList() {
  const MouseReading m = ReadMouse(tk_);
  FileEntry entry;
  // A click on the current row or on a blank row past the last entry changes nothing.
  if (m.y == listRow_ || !file_.EntryAtOrdinal(top_ + m.y + 1, entry)) return;
  MoveTo(m.y, entry);
}

void Screen::ClickOnForm() {
  const int row = ReadMouse(tk_).y;
  formFocus_ = true;
  DrawArrows();
  // Screen rows 0 to 4 are fields 1 to 5, rows 6 to 9 the fields of the same number, rows 11 and
  // 12 fields 10 and 11. The blank rows 5 and 10 select the field above; row 13 leaves the field
  // as it is.
  if (row <= 4) SetField(row + 1);
  else if (row <= 9) SetField(row);
  else if (row <= 12) SetField(row - 1);
  else if (row >= 14) SetField(kLastField);
}

// Incremental search: every key changes the search text or the repeat count, and the first match
// is looked up anew and shown on the top row. Enter keeps the customer found, Esc returns to the
// former one on its former row.
void Screen::Search() {
  UseColour(tk_, kLightGreen);
  UseBackgroundColour(tk_, kBlue);
  WriteAt(tk_, kBar, 20, "\xC3" + std::string(58, '\xC4'));
  WriteAt(tk_, kBar, 21, "\xB3");
  WriteAt(tk_, 23, 21, "Suche (nach Nachname):");
  const FileEntry former = current_;
  const int formerRow = listRow_;
  std::string key;
  // How often F1 was pressed since the text last changed, which is how many matches are passed
  // over.
  int repeats = 0;
  bool chosen = false;
  for (;;) {
    UseColour(tk_, kLightGreen);
    WriteAt(tk_, 46, 21, key + " ");
    GotoXY(tk_, uint8_t(46 + key.size()), 21);
    Key k;
    do k = ReadKeyWithSearch(tk_);
    while (!(k.character == 0 && k.extended == key::kF1) && k.character != key::kBackspace &&
           k.character != key::kEnter && k.character != key::kEsc && !SearchCharacter(k.character));
    if (k.character == key::kEsc) break;
    if (k.character == key::kEnter) {
      chosen = true;
      break;
    }
    if (k.character == 0) {
      ++repeats;
    } else {
      repeats = 0;
      if (k.character == key::kBackspace) {
        if (!key.empty()) key.pop_back();
      } else if (key.size() < 30) {
        key += char(k.character);
      }
    }
    // No text means no search, so the customer from before is shown again while the input goes on.
    if (key.empty()) {
      SetCurrent(former);
      Redraw(formerRow);
      continue;
    }
    FileEntry found;
    if (!file_.FindFirst(key, found)) {
      Beep(tk_);
      // The character that led to no match is taken back, so the text keeps matching the customer
      // on the screen.
      key.pop_back();
      continue;
    }
    for (int skipped = 0; skipped < repeats; ++skipped) {
      FileEntry next;
      if (!file_.NextEntry(next) || !BeginsWith(next.text, key)) {
        Beep(tk_);
        // Set back to the steps that succeeded, so further presses do not add up. With three
        // matches the third F1 beeps, repeats returns to 2 and the third match stays shown.
        repeats = skipped;
        break;
      }
      found = next;
    }
    SetCurrent(found);
    Redraw(0);
  }
  if (!chosen && current_.identifier != former.identifier) {
    SetCurrent(former);
    Redraw(formerRow);
  }
  UseColour(tk_, kLightGreen);
  WriteAt(tk_, kBar, 20, Spaces(59));
  WriteAt(tk_, kBar, 21, Spaces(59));
  // The search lines covered the bar on rows 20 and 21, so its arrows are drawn there again.
  DrawArrows(20, kLastArrowRow);
  if (chosen) ReservationQuestion();
}

void Screen::ReservationQuestion() {
  Dialog question;
  question.place = {16, 19, 43};
  question.frame = {2, ColourTable[kWhite], ColourTable[kBlue]};
  question.colour = kWhite;
  question.lines = {DialogLine::Inside(17, "Sollen f\x81r den Kunden auch gleich Reservie-"),
                    DialogLine::Inside(18, "rungsdaten eingegeben werden (j/n) ?")};
  if (AskYesNo(tk_, question, uint8_t(CentredWindowLeft(43) + 1 + 37), 18, AnswerReading::kWithSearch)) {
    // Held between 1 and 9 because the answer is a single digit key; the loop below builds the
    // allowed answers from '1' up to this number.
    const int flats = std::clamp(c_.numberOfFlats, 1, 9);
    const std::string second = "die G\x84ste (1 -> " + std::to_string(flats) + ") ?";
    Dialog which = question;
    which.place = {16, 19, 31};
    which.lines = {DialogLine::Inside(17, "In welches Appartement ziehen", -1, 1), DialogLine::Inside(18, second, -1, 1)};
    std::string answers;
    for (char f = '1'; f <= char('0' + flats); ++f) answers += f;
    const uint8_t flat = AskChoice(tk_, which, uint8_t(CentredWindowLeft(31) + 1 + 2 + second.size()), 18, answers,
                                   AnswerReading::kWithSearch);
    // The reservation table reads these as if they were typed: leave this screen, open the
    // table, a new stay in that flat for this customer, confirmed.
    for (uint8_t k : {key::kEsc, uint8_t('2'), uint8_t('a'), flat}) PutBackKey(tk_, KeyWord(k));
    PutBackKey(tk_, ExtendedWord(key::kInsert));
    // The customer number is entered digit by digit, each as its own key, in the order of the
    // text.
    for (char digit : record_.customerNumber) PutBackKey(tk_, KeyWord(uint8_t(digit)));
    for (uint8_t k : {key::kEnter, uint8_t('j'), flat}) PutBackKey(tk_, KeyWord(k));
  }
}

void Screen::NewCustomer() {
  const uint8_t attribute = GetAttribute(tk_);
  OpenWindowWithCloseBox(tk_, 10, 4, 55, 14, 2, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
  UseColour(tk_, kWhite);
  UseBackgroundColour(tk_, kBlue);
  WriteAt(tk_, 11, 5, "Bitte geben Sie die Kundendaten ein:");
  WriteAt(tk_, 11, 8, "Vorname:");
  WriteAt(tk_, 11, 9, "Nachname:");
  WriteAt(tk_, 11, 11, "Welche Anrede w\x81nschen Sie ?");
  WriteAt(tk_, 11, 12, "Herrn");
  WriteAt(tk_, 18, 12, "(1)");
  WriteAt(tk_, 11, 13, "Frau");
  WriteAt(tk_, 18, 13, "(2)");
  WriteAt(tk_, 28, 12, "Herrn und Frau");
  WriteAt(tk_, 44, 12, "(3)");
  WriteAt(tk_, 28, 13, "Familie");
  WriteAt(tk_, 44, 13, "(4)");

  AddressRecord r;
  bool abandoned = false;
  GotoXY(tk_, 25, 8);
  CheckSeparator(tk_, r.firstName, 30);
  abandoned = LastKey(tk_).character == key::kEsc;
  // The surname is asked for again until it holds something, since the file is ordered by it; Esc
  // is the way out.
  while (!abandoned && r.surname.empty()) {
    GotoXY(tk_, 25, 9);
    CheckSeparator(tk_, r.surname, 30);
    abandoned = LastKey(tk_).character == key::kEsc;
  }
  if (!abandoned) {
    GotoXY(tk_, 40, 11);
    const uint8_t code = ReadAllowedKey(tk_, Characters("1234\x1B"));
    abandoned = code == key::kEsc;
    if (!abandoned) {
      r.salutationCode = char(code);
      WriteAt(tk_, 40, 11, std::string(1, char(code)));
      WriteAt(tk_, 25, 7, Salutation(r.salutationCode));
    }
  }
  if (!abandoned) {
    formFocus_ = true;
    DrawArrows();
    // Names and salutation are known, so the form continues with the street, field 4.
    SetField(4);
    FileEntry entry;
    PackAddress(tk_, r, entry);
    // The record has no customer number yet, so the entry goes in with identifier 0. AddEntry
    // stores the new one into it, and SetCurrent takes number and form from there.
    if (file_.AddEntry(entry)) {
      c_.addressesPresent = true;
      SetCurrent(entry);
    } else {
      Warning(54, ": Unable to save address !");
    }
  }
  CloseWindow(tk_);
  // These three cells lie within the list, so they get the list's click code back once the window
  // is closed.
  SetHotspot(tk_, 12, 4, 14, 4, ExtendedWord(kListClick));
  SetAttribute(tk_, attribute);
  if (!abandoned && HasCurrent()) {
    // The form of an empty file had no list yet.
    DrawFrame();
    Redraw(0);
  }
}

// A customer with a running stay is refused before any question is asked. Otherwise the deletion
// needs a confirmation, and afterwards a neighbour becomes current.
void Screen::Delete() {
  if (c_.stays.hasStay && c_.stays.hasStay(record_.customerNumber)) {
    constexpr std::string_view kLines[] = {
        "F\x81r diesen Gast l\x84uft noch eine Reservierung! Ein Gast darf erst dann",
        "aus der Adressen-Datei gel\x94scht werden, wenn sein Aufenthalt sowohl",
        "auf der Diskette/Festplatte als auch im Arbeitsspeicher beendet ist.",
    };
    size_t width = 0;
    for (std::string_view line : kLines) width = std::max(width, line.size());
    Dialog stop;
    stop.place = {3, 8, width + 2};
    stop.colour = kWhite;
    const uint8_t c = uint8_t(CentredWindowLeft(uint8_t(width + 2)) + 1);
    stop.lines = {DialogLine::Centred(4, "= = >   S T O P   !   < = =", kLightRed, uint8_t(c + (width + 2) / 2))};
    for (size_t i = 0; i < std::size(kLines); ++i)
      stop.lines.push_back(DialogLine::Inside(uint8_t(5 + i), std::string(kLines[i]), -1, 1));
    stop.beep = true;
    ShowMessage(tk_, stop);
    return;
  }
  const std::string question = "L\x94sche Kunde " + record_.customerNumber + ": " + record_.surname;
  // The right edge grows with the question but stays between column 51, which leaves room for the
  // second line, and 79, the last one on the screen.
  const uint8_t x2 = uint8_t(std::min<size_t>(std::max<size_t>(26 + question.size(), 51), 79));
  Dialog sure;
  sure.place = {10, 13, 0, 25, x2};
  sure.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  sure.colour = kWhite;
  sure.background = kRed;
  sure.lines = {DialogLine::Inside(11, question), DialogLine::Inside(12, "Sind Sie sicher (j/n) ?")};
  if (!AskYesNo(tk_, sure, 50, 12, AnswerReading::kWithSearch)) return;

  // The place must be taken before the deletion; afterwards the identifier is no longer in the
  // file.
  const int32_t place = file_.EntryOrdinal(current_.identifier);
  if (c_.stays.deleted) c_.stays.deleted(record_.customerNumber);
  if (!file_.DeleteEntry(current_.identifier)) return;
  const int32_t count = Count();
  if (count == 0) {
    c_.addressesPresent = false;
    // Without a current entry Run skips the remaining commands and asks for a first customer.
    current_ = saved_ = FileEntry{};
    return;
  }
  // The entry that followed takes the place; after the last one the one before it moves up.
  FileEntry next;
  int row = listRow_;
  // If place 10 of 10 was deleted, count is 9: the highlight moves up a row and place 9 is shown.
  // If it was place 4, the entry that followed now has place 4 and the row stays.
  if (place > count) row = std::max(row - 1, 0);
  file_.EntryAtOrdinal(std::min(place, count), next);
  SetCurrent(next);
  Redraw(row);
}

bool Screen::AskForFirstCustomer() {
  UseColour(tk_, kLightGreen);
  UseBackgroundColour(tk_, kBlue);
  ClearInColour(tk_, kLightGreen);
  WriteAt(tk_, 0, 1, "Die Adressen-Datei ist leer !");
  WriteAt(tk_, 0, 3, "Wollen Sie die Daten des ersten Kunden eingeben (j/n) ?");
  GotoXY(tk_, 56, 3);
  const uint8_t answer = ReadAllowedKey(tk_, Characters("jJnN"));
  WriteAt(tk_, 56, 3, std::string(1, char(answer)));
  if (answer == 'n' || answer == 'N') return false;
  // Run reads this key next and opens NewCustomer, which it does in field 1 alone; field_ is
  // therefore set to 1 below.
  PutBackKey(tk_, ExtendedWord(key::kInsert));
  ClearInColour(tk_, kLightGreen);
  current_ = saved_ = FileEntry{};
  record_ = AddressRecord{};
  formFocus_ = false;
  field_ = 1;
  listRow_ = top_ = 0;
  DrawFrame();
  DrawForm();
  return true;
}

// The key loop. Each round reads a key, applies it to the record, saves a change and then carries
// out commands and moves. It ends with Esc or when the user declines to enter a first customer.
void Screen::Run() {
  const uint8_t attribute = GetAttribute(tk_);
  SetScreenHotspots();
  UseColour(tk_, kLightGreen);
  UseBackgroundColour(tk_, kBlue);
  ClearInColour(tk_, kLightGreen);
  if (Count() > 0) {
    file_.Rewind();
    FileEntry first;
    file_.NextEntry(first);
    SetCurrent(first);
    DrawFrame();
    Redraw(0);
  }
  for (;;) {
    if (Count() == 0 && !AskForFirstCustomer()) break;
    const Field& f = kFields[field_];
    GotoXY(tk_, f.x, f.y);
    const Key k = ReadKeyWithSearch(tk_);
    uint8_t c = k.character, e = k.extended;
    // The record is built anew from the current entry in each round, so what Save did not store
    // does not carry over to the next key.
    record_ = AddressRecord{};
    if (HasCurrent()) UnpackAddress(current_, record_);

    if (field_ == 1 && c >= '1' && c <= '4') {
      record_.salutationCode = char(c);
      DrawFieldValue(1);
    }
    // Printable characters and a few cursor keys start an edit. EditField then turns c into Enter
    // or 0, so a "D" typed into a text does not start the printout below.
    const bool editKey = c >= 32 || e == key::kRight || e == key::kEnd || e == key::kInsert || e == key::kDelete;
    if (field_ > 1 && editKey && HasCurrent()) EditField(c, e);
    if (c == key::kEnter && field_ < kLastField) SetField(field_ + 1);
    // Saving comes before all commands and moves, because these load another entry into current_
    // and record_ and an unsaved change would be lost.
    if (HasCurrent()) Save();

    if (c == 0 && e == key::kF1 && HasCurrent()) Search();
    if ((c == 'D' || c == 'd' || (c == 0 && e == kCtrlPrintScreen)) && HasCurrent()) PrintAddressList(tk_, file_);
    if ((c == 'R' || c == 'r') && HasCurrent()) ReservationQuestion();
    if (field_ == 1 && c == 0 && e == key::kInsert) NewCustomer();
    if (field_ == 1 && c == 0 && e == key::kDelete && HasCurrent()) Delete();
    // After the last customer was deleted, or when the new one was abandoned, there is nothing to
    // move through; the next round asks again.
    if (!HasCurrent()) continue;

    if (c == key::kTab || (c == 0 && e == key::kShiftTab)) {
      formFocus_ = !formFocus_;
      DrawArrows();
    }
    // Extended keys and clicks have c == 0 and go on to the switch. Of the characters that remain
    // Esc alone has a meaning here.
    if (c != 0) {
      if (c == key::kEsc) break;
      continue;
    }
    switch (e) {
      case key::kDown:
        // The fields wrap round: 12 % 12 + 1 leads to field 1.
        formFocus_ ? SetField(field_ % kLastField + 1) : LineDown();
        break;
      case key::kUp:
        // Upwards from field 1 it is (1 + 12 - 2) % 12 + 1 = 12, and from field 5 it is 4. Adding
        // 12 first keeps the value from going negative.
        formFocus_ ? SetField((field_ + kLastField - 2) % kLastField + 1) : LineUp();
        break;
      case key::kPageUp: PageUp(); break;
      case key::kPageDown: PageDown(); break;
      case kListClick: ClickOnList(); break;
      case kFormClick: ClickOnForm(); break;
      case kBarUp: StepMarker(-1); break;
      case kBarDown: StepMarker(1); break;
      case kBarDrag: DragMarker(); break;
      default: break;
    }
  }
  SetAttribute(tk_, attribute);
}

}  // namespace

// The Screen object lives for one visit, so row, field and focus start afresh each time; what must
// outlast it is in the context and the file.
void AddressScreen(Toolkit& tk, AddressScreenContext& context) {
  Screen screen(tk, context);
  screen.Run();
}

}  // namespace addresses
