// Extended memory through the XMS driver of the PC, called the way a DOS program calls it: the
// driver is found with the multiplex interrupt and then reached by far calls to its entry.
//
// Every call leaves the driver's error byte in XmsError (0 after success); the caller tests it and
// ends the program with XmsReportError when it is not 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pc/failure.h"
#include "pc/pc.h"

namespace printing {

// The driver reads a move's descriptor from conventional memory and copies between conventional
// memory and its blocks, so the program keeps an area of its own at the top of conventional
// memory: the 16-byte descriptor, then a transfer area for the bytes of XmsStore and XmsLoad.
inline constexpr pc::FarPtr kXmsMoveDescriptor{0x9000, 0x0000};
inline constexpr pc::FarPtr kXmsTransferArea{0x9001, 0x0000};
inline constexpr uint32_t kXmsTransferBytes = 0x8000;

// The program's access to the driver, made once at start by XmsInit and kept for the whole run.
struct XmsAccess {
  pc::Machine* machine = nullptr;
  pc::FarPtr driverEntry;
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

// Finds the driver and makes `xms` its access; without one the internal error "XMS not accessible,
// program aborted !" with exit code 1.
std::optional<pc::Failure> XmsConnect(pc::Machine& machine, XmsAccess& xms);
// The same for a caller that ends with the failure (pc::EndWith): the tests and tools.
XmsAccess XmsInit(pc::Machine& machine);

XmsFreeMemory XmsQueryFree(XmsAccess& xms);
uint16_t XmsAllocate(XmsAccess& xms, uint16_t kilobytes);  // the handle, 0 when it failed
void XmsFree(XmsAccess& xms, uint16_t handle);
// Copies `words` 16-bit words (the driver moves only even lengths).
void XmsMove(XmsAccess& xms, uint16_t sourceHandle, uint32_t sourceOffset, uint16_t destinationHandle,
             uint32_t destinationOffset, uint32_t words);

// The largest block that can be allocated, in KB: 0 when the driver reports that all memory is
// taken ("out of memory" is then no failure); other failures end the program with XmsReportError.
uint16_t XmsLargestFreeBlock(XmsAccess& xms);

// Copies host bytes into a block and back, through the transfer area. The driver moves whole
// words: an odd count also moves the byte after the last (the block must have room for it).
// XmsError tells whether every move succeeded.
void XmsStore(XmsAccess& xms, uint16_t handle, uint32_t offset, std::span<const uint8_t> bytes);
void XmsLoad(XmsAccess& xms, uint16_t handle, uint32_t offset, std::span<uint8_t> bytes);

// Writes a block from its start on, through the transfer area: a row at a time goes into the area,
// which is moved into the block whenever it is full. A failing move ends the program with
// XmsReportError.
class XmsBlockWriter {
 public:
  XmsBlockWriter(XmsAccess& xms, uint16_t handle);
  // Room for the next n bytes (n at most kXmsTransferBytes) in the area.
  std::span<uint8_t> Next(size_t n);
  void Append(std::span<const uint8_t> bytes);
  // Moves what the area holds; an odd rest takes one byte more, which a block of whole kilobytes
  // has room for.
  void Flush();

 private:
  XmsAccess& xms_;
  uint16_t handle_;
  uint8_t* area_;
  size_t used_ = 0;
  uint32_t offset_ = 0;
};

// Reads the first `total` bytes of a block from its start on, in pieces of the transfer area.
class XmsBlockReader {
 public:
  XmsBlockReader(XmsAccess& xms, uint16_t handle, uint32_t total);
  void Read(std::span<uint8_t> out);

 private:
  XmsAccess& xms_;
  uint16_t handle_;
  uint32_t total_;
  uint32_t offset_ = 0;  // of the piece
  std::vector<uint8_t> piece_;
  size_t position_ = 0;
};

// Writes an empty line and "XMS error <code>: <name>", and ends the program with exit code XmsError.
[[noreturn]] void XmsReportError(const XmsAccess& xms);

}  // namespace printing
