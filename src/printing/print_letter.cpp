/*
 * Prints a letter as one job: PrintLetter reads the printer settings, prints the graphic, then
 * hands the same settings to PrintLetterText. That renders the template into a list of steps,
 * which PrintRenderedSteps carries out, stopping where the customer's data is needed; the customer
 * is then loaded and a second rendering continues from that step. An abort by the user and a
 * failure stay apart throughout: an abort gives a printout that is not done, a failure carries its
 * own message.
 */
#include "printing/print_letter.h"

#include <optional>
#include <string>

#include "addresses/address_record.h"
#include "addresses/customer_search.h"
#include "pc/dos_files.h"
#include "settings/printer_settings.h"
#include "toolkit/dates.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace printing {
namespace {

using namespace toolkit;

void PutSheetBackNotice(Toolkit& tk) {
  Dialog dialog;
  dialog.place = {10, 13};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kBlue]};
  dialog.colour = kWhite;
  // The second text is split after \x81 because a hex escape takes in all hex digits that follow
  // it, and the c of the next part is one.
  dialog.lines = {DialogLine::Inside(11, "Bitte legen Sie das Blatt nach Ausdruck der Grafik neu ein;"),
                  DialogLine::Inside(12, "dr\x81" "cken Sie dann eine Taste um mit dem Text fortzufahren.")};
  ShowMessage(tk, dialog);
}

// The lines of the template file; one that cannot be read sets `failure`.
letters::FilledTemplate LetterTemplate(pc::DosFiles& files, std::string_view stem, uint8_t width,
                                       std::optional<pc::Failure>& failure) {
  const std::string name = std::string(stem) + ".APT";
  std::optional<std::string> bytes = files.ReadIfPresent(name);
  if (!bytes) return letters::EmptyTemplate();
  letters::TemplateReading reading = letters::ReadTemplate(*bytes, width);
  switch (reading.failure) {
    case letters::TemplateFailure::kNone: break;
    case letters::TemplateFailure::kEndsEarly:
      failure = pc::Failure::FileOperation(pc::kDiskReadError, "read", files.NameForMessages(name));
      break;
    case letters::TemplateFailure::kUnreadable:
      failure = pc::Failure::InternalError(1, "Error reading text file \"" + std::string(stem) + "\" !\r\n");
      break;
  }
  // The letter is handed back even when `failure` was set above, so the caller has to look at
  // `failure` before using it.
  return std::move(reading.letter);
}

// A failure found inside the printout, carried out of it to PrintLetter past PrintWhole, which
// leaves the printer's job as it is (as at the end of the program) instead of abandoning it.
struct Stopped {
  pc::Failure failure;
};

}  // namespace

// Dialogs and beeps are steps like the lines, so they come at their place between the printed
// text. An abort also answers the steps' size, the same as a letter that went through; the caller
// must therefore test `aborted` before it takes that number for success.
size_t PrintRenderedSteps(Toolkit& tk, const letters::RenderedLetter& letter, size_t from, bool& aborted,
                          std::optional<pc::Failure>& failure) {
  using Kind = letters::LetterStep::Kind;
  aborted = false;
  for (size_t i = from; i < letter.steps.size(); ++i) {
    const letters::LetterStep& s = letter.steps[i];
    switch (s.kind) {
      case Kind::kLine:
        PrintLine(tk, s.text, true);
        aborted = PrinterStatus(tk) == kPrinterAborted;
        break;
      case Kind::kPiece:
        PrintText(tk, s.text, s.newLine);
        // A piece without checkAbort does not end the loop here, even if the printer was aborted
        // while it was sent.
        aborted = s.checkAbort && PrinterStatus(tk) == kPrinterAborted;
        break;
      case Kind::kBeep: Beep(tk); break;
      case Kind::kFormulaDialog: CriticalFormulaErrorDialog(tk, s.formula); break;
      // The index of this step itself, not the one after it: if steps 0 to 6 were carried out and
      // step 7 lacks the customer, the second rendering starts at 7 and nothing is printed twice
      // or left out.
      case Kind::kCustomerMissing: return i;
      case Kind::kConditionFailed:
        failure = pc::Failure::InternalError(1, "Internal Error no. 1\r\n");
        return i;
    }
    if (aborted) return letter.steps.size();
  }
  return letter.steps.size();
}

Printout PrintLetterText(Toolkit& tk, addresses::AddressFile& addressFile, std::string_view stem,
                         const reservations::ReservationRecord& reservation,
                         const formats::PrinterConfiguration& settings, const LetterExtras& extras) {
  const formats::PrinterProfile& profile = settings::ActiveProfile(settings);
  std::optional<pc::Failure> failure;
  const letters::FilledTemplate letterTemplate = LetterTemplate(tk.machine.files(), stem, profile.width, failure);
  if (failure) return {false, std::move(failure)};
  // Fetched once and used for both renderings, so a change of day between them cannot alter the
  // steps already printed.
  const formats::DateRecord today = extras.date ? *extras.date : SystemDate(tk);
  // The customer is read when the letter first needs it: rendered without, the letter goes as far
  // as the first placeholder; from there it is rendered again with the customer, the steps before
  // being the same.
  letters::RenderedLetter letter =
      letters::RenderLetter({letterTemplate, reservation, nullptr, profile, settings.phones, today,
                             extras.invoiceNumber, extras.deposit});
  bool aborted = false;
  size_t next = PrintRenderedSteps(tk, letter, 0, aborted, failure);
  if (failure) return {false, std::move(failure)};
  // Comes before the comparison with the steps' size, which an aborted letter would pass as well.
  if (aborted) return {};
  if (next == letter.steps.size()) return {true, std::nullopt};

  addresses::FileEntry entry;
  entry.identifier = addresses::CustomerNumberOf(reservation.customerNumber);
  if (!addressFile.LoadDynamic(entry)) {
    SetPage(tk, 0);
    return {false, addresses::WriteLoadFailureReport(tk, entry, "TexteAuslesen")};
  }
  addresses::AddressRecord customer;
  addresses::UnpackAddress(entry, customer);
  letter = letters::RenderLetter(
      {letterTemplate, reservation, &customer, profile, settings.phones, today, extras.invoiceNumber, extras.deposit});
  // Only the steps from `next` on are sent; those before it are already on the paper.
  PrintRenderedSteps(tk, letter, next, aborted, failure);
  if (failure) return {false, std::move(failure)};
  return {!aborted, std::nullopt};
}

Printout PrintLetter(GraphicsPrinter& g, addresses::AddressFile& addressFile, std::string_view stem,
                     const reservations::ReservationRecord& reservation, int kindIndex, const LetterExtras& extras) {
  pc::DosFiles& files = g.tk.machine.files();
  // Has to run before the settings are read, since it provides the defaults when there are none.
  if (std::optional<pc::Failure> failure = settings::EnsurePrinterSettings(files)) return {false, std::move(failure)};
  settings::Reading<formats::PrinterConfiguration> reading = settings::ReadPrinterSettings(files);
  if (!reading) return {false, std::move(reading.failure)};
  const formats::PrinterConfiguration configuration = std::move(*reading.value);
  // Refers into `configuration`, which therefore has to stay in place until the printout has
  // ended.
  const formats::GraphicPosition& position = configuration.graphicPositions.at(size_t(kindIndex));
  const formats::PrinterProfile& profile = settings::ActiveProfile(configuration);
  // With kindIndex 2 and the surname Muster the job is titled "Rechnung Muster".
  static constexpr std::string_view kTitles[] = {"Reservierung", "Best\x84tigung", "Rechnung"};
  const std::string title = std::string(kTitles[size_t(kindIndex) % 3]) + " " + reservation.surname;
  try {
    // The function given to PrintWhole can answer only true or false. False stands for a text that
    // was aborted; a failure, which needs its message kept, leaves as a Stopped exception instead.
    const bool printed = PrintWhole(g.tk, [&] {
      Printout graphic =
          PrintGraphic(g, stem, position.leftOffset, position.linesBefore, profile.graphicsType, profile.pageLength);
      if (graphic.failure) throw Stopped{std::move(*graphic.failure)};
      // True only when the graphic is done and the sheet must go back in. Without an image, or
      // when the driver could move the paper back, the printout is neither done nor failed, and
      // the text follows without the notice.
      if (graphic) PutSheetBackNotice(g.tk);
      Printout text = PrintLetterText(g.tk, addressFile, stem, reservation, configuration, extras);
      if (text.failure) throw Stopped{std::move(*text.failure)};
      return bool(text);
    }, title);
    return {printed, std::nullopt};
  } catch (Stopped& stopped) {
    return {false, std::move(stopped.failure)};
  }
}

// Shown in the middle of a printout; when it returns, PrintRenderedSteps goes on with the next
// step, so a faulty formula does not end the letter.
void CriticalFormulaErrorDialog(Toolkit& tk, int formula) {
  Dialog dialog;
  dialog.place = {9, 14};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.colour = kLightRed;
  dialog.background = kRed;
  dialog.lines = {
      DialogLine::Centred(10, "Kritischer Fehler beim Berechnen von Formel " + std::to_string(formula), kWhite),
      DialogLine::Inside(12, "Bitte setzen Sie den Ausdruck durch Bet\x84tigen einer beliebigen Taste fort,"),
      DialogLine::Inside(13, "dann verwenden Sie den EDITOR um die fehlerhafte Formel zu korrigieren !")};
  dialog.beep = true;
  ShowMessage(tk, dialog);
}

}  // namespace printing
