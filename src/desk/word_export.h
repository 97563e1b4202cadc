// The letters and the form letter's addresses handed to the word processor as export files
// (their lines in formats/export_format.h), read back by its mail-merge macros.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string_view>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "formats/export_format.h"
#include "reservations/reservation_record.h"
#include "toolkit/toolkit.h"

namespace letters {

// The customer's fields as the export lines carry them.
formats::ExportAddress ExportAddressOf(const addresses::AddressRecord& address);

// The stay's fields: the amounts in both currencies, formed from the stored amounts in the
// configured currency. Sums are converted whole, so a stay above 65,535 units keeps its amount.
formats::ExportStay ExportStayOf(const reservations::ReservationRecord& stay, uint16_t downPayment,
                                 std::string_view currencyText, std::string_view flatTelephone);

// The customer of `numberText`, unpacked. A number the file cannot give stops the program with
// the report naming `routine`; an entry that cannot be unpacked with "Internal error: not parsed !".
addresses::AddressRecord ReadCustomer(toolkit::Toolkit& tk, addresses::AddressFile& addressFile,
                                      std::string_view numberText, std::string_view routine);

// Writes the letter line of `kind` (1..3) for the stay into its export file, appended when `append`
// is set (a missing file is made), else into a new file. False when the file cannot be opened or
// made; a write that fails afterwards takes the line back out and ends the program with the
// run-time error, so no half line is left for the next export to append to. DRUCKER.KNF gives
// the flat's telephone; without it the program ends with its run-time error.
bool ExportLetter(toolkit::Toolkit& tk, addresses::AddressFile& addressFile, const reservations::ReservationRecord& stay,
                  int kind, uint16_t downPayment, std::string_view currencyText, bool append,
                  std::string_view invoiceNumber = {});

// The message after an export file could not be opened; waits for a key.
void ShowExportDenied(toolkit::Toolkit& tk);

// The customers marked for the form letter, by customer number: any number the address file gives,
// the numbers above 999 of a large file too.
using FormLetterMarks = std::set<addresses::CustomerNumber>;

// Writes ADR2W.TXT anew with one line per marked customer, in ascending number. False when the
// file cannot be made; a write that fails ends the program with the run-time error.
bool WriteAddressFile(toolkit::Toolkit& tk, addresses::AddressFile& addressFile, const FormLetterMarks& marks);

}  // namespace letters
