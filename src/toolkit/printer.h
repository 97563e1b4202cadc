// Text to a parallel printer through the BIOS printer service, with the readiness wait and the
// printer-not-ready handler on software interrupt 78h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit {

inline constexpr uint8_t kPrinterNotReadyInterrupt = 0x78;
inline constexpr uint32_t kReadinessPolls = 50001;

enum PrinterOutcome : uint8_t { kPrinterDone = 0, kPrinterAborted = 1, kPrinterRetry = 2 };

// PrinterStatus is the byte at 0000:01E4, shared with the printer driver code.
uint8_t PrinterStatus(const Toolkit& tk);
void SetPrinterStatus(Toolkit& tk, uint8_t status);

// Counts the ports, selects printer 1 and installs the default handler.
void InitialisePrinter(Toolkit& tk);
// 1-based; a number beyond the ports found changes nothing. Returns the current printer.
uint8_t SelectPrinter(Toolkit& tk, uint8_t printer);
uint8_t CurrentPrinter(const Toolkit& tk);
void PrintText(Toolkit& tk, std::string_view text, bool newLine);
// A printer driver's bytes: PrintText's readiness wait, then all of them (no limit of 255 and no
// line end), with the same outcome in PrinterStatus.
void PrintBytes(Toolkit& tk, std::string_view bytes);
// The same for bytes that lie in the PC's memory already, `count` of them from `at` on (a driver
// makes them in a buffer of its own): no copy into the print buffer first.
void PrintBytesInMemory(Toolkit& tk, pc::FarPtr at, size_t count);
// PrintText, and the warning beeps (high, low, high) when the output did not go through, which is
// how the printouts tell the user that lines were lost.
void PrintLine(Toolkit& tk, std::string_view text, bool newLine);

// Names the printout that follows on the current printer (code page 437: "Rechnung Müller"); a
// printer that files each printout as a PDF names the file after it.
void NamePrintout(Toolkit& tk, std::string_view title);
// The file the last printout on the current printer became ("Ausdrucke/2027-01-04_1012_Rechnung_
// Mueller.pdf"), for telling the user; empty for a printer that is no PDF file printer.
std::string PrintoutFile(const Toolkit& tk);

// Ends the printout on the current printer: its last bytes are written and a print command is
// waited for (as long as a printer may take). False, with PrinterStatus 1, when the printout did
// not reach the printer.
bool EndPrintout(Toolkit& tk);

// A printout of a program with a screen, from its first line to the end of its job. `print` sends
// the lines and returns false when it stopped (PrinterStatus 1). At the end the program waits for
// a print command; one that takes longer than the host allows counts as a printer that is not
// ready: the not-ready handler asks, Esc gives the printout up. A printout that did not reach the
// printer is the printer not being ready too: the handler asks, and any answer but Esc prints it
// once more. True when the whole printout reached the printer; otherwise PrinterStatus is 1.
// `title` names the printout (NamePrintout); a printout that became a PDF file ends with a window
// that names the file, until a key is pressed.
bool PrintWhole(Toolkit& tk, const std::function<bool()>& print, std::string_view title = {});

void SetPrinterNotReadyHandler(Toolkit& tk, PrinterNotReadyHandler handler);
// The default handler: a beep, then a key; Esc aborts, any other key retries.
void DefaultPrinterNotReadyHandler(Toolkit& tk);
// Puts back the interrupt 78h vector found before the toolkit installed its handler.
void RestorePrinterNotReadyVector(Toolkit& tk);

}  // namespace toolkit
