// DRUCKEN: prints a plain text file to a parallel printer with a left margin and page filling at
// the page-break marks. This header holds what needs no machine: the parameters, the reports and
// the layout of the printed lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace drucken {

// The whole file is read into a buffer of this size; a larger file is refused.
inline constexpr uint64_t kFileBufferSize = 53248;  // 0xD000

// A printed line, margin included, holds at most this many characters.
inline constexpr size_t kMaxLineLength = 255;

// A line whose first byte is this mark (SO) starts a new page.
inline constexpr char kPageBreakMark = 0x0E;

// Above these the user is asked whether to go on.
inline constexpr uint16_t kWarnLinesPerPage = 72;
inline constexpr uint16_t kWarnLeftMargin = 15;

enum Error : int {
  kWrongParameters = 1,
  kFileNotFound = 2,
  kFileTooLarge = 3,
  kLinesPerPageNotANumber = 4,
  kLeftMarginNotANumber = 5,
  kPrinterPortNotANumber = 6,
  kPrinterPortNotPresent = 7,
  kPrintoutIncomplete = 8,  // the printer failed, and the user did not abort
  kCharacterNotPrintable = 9,  // a UTF-8 file holds a character the printer's code page lacks
};

enum Warning : int {
  kManyLinesPerPage = 1,
  kWideLeftMargin = 2,
};

// The report of an error as written to standard output (code page 437, CR LF line ends); the
// program ends with the error's number as exit code.
std::string ErrorReport(int error);

// A warning's question as written to standard output; the cursor stays behind it for the answer.
std::string WarningQuestion(int warning);

// The number a warning shows, which is also the exit code when the user aborts.
int ShownWarningNumber(int warning);

// What follows the answer to a warning: the upper-case letter and two line ends.
std::string WarningAnswerEcho(char answer);

// A decimal parameter: digits only, at most 65535.
std::optional<uint16_t> ParseNumber(std::string_view text);

// A character of a UTF-8 file that the printer cannot print: where it is (1-based line and
// character counts) and what it is.
struct LackingCharacter {
  uint32_t line = 0;
  uint32_t column = 0;
  char32_t character = 0;
};

// The file as the printer is to get it. Linux text files are UTF-8 while the printer prints code
// page 437: a file that is valid UTF-8 and holds characters beyond ASCII is converted, a leading
// byte order mark dropped. Every other file is left as it is, byte for byte (a file of code page
// 437 with umlauts is never valid UTF-8). A converted character must land in the upper half of the
// code page: its control range is what printers take as commands, so "§" or "☺" count as lacking.
struct PrinterText {
  std::string bytes;                       // empty when a character is lacking
  std::optional<LackingCharacter> lacking;  // the first one
};
PrinterText ToPrinterText(std::string_view file);
// The same, taking the file's bytes over where nothing needs converting.
PrinterText ToPrinterText(std::string&& file);

// The report of error 9 with the place and the code of the lacking character.
std::string LackingCharacterReport(const LackingCharacter& lacking);

struct PageLayout {
  uint16_t linesPerPage = 0;
  uint16_t leftMargin = 0;
};

// The blanks put before every line. A printed line needs room for at least one character of the
// file, so the margin is at most one less than the line length.
size_t EffectiveMargin(uint16_t leftMargin);

// Empty lines that take the printer from `linesOnPage` lines to the top of the next page.
uint32_t PageFillLines(uint32_t linesOnPage, uint16_t linesPerPage);

// Hands every line to print, in order and without its line end, to `sendLine`; stops as soon as
// `sendLine` returns false. Returns whether all lines were sent.
//
// Lines of the file end with CR LF; a last line without it is a line too. A line that does not
// fit beside the margin goes on in the next printed line, after the margin again. After a line
// that is followed by a page-break mark, empty lines fill the page; the mark itself is printed as
// a blank.
bool LayOutLines(std::string_view text, const PageLayout& layout,
                 const std::function<bool(std::string_view line)>& sendLine);

}  // namespace drucken
