// Printing a letter from its template: the body lines with their placeholders filled from one stay,
// its customer and today's date, the formulas computed, the font codes replaced by the commands of
// the active printer profile, and every line sent to the printer as it is made.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/address_file.h"
#include "formats/printer_configuration_format.h"
#include "formats/template_format.h"
#include "letters/formula.h"
#include "reservations/reservation_record.h"
#include "toolkit/dates.h"
#include "toolkit/toolkit.h"

namespace letters {

inline constexpr std::string_view kPrinterConfigurationFile = "DRUCKER.KNF";
inline constexpr size_t kTemplateFill = 70;  // columns of 0xB1 a line starts with
inline constexpr uint8_t kFillCharacter = 0xB1;
inline constexpr uint8_t kNothingCharacter = 0xFE;
inline constexpr uint8_t kFirstFontCode = 156, kLastFontCode = 175;
inline constexpr size_t kPlaceholderTextLimit = 40;
inline constexpr int16_t kFailedFormulaValue = 32767;

// What one letter is made from.
struct LetterData {
  reservations::ReservationRecord reservation;
  toolkit::DateRecord today;
  formats::PrinterProfile profile;
  formats::ApartmentPhoneTable phones{};
};

// The template as the letter uses it: 99 lines of the print width W (at most 80), the definitions
// of its formulas (at most 28; formula k under index k - 1).
struct FilledTemplate {
  std::array<std::string, formats::kTemplateBodyLines> lines;
  std::vector<formats::FormulaDefinition> formulas;
};

// The lines of a template file's bytes for print width `width`; a template that cannot be read
// ends the program with its message ("Error reading text file ..." or the run-time error of the
// read past its end, naming `path`).
FilledTemplate ReadTemplate(std::string_view stem, std::string_view path, std::string_view bytes, uint8_t width);
// The lines of a letter without template: the 0xB1 fill of every line.
FilledTemplate EmptyTemplate();

// The formula variables of one stay and today's date.
FormulaVariables LetterVariables(const reservations::ReservationRecord& reservation, const toolkit::DateRecord& today);

// Prints the page: true when every line was sent, false when the printer was aborted. A customer
// the address file cannot give and a condition that cannot be evaluated end the program.
bool PrintFilledTemplate(toolkit::Toolkit& tk, addresses::AddressFile& addressFile, const FilledTemplate& letter,
                         const LetterData& data);

// Reads DRUCKER.KNF and stem + ".APT" from the current directory, fills and prints the letter of
// the stay. Today's date comes from the system clock.
bool FillAndPrintTemplate(toolkit::Toolkit& tk, addresses::AddressFile& addressFile, std::string_view stem,
                          const reservations::ReservationRecord& reservation);

// The dialog of a value formula that cannot be computed (formula number 1..28); waits for a key.
void CriticalFormulaErrorDialog(toolkit::Toolkit& tk, int formula);

// The whole printer configuration from DRUCKER.KNF of the current directory; a file that cannot be
// opened or is too short ends the program with its run-time error.
formats::PrinterConfiguration ReadPrinterConfiguration(pc::DosFiles& files);

}  // namespace letters
