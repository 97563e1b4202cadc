// Code page 437, the character set of the text screen, of every text the programs keep and of what
// they send to a printer. A pure table with its UTF-8 conversions, for the PC and the host tools alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

// The glyph of a code page 437 byte (the control range as the screen shows it: ☺ ♦ ► ...).
char32_t Cp437ToUnicode(uint8_t byte);
// The byte of a character, when code page 437 has it.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

void AppendUtf8(std::string& out, char32_t character);
std::string Cp437ToUtf8(std::string_view cp437);
// Characters that code page 437 lacks, and bytes that are not UTF-8, become `replacement`
// (0: left out).
std::string Utf8ToCp437(std::string_view utf8, char replacement = '?');

// Decodes one UTF-8 sequence at `text[pos]`, advancing pos. A complete but invalid sequence
// gives U+FFFD; nothing when the text ends inside a sequence (pos unchanged).
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace formats
