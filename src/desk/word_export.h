// The letters and the form letter's addresses handed to the word processor as export files
// (their lines in formats/export_format.h), read back by its mail-merge macros.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <set>
#include <string_view>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "formats/export_format.h"
#include "pc/failure.h"
#include "reservations/reservation_record.h"
#include "toolkit/toolkit.h"

namespace letters {

// The customer's fields as the export lines carry them.
formats::ExportAddress ExportAddressOf(const addresses::AddressRecord& address);

// The stay's fields: the amounts in both currencies, formed from the stored amounts in the
// configured currency. Sums are converted whole, so a stay above 65,535 units keeps its amount.
formats::ExportStay ExportStayOf(const reservations::ReservationRecord& stay, uint16_t downPayment,
                                 std::string_view currencyText, std::string_view flatTelephone);

// What an export came to: written; not written because its file cannot be opened or made (the
// word processor holds it: the user is told and may try again); or failed, with the failure the
// program ends with (its run-time error or internal error).
struct ExportResult {
  enum Outcome : uint8_t { kWritten, kNotOpened, kFailed };
  Outcome outcome = kWritten;
  pc::Failure failure;  // for kFailed
  explicit operator bool() const { return outcome == kWritten; }
  static ExportResult Failed(pc::Failure why) { return {kFailed, std::move(why)}; }
};

// The customer of `numberText`, unpacked. A number the file cannot give is the internal error
// whose report, naming `routine`, is on the screen then; an entry that cannot be unpacked is
// "Internal error: not parsed !". Both answer nothing, with the failure set.
std::optional<addresses::AddressRecord> ReadCustomer(toolkit::Toolkit& tk, addresses::AddressFile& addressFile,
                                                     std::string_view numberText, std::string_view routine,
                                                     pc::Failure& failure);

// Writes the letter line of `kind` (1..3) for the stay into its export file, appended when `append`
// is set (a missing file is made), else into a new file. kNotOpened when the file cannot be opened
// or made; a write that fails afterwards takes the line back out and fails with the run-time
// error, so no half line is left for the next export to append to. DRUCKER.KNF gives the flat's
// telephone; it fails with its run-time error when it cannot be read.
ExportResult ExportLetter(toolkit::Toolkit& tk, addresses::AddressFile& addressFile,
                          const reservations::ReservationRecord& stay, int kind, uint16_t downPayment,
                          std::string_view currencyText, bool append, std::string_view invoiceNumber = {});

// The message after an export file could not be opened; waits for a key.
void ShowExportDenied(toolkit::Toolkit& tk);

// The customers marked for the form letter, by customer number: any number the address file gives,
// the numbers above 999 of a large file too.
using FormLetterMarks = std::set<addresses::CustomerNumber>;

// Writes ADR2W.TXT anew with one line per marked customer, in ascending number. kNotOpened when
// the file cannot be made; a customer that cannot be read fails before the file is touched, a
// write that fails with the run-time error.
ExportResult WriteAddressFile(toolkit::Toolkit& tk, addresses::AddressFile& addressFile, const FormLetterMarks& marks);

}  // namespace letters
