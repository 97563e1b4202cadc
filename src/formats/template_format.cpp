/*
 * Reads and writes letter templates and the column layout of their formula lines. DecodeTemplate
 * moves one position through the bytes by way of ReadLine: first the body, then the count line,
 * then as many formula lines as the count allows, and the remainder is kept raw. EncodeTemplate
 * writes the same parts in the same order. Formula lines stay as text until
 * DecodeFormulaDefinition splits one of them.
 */
#include "formats/template_format.h"

#include <algorithm>

namespace formats {
namespace {

constexpr size_t kMaxStoredLine = 255;

// Reads one line at `position`; false with the error when there is none.
TemplateError ReadLine(std::string_view bytes, size_t& position, std::string& line) {
  if (position >= bytes.size()) return TemplateError::kEndsEarly;
  size_t length = uint8_t(bytes[position]);
  // The check above guarantees at least one byte here, so the subtraction cannot wrap. The 2 is
  // for CR LF; `position` moves only once the line has proved whole.
  if (bytes.size() - position - 1 < length + 2) return TemplateError::kDamagedLine;
  std::string_view end = bytes.substr(position + 1 + length, 2);
  if (end != "\r\n") return TemplateError::kDamagedLine;
  line.assign(bytes.substr(position + 1, length));
  position += 1 + length + 2;
  return TemplateError::kNone;
}

void AppendLine(std::string& out, std::string_view line) {
  // Cut before the length is written, because a size of 256 would wrap to a length byte of 0.
  line = line.substr(0, kMaxStoredLine);
  out += char(uint8_t(line.size()));
  out += line;
  out += "\r\n";
}

std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A decimal number of an 8-bit field: blanks around it allowed, anything else makes it 0.
uint8_t ByteField(std::string_view field) {
  std::string_view digits = Trimmed(field);
  if (digits.empty()) return 0;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    // Capped at each digit, so long numbers cannot overflow: "300" gives 3, 30, then 255. The loop
    // still runs to the end, and a later non-digit makes the result 0.
    value = std::min(255u, value * 10 + unsigned(c - '0'));
  }
  return uint8_t(value);
}

std::string RightAligned(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

}  // namespace

std::optional<unsigned> FormulaCount(std::string_view line) {
  std::string_view digits = Trimmed(line);
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // The cap prevents overflow and lies far above kMaxFormulas, so DecodeTemplate reads the same
    // number of lines with or without it.
    value = std::min(100000u, value * 10 + unsigned(c - '0'));
  }
  return value;
}

TemplateDecoding DecodeTemplate(std::string_view bytes) {
  TemplateDecoding result;
  LetterTemplate& t = result.letterTemplate;
  t.formulaCountLine.clear();
  size_t position = 0;
  auto fail = [&](TemplateError error, size_t line) {
    result.error = error;
    result.failedLine = line;
    return result;
  };
  for (size_t i = 0; i < kTemplateBodyLines; ++i)
    if (TemplateError e = ReadLine(bytes, position, t.body[i]); e != TemplateError::kNone) return fail(e, i + 1);
  if (TemplateError e = ReadLine(bytes, position, t.formulaCountLine); e != TemplateError::kNone)
    return fail(e, kTemplateBodyLines + 1);
  std::optional<unsigned> count = FormulaCount(t.formulaCountLine);
  if (!count) return fail(TemplateError::kBadFormulaCount, kTemplateBodyLines + 1);
  // With a count of 30, 28 lines are read and the last two land in `rest`, while the count line
  // keeps its "30".
  size_t formulas = std::min<size_t>(*count, kMaxFormulas);
  for (size_t k = 0; k < formulas; ++k) {
    std::string line;
    if (TemplateError e = ReadLine(bytes, position, line); e != TemplateError::kNone)
      return fail(e, kTemplateBodyLines + 2 + k);
    t.formulaLines.push_back(std::move(line));
  }
  t.rest.assign(bytes.substr(position));
  return result;
}

std::string EncodeTemplate(const LetterTemplate& t) {
  std::string out;
  for (const std::string& line : t.body) AppendLine(out, line);
  // The count is written as stored, not derived from formulaLines: whoever adds or removes a
  // formula must change this line too.
  AppendLine(out, t.formulaCountLine);
  for (const std::string& line : t.formulaLines) AppendLine(out, line);
  out += t.rest;
  return out;
}

FormulaDefinition DecodeFormulaDefinition(std::string_view line) {
  FormulaDefinition d;
  d.width = ByteField(line.substr(0, 3));
  if (line.size() > 3 && line[3] != ' ') d.setting = line[3];
  if (line.size() > 4) d.maxLength = ByteField(line.substr(4, 3));
  d.cents = line.size() > 7 && line[7] == ',';
  // Nine columns lead and one character trails, hence size minus 10: a 15-character line holds 5
  // characters of text.
  if (line.size() > 10) d.text.assign(line.substr(9, line.size() - 10));
  return d;
}

std::string EncodeFormulaDefinition(const FormulaDefinition& d) {
  return RightAligned(d.width, 3) + std::string(1, d.setting) + RightAligned(d.maxLength, 3) + (d.cents ? ", " : "  ") + d.text + " ";
}

}  // namespace formats
