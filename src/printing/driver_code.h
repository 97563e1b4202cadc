// The printer driver code of a .OVL file, loaded for one letterhead graphic and called on software
// interrupt 8Ch for every band. Our PC runs no x86 code: the file's module describes the printer's
// graphics commands (formats/printer_driver_format.h) and the program's own routine on the vector
// sends them through the BIOS printer service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/printer_driver_format.h"
#include "pc/failure.h"
#include "pc/pc.h"
#include "toolkit/toolkit.h"

namespace printing {

inline constexpr uint8_t kDriverInterrupt = 0x8C;
// The routine's own buffer in the PC's memory: a band's printer bytes are made there and sent
// from there.
inline constexpr pc::FarPtr kDriverOutput{0x6000, 0x0000};
inline constexpr size_t kDriverOutputSize = 0x20000;

enum DriverLoadResult : int {
  kDriverInstalled = 0,
  kDriverFileMissing = 1,
  kDriverFileTooShort = 2,
  kDriverLengthMismatch = 3,  // also a module that describes no printer we can drive
  kDriverVectorInUse = 4,
  kDriverReadFailed = 5,  // the file is there but cannot be read: the failure says why
};

// The driver code block of the run: whether a module is loaded, the encoder of the one loaded
// last (kept, with its tables, for the next load of the same module), and the entry of the
// routine that carries it out (made once, so loading a driver for every letter uses up nothing).
struct PrinterDriverLayer {
  bool loaded = false;
  std::optional<formats::BandEncoder> encoder;
  pc::FarPtr entry;
  std::string bytes;  // of a band too large for the routine's buffer
};

// Loads the file (in the current directory) and points the vector at the driver routine. A file
// that opens but cannot be read gives kDriverReadFailed, its run-time error in `failure`.
int LoadDriverCode(toolkit::Toolkit& tk, PrinterDriverLayer& layer, std::string_view fileName, uint8_t interrupt,
                   pc::Failure* failure = nullptr);
// Clears the vector and releases the module; whether code was installed.
bool UnloadDriverCode(toolkit::Toolkit& tk, PrinterDriverLayer& layer, uint8_t interrupt);

}  // namespace printing
