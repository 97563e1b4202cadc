// A letter made from its template: the body lines with their placeholders filled from one stay,
// its customer and today's date, the formulas computed and the font codes replaced by the
// commands of the printer profile. Rendering is a pure function of those values: it answers the
// printer writes in their order and, between them, what the printout has to do besides (a beep, the
// dialog of a formula that cannot be computed, the end of the letter for a customer the address
// file could not give or a condition that cannot be evaluated). The printing layer carries it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/address_fields.h"
#include "formats/date_format.h"
#include "formats/printer_configuration_format.h"
#include "formats/reservation_format.h"
#include "formats/template_format.h"
#include "letters/formula.h"

namespace letters {

inline constexpr size_t kTemplateFill = 70;  // columns of the fill a line starts with
inline constexpr size_t kPlaceholderTextLimit = 40;
inline constexpr int16_t kFailedFormulaValue = 32767;

// The template as the letter uses it: 99 lines of the print width W (at most 80), the definitions
// of its formulas (at most 28; formula k under index k - 1).
struct FilledTemplate {
  std::array<std::string, formats::kTemplateBodyLines> lines;
  std::vector<formats::FormulaDefinition> formulas;
};

// Why a template's bytes gave no letter.
enum class TemplateFailure {
  kNone,
  kEndsEarly,   // a read past the end of the file
  kUnreadable,  // a damaged line or a formula count that is no number
};

struct TemplateReading {
  FilledTemplate letter;  // when failure is kNone
  TemplateFailure failure = TemplateFailure::kNone;
};

// The lines of a template file's bytes for print width `width`.
TemplateReading ReadTemplate(std::string_view bytes, uint8_t width);
// The lines of a letter without template: the fill of every line.
FilledTemplate EmptyTemplate();

// The formula variables of one stay, today's date and the deposit the house asks for.
FormulaVariables LetterVariables(const formats::ReservationRecord& stay, const formats::DateRecord& today,
                                 uint16_t deposit = 0);

// What one letter is made from. `customer` is null when the address file could not give the stay's
// customer: the letter then ends at the first placeholder, the first thing that needs it.
struct LetterInput {
  const FilledTemplate& letterTemplate;
  const formats::ReservationRecord& stay;
  const addresses::AddressRecord* customer;
  const formats::PrinterProfile& profile;
  const formats::ApartmentPhoneTable& phones;
  formats::DateRecord today;
  std::string_view invoiceNumber = {};  // {Rechnungsnummer}: the invoice's, empty in other letters
  uint16_t deposit = 0;                 // {Anzahlung}, in the stored currency
};

// One thing the printout does, in the order of the letter.
struct LetterStep {
  enum class Kind : uint8_t {
    // Text to the printer. A line gets the warning beeps when it does not go through, and the
    // printout stops after it when it was aborted; a piece (the margin and the extra opening line of
    // a couple) goes out without beeps, and stops the printout when aborted only with `checkAbort`.
    kLine,
    kPiece,
    kBeep,            // a power without real value, from a formula's evaluation
    kFormulaDialog,   // value formula `formula` (1..28) cannot be computed; the letter shows 32767
    kCustomerMissing, // the letter ends here: it needs the customer it was not given
    kConditionFailed, // the letter ends here: a condition that cannot be evaluated
  };
  Kind kind = Kind::kLine;
  std::string text;
  bool newLine = true;
  bool checkAbort = true;
  int formula = 0;

  static LetterStep Line(std::string text) { return {Kind::kLine, std::move(text), true, true, 0}; }
  static LetterStep Piece(std::string text, bool newLine, bool checkAbort) {
    return {Kind::kPiece, std::move(text), newLine, checkAbort, 0};
  }
  static LetterStep Beep() { return {Kind::kBeep, {}, false, false, 0}; }
  static LetterStep FormulaDialog(int formula) { return {Kind::kFormulaDialog, {}, false, false, formula}; }
  static LetterStep CustomerMissing() { return {Kind::kCustomerMissing, {}, false, false, 0}; }
  static LetterStep ConditionFailed() { return {Kind::kConditionFailed, {}, false, false, 0}; }
  friend bool operator==(const LetterStep&, const LetterStep&) = default;
};

struct RenderedLetter {
  std::vector<LetterStep> steps;
  // The letter ended at a kCustomerMissing or kConditionFailed step (its last).
  bool Ended() const;
  // The texts of the line and piece steps with their line ends, as one string.
  std::string PrintedText() const;
};

RenderedLetter RenderLetter(const LetterInput& input);

}  // namespace letters
