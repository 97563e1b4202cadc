/*
 * Splits a text into lines and turns bytes into spaced hexadecimal digits and back, without
 * copying the lines: the views given out point into the caller's text, which has to outlive them.
 */
#include "tools/vorlage/text_form.h"

namespace vorlage {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::vector<std::string_view> TextLines(std::string_view text) {
  // Editors on Windows start a UTF-8 file with a byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Leaves after a last line without LF. A final LF empties `text` instead, so "a\n" gives one
    // line and not two.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string ShowHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    if (!out.empty()) out += ' ';
    // The cast keeps bytes from 0x80 up from being negative, which would index outside the digits.
    out += kDigits[uint8_t(c) >> 4];
    out += kDigits[uint8_t(c) & 0xF];
  }
  return out;
}

std::optional<std::string> ReadHex(std::string_view text, std::string& error) {
  std::string bytes;
  for (text = SkipBlanks(text); !text.empty(); text = SkipBlanks(text)) {
    int high = HexDigit(text[0]);
    int low = text.size() > 1 ? HexDigit(text[1]) : -1;
    // A lone digit and digits run together, as in "0D0A", are refused.
    if (high < 0 || low < 0 || (text.size() > 2 && text[2] != ' ')) {
      error = "Hier stehen Bytes als zweistellige Hexadezimalzahlen mit Leerzeichen dazwischen (etwa 0D 0A).";
      return std::nullopt;
    }
    bytes += char(high * 16 + low);
    text.remove_prefix(2);
  }
  return bytes;
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace vorlage
