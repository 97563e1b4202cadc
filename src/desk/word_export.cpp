/*
 * Builds mail-merge lines from customer and stay records and puts them into export files on disk.
 * ExportLetter and WriteAddressFile take the same path: ReadCustomer loads and unpacks the
 * address, ExportAddressOf (and ExportStayOf for a letter) turns records into export fields, an
 * encoder from formats makes the bytes, and WriteExport writes them in one go. Customer and
 * settings are read before the export file is opened, so a failure there leaves that file as it
 * was. Failures travel back to the caller inside an ExportResult.
 */
#include "desk/word_export.h"

#include <algorithm>
#include <string>

#include "addresses/customer_search.h"
#include "pc/dos_files.h"
#include "reservations/money.h"
#include "settings/printer_settings.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace letters {
namespace {

using namespace toolkit;

// Each currency is converted straight from the stored amount, so neither figure carries the
// other's rounding.
formats::ExportAmount Both(int64_t stored, std::string_view currencyText) {
  return {reservations::SumInDM(stored, currencyText), reservations::SumInEuro(stored, currencyText)};
}

// Opens the export file at its end (append) or empty; nothing when it cannot be opened or made,
// nothing with the failure set when its size cannot be read.
std::optional<pc::File> OpenExportFile(pc::DosFiles& files, std::string_view name, bool append, uint64_t& end,
                                       std::optional<pc::Failure>& failure) {
  pc::File file;
  if (append) {
    file = files.Open(name, pc::File::Mode::ReadWrite);
    // The word processor may have taken the file away since the first letter: begin it again.
    if (!file.IsOpen() && file.error() == pc::kFileNotFound) file = files.Open(name, pc::File::Mode::Create);
  } else {
    file = files.Open(name, pc::File::Mode::Create);
  }
  // `failure` stays unset here. That is how WriteExport tells a file that cannot be opened, which
  // becomes kNotOpened, from one whose size cannot be read.
  if (!file.IsOpen()) return std::nullopt;
  end = 0;
  if (append) {
    std::optional<uint64_t> size = file.Size();
    if (!size) {
      // error() may be 0 although no size came back; the general read error then takes its place.
      failure = pc::Failure::FileOperation(file.error() != 0 ? file.error() : pc::kDiskReadError, "read", file.path());
      return std::nullopt;
    }
    end = *size;
  }
  return file;
}

// Opens the export file and writes `bytes` at its end; a write that fails cuts the file back to
// where it was and fails with its run-time error.
ExportResult WriteExport(pc::DosFiles& files, std::string_view name, bool append, std::string_view bytes) {
  // Where the new bytes start: 0 for a new file, the old size when appending. It is also the
  // length the file is cut back to after a failed write.
  uint64_t end = 0;
  std::optional<pc::Failure> failure;
  std::optional<pc::File> file = OpenExportFile(files, name, append, end, failure);
  // Must be tested before the missing file, because OpenExportFile returns nothing in both cases.
  if (failure) return ExportResult::Failed(*failure);
  if (!file) return {ExportResult::kNotOpened, {}};
  if (file->WriteAt(end, bytes.data(), bytes.size())) return {};
  // Read before Truncate, which works on the same file object and could change its error.
  const int code = file->error() != 0 ? file->error() : pc::kDiskWriteError;
  // With 500 bytes in the file and a write that breaks off after 40 more, the file goes back to
  // 500, and the lines of earlier letters stay whole.
  file->Truncate(end);
  return ExportResult::Failed(pc::Failure::FileOperation(code, "write", file->path()));
}

}  // namespace

// The salutation and both openings are derived from the one salutation code; the other fields are
// carried over as the record has them.
formats::ExportAddress ExportAddressOf(const addresses::AddressRecord& a) {
  formats::ExportAddress e;
  e.salutation = addresses::Salutation(a.salutationCode);
  e.opening = addresses::LetterOpening(a.salutationCode);
  e.secondOpening = addresses::SecondOpening(a.salutationCode);
  e.firstName = a.firstName;
  e.surname = a.surname;
  e.street = a.street;
  e.postcodeAndTown = a.postcodeAndTown;
  e.telephonePrivate = a.telephonePrivate;
  e.telephoneWork = a.telephoneWork;
  e.faxPrivate = a.faxPrivate;
  e.faxWork = a.faxWork;
  return e;
}

// Sums are worked out in the stored currency and converted last. With a price of 80, 7 nights, an
// extra amount of 50 and a down payment of 100, the total is 80 * 7 + 50 = 610 and the rest 510.
formats::ExportStay ExportStayOf(const reservations::ReservationRecord& stay, uint16_t downPayment,
                                 std::string_view currencyText, std::string_view flatTelephone) {
  formats::ExportStay e;
  e.arrival = FormatDate(stay.arrival, 4);
  e.departure = FormatDate(stay.departure, 4);
  e.flat = stay.flat;
  e.flatTelephone = flatTelephone;
  e.persons = stay.p;
  e.nights = DaysBetween(stay.arrival, stay.departure);
  // The cast stands before the multiplication so that the product is formed in 64 bits: 300 a
  // night for 250 nights is 75,000, more than 16 bits hold.
  const int64_t total = int64_t(stay.price) * e.nights + stay.extraAmount;
  e.pricePerNight = Both(stay.price, currencyText);
  e.total = Both(total, currencyText);
  e.extraAmount = Both(stay.extraAmount, currencyText);
  e.downPayment = Both(downPayment, currencyText);
  // Negative when the down payment is larger than the total, as the subtraction is signed.
  e.rest = Both(total - downPayment, currencyText);
  return e;
}

// Works in two steps with a failure of its own for each: LoadDynamic fills the entry for the
// number, then UnpackAddress turns that entry into a record. `failure` is set only when nothing is
// returned, so callers should look at it only then.
std::optional<addresses::AddressRecord> ReadCustomer(Toolkit& tk, addresses::AddressFile& addressFile,
                                                     std::string_view numberText, std::string_view routine,
                                                     pc::Failure& failure) {
  addresses::FileEntry entry;
  entry.identifier = addresses::CustomerNumberOf(numberText);
  if (!addressFile.LoadDynamic(entry)) {
    failure = addresses::WriteLoadFailureReport(tk, entry, routine);
    return std::nullopt;
  }
  addresses::AddressRecord customer;
  if (!addresses::UnpackAddress(entry, customer)) {
    constexpr std::string_view kNotParsed = "Internal error: not parsed !";
    WriteAt(tk, 10, 2, kNotParsed);
    failure = pc::Failure::InternalError(1, std::string(kNotParsed) + "\r\n");
    return std::nullopt;
  }
  return customer;
}

// The customer comes from the number stored in the stay. Only kind 3 is encoded with
// `invoiceNumber`; for other kinds the argument has no effect.
ExportResult ExportLetter(Toolkit& tk, addresses::AddressFile& addressFile, const reservations::ReservationRecord& stay,
                          int kind, uint16_t downPayment, std::string_view currencyText, bool append,
                          std::string_view invoiceNumber) {
  pc::Failure failure;
  const std::optional<addresses::AddressRecord> customer =
      ReadCustomer(tk, addressFile, stay.customerNumber, "ExportForWin", failure);
  if (!customer) return ExportResult::Failed(failure);
  pc::DosFiles& files = tk.machine.files();
  const settings::Reading<formats::PrinterConfiguration> printers = settings::ReadPrinterSettings(files);
  if (!printers) return ExportResult::Failed(printers.failure);
  const std::string telephone = settings::FlatTelephone(*printers.value, reservations::FlatNumber(stay));

  const formats::ExportAddress address = ExportAddressOf(*customer);
  const formats::ExportStay exportStay = ExportStayOf(stay, downPayment, currencyText, telephone);
  // The invoice's number reaches the guest through the word processor too, as one more field.
  return WriteExport(files, formats::LetterExportFileName(kind), append,
                     kind == 3 ? formats::EncodeInvoiceLine(address, exportStay, invoiceNumber)
                               : formats::EncodeLetterLine(address, exportStay));
}

void ShowExportDenied(Toolkit& tk) {
  Dialog dialog;
  dialog.place = {8, 14};
  dialog.colour = kWhite;
  // Two literals are split right after a hex escape because such an escape takes in every hex
  // digit that follows: without the split, the "ff" of "ffnet" and the "e" of "en" would become
  // part of the character code.
  dialog.lines = {
      DialogLine::Inside(9, "Fehler beim Export der Daten, Dateizugriff verweigert!"),
      DialogLine::Inside(10, "Vermutlich haben Sie noch eine Reservierung, Reservie-"),
      DialogLine::Inside(11, "rungsbest\x84tigung oder Rechnung unter MS-Word ge\x94" "ffnet!"),
      DialogLine::Inside(13, "Bitte schlie\xE1" "en Sie diese und drucken dann nochmals!"),
  };
  ShowMessage(tk, dialog);
}

// An empty set of marks still makes the file anew, without any line in it.
ExportResult WriteAddressFile(Toolkit& tk, addresses::AddressFile& addressFile, const FormLetterMarks& marks) {
  // The lines are made first: a customer that cannot be read fails before the file of the last
  // form letter is touched.
  std::string lines;
  for (addresses::CustomerNumber number : marks) {
    pc::Failure failure;
    const std::optional<addresses::AddressRecord> customer =
        ReadCustomer(tk, addressFile, std::to_string(number), "Kundenanschreiben", failure);
    if (!customer) return ExportResult::Failed(failure);
    lines += formats::EncodeAddressLine(ExportAddressOf(*customer));
  }
  // All lines go out in a single write to a new file, so a failed write cuts it back to empty
  // instead of leaving addresses for only some of the marked customers.
  return WriteExport(tk.machine.files(), formats::kAddressExportFile, false, lines);
}

}  // namespace letters
