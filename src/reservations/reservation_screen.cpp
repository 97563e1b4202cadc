// The reservation table of one flat at a time, with a cell cursor over its rows.
#include "reservations/reservation_screen.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "addresses/address_record.h"
#include "addresses/customer_search.h"
#include "reservations/money.h"
#include "reservations/table_messages.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace reservations {
namespace {

using namespace toolkit;

constexpr uint8_t kFirstRow = 4;   // screen row of table row 0
constexpr uint8_t kLastRow = 21;   // screen row of table row 17
constexpr int kLastTableRow = 17;
constexpr int kNoRow = 255;        // the flat has no stay
// Serves as the extended code of a made-up key: the hotspot delivers it with character 0, and Run
// handles a click like a key press.
constexpr uint8_t kTableClick = 200;
constexpr uint8_t kCtrlPrintScreen = 0x72;
// The screen column of the cell cursor in each table column; a click left of a column's start
// belongs to the column before.
constexpr std::array<uint8_t, 10> kColumnAt{15, 24, 33, 37, 41, 43, 52, 61, 70, 74};

constexpr std::string_view kHelpLine1 =
    "Neu: <Einfg>  L\x94schen: <Entf>  Umzug: <U>   Briefe: <B>  Sichern: <S>  Frei: <F>";
constexpr std::string_view kHelpLine2 =
    "Appartement: <Bild\x18/\x19>/<A>n  Zeile: <\x18>/<\x19>  Spalte: (<Shift>+)<Tab>  Druck: <D>";

bool HaveArrived(const ReservationRecord& r) { return r.arrived == 'J' || r.arrived == 'j'; }
// Only an arrived stay changes its state here; one that has not arrived keeps its mark.
void MarkChanged(ReservationRecord& r) {
  if (r.arrived == 'J') r.arrived = formats::kArrivedDatesChanged;
}

// Leading and trailing spaces around at least one digit, as the amount cells show their numbers.
bool ParseAmount(std::string_view text, uint16_t& amount) {
  // Blank text is refused, and so is a space between digits: "  85" gives 85, "8 5" fails.
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  size_t last = text.find_last_not_of(' ');
  uint32_t value = 0;
  for (char c : text.substr(first, last - first + 1)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint32_t(c - '0');
  }
  // The stored amount has 16 bits, so 65535 is the largest one accepted; amount is untouched on
  // failure.
  if (value > UINT16_MAX) return false;
  amount = uint16_t(value);
  return true;
}

// Shows one flat in a window of 18 rows and runs the key loop over it. current_ is the selected
// record and row_ its place in the window; they move together, and an empty flat has current_ null
// and row_ at kNoRow. The records belong to the desk's list, so current_ and select_ must be
// replaced before their record is released.
class Table {
 public:
  Table(Toolkit& tk, ReservationDesk& desk)
      : tk_(tk), desk_(desk), list_(desk.list), euro_(desk.currencyText == kCurrencyEuro) {}

  void Run();

 private:
  // An empty flat parks the cursor on the first table line, as kNoRow is no usable offset.
  uint8_t ScreenRow() const { return uint8_t(kFirstRow + (row_ == kNoRow ? 0 : row_)); }
  uint8_t CursorColumn() const { return kColumnAt[size_t(column_)]; }

  void Draw();
  void DrawRow(const ReservationRecord& record, int row);
  void WriteHelpLines(bool shown);
  // The next pass draws the table anew, with this record selected (none: the flat's first).
  void RequestRedraw(ReservationRecord* select) {
    redraw_ = true;
    select_ = select;
  }

  void LeaveRow();
  // GetLast for a record of the table; its failure goes to the desk's handler (the end of the
  // run), and without one the record stays where it is.
  ReservationRecord& Previous(ReservationRecord& record) {
    FoundRecord last = GetLast(list_, record);
    if (last) return *last.record;
    if (desk_.onFailure) desk_.onFailure(last.failure);
    return record;
  }
  void Up();
  void Down();
  void NextColumn();
  void PreviousColumn();
  void Click();
  void ChangeFlat(int flat);

  void EditCell();
  DateRecord DateCell(const DateRecord& date);
  void EditDates(bool arrival);
  void EditAmount(uint16_t& amount, bool inEuro);
  void EditLetterDate(DateRecord& date) { date = DateCell(date); }

  void NewReservation();
  bool ReadNewStay(ReservationRecord& record);
  void Delete();
  void Move();

  Toolkit& tk_;
  ReservationDesk& desk_;
  ReservationList& list_;
  // In euro mode the cursor skips columns 2 and 8, the DM amounts; the row still shows both
  // currencies.
  const bool euro_;

  int flat_ = 1;
  ReservationRecord* current_ = nullptr;
  int row_ = kNoRow;
  int column_ = 0;
  // The selected stay was edited or newly entered and its letters have not been offered yet;
  // LeaveRow asks and clears it.
  bool rowChanged_ = false;
  bool redraw_ = true;
  ReservationRecord* select_ = nullptr;
};

void Table::WriteHelpLines(bool shown) {
  uint8_t attribute = GetAttribute(tk_);
  UseColour(tk_, kLightGreen);
  WriteAt(tk_, 0, 23, shown ? kHelpLine1 : std::string(80, ' '));
  WriteAt(tk_, 0, 24, shown ? kHelpLine2 : std::string(80, ' '));
  SetAttribute(tk_, attribute);
}

void Table::DrawRow(const ReservationRecord& record, int row) {
  WriteAt(tk_, 0, uint8_t(kFirstRow + row), ReservationRow(record, desk_.currencyText));
}

// The table of the current flat with the requested record selected: as far down as the cursor
// would have brought it row by row, never below the last table row. Only the last rows before it
// are kept on the way, so a flat of hundreds of stays is drawn in one walk.
void Table::Draw() {
  ClearInColour(tk_, kWhite);
  WriteAt(tk_, 1, 0, "Die \x9A" "bersicht f\x81r Appartement Nr. " + std::string(1, FlatCharacter(flat_)) + ":");
  WriteAt(tk_, 0, 2, kTableHeader);
  WriteAt(tk_, 0, 3, TableSeparator(kScreenSurnameDashes));
  WriteHelpLines(true);

  ReservationRecord* first = FirstInFlat(list_, flat_);
  current_ = first;
  row_ = first ? 0 : kNoRow;
  // With stays present the column is kept, so paging through the flats stays in the same column.
  if (!first) column_ = 0;
  ReservationRecord* top = first;
  if (first && select_ && FlatNumber(*select_) == flat_) {
    // Walk to the selected record, keeping the last rows seen as the window above it.
    std::array<ReservationRecord*, kLastTableRow + 1> seen{};
    // A ring of 18 entries. For a selected stay at index 40 the walk ends in slot 4; row_ becomes
    // 17 and top is index 23, found in slot 5.
    size_t index = 0;
    for (ReservationRecord* r = first; r; r = NextInFlat(*r, flat_), ++index) {
      seen[index % seen.size()] = r;
      if (r == select_) break;
    }
    // A selection the walk never met fails this test, and the table then starts at the flat's
    // first stay.
    if (seen[index % seen.size()] == select_) {
      row_ = int(std::min<size_t>(index, kLastTableRow));
      top = seen[(index - size_t(row_)) % seen.size()];
      current_ = select_;
    }
  }
  int row = 0;
  for (ReservationRecord* r = top; r && row <= kLastTableRow; r = NextInFlat(*r, flat_)) DrawRow(*r, row++);
  redraw_ = false;
  select_ = nullptr;
}

void Table::LeaveRow() {
  if (current_ && rowChanged_ && desk_.askLettersAfterChange && desk_.plugs.askForLetters) {
    // Must run while current_ and row_ still name the row being left, so callers move the cursor
    // afterwards. The row is drawn again because the letters may have changed its dates.
    desk_.plugs.askForLetters(tk_, *current_, ScreenRow());
    DrawRow(*current_, row_);
  }
  rowChanged_ = false;
}

void Table::Up() {
  LeaveRow();
  // For the flat's first stay this is the record itself, and then neither cursor nor window moves.
  ReservationRecord& previous = Previous(*current_);
  if (row_ > 0) {
    --row_;
    current_ = &previous;
  } else if (&previous != current_) {
    // The cursor is on the top row but a stay precedes it: the window moves down one line and the
    // freed top line takes that stay.
    ScrollRegion(tk_, 0, kFirstRow, 79, kLastRow, -1);
    current_ = &previous;
    DrawRow(previous, 0);
  }
}

void Table::Down() {
  ReservationRecord* next = NextInFlat(*current_, flat_);
  // On the flat's last stay nothing is left, so the letters question keeps waiting.
  if (!next) return;
  LeaveRow();
  current_ = next;
  if (row_ < kLastTableRow) {
    ++row_;
  } else {
    ScrollRegion(tk_, 0, kFirstRow, 79, kLastRow, 1);
    DrawRow(*next, kLastTableRow);
  }
}

void Table::NextColumn() {
  column_ = column_ == 9 ? 0 : column_ + 1;
  // From column 1 in euro mode the step gives 2 and this makes it 3; likewise 7 leads to 9.
  // PreviousColumn mirrors it, so 3 leads back to 1.
  if (euro_ && (column_ == 2 || column_ == 8)) ++column_;
}

void Table::PreviousColumn() {
  column_ = column_ == 0 ? 9 : column_ - 1;
  if (euro_ && (column_ == 2 || column_ == 8)) --column_;
}

void Table::Click() {
  MouseReading mouse = ReadMouse(tk_);
  // A mouse.y of 9 gives table row 5. The hotspot reaches one line below the table: 22 would give
  // row 18 and is cut to 17.
  int clicked = std::min(mouse.y - kFirstRow, kLastTableRow);
  if (clicked != row_) LeaveRow();
  // current_ and row_ go step by step because the list has no access by index. A click below the
  // last stay stops on that stay.
  while (row_ < clicked) {
    ReservationRecord* next = NextInFlat(*current_, flat_);
    if (!next) break;
    current_ = next;
    ++row_;
  }
  while (row_ > clicked) {
    current_ = &Previous(*current_);
    --row_;
  }
  // The last column starting at or before the click wins: x 30 gives column 1, which starts at 24,
  // and x 10 in the surname gives column 0.
  column_ = 0;
  for (int c = 1; c < int(kColumnAt.size()); ++c)
    if (mouse.x >= kColumnAt[size_t(c)]) column_ = c;
  if (euro_ && (column_ == 2 || column_ == 8)) ++column_;
}

void Table::ChangeFlat(int flat) {
  // Comes before the flat changes, since the letters question belongs to the row of the old flat.
  LeaveRow();
  flat_ = flat;
  RequestRedraw(nullptr);
}

DateRecord Table::DateCell(const DateRecord& date) {
  const uint8_t x = CursorColumn(), y = ScreenRow();
  // Ends an input field of ten characters, two more than the date cell shows. It covers the start
  // of the next column until EditCell draws the row again.
  WriteAt(tk_, uint8_t(x + 10), y, "\xB3 ");
  UseBackgroundColour(tk_, kWhite);
  GotoXY(tk_, x, y);
  DateRecord entered = DateInput(tk_, date);
  UseBackgroundColour(tk_, kBlue);
  return entered;
}

void Table::EditDates(bool arrival) {
  ReservationRecord& record = *current_;
  // Once the guests are there the arrival is fixed; the departure can still be changed.
  if (arrival && (HaveArrived(record) || record.arrived == formats::kArrivedDatesChanged)) {
    TellInCentredWindow(tk_, 4, 7,
                        {{5, "Diese G\x84ste sind bereits angereist, Ihr Anreise-"},
                         {6, "Datum kann daher nicht mehr ver\x84ndert werden !"}},
                        false);
    return;
  }
  DateRecord& stored = arrival ? record.arrival : record.departure;
  DateRecord entered = DateCell(stored);
  if (DatesEqual(entered, stored)) return;
  // The dates are tried on a copy that is linked nowhere, so a refusal leaves the stored stay as
  // it was. Passing the record itself keeps the copy from conflicting with its own original.
  ReservationRecord changed = record;
  (arrival ? changed.arrival : changed.departure) = entered;
  if (StayConflicts(tk_, list_, changed, &record, desk_.baseYear)) return;

  // Stays of one flat never overlap, so the new dates keep the stay's place among them; only the
  // stays of other flats may now come before or after it.
  const bool wasHead = list_.head.get() == &record;
  stored = entered;
  MarkChanged(record);
  // UnlinkRecord finds the record by address, so it does not matter that its date has already
  // changed. The same heap record goes back in, which keeps current_ and the references here
  // valid.
  InsertSorted(list_, UnlinkRecord(list_, record), desk_.baseYear);
  if (wasHead) Beep(tk_);
}

void Table::EditAmount(uint16_t& amount, bool inEuro) {
  const uint8_t x = CursorColumn(), y = ScreenRow();
  const std::string shown =
      NumberToText(int32_t(inEuro ? AmountInEuro(amount, desk_.currencyText) : AmountInDM(amount, desk_.currencyText)), 3);
  std::string text = shown;
  uint16_t typed = 0;
  // Asked again until the text is a number in range; no other way leads out of the field.
  do {
    GotoXY(tk_, x, y);
    EditLine(tk_, text, true, 4);
  } while (!ParseAmount(text, typed));
  // The shown euro amount converted back need not be the stored one: only a typed amount counts.
  if (text == shown) return;
  // A typed euro amount is turned into the stored currency, while a DM amount is taken as typed.
  amount = inEuro ? EuroToStored(typed, desk_.currencyText) : typed;
}

void Table::EditCell() {
  ReservationRecord& record = *current_;
  WriteHelpLines(false);
  switch (column_) {
    case 0:
    case 1:
      EditDates(column_ == 0);
      break;
    case 4: {
      const uint8_t x = CursorColumn(), y = ScreenRow();
      WriteAt(tk_, x, y, std::string(1, record.p));
      GotoXY(tk_, x, y);
      record.p = char(ReadAllowedKey(tk_, CharacterRange('1', '9')));
      break;
    }
    default:
      if (column_ == 2 || column_ == 3)
        EditAmount(record.price, column_ == 3);
      else if (column_ == 8 || column_ == 9)
        EditAmount(record.extraAmount, column_ == 9);
      else
        EditLetterDate(column_ == 5 ? record.reservationLetterDate
                       : column_ == 6 ? record.confirmationLetterDate
                                      : record.invoiceDate);
      MarkChanged(record);
      // A Tab that ends an amount or letter date also moves the cursor on, so these cells can be
      // filled in sequence.
      if (LastKey(tk_).character == key::kTab) NextColumn();
      break;
  }
  if (!redraw_) {
    DrawRow(record, row_);
    WriteHelpLines(true);
  }
  // The letters are offered when the row is left, not after each cell.
  rowChanged_ = true;
}

void Table::NewReservation() {
  const uint8_t attribute = GetAttribute(tk_);
  const std::string_view question = "F\x81r welchen Gast sollen Daten eingegeben werden ?";
  uint8_t column = OpenCentredWindowWithCloseBox(tk_, 53, 4, 6, 2, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
  UseColour(tk_, kWhite);
  UseBackgroundColour(tk_, kBlue);
  WriteAt(tk_, column, 5, question);
  GotoXY(tk_, uint8_t(column + question.size() + 1), 5);
  std::string number;
  EditLine(tk_, number, false, 3);
  const bool escaped = LastKey(tk_).character == key::kEsc;
  CloseWindow(tk_);
  SetAttribute(tk_, attribute);
  if (escaped) return;

  addresses::FileEntry entry;
  entry.identifier = addresses::CustomerNumberOf(number);
  // Number 0 counts as no customer and is not looked up.
  if (entry.identifier == 0 || !desk_.addressFile.LoadDynamic(entry)) {
    TellInCentredWindow(tk_, 4, 10,
                        {{5, "Es gibt keinen Kunden mit dieser Nummer !"},
                         {7, "Bitte suchen Sie die richtige Kundennummer"},
                         {8, "aus der Adressendatei, oder geben Sie dort"},
                         {9, "die neue Adresse ein."}},
                        true);
    return;
  }
  if (addresses::ConfirmCustomer(tk_, desk_.addressFile, number, "Eingabe") != 'j') return;

  addresses::AddressRecord address;
  addresses::UnpackAddress(entry, address);
  // The stay is gathered in a local record and copied into the list only once it is complete, so
  // giving up at any point leaves the list untouched.
  ReservationRecord record;
  // Both texts are cut to the lengths the stored record has room for.
  record.customerNumber = address.customerNumber.substr(0, formats::kCustomerNumberLength);
  record.surname = address.surname.substr(0, formats::kSurnameLength);
  if (!ReadNewStay(record)) return;
  ReservationRecord& inserted = InsertSorted(list_, std::make_unique<ReservationRecord>(record), desk_.baseYear);
  flat_ = FlatNumber(inserted);
  // The new stay may lie in another flat than the one shown, so the whole table is drawn around
  // it.
  RequestRedraw(&inserted);
  rowChanged_ = true;
  // The cursor waits on the price, in the column of the configured currency.
  column_ = euro_ ? 3 : 2;
}

// The flat and the dates of a new stay, asked until the stay is allowed. Esc in a date field
// gives the new reservation up, so a wrongly chosen customer cannot trap the user in a full flat.
bool Table::ReadNewStay(ReservationRecord& record) {
  const std::string question =
      "In welches Appartement sollen die G\x84ste ziehen (1 -> " + std::string(1, FlatCharacter(desk_.flats)) + ") ?";
  const std::string_view arrivalText = "Geben Sie das Anreise-", departureText = "und das Abreise-Datum an.";
  Dialog form;
  form.place = {4, 9, 59};
  form.frame = {2, ColourTable[kWhite], ColourTable[kBlue]};
  form.colour = kWhite;
  form.lines = {DialogLine::Inside(5, question), DialogLine::Inside(7, std::string(arrivalText)),
                DialogLine::Inside(8, std::string(departureText))};
  OpenDialog open(tk_, form);  // closed, and the attribute given back, on the way out
  const uint8_t column = open.column();
  const uint8_t flatColumn = uint8_t(column + question.size() + 1);
  GotoXY(tk_, flatColumn, 5);
  // The flat is asked once, outside the loop: taking another one means Esc and starting over.
  record.flat = char(ReadAllowedKey(tk_, CharacterRange('1', uint8_t(FlatCharacter(desk_.flats)))));
  WriteAt(tk_, flatColumn, 5, std::string(1, record.flat));

  bool accepted = false;
  for (;;) {
    GotoXY(tk_, uint8_t(column + arrivalText.size() + 1), 7);
    // The previous entry is offered again, so after a refusal only the wrong date needs retyping.
    record.arrival = DateInput(tk_, record.arrival);
    if (LastKey(tk_).character == key::kEsc) break;
    GotoXY(tk_, uint8_t(column + departureText.size() + 1), 8);
    record.departure = DateInput(tk_, record.departure);
    if (LastKey(tk_).character == key::kEsc) break;
    tk_.machine.clock().Sleep(std::chrono::milliseconds(500));
    // The new stay is not in the list yet, so there is no stored record to leave out of the
    // comparison.
    if (!StayConflicts(tk_, list_, record, nullptr, desk_.baseYear)) {
      accepted = true;
      break;
    }
  }
  return accepted;
}

void Table::Delete() {
  ReservationRecord& record = *current_;
  if (HaveArrived(record)) {
    TellInCentredWindow(tk_, 4, 8,
                        {{5, "Diese G\x84ste sind bereits angereist, sie k\x94nnen daher"},
                         {6, "nicht gel\x94scht werden. Falls die G\x84ste vorzeitig ab-"},
                         {7, "reisen, ver\x84ndern Sie bitte das Abreisedatum."}},
                        false, 52);
    return;
  }
  if (addresses::ConfirmCustomer(tk_, desk_.addressFile, record.customerNumber, "!!! Vorsicht L\x94schen !!!") != 'j')
    return;
  // Both neighbours are looked up before the record is unlinked, since it is released there and
  // can no longer be followed.
  ReservationRecord* next = NextInFlat(record, flat_);
  ReservationRecord* previous = &Previous(record);
  const bool hasPrevious = previous != &record;
  UnlinkRecord(list_, record);  // released here
  // The stay is gone, so no letters may be offered for it.
  rowChanged_ = false;
  // The rows below the deleted one move up, which leaves the last table line blank.
  ScrollRegion(tk_, 0, ScreenRow(), 79, kLastRow, 1);
  if (next) {
    current_ = next;
    // The stay that moves up into the last table row from below.
    ReservationRecord* last = next;
    // next now stands in row_. From row 15 two steps lead to the stay for row 17; if the flat ends
    // sooner, the last line stays blank.
    for (int row = row_; last && row < kLastTableRow; ++row) last = NextInFlat(*last, flat_);
    if (last) DrawRow(*last, kLastTableRow);
  } else if (hasPrevious) {
    // The deleted stay was the flat's last, so the cursor goes to the one before it. From the top
    // row that stay was out of view and has to be scrolled in.
    current_ = previous;
    if (row_ > 0) {
      --row_;
    } else {
      ScrollRegion(tk_, 0, kFirstRow, 79, kLastRow, -1);
      DrawRow(*previous, 0);
    }
  } else {
    current_ = nullptr;
    row_ = kNoRow;
    column_ = 0;
  }
}

void Table::Move() {
  ReservationRecord& record = *current_;
  if (!MoveGuests(tk_, list_, record, desk_.flats, desk_.baseYear)) return;
  // The table follows the guests into their new flat; the same record is selected there.
  flat_ = FlatNumber(record);
  rowChanged_ = true;
  RequestRedraw(&record);
  column_ = 3;
}

void Table::Run() {
  const char lastFlat = FlatCharacter(desk_.flats);
  // Branches without a test of current_ also work in an empty flat: new stay, free dates, saving,
  // changing the flat and leaving. The others use the selected record and need that test.
  for (;;) {
    if (redraw_) Draw();
    // Dialogs clear the hotspots or put their own over the table.
    ClearHotspots(tk_);
    // The code sits in the high byte with a zero low byte, the form in which extended keys are put
    // back below.
    SetHotspot(tk_, 0, kFirstRow, 79, 22, uint16_t(kTableClick << 8));
    GotoXY(tk_, CursorColumn(), ScreenRow());
    Key key = ReadKeyWithSearch(tk_);
    const uint8_t c = key.character;
    const uint8_t upper = (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c;
    const uint8_t extended = c == 0 ? key.extended : 0;

    if (extended == key::kInsert) {
      NewReservation();
    } else if (upper == 'F') {
      SearchFreeDates(tk_, list_, desk_.today, desk_.flats, desk_.baseYear);
    } else if (upper == 'S') {
      if (desk_.save) desk_.save();
    } else if (current_ && (upper == 'D' || extended == kCtrlPrintScreen)) {
      PrintFlatOverview(tk_, list_, FlatCharacter(flat_), desk_.flats, desk_.currencyText, desk_.plugs);
    } else if (current_ && upper == 'B') {
      if (desk_.plugs.chooseLetters) {
        // Columns 5 to 13 hold the surname, which marks the stay while its letters are chosen.
        PaintBackground(tk_, 5, ScreenRow(), 13, ScreenRow(), ColourTable[kRed]);
        desk_.plugs.chooseLetters(tk_, *current_);
        DrawRow(*current_, row_);
        PaintBackground(tk_, 5, ScreenRow(), 13, ScreenRow(), ColourTable[kBlue]);
        // The letters have just been offered, so leaving the row need not ask again.
        rowChanged_ = false;
      }
    } else if (current_ && upper == 'U') {
      Move();
    } else if (current_ && (c == ' ' || (c >= '0' && c <= '9') || upper == 'J' || upper == 'N' ||
                            extended == key::kRight || extended == key::kEnd)) {
      // The key that opened the cell is handed on as the first key of its input, so typing a digit
      // starts the entry at once.
      PutBackKey(tk_, c != 0 ? uint16_t(c) : uint16_t(extended << 8));
      EditCell();
    } else if (current_ && extended == key::kDelete) {
      Delete();
    } else if (current_ && extended == kTableClick) {
      Click();
    } else if (current_ && c == key::kTab) {
      NextColumn();
    } else if (current_ && extended == key::kShiftTab) {
      PreviousColumn();
    } else if (current_ && extended == key::kUp) {
      Up();
    } else if (current_ && extended == key::kDown) {
      Down();
    } else if (upper == 'A') {
      // The flat number stands here: Draw starts the heading in column 1, with 34 characters
      // before the number.
      GotoXY(tk_, 35, 0);
      int flat = ReadAllowedKey(tk_, CharacterRange('1', uint8_t(lastFlat))) - '0';
      if (flat != flat_) ChangeFlat(flat);
    } else if (extended == key::kPageDown) {
      // Paging wraps around: after the last flat comes flat 1, and before flat 1 the last.
      ChangeFlat(flat_ == desk_.flats ? 1 : flat_ + 1);
    } else if (extended == key::kPageUp) {
      ChangeFlat(flat_ == 1 ? desk_.flats : flat_ - 1);
    } else if (c == key::kEsc) {
      // Leaving the table also leaves the row, so letters for a changed stay are still offered.
      LeaveRow();
      return;
    }
  }
}

}  // namespace

// The table lives for one call: each opening starts at flat 1, while the edits remain in the
// desk's list.
void ReservationScreen(Toolkit& tk, ReservationDesk& desk) { Table(tk, desk).Run(); }

}  // namespace reservations
