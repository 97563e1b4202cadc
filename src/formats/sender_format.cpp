/*
 * Finds, reads and rewrites the owner's details inside letter lines, and the number that begins a
 * formula text. FindSenderFields reports fields as offsets, which SenderFieldValue and
 * FillSenderFields use to cut the line, so they hold only for the line searched. EncodeSenderField
 * builds the bytes this search recognises again.
 */
#include "formats/sender_format.h"

#include "formats/cp437.h"
#include "formats/template_format.h"

namespace formats {

const SenderField* FindSenderField(uint8_t number) {
  for (const SenderField& f : kSenderFields)
    if (f.number == number) return &f;
  return nullptr;
}

const SenderField* FindSenderField(std::string_view name) {
  for (const SenderField& f : kSenderFields)
    if (name == f.name) return &f;
  return nullptr;
}

std::vector<SenderFieldAt> FindSenderFields(std::string_view line) {
  std::vector<SenderFieldAt> fields;
  for (size_t i = 0; i < line.size();) {
    if (uint8_t(line[i]) != kNothingCode) {
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < line.size() && uint8_t(line[i + run]) == kNothingCode) ++run;
    size_t valueBegin = i + run;
    size_t close = line.find(char(kNothingCode), valueBegin);
    // The run length carries the number: three 0xFE, "Weg" and a closing 0xFE give number 2, begin
    // 0, valueBegin 3, end 7. The limit of 255 stands before the cast, as a run of 258 would
    // otherwise wrap to field 1.
    if (run >= 2 && run - 1 <= 255 && FindSenderField(uint8_t(run - 1)) && close != std::string_view::npos &&
        close > valueBegin) {
      fields.push_back({uint8_t(run - 1), i, valueBegin, close + 1});
      i = close + 1;
    } else {
      // Skips the whole run: resuming inside it would read its tail as a field with a lower
      // number.
      i = valueBegin;
    }
  }
  return fields;
}

std::string SenderFieldValue(std::string_view line, const SenderFieldAt& field) {
  std::string value(line.substr(field.valueBegin, field.end - 1 - field.valueBegin));
  return value == std::string(1, char(kFillCode)) ? std::string() : value;
}

bool IsPlainValueByte(uint8_t byte) {
  return byte >= 32 && byte != 0x7F && byte != 0xFF && !FindPlaceholder(byte) && !IsFontCode(byte) &&
         !IsFormulaCode(byte) && byte != kFillCode && byte != kNothingCode;
}

std::string EncodeSenderField(uint8_t number, std::string_view value) {
  std::string bytes(size_t(number) + 1, char(kNothingCode));
  // Without the fill byte an empty value would let the closing 0xFE join the opening run, leaving
  // field 2 as four codes in a row.
  bytes += value.empty() ? std::string(1, char(kFillCode)) : std::string(value);
  return bytes + char(kNothingCode);
}

std::string UnfilledSenderValue(const SenderField& field) { return Utf8ToCp437("[" + std::string(field.name) + "]"); }

std::string FillSenderFields(std::string_view line, const std::map<uint8_t, std::string>& values) {
  std::string out;
  size_t done = 0;
  for (const SenderFieldAt& field : FindSenderFields(line)) {
    auto value = values.find(field.number);
    // `done` stays put here, so the old bytes of this field go out with the next stretch copied.
    if (value == values.end()) continue;
    out += line.substr(done, field.begin - done);
    out += EncodeSenderField(field.number, value->second);
    done = field.end;
  }
  return out + std::string(line.substr(done));
}

const FormulaSetting* FindFormulaSetting(char letter) {
  for (const FormulaSetting& f : kFormulaSettings)
    if (f.letter == letter) return &f;
  return nullptr;
}

const FormulaSetting* FindFormulaSetting(std::string_view name) {
  for (const FormulaSetting& f : kFormulaSettings)
    if (name == f.name) return &f;
  return nullptr;
}

std::optional<std::string> SettingNumber(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
  if (end == 0) return std::nullopt;
  return std::string(text.substr(0, end));
}

std::optional<std::string> WithSettingNumber(std::string_view text, std::string_view number) {
  std::optional<std::string> now = SettingNumber(text);
  if (!now) return std::nullopt;
  // SettingNumber returns the leading characters unchanged, so its size marks where the remainder
  // starts: "1.5*x" with "2" becomes "2*x".
  return std::string(number) + std::string(text.substr(now->size()));
}

}  // namespace formats
