// The export lines for the word processor: its mail-merge macros read one line per letter (or per
// customer of a form letter) from text files in the program directory. Fields are separated by
// one TAB (0x09), every line ends with CR LF, and the whole line is written in the Windows
// character set, converted from code page 437 by ToWindowsCharset (bytes below 0x80 unchanged).
//
//   file          written for                      lines
//   RESERV2W.TXT  the reservation letter (kind 1)   letter lines
//   RESBES2W.TXT  the confirmation (kind 2)         letter lines
//   RECHNU2W.TXT  the invoice (kind 3)              letter lines
//   ADR2W.TXT     the form letter                   address lines
//
// Address part: the whole address line, and fields 1 to 10 of a letter line.
//
//   #   field
//   1   address salutation ("Frau")
//   2   opening + " " + surname + "!"; a couple's line goes on with " " + second opening + " " +
//       surname + "!" ("Sehr geehrte Frau Berg! Sehr geehrter Herr Berg!")
//   3   first name
//   4   surname
//   5   street
//   6   postcode and town
//   7   telephone, private
//   8   telephone, work
//   9   fax, private
//   10  fax, work
//
// Stay part: fields 11 to 26 of a letter line, behind one more TAB. Numbers are plain decimal
// text without blanks (a minus in front of a negative rest); dates as the program shows them with
// four year digits (" 5. 3.1997").
//
//   #   field
//   11  arrival date
//   12  departure date
//   13  flat: the reservation's flat character
//   14  telephone of the flat
//   15  persons: the reservation's P character
//   16  price per night in DM
//   17  price per night in euros
//   18  nights
//   19  total in DM: price × nights + extra amount
//   20  total in euros
//   21  extra amount: DM amount + ",- DM"; empty when the amount is 0
//   22  extra amount: euro amount + ",- " + euro sign (0xEE, written as 0x80); empty when 0
//   23  down payment: as field 21
//   24  down payment: as field 22
//   25  rest in DM: total − down payment
//   26  rest in euros
//
// An invoice line has one field more:
//
//   27  invoice number ("2027-0001"), from the house's invoice journal
//
// Invariants:
//   1. A field never contains a TAB, CR or LF (they become blanks): a letter line has exactly 26
//      fields (25 TABs), an invoice line 27, whatever its texts hold and however long it is.
//   2. An address line is at most 150 bytes with its CR LF: a longer address part is cut to 148
//      bytes, so its last fields can be short or missing, but the line end is always there.
//   3. The conversion maps byte for byte: a line keeps its length.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

inline constexpr std::string_view kAddressExportFile = "ADR2W.TXT";
inline constexpr size_t kAddressLineLimit = 150;  // bytes, the line end included
inline constexpr uint8_t kCp437EuroSign = 0xEE;

// The export file of letter kind 1..3 ("RESERV2W.TXT", "RESBES2W.TXT", "RECHNU2W.TXT").
std::string LetterExportFileName(int kind);

// The Windows-1252 byte of every code page 437 byte from 0x80 on.
extern const std::array<uint8_t, 128> kWindowsCharsetHigh;
std::string ToWindowsCharset(std::string_view cp437);

// The customer's part of a line, in code page 437.
struct ExportAddress {
  std::string salutation;
  std::string opening;        // "Sehr geehrte Frau"
  std::string secondOpening;  // only a couple has one
  std::string firstName;
  std::string surname;
  std::string street;
  std::string postcodeAndTown;
  std::string telephonePrivate;
  std::string telephoneWork;
  std::string faxPrivate;
  std::string faxWork;
};

// One amount in both currencies.
struct ExportAmount {
  int64_t dm = 0;
  int64_t euro = 0;
  friend bool operator==(const ExportAmount&, const ExportAmount&) = default;
};

// The stay's part of a letter line, the amounts already converted.
struct ExportStay {
  std::string arrival;    // " 5. 3.1997"
  std::string departure;
  char flat = '1';
  std::string flatTelephone;
  char persons = '0';
  ExportAmount pricePerNight;
  int32_t nights = 0;
  ExportAmount total;
  ExportAmount extraAmount;  // both 0: the two fields stay empty
  ExportAmount downPayment;  // the same
  ExportAmount rest;
};

// The ten address fields, unconverted, without line end.
std::string AddressPart(const ExportAddress& address);
// A whole letter line: converted, with CR LF.
std::string EncodeLetterLine(const ExportAddress& address, const ExportStay& stay);
// An invoice's line: the letter line and its number as field 27.
std::string EncodeInvoiceLine(const ExportAddress& address, const ExportStay& stay, std::string_view number);
// A whole line of ADR2W.TXT: converted, with CR LF, at most 150 bytes.
std::string EncodeAddressLine(const ExportAddress& address);

}  // namespace formats
