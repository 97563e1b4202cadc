// Printer port output through the BIOS printer service (interrupt 17h).
#include "toolkit/printer.h"

#include <algorithm>
#include <optional>
#include <string>

#include "toolkit/bios.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace toolkit {
namespace {

constexpr size_t kMaxText = 255;
// Where the characters wait for the printer BIOS's block service: behind the band buffer of the
// letterhead, up to the XMS descriptor.
constexpr pc::FarPtr kPrintBuffer{0x8F20, 0x0000};
constexpr size_t kPrintBufferSize = 0xE00;

uint8_t PrinterService(Toolkit& tk, uint8_t service, uint8_t character = 0) {
  return bios::PrinterService(tk.machine, service, tk.printer.current, character);
}

// Not busy, selected, no error, paper present and no time-out.
bool Ready(uint8_t status) { return (status & 0xB9) == 0x90; }

bool PrintCharacter(Toolkit& tk, uint8_t character) {
  return (PrinterService(tk, 0x00, character) & 0x39) == 0x10;
}

bool NoPrinter(const Toolkit& tk) { return tk.printer.highestIndex == 255; }

// The printer-not-ready handler's answer; a vector that nobody answers aborts instead of waiting
// for ever.
uint8_t AskNotReady(Toolkit& tk) {
  SetPrinterStatus(tk, kPrinterAborted);
  pc::Registers r;
  tk.machine.Interrupt(kPrinterNotReadyInterrupt, r);
  return PrinterStatus(tk);
}

// Sends the characters: in blocks through the BIOS's block service, or one by one where the BIOS
// has none. False at the first character the printer does not take.
bool Send(Toolkit& tk, std::string_view characters) {
  pc::Memory& memory = tk.machine.memory();
  while (!characters.empty()) {
    const std::string_view block = characters.substr(0, kPrintBufferSize);
    memory.Write(kPrintBuffer, block.data(), block.size());
    std::optional<bios::PrintedBlock> printed =
        bios::PrintBlock(tk.machine, tk.printer.current, kPrintBuffer, uint16_t(block.size()));
    if (!printed) break;
    if (printed->taken != block.size()) return false;
    characters.remove_prefix(block.size());
  }
  for (char c : characters)
    if (!PrintCharacter(tk, uint8_t(c))) return false;
  return true;
}

// The same for bytes in the PC's memory from `at` on, in blocks as large as the service takes.
bool SendFromMemory(Toolkit& tk, pc::FarPtr at, size_t count) {
  constexpr size_t kLargestBlock = 0xFFF0;
  const uint32_t linear = at.Linear();
  for (size_t sent = 0; sent < count;) {
    const uint32_t from = linear + uint32_t(sent);
    const uint16_t block = uint16_t(std::min(count - sent, kLargestBlock));
    std::optional<bios::PrintedBlock> printed =
        bios::PrintBlock(tk.machine, tk.printer.current, pc::FarPtr{uint16_t(from >> 4), uint16_t(from & 0xF)}, block);
    if (!printed) {
      for (size_t i = sent; i < count; ++i)
        if (!PrintCharacter(tk, *tk.machine.memory().Linear(linear + uint32_t(i)))) return false;
      return true;
    }
    if (printed->taken != block) return false;
    sent += block;
  }
  return true;
}

// The readiness wait before a text, with the not-ready handler; false when the output is aborted.
bool Ready(Toolkit& tk) {
  do {
    bool ready = false;
    for (uint32_t poll = 0; poll < kReadinessPolls && !ready; ++poll) ready = Ready(PrinterService(tk, 0x02));
    if (ready) {
      SetPrinterStatus(tk, kPrinterDone);
    } else {
      AskNotReady(tk);
    }
  } while (PrinterStatus(tk) > kPrinterAborted);
  return PrinterStatus(tk) != kPrinterAborted;
}

// The end of a printout that was sent whole: false when it did not reach the printer, with
// PrinterStatus 2 when the user asks for it once more.
bool FinishPrintout(Toolkit& tk) {
  const int port = tk.printer.current;
  bool givenUp = false;
  while (!givenUp && tk.machine.printerJobs().Finishing(port)) {
    givenUp = AskNotReady(tk) == kPrinterAborted;
    if (givenUp) tk.machine.printerJobs().Abandon(port);
  }
  if (tk.machine.printerJobs().End(port)) {
    SetPrinterStatus(tk, kPrinterDone);
    return true;
  }
  if (!givenUp) AskNotReady(tk);
  return false;
}

// Where a printout that became a file went: the owner has to find it.
void ShowPrintoutFile(Toolkit& tk, const std::string& file) {
  constexpr size_t kLongest = 76;
  std::string line = "Gespeichert: " + file;
  if (line.size() > kLongest) line.resize(kLongest);
  const uint8_t attribute = GetAttribute(tk);
  const uint8_t column =
      OpenCentredWindow(tk, uint8_t(line.size()), 11, 13, 2, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
  UseBackgroundColour(tk, kBlue);
  UseColour(tk, kWhite);
  WriteAt(tk, column, 12, line);
  WaitForKey(tk);
  SetAttribute(tk, attribute);
  CloseWindow(tk);
}

}  // namespace

uint8_t PrinterStatus(const Toolkit& tk) {
  return tk.machine.memory().Byte(pc::address::kPrinterStatus.segment, pc::address::kPrinterStatus.offset);
}

void SetPrinterStatus(Toolkit& tk, uint8_t status) {
  tk.machine.memory().Byte(pc::address::kPrinterStatus.segment, pc::address::kPrinterStatus.offset) = status;
}

void InitialisePrinter(Toolkit& tk) {
  pc::Memory& memory = tk.machine.memory();
  tk.printer.highestIndex = 255;
  for (int i = 0; i < 4; ++i)
    if (memory.Word(pc::address::kBiosDataSegment, uint16_t(pc::address::kPrinterPorts + 2 * i)) != 0)
      ++tk.printer.highestIndex;  // wraps: one port gives 0
  tk.printer.current = 0;
  SelectPrinter(tk, 1);
  tk.printer.previousVector = memory.Vector(kPrinterNotReadyInterrupt);
  SetPrinterNotReadyHandler(tk, DefaultPrinterNotReadyHandler);
}

uint8_t SelectPrinter(Toolkit& tk, uint8_t printer) {
  // 255 stands for "no port": nothing can be selected then.
  if (printer >= 1 && !NoPrinter(tk) && printer - 1 <= tk.printer.highestIndex)
    tk.printer.current = uint8_t(printer - 1);
  return CurrentPrinter(tk);
}

uint8_t CurrentPrinter(const Toolkit& tk) { return uint8_t(tk.printer.current + 1); }

void PrintText(Toolkit& tk, std::string_view text, bool newLine) {
  if (NoPrinter(tk) || tk.printer.highestIndex < tk.printer.current) {
    Beep(tk);
    return;
  }
  if (!Ready(tk)) return;
  std::string line(text.substr(0, kMaxText));
  if (newLine) line += "\r\n";
  if (!Send(tk, line)) SetPrinterStatus(tk, kPrinterAborted);
}

void PrintBytes(Toolkit& tk, std::string_view bytes) {
  if (NoPrinter(tk) || tk.printer.highestIndex < tk.printer.current) {
    Beep(tk);
    return;
  }
  if (Ready(tk) && !Send(tk, bytes)) SetPrinterStatus(tk, kPrinterAborted);
}

void PrintBytesInMemory(Toolkit& tk, pc::FarPtr at, size_t count) {
  if (NoPrinter(tk) || tk.printer.highestIndex < tk.printer.current) {
    Beep(tk);
    return;
  }
  if (Ready(tk) && !SendFromMemory(tk, at, count)) SetPrinterStatus(tk, kPrinterAborted);
}

void PrintLine(Toolkit& tk, std::string_view text, bool newLine) {
  PrintText(tk, text, newLine);
  if (PrinterStatus(tk) == kPrinterDone) return;
  Beep(tk);
  LowBeep(tk);
  Beep(tk);
}

bool EndPrintout(Toolkit& tk) {
  if (NoPrinter(tk) || tk.machine.printerJobs().End(tk.printer.current)) return true;
  SetPrinterStatus(tk, kPrinterAborted);
  return false;
}

void NamePrintout(Toolkit& tk, std::string_view title) {
  if (!NoPrinter(tk)) tk.machine.printerJobs().SetTitle(tk.printer.current, title);
}

std::string PrintoutFile(const Toolkit& tk) { return NoPrinter(tk) ? "" : tk.machine.printerJobs().LastFile(tk.printer.current); }

bool PrintWhole(Toolkit& tk, const std::function<bool()>& print, std::string_view title) {
  if (NoPrinter(tk)) return print();
  for (;;) {
    SetPrinterStatus(tk, kPrinterDone);  // what an earlier printout left is no answer for this one
    NamePrintout(tk, title);  // again for a second attempt: a job's end takes its title along
    if (!print() || PrinterStatus(tk) == kPrinterAborted) {
      tk.machine.printerJobs().Abandon(tk.printer.current);
      tk.machine.printerJobs().End(tk.printer.current);
      SetPrinterStatus(tk, kPrinterAborted);
      return false;
    }
    if (FinishPrintout(tk)) {
      const std::string file = PrintoutFile(tk);
      if (!file.empty()) ShowPrintoutFile(tk, file);
      return true;
    }
    if (PrinterStatus(tk) != kPrinterRetry) return false;
  }
}

void SetPrinterNotReadyHandler(Toolkit& tk, PrinterNotReadyHandler handler) {
  pc::FarPtr entry = tk.machine.InstallHandler([&tk, handler = std::move(handler)](pc::Registers&) { handler(tk); });
  tk.machine.memory().SetVector(kPrinterNotReadyInterrupt, entry);
  tk.printer.installedVector = entry;
}

void DefaultPrinterNotReadyHandler(Toolkit& tk) {
  Beep(tk);
  uint8_t c = ReadKey(tk);
  if (c == 0) ReadKey(tk);  // the scan code of an extended key belongs to this answer too
  SetPrinterStatus(tk, c == key::kEsc ? kPrinterAborted : kPrinterRetry);
}

void RestorePrinterNotReadyVector(Toolkit& tk) {
  tk.machine.memory().SetVector(kPrinterNotReadyInterrupt, tk.printer.previousVector);
}

}  // namespace toolkit
