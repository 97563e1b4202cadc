// The readable text of template bytes: code page 437 as UTF-8, and every byte that means more than
// its glyph in a letter (placeholders, font switches, formulas, the fill, the invisible mark) as a
// mark in braces, such as {Nachname}, {Schrift 3} or {Formel 2}. "{{" stands for "{".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/sender_format.h"
#include "formats/template_format.h"

namespace vorlage {

// Which bytes are marks depends on where a text stands.
enum class MarkSet {
  kBody,     // a letter line: placeholders, fonts, formulas, fill and invisible mark
  kFormula,  // a formula text: placeholders are its variables; ≤ and ≥ are comparisons
  kPlain,    // a name or telephone number: no codes at all
};

// The code bytes are the template format's.
inline constexpr uint8_t kFill = formats::kFillCode;         // prints as one blank
inline constexpr uint8_t kInvisible = formats::kNothingCode;  // prints nothing
using formats::FindPlaceholder;
using formats::IsFontCode;
using formats::IsFormulaCode;
using formats::kFirstFontCode;
using formats::kFontCount;
using formats::Placeholder;

// The readable form of `bytes`. A text that ends in a blank gets the empty mark "{}" after it, so an
// editor that drops blanks at the end of lines cannot change it.
std::string ShowMarked(std::string_view bytes, MarkSet set);

// The code page 437 bytes of a sender field's value given as UTF-8; none, with a German message in
// `error`, for a character a value cannot hold or a value longer than the field.
std::optional<std::string> SenderValueBytes(const formats::SenderField& field, std::string_view value,
                                            std::string& error);

// The bytes of a readable text; none, with a German message in `error`, for a character that code
// page 437 lacks, a glyph that stands for a code in this place, an unknown mark or invalid UTF-8.
std::optional<std::string> ReadMarked(std::string_view text, MarkSet set, std::string& error);

}  // namespace vorlage
