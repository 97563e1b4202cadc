// What a printer makes of the bytes the programs send it: code page 437 text with CR, LF, FF, BS,
// HT, the ESC/P commands of dot-matrix and ink-jet printers, and the PCL commands of the HP
// printers, laid out on A4 sheets.
//
// The stream is ESC/P until a command appears that only PCL has (ESC & a.., ESC * r.., ESC ( s..,
// ESC E as the first bytes, ...); from then on the few commands both languages name alike (ESC E,
// ESC 9, ESC =, ESC Y, ESC Z) mean what they mean to an HP printer. Unknown commands are skipped by
// the length their syntax gives; bytes that form no command (an unknown ESC letter, a command cut
// off by the end of the stream, a stray control code) are printed as their code page 437 glyphs.
//
// The vertical position counts from the top of the form; a line, a band or a raster row that
// starts below the form length goes onto the next sheet, at the same place in its form.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/pdf/page.h"

namespace pdf {

// ESC/P counts its feeds in different units on 9-pin and on 24-pin (and ink-jet) printers: ESC 3 n
// is n/216 or n/180 inch, ESC A n is n/72 or n/60 inch, and an 8-dot bit image has 72 or 60 dots
// per inch down.
enum class Pins : uint8_t { k9, k24 };

struct PrinterOptions {
  Pins pins = Pins::k24;
};

// The sheets in print order; a stream that prints nothing still gives one empty sheet.
std::vector<Page> InterpretPrinterStream(std::string_view bytes, const PrinterOptions& options = {});

// More sheets than any printout of the programs fills (the longest, an address list of a full
// address file, has a few hundred): a stream beyond it is no printout but a runaway or garbage.
inline constexpr size_t kMostSheets = 2000;

// As InterpretPrinterStream, but none once the stream goes on past `mostSheets` sheets; it stops
// there, so a runaway stream costs no more than that many sheets.
std::optional<std::vector<Page>> InterpretPrinterJob(std::string_view bytes, const PrinterOptions& options = {},
                                                     size_t mostSheets = kMostSheets);

}  // namespace pdf
