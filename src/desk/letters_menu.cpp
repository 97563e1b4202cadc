/*
 * Leads from a typed customer number to the letters of one stay, or from "B" to a form letter for
 * many customers. LettersMenu collects the customer's stays, has the customer confirmed, lets
 * ChooseStay settle on one of several and hands it to ChooseLetters before exported documents are
 * opened. FormLetter loads the address file into a FormLetterList, whose Run gathers the marks;
 * only after they are confirmed is the export written and the editor started. Hotspots and the
 * colour attribute are shared screen state, so both paths clear or restore them when their window
 * closes.
 */
#include "desk/letters_menu.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "addresses/customer_search.h"
#include "desk/external_editor.h"
#include "desk/word_export.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace letters {
namespace {

using namespace toolkit;
using reservations::ReservationRecord;

bool IsYes(uint8_t answer) { return answer == 'j' || answer == 'J'; }
bool IsFormLetterKey(std::string_view text) { return text == "B" || text == "b"; }

void NoStaysNotice(Toolkit& tk) {
  // The "b" after \x9A is a hex digit, so the literal is split to keep it out of the escape.
  constexpr std::string_view kLines[] = {
      "\x9A" "ber diesen Gast liegen noch keine Reservierungsdaten vor, daher kann auch",
      "nichts ausgedruckt werden.",
      "Zum Eingeben bitte das entsprechende Men\x81 im Bereich \"Verwaltung\" w\x84hlen !",
  };
  Dialog dialog;
  dialog.place = {9, 13};
  dialog.colour = kWhite;
  for (size_t i = 0; i < std::size(kLines); ++i) dialog.lines.push_back(DialogLine::Inside(uint8_t(10 + i), std::string(kLines[i])));
  dialog.beep = true;
  ShowMessage(tk, dialog);
}

// The customer number typed in the window, "B" for the form letter; nothing after Esc.
std::optional<std::string> AskCustomerNumber(Toolkit& tk) {
  constexpr std::string_view kPrompt = "Bitte geben Sie die Kundennummer ein (B f\x81r Serienbrief):";
  const uint8_t attribute = GetAttribute(tk);
  ClearHotspots(tk);
  const uint8_t column = OpenCentredWindowWithCloseBox(tk, uint8_t(kPrompt.size() + 5), 9, 11, 2, ColourTable[kWhite],
                                                       ColourTable[kBlue], GetPage(tk));
  UseColour(tk, kWhite);
  UseBackgroundColour(tk, kBlue);
  WriteAt(tk, column, 10, kPrompt);
  // The search runs from the end because the prompt itself begins with a "B"; the hotspot belongs
  // on the one in the brackets.
  const uint8_t b = uint8_t(column + kPrompt.rfind('B'));
  SetHotspot(tk, b, 10, b, 10, 'B');
  GotoXY(tk, uint8_t(column + kPrompt.size() + 1), 10);
  std::optional<std::string> typed;
  // One key is read ahead so that "B" acts at once, without Enter. Any other key except Esc is put
  // back for EditLine to read as its first; an extended key goes back with its code in the high
  // byte and 0 in the low one.
  const Key first = ReadKeyWithSearch(tk);
  if (first.character == 'B' || first.character == 'b') {
    typed = "B";
  } else if (first.character != key::kEsc) {
    PutBackKey(tk, first.character != 0 ? uint16_t(first.character) : uint16_t(first.extended << 8));
    std::string number;
    EditLine(tk, number, false, 4);
    // The last key tells an abandoned line from a finished one. A line finished empty is returned
    // as an empty text, not as nothing.
    if (LastKey(tk).character != key::kEsc) typed = number;
  }
  CloseWindow(tk);
  ClearHotspots(tk);
  SetAttribute(tk, attribute);
  return typed;
}

std::string StayLine(size_t number, const ReservationRecord& stay) {
  return NumberToText(int32_t(number), 2) + ".     " + stay.flat + FormatDate(stay.arrival, 4) + " " +
         FormatDate(stay.departure, 4);
}

// One of the customer's stays by the arrow keys, taken with Enter; nothing after Esc.
ReservationRecord* ChooseStay(Toolkit& tk, const std::vector<ReservationRecord*>& stays) {
  constexpr std::string_view kLines[] = {
      "Dieser Gast steht bereits mehrfach in meiner Liste !",
      "Bitte w\x84hlen Sie den gew\x81nschten Eintrag mit den Pfeiltasten,",
      "und best\x84tigen Sie die Wahl mit der Eingabe-Taste !",
  };
  Dialog notice;
  notice.place = {8, 12};
  notice.frame = {2, ColourTable[kWhite], ColourTable[kBlue]};
  notice.colour = kWhite;
  for (size_t i = 0; i < std::size(kLines); ++i) notice.lines.push_back(DialogLine::Inside(uint8_t(9 + i), std::string(kLines[i])));
  OpenDialog first(tk, notice);
  Dialog list = notice;
  list.place = {14, 17, 36};
  list.lines = {DialogLine::Inside(15, "App.Nr.  Ankunft    Abfahrt")};
  OpenDialog second(tk, list);
  const uint8_t column = second.column();
  size_t shown = 0;
  ReservationRecord* chosen = nullptr;
  for (;;) {
    WriteAt(tk, column, 16, StayLine(shown + 1, *stays[shown]));
    GotoXY(tk, column, 16);
    const Key k = ReadKeyWithSearch(tk);
    if (k.character == key::kEnter) {
      chosen = stays[shown];
      break;
    }
    if (k.character == key::kEsc) break;
    if (k.character == 0 && k.extended == key::kDown) shown = (shown + 1) % stays.size();
    // The size is added before 1 is taken off because the index is unsigned: from entry 0 of 3, Up
    // gives (0 + 3 - 1) % 3 = 2. The list must not be empty, or the modulo would divide by zero.
    if (k.character == 0 && k.extended == key::kUp) shown = (shown + stays.size() - 1) % stays.size();
  }
  return chosen;
}

// ---- The form letter's list

constexpr uint8_t kListLeft = 10, kListRight = 60, kListTop = 8, kListRows = 15;
constexpr uint8_t kMarkColumn = 59, kBarColumn = 60, kTrackTop = 9, kTrackBottom = 21;
constexpr int kThumbSteps = kTrackBottom - kTrackTop;  // 12
// The hotspot keys of the list (extended codes no key of the keyboard gives).
constexpr uint8_t kListClick = 200, kUpArrowClick = 201, kDownArrowClick = 202, kTrackClick = 203;

struct Customer {
  addresses::CustomerNumber number;
  std::string row;
};

// Lets the user mark customers in a scrolling window of 15 rows. The customer under the cursor is
// top_ + cursor_, and the marks are kept by customer number, so they survive scrolling. The thumb
// has its own position: keys move the list and the thumb follows, while clicks on the bar move the
// thumb and the list follows.
class FormLetterList {
 public:
  FormLetterList(Toolkit& tk, std::vector<Customer> customers) : tk_(tk), customers_(std::move(customers)) {}

  // Until Enter is confirmed (true) or Esc (false).
  bool Run();
  const FormLetterMarks& marks() const { return marks_; }

 private:
  int Count() const { return int(customers_.size()); }
  bool Scrolls() const { return Count() > kListRows; }
  // Maps the top index onto the track, rounding down: with 39 customers there are 24 scroll
  // positions past the first, so top_ 6 gives 9 + 6 * 12 / 24 = row 12. The test for scrolling
  // also prevents a division by zero at exactly 15 customers.
  int ThumbRow() const { return Scrolls() ? kTrackTop + top_ * kThumbSteps / (Count() - kListRows) : kTrackTop; }

  void DrawFrame();
  void DrawRow(int row);
  void DrawList();
  void DrawThumb();
  void ScrollTo(int top);
  void MoveThumb(int row);
  void Mark(int index, bool marked);
  bool Confirmed();

  Toolkit& tk_;
  std::vector<Customer> customers_;
  FormLetterMarks marks_;
  int top_ = 0;     // index of the customer on the first list row
  int cursor_ = 0;  // list row of the cursor
  int thumb_ = kTrackTop;
};

void FormLetterList::DrawFrame() {
  OpenWindow(tk_, kListLeft, 5, kListRight, 23, 2, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
  UseColour(tk_, kWhite);
  UseBackgroundColour(tk_, kBlue);
  constexpr std::string_view kTitle = "Bitte w\x84hlen Sie die anzuschreibenden Kunden aus.";
  constexpr std::string_view kKeys = "Druck starten mit \"Return\", Abbruch mit \"Esc\".";
  WriteAt(tk_, 11, 6, kTitle);
  WriteAt(tk_, 11, 7, kKeys);
  for (uint8_t y : {uint8_t(7), uint8_t(8)}) WriteCharAt(tk_, kBarColumn, y, 0x1E);    // ▲
  for (uint8_t y : {uint8_t(22), uint8_t(23)}) WriteCharAt(tk_, kBarColumn, y, 0x1F);  // ▼
  ClearHotspots(tk_);
  // The click codes sit in the high byte, so Run receives them as extended keys with character 0,
  // apart from typed characters.
  SetHotspot(tk_, 11, kListTop, kMarkColumn, uint8_t(kListTop + kListRows - 1), uint16_t(kListClick << 8));
  SetHotspot(tk_, kBarColumn, 7, kBarColumn, 8, uint16_t(kUpArrowClick << 8));
  SetHotspot(tk_, kBarColumn, 22, kBarColumn, 23, uint16_t(kDownArrowClick << 8));
  SetHotspot(tk_, kBarColumn, kTrackTop, kBarColumn, kTrackBottom, uint16_t(kTrackClick << 8));
  const uint8_t enter = uint8_t(11 + kKeys.find("Return"));
  const uint8_t esc = uint8_t(11 + kKeys.find("Esc"));
  SetHotspot(tk_, enter, 7, uint8_t(enter + 5), 7, key::kEnter);
  SetHotspot(tk_, esc, 7, uint8_t(esc + 2), 7, key::kEsc);
}

void FormLetterList::DrawRow(int row) {
  const uint8_t y = uint8_t(kListTop + row);
  const int index = top_ + row;
  // The text covers columns 11 to 59, 49 characters, with the mark in the last. Padding with
  // blanks wipes what stood there before, also on rows below the last customer. A customer's row
  // must fit in these 49 characters, or the text would grow past the mark column.
  std::string text(kMarkColumn - 11 + 1, ' ');
  if (index < Count()) {
    const Customer& c = customers_[size_t(index)];
    text.replace(0, c.row.size(), c.row);
    text.back() = marks_.count(c.number) ? 'J' : 'N';
  }
  WriteAt(tk_, 11, y, text);
}

void FormLetterList::DrawList() {
  for (int row = 0; row < kListRows; ++row) DrawRow(row);
}

void FormLetterList::DrawThumb() {
  for (int y = kTrackTop; y <= kTrackBottom; ++y) WriteCharAt(tk_, kBarColumn, uint8_t(y), y == thumb_ ? 0xDB : 0xBA);
}

// Line by line, as the list scrolls under the thumb.
void FormLetterList::ScrollTo(int top) {
  // With 10 customers the upper bound would be -5, below the lower one, which std::clamp does not
  // allow; hence the inner maximum with 0.
  top = std::clamp(top, 0, std::max(Count() - kListRows, 0));
  while (top_ != top) {
    top_ += top_ < top ? 1 : -1;
    DrawList();
  }
}

void FormLetterList::MoveThumb(int row) {
  if (!Scrolls()) return;  // with 15 customers or fewer the thumb stays
  row = std::clamp(row, int(kTrackTop), int(kTrackBottom));
  if (row == thumb_) return;
  thumb_ = row;
  DrawThumb();
  // With 39 customers, thumb row 15 gives 24 * 6 / 12 = 12 as the new top. With 20 customers, one
  // step gives 5 * 1 / 12 = 0: the thumb moves but the list stays. Recomputing the thumb from the
  // list right after such a click would undo the step, so Run leaves that out for the bar's codes.
  ScrollTo((Count() - kListRows) * (thumb_ - kTrackTop) / kThumbSteps);
}

void FormLetterList::Mark(int index, bool marked) {
  // Run also calls this for an empty list, where index 0 is already past the end.
  if (index >= Count()) return;
  const addresses::CustomerNumber number = customers_[size_t(index)].number;
  if (marked)
    marks_.insert(number);
  else
    marks_.erase(number);
}

bool FormLetterList::Confirmed() {
  constexpr std::string_view kQuestion = "Haben Sie alle anzuschreibenden Kunden gew\x84hlt (j/n) ? ";
  const uint8_t column = OpenCentredWindow(tk_, 56, 14, 16, 1, ColourTable[kWhite], ColourTable[kRed], GetPage(tk_));
  UseColour(tk_, kWhite);
  UseBackgroundColour(tk_, kRed);
  WriteAt(tk_, column, 15, kQuestion);
  // The question replaces the list's hotspots with its own, which is why Run draws the frame again
  // after a "no". A single key decides, and anything but j or J, Esc included, counts as no.
  ClearHotspots(tk_);
  const uint8_t yes = uint8_t(column + kQuestion.find("(j/n)") + 1);
  SetHotspot(tk_, yes, 15, yes, 15, 'J');
  SetHotspot(tk_, uint8_t(yes + 2), 15, uint8_t(yes + 2), 15, 'N');
  GotoXY(tk_, uint8_t(column + kQuestion.size()), 15);
  const Key answer = ReadKeyWithSearch(tk_);
  CloseWindow(tk_);
  UseBackgroundColour(tk_, kBlue);
  return IsYes(answer.character);
}

bool FormLetterList::Run() {
  DrawFrame();
  DrawList();
  DrawThumb();
  for (;;) {
    const int index = top_ + cursor_;
    GotoXY(tk_, kMarkColumn, uint8_t(kListTop + cursor_));
    const Key k = ReadKeyWithSearch(tk_);
    // The extended code counts only when the character is 0, so a character key cannot be taken
    // for an arrow or a click.
    const uint8_t extended = k.character == 0 ? k.extended : 0;
    if (k.character == key::kEsc) return false;
    if (k.character == key::kEnter) {
      if (Confirmed()) return true;
      DrawFrame();  // the hotspots of the list again
      DrawList();
      DrawThumb();
      continue;
    }
    if (k.character == 'j' || k.character == 'J' || k.character == 'n' || k.character == 'N' || k.character == ' ') {
      const bool marked = index < Count() && marks_.count(customers_[size_t(index)].number);
      // The blank toggles the mark, while j and n set it outright, whatever it was before.
      Mark(index, k.character == ' ' ? !marked : (k.character == 'j' || k.character == 'J'));
      DrawRow(cursor_);
    } else if (extended == key::kDown && index + 1 < Count()) {
      // The cursor moves down to the last row, then stays there while the list scrolls: with 20
      // customers, top_ 0 and cursor_ 14, Down makes top_ 1 and the cursor stands on index 15.
      if (cursor_ < kListRows - 1) {
        ++cursor_;
      } else {
        ScrollTo(top_ + 1);
      }
    } else if (extended == key::kUp && index > 0) {
      if (cursor_ > 0) {
        --cursor_;
      } else {
        ScrollTo(top_ - 1);
      }
    } else if (extended == kListClick) {
      const MouseReading mouse = ReadMouse(tk_);
      // The pointer is read after the click was reported and may have moved on, so the row is
      // checked again before it is used as an index.
      const int row = mouse.y - kListTop;
      if (row >= 0 && row < kListRows && top_ + row < Count()) {
        cursor_ = row;
        const int clicked = top_ + row;
        Mark(clicked, !marks_.count(customers_[size_t(clicked)].number));
        DrawRow(row);
      }
      // A button held on the row toggles it once.
      while (ReadMouse(tk_).left) tk_.machine.clock().Sleep(std::chrono::milliseconds(20));
    } else if (extended == kUpArrowClick) {
      // An arrow click moves the thumb one of its 12 steps, not the list by one line: with 135
      // customers that is 120 / 12 = 10 lines.
      MoveThumb(thumb_ - 1);
    } else if (extended == kDownArrowClick) {
      MoveThumb(thumb_ + 1);
    } else if (extended == kTrackClick) {
      // While the button is held the thumb follows the pointer; MoveThumb clamps rows outside the
      // track.
      for (MouseReading mouse = ReadMouse(tk_); mouse.left; mouse = ReadMouse(tk_)) {
        MoveThumb(mouse.y);
        tk_.machine.clock().Sleep(std::chrono::milliseconds(100));
      }
    }
    // Keys and the list keep the thumb where the top of the list is.
    if (Scrolls() && extended != kUpArrowClick && extended != kDownArrowClick && extended != kTrackClick &&
        ThumbRow() != thumb_) {
      // Set directly, because MoveThumb would scroll the list to a rounded position: with 39
      // customers and top_ 3 the thumb belongs on row 10, and MoveThumb(10) would pull the list
      // back to 2.
      thumb_ = ThumbRow();
      DrawThumb();
    }
  }
}

void CannotCreateNotice(Toolkit& tk) {
  const std::string line1 = "Die Datei " + std::string(formats::kAddressExportFile);
  constexpr std::string_view kLine2 = "konnte nicht erstellt werden !";
  Dialog dialog;
  dialog.place = {11, 14};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.colour = kWhite;
  dialog.background = kRed;
  dialog.lines = {DialogLine::Inside(12, line1), DialogLine::Inside(13, std::string(kLine2))};
  dialog.beep = true;
  ShowMessage(tk, dialog);
}

}  // namespace

std::string FormLetterRow(addresses::CustomerNumber number, const addresses::AddressRecord& c) {
  std::string row = NumberToText(number, 3) + ": ";
  if (!c.firstName.empty()) row += c.firstName + " ";
  // Skips the postcode by its leading digits and blanks: "12345 Neustadt" gives "Neustadt". A
  // field without any other character leaves nothing after the comma, and a prefix such as "D-"
  // stops the skipping at once, so the whole field stays.
  const size_t town = c.postcodeAndTown.find_first_not_of(" 0123456789");
  row += c.surname + ", " + (town == std::string::npos ? "" : c.postcodeAndTown.substr(town));
  if (row.size() > kFormLetterRowWidth) row.resize(kFormLetterRowWidth);
  return row;
}

void FormLetter(LettersMenuContext& context) {
  Toolkit& tk = context.desk.tk;
  addresses::AddressFile& file = context.desk.addressFile;
  std::vector<Customer> customers;
  file.Rewind();
  for (addresses::FileEntry entry; file.NextEntry(entry);) {
    addresses::AddressRecord record;
    addresses::UnpackAddress(entry, record);
    customers.push_back({entry.identifier, FormLetterRow(entry.identifier, record)});
  }
  const uint8_t attribute = GetAttribute(tk);
  FormLetterList list(tk, std::move(customers));
  const bool confirmed = list.Run();
  CloseWindow(tk);
  ClearHotspots(tk);
  SetAttribute(tk, attribute);
  if (!confirmed) return;
  const ExportResult written = WriteAddressFile(tk, file, list.marks());
  // Two different outcomes end here: a failure goes to the desk's handler, while a file that
  // merely was not written gets the notice below. Neither starts the editor.
  if (written.outcome == ExportResult::kFailed) {
    if (context.desk.onFailure) context.desk.onFailure(written.failure);
    return;
  }
  if (!written) {
    CannotCreateNotice(tk);
    return;
  }
  RunExternalEditor(tk, context.editorPath, DocumentListEntry(context.documentDirectory + "KdAn.DOC"));
}

void LettersMenu(LettersMenuContext& context) {
  Toolkit& tk = context.desk.tk;
  const std::optional<std::string> number = AskCustomerNumber(tk);
  if (!number) return;
  if (IsFormLetterKey(*number)) {
    FormLetter(context);
    return;
  }
  // The pointers lead into the context's list, so the letter dates set later land in the list
  // itself. Its entries must stay in place until ChooseLetters has returned.
  std::vector<ReservationRecord*> stays;
  for (ReservationRecord& stay : context.list)
    if (stay.customerNumber == *number) stays.push_back(&stay);
  if (stays.empty()) {
    NoStaysNotice(tk);
    return;
  }
  if (addresses::ConfirmCustomer(tk, context.desk.addressFile, *number, "") != 'j') return;
  // A single stay is taken without asking, so ChooseStay is entered with at least two.
  ReservationRecord* stay = stays.size() == 1 ? stays.front() : ChooseStay(tk, stays);
  if (!stay) return;
  ChooseLetters(context.desk, *stay, true);
  // This follows even when Esc ended the questions, and the flags may still be set from an earlier
  // export.
  OpenExportedDocuments(tk, context.editorPath, context.editorStartsAtOnce, context.desk.exportStarted);
}

}  // namespace letters
