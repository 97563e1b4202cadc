/*
 * Turns a text file's bytes into the lines a printer is to receive, and words the program's
 * reports. ParseNumber reads the numeric parameters, ToPrinterText brings the text into the
 * printer's code page, and LayOutLines then cuts it into printed lines and hands them to a
 * callback. The conversion belongs before the layout, because LayOutLines counts bytes as
 * characters, which holds only with one byte per character. No state is kept between calls, and
 * nothing here touches a file or printer.
 */
#include "drucken/drucken.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/cp437.h"

namespace drucken {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Continuation lines of a report line up with the text after "Warnung 11:  ".
constexpr std::string_view kIndent = "             ";

// The views point to string literals, so they stay valid after the call. A number without a text
// of its own still gets a general message.
std::string_view ErrorText(int error) {
  switch (error) {
    case kWrongParameters:
      return "Falsche Parameter !\r\n\r\n"
             "     Aufruf:  DRUCKEN \"Datei\" \"Zeilen/Seite\" \"linker Rand\" [\"Drucker Port\"]";
    case kFileNotFound: return "Angegebene Datei nicht gefunden !";
    case kFileTooLarge: return "Angegebene Datei zu gro\xE1 f\x81r Ausdruck !";
    case kLinesPerPageNotANumber: return "Parameter 2 (\"Zeilen/Seite\") ist keine Zahl !";
    case kLeftMarginNotANumber: return "Parameter 3 (\"linker Rand\") ist keine Zahl !";
    case kPrinterPortNotANumber: return "Parameter 4 (\"Drucker Port\") ist keine Zahl !";
    case kPrinterPortNotPresent:
      return "Parameter 4 (\"Drucker Port\") bezeichnet keinen zul\x84ssigen Druckeranschlu\xE1 !";
    case kPrintoutIncomplete: return "Drucker nicht bereit, der Ausdruck ist unvollst\x84ndig !";
    case kCharacterNotPrintable:
      return "Die Datei enth\x84lt ein Zeichen, das der Drucker nicht kennt; nichts wurde gedruckt !";
    default: return "unbekannter Fehlercode !";
  }
}

std::string WarningText(int warning) {
  switch (warning) {
    case kManyLinesPerPage:
      return "Sind Sie sicher, da\xE1 Ihr Drucker mehr als 72 Zeilen auf einer\r\n" + std::string(kIndent) +
             "Seite drucken kann ([A]bbruch oder [F]ortfahren) ? ";
    case kWideLeftMargin:
      return "Sind Sie sicher, da\xE1 Sie mit einen Rand von mehr als 15 Zeichen\r\n" + std::string(kIndent) +
             "drucken wollen ? Bei einer Blatt-Breite von 80 Zeichen (Standard)\r\n" + std::string(kIndent) +
             "werden einige Zeilen zu lang werden ([A]bbruch, [F]ortfahren) ! ";
    default: return "unbekannte Warnung: [A]bbruch oder [F]ortfahren ? ";
  }
}

// Starts with a line end so that the report stands on a fresh line, as in "Fehler 2:  " or
// "Warnung 11:  " followed by the text.
std::string Report(std::string_view word, int number, std::string_view text) {
  return std::string(kLineEnd) + std::string(word) + " " + std::to_string(number) + ":  " + std::string(text);
}

}  // namespace

std::string ErrorReport(int error) {
  return Report("Fehler", error, ErrorText(error)) + std::string(kLineEnd) + std::string(kLineEnd);
}

std::string WarningQuestion(int warning) {
  return Report("Warnung", ShownWarningNumber(warning), WarningText(warning));
}

// The offset turns warnings 1 and 2 into 11 and 12, which keeps them apart from the error numbers
// 1 to 9 when used as exit codes.
int ShownWarningNumber(int warning) { return warning + 10; }

// The letter is echoed as passed; a caller that wants it in upper case has to convert it first.
std::string WarningAnswerEcho(char answer) {
  return std::string(1, answer) + std::string(kLineEnd) + std::string(kLineEnd);
}

// Signs, blanks and an empty text are refused, while leading zeros are accepted: "007" gives 7.
std::optional<uint16_t> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint32_t(c - '0');
    // Tested after every digit, so the value is at most 65535 before the next step and the
    // multiplication cannot overflow 32 bits. "65536" passes as 6553 and is refused at its last
    // digit.
    if (value > UINT16_MAX) return std::nullopt;
  }
  return uint16_t(value);
}

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

// Whether the whole text is UTF-8 without a fault (no cut, overlong or surrogate sequence), and
// whether it holds anything beyond ASCII.
struct Utf8Check {
  bool valid = true;
  bool beyondAscii = false;
};

// Stops at the first fault and then reports both flags as false, so `beyondAscii` means something
// only when `valid` is set.
Utf8Check CheckUtf8(std::string_view text) {
  Utf8Check check;
  size_t position = 0;
  while (position < text.size()) {
    // Plain ASCII, most of any text, eight bytes at a time.
    uint64_t word = 0;
    if (position + sizeof word <= text.size()) {
      // Copied with memcpy because `position` can be at an address not aligned for a 64-bit read.
      std::memcpy(&word, text.data() + position, sizeof word);
      // The mask picks the top bit of each of the eight bytes; when none is set, all eight are
      // ASCII, whatever the machine's byte order. Otherwise, and for the last few bytes, the
      // decoder goes on character by character.
      if ((word & 0x8080808080808080ull) == 0) {
        position += sizeof word;
        continue;
      }
    }
    const size_t start = position;
    std::optional<char32_t> c = formats::DecodeUtf8(text, position);
    // The decoder gives U+FFFD for a faulty sequence; only the three bytes of U+FFFD itself are one.
    if (!c || (*c == U'\uFFFD' && text.substr(start, position - start) != "\xEF\xBF\xBD")) return {false, false};
    if (*c >= 0x80) check.beyondAscii = true;
  }
  return check;
}

}  // namespace

PrinterText ToPrinterText(std::string_view file) {
  const Utf8Check check = CheckUtf8(file);
  if (!check.valid || !check.beyondAscii) return {std::string(file), std::nullopt};
  PrinterText result;
  result.bytes.reserve(file.size());
  uint32_t line = 1;
  uint32_t column = 0;
  size_t position = 0;
  while (position < file.size()) {
    // Dereferenced without a test because CheckUtf8 has already decoded the same text without a
    // fault.
    const char32_t c = *formats::DecodeUtf8(file, position);
    // `position` is already behind the character, and the mark takes three bytes, so 3 means it
    // was the first. Skipping it before the count keeps it out of the column numbers.
    if (c == kByteOrderMark && position == 3) continue;  // only at the very start
    ++column;
    if (c < 0x80) {
      result.bytes += char(c);
      if (c == '\n') {
        ++line;
        column = 0;
      }
      continue;
    }
    std::optional<uint8_t> byte = formats::UnicodeToCp437(c);
    if (!byte || *byte < 0x80) {
      // Drops what was converted so far, so that a partial text cannot be printed.
      result.bytes.clear();
      result.lacking = LackingCharacter{line, column, c};
      return result;
    }
    result.bytes += char(*byte);
  }
  return result;
}

// Without a conversion the string is moved, not copied; otherwise the view overload does the work.
PrinterText ToPrinterText(std::string&& file) {
  const Utf8Check check = CheckUtf8(file);
  if (!check.valid || !check.beyondAscii) return {std::move(file), std::nullopt};
  return ToPrinterText(std::string_view(file));
}

std::string LackingCharacterReport(const LackingCharacter& lacking) {
  char code[16];
  // Pads to at least four hex digits; the longest Unicode code, U+10FFFF, takes eight characters
  // and fits the buffer.
  std::snprintf(code, sizeof code, "U+%04X", unsigned(lacking.character));
  const std::string text = "Das Zeichen " + std::string(code) + " in Zeile " + std::to_string(lacking.line) +
                           ", Zeichen " + std::to_string(lacking.column) +
                           ", kennt der Drucker nicht\r\n" + std::string(kIndent) +
                           "(Zeichensatz Codepage 437); nichts wurde gedruckt !";
  return Report("Fehler", kCharacterNotPrintable, text) + std::string(kLineEnd) + std::string(kLineEnd);
}

// A margin of 65535 becomes 254, which leaves one character of the 255 for text.
size_t EffectiveMargin(uint16_t leftMargin) { return std::min<size_t>(leftMargin, kMaxLineLength - 1); }

// With 72 lines per page, 150 printed lines leave 6 on the third page and need 66 more, while 144
// need none. A page length of 0 turns filling off and must be caught before the remainder is
// taken.
uint32_t PageFillLines(uint32_t linesOnPage, uint16_t linesPerPage) {
  if (linesPerPage == 0) return 0;
  uint32_t onThisPage = linesOnPage % linesPerPage;
  return onThisPage == 0 ? 0 : linesPerPage - onThisPage;
}

// Only CR LF ends a line; a lone line feed stays in the content. The view given to `sendLine`
// refers to a buffer reused for the next line, so the callback must not keep it.
bool LayOutLines(std::string_view text, const PageLayout& layout,
                 const std::function<bool(std::string_view line)>& sendLine) {
  const std::string margin(EffectiveMargin(layout.leftMargin), ' ');
  const size_t room = kMaxLineLength - margin.size();
  std::string line;
  uint32_t linesOnPage = 0;
  // The mark of the line being printed, shown as a blank. A mark on the first line needs no
  // filling: the printer is at the top of a page already.
  bool markBlank = !text.empty() && text.front() == kPageBreakMark;

  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find(kLineEnd, position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(position, end - position);
    if (markBlank) content.remove_prefix(1);

    bool firstPiece = true;
    // The body runs at least once, so an empty line of the file is still printed, as the margin
    // alone.
    do {
      line = margin;
      if (firstPiece && markBlank) line += ' ';
      // The blank for the mark uses up room in the first piece. With a margin of 5, 600 characters
      // go out as 250, 250 and 100; behind a mark the first piece takes 249. At a margin of 254 a
      // marked line's first piece takes none, and the next pieces take one each.
      size_t take = std::min(content.size(), room - (line.size() - margin.size()));
      line.append(content.substr(0, take));
      content.remove_prefix(take);
      if (!sendLine(line)) return false;
      // Counts printed lines, not lines of the file, since each continuation takes paper too.
      ++linesOnPage;
      firstPiece = false;
    } while (!content.empty());

    // Behind a last line without CR LF this lies past the end of the text, which is why the next
    // line tests `position` before indexing.
    position = end + kLineEnd.size();
    markBlank = position < text.size() && text[position] == kPageBreakMark;
    if (markBlank) {
      for (uint32_t fill = PageFillLines(linesOnPage, layout.linesPerPage); fill > 0; --fill)
        if (!sendLine("")) return false;
      // The marked line is the first of the new page, so counting starts again before it is sent.
      linesOnPage = 0;
    }
  }
  return true;
}

}  // namespace drucken
