// Pieces shared by the readable forms: the lines of a text file as an editor leaves it, and bytes
// written as hexadecimal numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlage {

// A text that cannot be written: the text line (1-based) and a German message.
struct Refusal {
  int line = 0;
  std::string message;
};

// LF or CR LF line ends; a last line with or without its line end; a byte order mark in front.
std::vector<std::string_view> TextLines(std::string_view text);

// "0D 0A 41": two hexadecimal digits for each byte, separated by blanks.
std::string ShowHex(std::string_view bytes);
// The bytes of such a text; none, with a German message, for anything else in it.
std::optional<std::string> ReadHex(std::string_view text, std::string& error);

std::string_view SkipBlanks(std::string_view text);

}  // namespace vorlage
