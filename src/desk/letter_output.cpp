/*
 * Takes a stay from the choice of its letters to the finished output. ChooseLetters gathers the
 * answers, ProduceChosenLetters asks again about letters already dated, ProduceLetter decides
 * between beginning and appending to the export file, and PrintOrExportLetter does the export and
 * the printing. An invoice first takes its number from the journal through InvoiceNumberFor, and
 * without one nothing is output. The started flags in the desk outlive a single letter, while the
 * letter dates are written into the stay itself.
 */
#include "desk/letter_output.h"

#include <algorithm>
#include <string>

#include "desk/word_export.h"
#include "addresses/customer_search.h"
#include "formats/invoice_journal_format.h"
#include "pc/dos_files.h"
#include "printing/print_letter.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace letters {
namespace {

using namespace toolkit;

constexpr std::array<std::string_view, 3> kNames = {"Reservierung", "Reservierungs-Best\x84tigung", "Rechnung"};
constexpr std::array<std::string_view, 3> kStems = {"RESERV", "RESBEST", "RECHNUNG"};

size_t Index(LetterKind kind) { return size_t(kind - 1); }

bool IsYes(uint8_t answer) { return answer == 'j' || answer == 'J'; }

// Day 0 marks a date not yet set. A reprint keeps the first date, which InvoiceNumberFor needs for
// the number's year and ProduceAgain for its warning.
void SetOnce(DateRecord& date, const DateRecord& today) {
  if (date.day == 0) date = today;
}

// A message in white on red, framed in white.
Dialog WhiteOnRed(uint8_t top, uint8_t bottom, size_t width) {
  Dialog dialog;
  dialog.place = {top, bottom, width};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.colour = kWhite;
  dialog.background = kRed;
  dialog.beep = true;
  return dialog;
}

void ShowAborted(Toolkit& tk) {
  Dialog dialog = WhiteOnRed(8, 10, 24);
  dialog.lines = {DialogLine::Inside(9, "Ausdruck abgebrochen !", -1, 1)};
  ShowMessage(tk, dialog);
}

// The invoice without a number is no invoice: it is not produced.
void ShowJournalFailure(Toolkit& tk) {
  Dialog dialog = WhiteOnRed(8, 11, 62);
  dialog.lines = {DialogLine::Inside(9, "Die Rechnungsnummer kann nicht in RECHNUNG.JNL eingetragen werden !"),
                  DialogLine::Inside(10, "Die Rechnung wird nicht gedruckt.")};
  ShowMessage(tk, dialog);
}

// The warning before a letter is produced a second time; true when it is to be produced anyway.
bool ProduceAgain(Toolkit& tk, LetterKind kind, const DateRecord& first) {
  // The literal is split after \x94 because the "c" of "chte" is a hex digit and would be read as
  // part of the escape.
  constexpr std::string_view kLine1 = "Entschuldigung, aber ich m\x94" "chte Sie darauf aufmerksam machen, da\xE1 diese";
  constexpr std::string_view kQuestion = "Soll sie trotzdem ausgedruckt werden (j/n) ?";
  const std::string line2 = std::string(LetterName(kind)) + " am " + FormatDate(first, 4) + " bereits einmal ausgedruckt wurde !";
  // The second line has 39 fixed characters, so 49 leaves 10 for the date. The confirmation's name
  // with its 25 characters gives 74; the two shorter names fall back to 71.
  const size_t width = std::max<size_t>(71, LetterName(kind).size() + 49);
  Dialog dialog = WhiteOnRed(14, 19, width);
  dialog.lines = {DialogLine::Inside(15, std::string(kLine1)), DialogLine::Inside(16, line2),
                  DialogLine::Inside(18, std::string(kQuestion))};
  const uint8_t column = uint8_t(CentredWindowLeft(uint8_t(width)) + 1);
  return AskYesNo(tk, dialog, uint8_t(column + kQuestion.size() + 1), 18, AnswerReading::kWithSearch);
}

}  // namespace

std::function<printing::Printout(std::string_view, const reservations::ReservationRecord&, int,
                                 const printing::LetterExtras&)>
PaperPrinter(printing::GraphicsPrinter printer, addresses::AddressFile& addressFile) {
  // The printer is captured by value and the lambda is mutable, so the closure owns a copy it may
  // change. The address file is captured by reference and must outlive the returned function.
  return [printer, &addressFile](std::string_view stem, const reservations::ReservationRecord& stay, int kindIndex,
                                 const printing::LetterExtras& extras) mutable {
    return printing::PrintLetter(printer, addressFile, stem, stay, kindIndex, extras);
  };
}

std::optional<std::string> InvoiceNumberFor(LetterDesk& desk, const reservations::ReservationRecord& stay) {
  pc::DosFiles& files = desk.tk.machine.files();
  pc::File file = files.Open(formats::kInvoiceJournalFile, pc::File::Mode::ReadWrite);
  // Only a missing file is created. Any other open error yields no number, so a journal that
  // exists but cannot be opened is not begun anew.
  if (!file.IsOpen() && file.error() == pc::kFileNotFound) file = files.Open(formats::kInvoiceJournalFile, pc::File::Mode::Create);
  if (!file.IsOpen()) return std::nullopt;
  std::optional<uint64_t> size = file.Size();
  if (!size) return std::nullopt;
  std::string bytes(size_t(*size), '\0');
  if (!bytes.empty() && !file.ReadExactAt(0, bytes.data(), bytes.size())) return std::nullopt;
  const formats::InvoiceJournal journal = formats::DecodeInvoiceJournal(bytes);
  // The lookup uses the customer, the flat and both dates. A repeated invoice returns here with
  // its old number and writes nothing; a stay whose dates were changed is looked up under the new
  // ones.
  if (const formats::InvoiceEntry* given =
          formats::FindInvoice(journal.entries, stay.customerNumber, stay.flat, stay.arrival, stay.departure))
    return given->number;

  const DateRecord date = stay.invoiceDate.day != 0 ? stay.invoiceDate : desk.today;
  formats::InvoiceEntry entry;
  entry.number = formats::NextInvoiceNumber(journal.entries, date.year);
  entry.date = date;
  entry.customerNumber = stay.customerNumber;
  entry.name = stay.surname;
  addresses::FileEntry customer;
  customer.identifier = addresses::CustomerNumberOf(stay.customerNumber);
  addresses::AddressRecord address;
  if (desk.addressFile.LoadDynamic(customer) && addresses::UnpackAddress(customer, address))
    entry.name = address.firstName.empty() ? address.surname : address.firstName + " " + address.surname;
  entry.flat = stay.flat;
  entry.arrival = stay.arrival;
  entry.departure = stay.departure;
  entry.nights = formats::DaysBetween(stay.arrival, stay.departure);
  // A price of 80 for 7 nights with 15 extra gives 80 * 7 + 15 = 575. The price is widened first,
  // so the product is computed in 64 bits.
  entry.amount = int64_t(stay.price) * entry.nights + stay.extraAmount;
  entry.currency = desk.currencyText == "EU" ? "EUR" : "DM";
  // Over an unfinished last line: it was never flushed, so its number never reached a letter.
  const std::string line = formats::EncodeInvoiceEntry(entry);
  // The cut after the write matters when the unfinished tail was longer than the new line: with
  // 200 complete bytes, a line of 90 and a file of 310, the file ends at 290. If a step fails, the
  // file is cut back to its complete bytes, because no number is returned.
  if (!file.WriteAt(journal.completeBytes, line.data(), line.size()) ||
      !file.Truncate(journal.completeBytes + line.size()) || !file.Flush()) {
    file.Truncate(journal.completeBytes);
    return std::nullopt;
  }
  return entry.number;
}

std::string_view LetterName(LetterKind kind) { return kNames[Index(kind)]; }
std::string_view TemplateStem(LetterKind kind) { return kStems[Index(kind)]; }

DateRecord& LetterDate(reservations::ReservationRecord& stay, LetterKind kind) {
  switch (kind) {
    case kReservationLetter: return stay.reservationLetterDate;
    case kConfirmation: return stay.confirmationLetterDate;
    default: return stay.invoiceDate;
  }
}

// The result speaks of the export alone: a letter that was only printed returns false, which keeps
// ProduceLetter from marking an export file as started.
bool PrintOrExportLetter(LetterDesk& desk, reservations::ReservationRecord& stay, LetterKind kind, bool append) {
  printing::LetterExtras extras{{}, desk.downPayment, std::nullopt};
  if (kind == kInvoice) {
    // The number is fetched before any output, so it stands in the journal even if the export or
    // printout then fails; a new attempt for the same stay looks that entry up again.
    std::optional<std::string> number = InvoiceNumberFor(desk, stay);
    if (!number) {
      ShowJournalFailure(desk.tk);
      return false;
    }
    extras.invoiceNumber = *number;
    // A copy of an invoice is dated as the invoice, the date its number's year comes from.
    if (stay.invoiceDate.day != 0) extras.date = stay.invoiceDate;
  }
  bool exported = false;
  if (desk.printMode & kExportForWordProcessor) {
    const ExportResult result = ExportLetter(desk.tk, desk.addressFile, stay, kind, desk.downPayment,
                                             desk.currencyText, append, extras.invoiceNumber);
    if (result.outcome == ExportResult::kFailed) {
      if (desk.onFailure) desk.onFailure(result.failure);
      return false;
    }
    exported = bool(result);
    if (exported)
      SetOnce(LetterDate(stay, kind), desk.today);
    else
      ShowExportDenied(desk.tk);
  }
  if (desk.printMode & kPrintInternally) {
    printing::Printout printout;
    if (desk.print) printout = desk.print(TemplateStem(kind), stay, int(Index(kind)), extras);
    if (printout.failure) {
      if (desk.onFailure) desk.onFailure(*printout.failure);
      // An export written before the printer failed still counts, so the next letter of the kind
      // is appended to it.
      return exported;
    }
    if (printout)
      SetOnce(LetterDate(stay, kind), desk.today);
    else
      ShowAborted(desk.tk);
  }
  return exported;
}

void ProduceLetter(LetterDesk& desk, reservations::ReservationRecord& stay, LetterKind kind) {
  // The flag is read as the append argument before the call and set only after a written export.
  // While it is clear an invoice begins the file, the next one is added, and a failed export
  // leaves the flag as it was.
  bool& started = desk.exportStarted[Index(kind)];
  if (PrintOrExportLetter(desk, stay, kind, started)) started = true;
}

void ProduceChosenLetters(LetterDesk& desk, const std::array<bool, 3>& chosen, reservations::ReservationRecord& stay) {
  for (LetterKind kind : kLetterKinds) {
    if (!chosen[Index(kind)]) continue;
    const DateRecord& date = LetterDate(stay, kind);
    if (date.day != 0 && !ProduceAgain(desk.tk, kind, date)) continue;
    ProduceLetter(desk, stay, kind);
  }
}

void ChooseLetters(LetterDesk& desk, reservations::ReservationRecord& stay, bool withHotspots) {
  Toolkit& tk = desk.tk;
  constexpr std::string_view kQuestion = "Was soll f\x81r diesen Gast ausgedruckt werden (j/n) ?";
  constexpr uint8_t kLeft = 12, kText = 13;
  size_t longest = 0;
  for (LetterKind kind : kLetterKinds) longest = std::max(longest, LetterName(kind).size());
  // The longest name has 25 characters, so the 51 of the question decide the width: the right edge
  // is 13 + 51 = 64 and the answers stand in column 63.
  const uint8_t right = uint8_t(kText + std::max<size_t>(longest + 12, 51));
  // The answers stand in one column under the question's "?".
  const uint8_t answerColumn = uint8_t(right - 1);

  const uint8_t attribute = GetAttribute(tk);
  OpenWindow(tk, kLeft, 9, right, 14, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
  UseColour(tk, kWhite);
  UseBackgroundColour(tk, kBlue);
  WriteAt(tk, kText, 10, kQuestion);
  if (withHotspots) {
    ClearHotspots(tk);
    const uint8_t yes = uint8_t(kText + kQuestion.find("(j/n)") + 1);
    SetHotspot(tk, yes, 10, yes, 10, 'j');
    SetHotspot(tk, uint8_t(yes + 2), 10, uint8_t(yes + 2), 10, 'n');
  }
  std::array<bool, 3> chosen{};
  bool ended = false;
  for (LetterKind kind : kLetterKinds) {
    const uint8_t row = uint8_t(10 + kind);
    WriteAt(tk, kText, row, "- Die " + std::string(LetterName(kind)));
    GotoXY(tk, answerColumn, row);
    const uint8_t answer = ReadAllowedKey(tk, Characters("jJnN\x1B"));
    if (answer == key::kEsc) {
      ended = true;
      break;
    }
    WriteAt(tk, answerColumn, row, std::string(1, char(answer)));
    chosen[Index(kind)] = IsYes(answer);
  }
  // Nothing is produced until all answers are in and the window is closed, so Esc can still drop
  // answers already given.
  CloseWindow(tk);
  if (withHotspots) ClearHotspots(tk);
  SetAttribute(tk, attribute);
  if (!ended) ProduceChosenLetters(desk, chosen, stay);
}

void AskForLetters(LetterDesk& desk, reservations::ReservationRecord& stay, uint8_t screenRow) {
  Toolkit& tk = desk.tk;
  constexpr std::string_view kQuestion = "Sollen f\x81r diesen Gast Reservierung o.\x84. gedruckt werden (j/n) ?";
  PaintBackground(tk, 5, screenRow, 13, screenRow, ColourTable[kRed]);
  // The dialog keeps clear of the highlighted row: row 9 puts it on rows 6 to 8, row 8 on rows 13
  // to 15.
  const uint8_t top = screenRow > 8 ? 6 : 13;
  Dialog dialog;
  dialog.place = {top, uint8_t(top + 2), 66};
  dialog.frame = {1, ColourTable[kWhite], ColourTable[kBlue]};
  dialog.colour = kWhite;
  dialog.lines = {DialogLine::Inside(uint8_t(top + 1), std::string(kQuestion), -1, 1)};
  const uint8_t column = uint8_t(CentredWindowLeft(66) + 1);
  if (AskYesNo(tk, dialog, uint8_t(column + 1 + kQuestion.size() + 1), uint8_t(top + 1), AnswerReading::kWithSearch))
    ChooseLetters(desk, stay);
  PaintBackground(tk, 5, screenRow, 13, screenRow, ColourTable[kBlue]);
}

}  // namespace letters
