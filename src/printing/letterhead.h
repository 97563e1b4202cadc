// The letterhead graphic of a letter: the TIFF image with the template's name, printed through the
// driver of the active printer profile's graphics type before the text, and the paper brought back
// to the top of the sheet (or the sheet fed out to be put in again).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/printer_driver_format.h"
#include "pc/failure.h"
#include "printing/driver_code.h"
#include "printing/xms.h"
#include "toolkit/toolkit.h"

namespace printing {

inline constexpr size_t kBandBufferSize = 501;
inline constexpr size_t kBandStart = 2;  // the driver reads the band from this index on
inline constexpr pc::FarPtr kBandBuffer{0x8F00, 0x0000};  // below the XMS descriptor area
inline constexpr uint8_t kHighestGraphicsType = 5;

// The driver stem of a graphics type 1..5; none for 0 and unknown types.
std::optional<std::string_view> DriverStem(uint8_t graphicsType);

// What a printout gave: `done` (for the graphic: the sheet has to be put back; for a letter: it
// went through, not aborted), or the failure that ended it, which the caller hands on.
struct Printout {
  bool done = false;
  std::optional<pc::Failure> failure;
  explicit operator bool() const { return done && !failure; }
};

// What the graphic needs of the run: the screen and printer, the extended memory, the driver block.
struct GraphicsPrinter {
  toolkit::Toolkit& tk;
  XmsAccess& xms;
  PrinterDriverLayer& drivers;
};

// Prints stem + ".TIF" band by band through the loaded driver; the text lines it took. An image
// with more rows than the band buffer holds behind the left offset is cut to what fits, after a
// message. An image that cannot be read, or that extended memory cannot hold, sets `failure`
// (nothing printed, 0 lines).
uint16_t PrintTif(GraphicsPrinter& g, const formats::PrinterDriverDescription& driver, uint16_t leftOffset,
                  std::string_view stem, std::optional<pc::Failure>& failure);

// The whole graphic with its driver; done when the sheet has to be put back into the printer.
// Missing or damaged driver files and an image that cannot be printed answer their failure (the
// screen's page 0 shown for those with a message of their own).
Printout PrintGraphic(GraphicsPrinter& g, std::string_view stem, uint16_t leftOffset, uint16_t linesBefore,
                  uint8_t graphicsType, uint8_t pageLength);

}  // namespace printing
