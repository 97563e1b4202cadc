// Extended memory through the XMS driver of the PC, called the way a DOS program calls it: the
// driver is found with the multiplex interrupt and then reached by far calls to its entry.
//
// Every call leaves the driver's error byte in XmsError (0 after success); the caller tests it and
// ends the program with XmsReportError when it is not 0.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/pc.h"

namespace printing {

// The program's access to the driver, made once at start by XmsInit and kept for the whole run.
struct XmsAccess {
  pc::Machine* machine = nullptr;
  pc::FarPtr driverEntry;
  pc::FarPtr moveDescriptor;  // 16 bytes of conventional memory the driver reads a move from
  uint8_t XmsError = 0;
};

struct XmsFreeMemory {
  uint16_t largestBlockKb = 0;
  uint16_t totalKb = 0;
};

// The names of the driver's error codes 80h to A9h, indexed by code - 80h.
inline constexpr uint8_t kFirstXmsErrorCode = 0x80;
extern const std::array<std::string_view, 0xA9 - 0x80 + 1> XmsErrorNames;

// Handle 0 in a move addresses conventional memory: the offset is then segment:offset.
inline constexpr uint16_t kConventionalMemory = 0;
inline uint32_t ConventionalOffset(pc::FarPtr address) {
  return (uint32_t(address.segment) << 16) | address.offset;
}

// Finds the driver; without one it writes "XMS not accessible, program aborted !" and ends the
// program with exit code 1 (pc::ProgramExit).
XmsAccess XmsInit(pc::Machine& machine);

XmsFreeMemory XmsQueryFree(XmsAccess& xms);
uint16_t XmsAllocate(XmsAccess& xms, uint16_t kilobytes);  // the handle, 0 when it failed
void XmsFree(XmsAccess& xms, uint16_t handle);
// Copies `words` 16-bit words (the driver moves only even lengths).
void XmsMove(XmsAccess& xms, uint16_t sourceHandle, uint32_t sourceOffset, uint16_t destinationHandle,
             uint32_t destinationOffset, uint32_t words);

// Writes an empty line and "XMS error <code>: <name>", and ends the program with exit code XmsError.
[[noreturn]] void XmsReportError(const XmsAccess& xms);

}  // namespace printing
