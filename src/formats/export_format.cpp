/*
 * Builds the TAB-separated lines that the word processor reads. Texts pass through Field first, so
 * that the only TABs left are the ones the joining code puts in. AddressPart yields the ten
 * address fields still in code page 437; EncodeLetterLine and EncodeAddressLine add to or cut that
 * text, convert it once at the end and append CR LF. EncodeInvoiceLine extends a finished letter
 * line.
 */
#include "formats/export_format.h"

namespace formats {
namespace {

constexpr char kTab = '\t';
constexpr std::string_view kLineEnd = "\r\n";

// A field never carries a separator or a line end of its own (invariant 1).
std::string Field(std::string_view text) {
  std::string field(text);
  // Each separator is replaced one for one, so the text keeps its length.
  for (char& c : field)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return field;
}

std::string Number(int64_t value) { return std::to_string(value); }

// Fields 21-22 and 23-24: both empty for an amount of 0.
std::string AmountFields(const ExportAmount& amount) {
  // Returns two fields in one string: the lone TAB separates two empty fields, so the later
  // columns keep their places.
  if (amount == ExportAmount{}) return std::string(1, kTab);
  return Number(amount.dm) + ",- DM" + kTab + Number(amount.euro) + ",- " + char(kCp437EuroSign);
}

}  // namespace

// Letters keep their Windows equivalents; box drawing and other graphics become look-alikes.
const std::array<uint8_t, 128> kWindowsCharsetHigh = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x66,  // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2D, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A0
    0x23, 0x23, 0x23, 0x7C, 0x3C, 0x3C, 0x3C, 0xAC, 0xAC, 0x3C, 0x7C, 0xAC, 0x2F, 0x2F, 0x2F, 0xAC,  // B0
    0x5C, 0x5E, 0x76, 0x3E, 0x2D, 0x2B, 0x3E, 0x3E, 0x5C, 0x2F, 0x5E, 0x76, 0x3E, 0x3D, 0x2B, 0x5E,  // C0
    0x5E, 0x76, 0x76, 0x5C, 0x5C, 0x2F, 0x2F, 0x2B, 0x2B, 0x2F, 0x2F, 0x23, 0x2D, 0x7C, 0x7C, 0xBA,  // D0
    0x61, 0xDF, 0x54, 0x50, 0x53, 0x73, 0xB5, 0x74, 0xA4, 0x44, 0x4F, 0x64, 0x38, 0xF8, 0x80, 0x6E,  // E0
    0x3D, 0xB1, 0x3E, 0x3C, 0x66, 0x4A, 0xF7, 0x3D, 0xB0, 0xB7, 0xB7, 0xD7, 0xB3, 0xB2, 0x23, 0x00,  // F0
};

std::string LetterExportFileName(int kind) {
  static constexpr std::array<std::string_view, 3> kStems = {"RESERV", "RESBES", "RECHNU"};
  // The check comes before the array access; any other kind gives an empty name.
  if (kind < 1 || kind > 3) return "";
  return std::string(kStems[size_t(kind - 1)]) + "2W.TXT";
}

std::string ToWindowsCharset(std::string_view cp437) {
  std::string converted(cp437);
  for (char& c : converted) {
    // Where char is signed, bytes from 0x80 on are negative and would fail the comparison without
    // this cast.
    const auto byte = uint8_t(c);
    if (byte >= 0x80) c = char(kWindowsCharsetHigh[byte - 0x80u]);
  }
  return converted;
}

std::string AddressPart(const ExportAddress& a) {
  std::string greeting = a.opening + " " + a.surname + "!";
  if (!a.secondOpening.empty()) greeting += " " + a.secondOpening + " " + a.surname + "!";
  // The views point into the address and the local greeting, so both must outlive the loop below.
  const std::array<std::string_view, 10> fields = {a.salutation,       greeting,
                                                   a.firstName,        a.surname,
                                                   a.street,           a.postcodeAndTown,
                                                   a.telephonePrivate, a.telephoneWork,
                                                   a.faxPrivate,       a.faxWork};
  std::string part;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) part += kTab;
    part += Field(fields[i]);
  }
  return part;
}

std::string EncodeLetterLine(const ExportAddress& address, const ExportStay& s) {
  std::string line = AddressPart(address) + kTab;
  // Fourteen strings make sixteen fields, because each AmountFields result carries a TAB of its
  // own; with the ten address fields that gives 26.
  const std::array<std::string, 14> stay = {
      Field(s.arrival),        Field(s.departure),        Field(std::string(1, s.flat)),
      Field(s.flatTelephone),  Field(std::string(1, s.persons)), Number(s.pricePerNight.dm),
      Number(s.pricePerNight.euro), Number(s.nights),    Number(s.total.dm),
      Number(s.total.euro),    AmountFields(s.extraAmount), AmountFields(s.downPayment),
      Number(s.rest.dm),       Number(s.rest.euro)};
  for (size_t i = 0; i < stay.size(); ++i) {
    if (i > 0) line += kTab;
    line += stay[i];
  }
  return ToWindowsCharset(line) + std::string(kLineEnd);
}

std::string EncodeInvoiceLine(const ExportAddress& address, const ExportStay& stay, std::string_view number) {
  std::string line = EncodeLetterLine(address, stay);
  // The number goes in front of the CR LF. Only the number is converted here, since the line
  // already is: a second pass would turn ü, 0x81 converted to 0xFC, into 0xB3.
  line.insert(line.size() - kLineEnd.size(), std::string(1, kTab) + ToWindowsCharset(Field(std::string(number))));
  return line;
}

std::string EncodeAddressLine(const ExportAddress& address) {
  std::string part = AddressPart(address);
  // Cutting before the conversion is enough because that keeps the length: a part of 160 bytes
  // shrinks to 148, and CR LF makes it 150.
  if (part.size() > kAddressLineLimit - kLineEnd.size()) part.resize(kAddressLineLimit - kLineEnd.size());
  return ToWindowsCharset(part) + std::string(kLineEnd);
}

}  // namespace formats
