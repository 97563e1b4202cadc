// Letter templates (RESERV.APT, RESBEST.APT, RECHNUNG.APT), as the template editor writes them: a
// sequence of lines, each a length byte, that many characters and CR LF.
//
// One line:
//   Offset  Size  Content
//   0       1     length L of the line (the editor writes 0..80)
//   1       L     the characters, code page 437 with the code bytes of the letter body
//   1 + L   2     0x0D 0x0A
//
// The lines in file order:
//   Line        Content
//   1 .. 99     the letter body
//   100         the number n of formulas as decimal text (blanks around it allowed)
//   101 .. 100+n  one formula definition each; formula k is referred to by the byte 225 + k
//   after that  nothing the program reads (kept as it is)
//
// A formula definition line, by column (1-based):
//   1-3    width, decimal (leading blanks allowed), 8-bit unsigned
//   4      not read by the letters; the template tool's setting letter (sender_format.h), else blank
//   5-7    maximum length, decimal, 8-bit unsigned; 0 means no maximum
//   8-9    not read
//   10..L-1  the formula text; the last character of the line is not part of it
//
// Invariants of a decoded template:
//   1. body holds exactly 99 lines, each of at most 255 bytes (what a length byte can say).
//   2. formulaLines holds min(n, 28) lines: only 28 formula codes exist (226..253), so the lines
//      of formulas 29 and up are never read and stay in `rest` with everything else after them.
//   3. Encode(Decode(bytes)) == bytes for every file that decodes.
//
// The code bytes of a letter line (every other byte prints as itself):
//   Byte         Meaning
//   1..26        a placeholder of the table kPlaceholders
//   156..175     font 1..20: the command of that font of the active printer profile
//   0xB1         the fill: one blank (the editor's empty column)
//   0xFE         prints nothing
//   226..253     formula 1..28: as a line's first byte a condition for the line, elsewhere the
//                formula's value
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

inline constexpr size_t kTemplateBodyLines = 99;
inline constexpr size_t kMaxFormulas = 28;
inline constexpr size_t kTemplateLineCapacity = 80;  // what the editor writes and the letter holds
inline constexpr uint8_t kFirstFormulaCode = 226;    // formula 1
inline constexpr uint8_t kLastFormulaCode = 253;     // formula 28
inline constexpr uint8_t kFirstFontCode = 156;       // font 1
inline constexpr size_t kFontCount = 20;
inline constexpr uint8_t kLastFontCode = kFirstFontCode + kFontCount - 1;
inline constexpr uint8_t kFillCode = 0xB1;
inline constexpr uint8_t kNothingCode = 0xFE;

// The placeholder codes; a formula refers to the same codes as its variables.
namespace placeholder {
inline constexpr uint8_t kSalutation = 1, kOpening = 2, kFirstName = 3, kSurname = 4, kStreet = 5,
                         kPostcodeAndTown = 6, kTelephone = 7, kFax = 9;
inline constexpr uint8_t kArrivalDay = 10, kArrivalMonth = 11, kArrivalYear = 12;
inline constexpr uint8_t kDepartureDay = 14, kDepartureMonth = 15, kDepartureYear = 16;
inline constexpr uint8_t kNights = 17, kPrice = 18, kExtraAmount = 19, kPersons = 20, kFlat = 21;
inline constexpr uint8_t kEmail = 22, kFlatTelephone = 23;
inline constexpr uint8_t kTodayDay = 24, kTodayMonth = 25, kTodayYear = 26;
// The two codes the first templates left unused: the invoice's number from the house's invoice
// journal (empty in the other letters) and the deposit the house asks for (DOBRANA.KNF).
inline constexpr uint8_t kInvoiceNumber = 8, kDeposit = 13;
}  // namespace placeholder

struct Placeholder {
  uint8_t code;
  char letter;       // the letter the placeholder has always been known by; {D} is {Nachname}
  const char* name;  // its readable mark, UTF-8
  bool text;         // a text of the customer or flat; the others are numbers of the stay and today
};
inline constexpr std::array<Placeholder, 26> kPlaceholders = {{
    {placeholder::kSalutation, 'A', "Anrede", true},
    {placeholder::kOpening, 'B', "Briefanrede", true},
    {placeholder::kFirstName, 'C', "Vorname", true},
    {placeholder::kSurname, 'D', "Nachname", true},
    {placeholder::kStreet, 'E', "Straße", true},
    {placeholder::kPostcodeAndTown, 'F', "PLZ Ort", true},
    {placeholder::kTelephone, 'G', "Telefon", true},
    {placeholder::kInvoiceNumber, 'H', "Rechnungsnummer", true},
    {placeholder::kFax, 'I', "Fax", true},
    {placeholder::kArrivalDay, 'J', "Anreisetag", false},
    {placeholder::kArrivalMonth, 'K', "Anreisemonat", false},
    {placeholder::kArrivalYear, 'L', "Anreisejahr", false},
    {placeholder::kDeposit, 'M', "Anzahlung", false},
    {placeholder::kDepartureDay, 'N', "Abreisetag", false},
    {placeholder::kDepartureMonth, 'O', "Abreisemonat", false},
    {placeholder::kDepartureYear, 'P', "Abreisejahr", false},
    {placeholder::kNights, 'Q', "Nächte", false},
    {placeholder::kPrice, 'R', "Preis", false},
    {placeholder::kExtraAmount, 'S', "Zusatzbetrag", false},
    {placeholder::kPersons, 'T', "Personen", false},
    {placeholder::kFlat, 'U', "Appartement", false},
    {placeholder::kEmail, 'V', "E-Mail", true},
    {placeholder::kFlatTelephone, 'W', "Appartement-Telefon", true},
    {placeholder::kTodayDay, 'X', "Tag heute", false},
    {placeholder::kTodayMonth, 'Y', "Monat heute", false},
    {placeholder::kTodayYear, 'Z', "Jahr heute", false},
}};

// The placeholder of a code byte, or none.
constexpr const Placeholder* FindPlaceholder(uint8_t code) {
  for (const Placeholder& p : kPlaceholders)
    if (p.code == code) return &p;
  return nullptr;
}
constexpr bool IsTextPlaceholder(uint8_t code) {
  const Placeholder* p = FindPlaceholder(code);
  return p && p->text;
}
constexpr bool IsNumericPlaceholder(uint8_t code) {
  const Placeholder* p = FindPlaceholder(code);
  return p && !p->text;
}
constexpr bool IsFontCode(uint8_t code) { return code >= kFirstFontCode && code <= kLastFontCode; }
constexpr bool IsFormulaCode(uint8_t code) { return code >= kFirstFormulaCode && code <= kLastFormulaCode; }

struct LetterTemplate {
  std::array<std::string, kTemplateBodyLines> body;
  std::string formulaCountLine = "0";  // line 100 as stored
  std::vector<std::string> formulaLines;
  std::string rest;  // the bytes behind the last line read
};

// Why a template could not be read.
enum class TemplateError {
  kNone,
  // A length byte not followed by its characters and CR LF: the file is damaged.
  kDamagedLine,
  // The file ends where a line should start: a read past the end of the file.
  kEndsEarly,
  // Line 100 is not a decimal number.
  kBadFormulaCount,
};

struct TemplateDecoding {
  LetterTemplate letterTemplate;  // the lines read before the error, when there is one
  TemplateError error = TemplateError::kNone;
  size_t failedLine = 0;  // 1-based line number of the error
};

TemplateDecoding DecodeTemplate(std::string_view bytes);
// Lines longer than 255 bytes are cut to 255 (the length byte cannot say more).
std::string EncodeTemplate(const LetterTemplate& letterTemplate);

// The number n of line 100; none when it is not a decimal number (an empty line is 0).
std::optional<unsigned> FormulaCount(std::string_view line);

struct FormulaDefinition {
  uint8_t width = 0;
  uint8_t maxLength = 0;  // 0: no maximum
  std::string text;
  char setting = ' ';  // column 4: a setting of the house the template tool writes into the text
  bool cents = false;  // a ',' in column 8: the value prints to the cent ("12,34"), not whole
};

// The fields of a formula definition line. Numbers that are not decimal are 0; numbers above 255
// are 255, the largest an 8-bit field holds.
FormulaDefinition DecodeFormulaDefinition(std::string_view line);
// The line the editor writes for a definition: width and maximum right-aligned in three columns,
// the setting letter (or a blank) in column 4, in columns 8 and 9 blanks (or ',' and a blank for a
// value to the cent), the text, and a blank as the last character.
std::string EncodeFormulaDefinition(const FormulaDefinition& definition);

}  // namespace formats
