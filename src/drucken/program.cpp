#include "drucken/program.h"

#include <optional>
#include <utility>

#include "drucken/drucken.h"
#include "formats/cp437.h"
#include "pc/dos_files.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace drucken {
namespace {

[[noreturn]] void Fail(int error) { throw pc::ProgramExit{error, ErrorReport(error)}; }

// Reads keys until A or F in either case; an extended key is passed over whole, so that its scan
// code is never taken for a letter. Esc aborts too: it is what the end of a script's input gives.
char ReadAbortOrContinue(toolkit::Toolkit& tk) {
  for (;;) {
    uint8_t character = toolkit::ReadKey(tk);
    if (character == 0) {
      toolkit::ReadKey(tk);
      continue;
    }
    if (character == 'a' || character == 'A' || character == toolkit::key::kEsc) return 'A';
    if (character == 'f' || character == 'F') return 'F';
  }
}

void Warn(toolkit::Toolkit& tk, int warning) {
  tk.machine.WriteStandardOutput(WarningQuestion(warning));
  char answer = ReadAbortOrContinue(tk);
  tk.machine.WriteStandardOutput(WarningAnswerEcho(answer));
  if (answer == 'A') throw pc::ProgramExit{ShownWarningNumber(warning), ""};
}

uint16_t NumberOrFail(const std::string& parameter, int error) {
  std::optional<uint16_t> number = ParseNumber(parameter);
  if (!number) Fail(error);
  return *number;
}

// "C:\\TEXTE\\LISTE.TXT" or "texte/liste.txt" → "LISTE" / "liste": what the printout is named by.
std::string FileStem(std::string_view path) {
  const size_t slash = path.find_last_of("\\/:");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path.substr(0, path.find('.')));
}

uint8_t PrinterPortsFound(const toolkit::Toolkit& tk) { return uint8_t(tk.printer.highestIndex + 1); }

// The default handler only beeps and waits for a key; on a command line the user also needs to
// know why and what the keys do.
void PrinterNotReady(toolkit::Toolkit& tk) {
  tk.machine.WriteStandardOutput(
      "\r\nDrucker nicht bereit !  <Esc> = Abbruch, jede andere Taste = neuer Versuch ");
  toolkit::DefaultPrinterNotReadyHandler(tk);
  tk.machine.WriteStandardOutput("\r\n");
}

}  // namespace

void Drucken(pc::Machine& machine, const std::vector<std::string>& parameters) {
  toolkit::Toolkit tk(machine);
  toolkit::InitialiseToolkit(tk);
  bool abortedByUser = false;  // the answer Esc to the not-ready question
  toolkit::SetPrinterNotReadyHandler(tk, [&abortedByUser](toolkit::Toolkit& t) {
    PrinterNotReady(t);
    abortedByUser = toolkit::PrinterStatus(t) == toolkit::kPrinterAborted;
  });

  if (parameters.size() < 3 || parameters.size() > 4) Fail(kWrongParameters);

  // The file is named as on DOS: through the drive table, from the current directory.
  const std::string& path = parameters[0];
  std::optional<uint64_t> size = machine.files().Size(path);
  if (!size) Fail(kFileNotFound);
  if (*size > kFileBufferSize) Fail(kFileTooLarge);

  PageLayout layout;
  layout.linesPerPage = NumberOrFail(parameters[1], kLinesPerPageNotANumber);
  if (layout.linesPerPage > kWarnLinesPerPage) Warn(tk, kManyLinesPerPage);
  layout.leftMargin = NumberOrFail(parameters[2], kLeftMarginNotANumber);
  if (layout.leftMargin > kWarnLeftMargin) Warn(tk, kWideLeftMargin);

  if (parameters.size() == 4) {
    uint16_t port = NumberOrFail(parameters[3], kPrinterPortNotANumber);
    if (port < 1 || port > PrinterPortsFound(tk)) Fail(kPrinterPortNotPresent);
    toolkit::SelectPrinter(tk, uint8_t(port));
  }

  std::string file = machine.files().Read(path);
  if (file.size() > *size) file.resize(size_t(*size));  // it may have grown since its size was looked up
  // Converted before the first byte goes out, so that a lacking character leaves the paper blank;
  // page-break marks and line lengths count in the converted text.
  PrinterText printerText = ToPrinterText(std::move(file));
  if (printerText.lacking)
    throw pc::ProgramExit{kCharacterNotPrintable, LackingCharacterReport(*printerText.lacking)};
  const std::string& text = printerText.bytes;
  toolkit::NamePrintout(tk, formats::Utf8ToCp437(FileStem(path), '_'));  // a Linux file name is UTF-8
  // The user's abort ends the printout and the program with exit code 0; a printout that did not
  // reach the printer otherwise (a print error, a command that failed or hung) is an error.
  bool sent = LayOutLines(text, layout, [&tk](std::string_view line) {
    toolkit::PrintText(tk, line, true);
    return toolkit::PrinterStatus(tk) != toolkit::kPrinterAborted;
  });
  if (abortedByUser) return;
  if (!sent || !toolkit::EndPrintout(tk)) Fail(kPrintoutIncomplete);
  // A printout that became a file is no use unless the user knows where it is.
  const std::string printout = toolkit::PrintoutFile(tk);
  if (!printout.empty()) machine.WriteStandardOutput("Gespeichert: " + printout + "\r\n");
}

}  // namespace drucken
