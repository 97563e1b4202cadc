/*
 * Reaches extended memory by calling the machine's XMS driver through registers. XmsConnect finds
 * the driver's entry point, and CallDriver then makes each request and leaves its outcome in
 * XmsError. XmsMove writes a descriptor into conventional memory for the driver to read. XmsStore,
 * XmsLoad, XmsBlockWriter and XmsBlockReader are built on it and cut their data into pieces that
 * fit the transfer area. That one area is shared, so a writer must be flushed before a store, a
 * load or another writer or reader uses it.
 */
#include "printing/xms.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace printing {

// The position is the error code less 80h, so the order must stay: code A3h gives index 35,
// "source handle invalid". Codes without a text hold their own hexadecimal number to keep the
// later ones in place.
const std::array<std::string_view, 0xA9 - 0x80 + 1> XmsErrorNames = {
    "not implemented", "virtual disk found", "a20", "$83", "$84", "$85", "$86", "$87",
    "$88", "$89", "$8A", "$8B", "$8C", "$8D", "general", "unrecoverable",
    "$90", "$91", "$92", "$93", "a20 still on", "$95", "$96", "$97",
    "$98", "$99", "$9A", "$9B", "$9C", "$9D", "$9E", "$9F",
    "out of memory", "out of handles", "invalid handle", "source handle invalid",
    "source offset invalid", "destination handle invalid", "destination offset invalid",
    "length for copy invalid", "overlap", "parity",
};

namespace {

constexpr uint8_t kMultiplexInterrupt = 0x2F;
constexpr uint16_t kDriverPresentQuery = 0x4300;
constexpr uint16_t kDriverEntryQuery = 0x4310;
constexpr uint8_t kDriverPresent = 0x80;

constexpr uint8_t kQueryFree = 0x08;
constexpr uint8_t kAllocate = 0x09;
constexpr uint8_t kFree = 0x0A;
constexpr uint8_t kMove = 0x0B;


// Calls the driver function with the registers prepared by the caller; a result of 0 in AX is a
// failure whose code stands in BL.
pc::Registers CallDriver(XmsAccess& xms, uint8_t function, pc::Registers regs) {
  // BX is cleared because BL is read as the error code afterwards, so a caller cannot pass
  // anything in BX. AX = 0 alone is not a failure, since a query may answer 0; BL must also be 80h
  // or more.
  regs.set_ah(function);
  regs.bx = 0;
  xms.machine->CallFar(xms.driverEntry, regs);
  xms.XmsError = (regs.ax == 0 && regs.bl() >= 0x80) ? regs.bl() : 0;
  return regs;
}

void PutWord(pc::Memory& memory, pc::FarPtr at, uint16_t offset, uint16_t value) {
  memory.SetWord(at.segment, uint16_t(at.offset + offset), value);
}

// Low word first: 00012345h puts 2345h at the offset and 0001h two bytes further on.
void PutLong(pc::Memory& memory, pc::FarPtr at, uint16_t offset, uint32_t value) {
  PutWord(memory, at, offset, uint16_t(value));
  PutWord(memory, at, uint16_t(offset + 2), uint16_t(value >> 16));
}

pc::Failure NoDriver() { return pc::Failure::InternalError(1, "XMS not accessible, program aborted !\r\n"); }

}  // namespace

// Replaces whatever access was there before, so after a failure the old driver entry is gone too.
std::optional<pc::Failure> XmsConnect(pc::Machine& machine, XmsAccess& xms) {
  xms = XmsAccess{};
  xms.machine = &machine;
  pc::Registers regs;
  regs.ax = kDriverPresentQuery;
  machine.Interrupt(kMultiplexInterrupt, regs);
  if (regs.al() != kDriverPresent) return NoDriver();
  // Starts from fresh registers so that nothing of the first answer is carried into the second
  // query, whose result is the entry address in ES:BX.
  regs = {};
  regs.ax = kDriverEntryQuery;
  machine.Interrupt(kMultiplexInterrupt, regs);
  xms.driverEntry = {regs.es, regs.bx};
  if (xms.driverEntry.IsNull()) return NoDriver();
  xms.XmsError = 0;
  return std::nullopt;
}

// The access holds a pointer to the machine, which must therefore outlive it.
XmsAccess XmsInit(pc::Machine& machine) {
  XmsAccess xms;
  if (std::optional<pc::Failure> failure = XmsConnect(machine, xms)) pc::EndWith(*failure);
  return xms;
}

XmsFreeMemory XmsQueryFree(XmsAccess& xms) {
  pc::Registers regs = CallDriver(xms, kQueryFree, {});
  return {regs.ax, regs.dx};
}

uint16_t XmsLargestFreeBlock(XmsAccess& xms) {
  constexpr uint8_t kOutOfMemory = 0xA0;
  const XmsFreeMemory free = XmsQueryFree(xms);
  // Full memory is an ordinary answer here. The error is cleared so that a caller testing XmsError
  // later does not take it for a failure.
  if (xms.XmsError == kOutOfMemory) {
    xms.XmsError = 0;
    return 0;
  }
  if (xms.XmsError != 0) XmsReportError(xms);
  return free.largestBlockKb;
}

// DX carries the size in and the handle out; AX only tells whether the call succeeded.
uint16_t XmsAllocate(XmsAccess& xms, uint16_t kilobytes) {
  pc::Registers regs;
  regs.dx = kilobytes;
  regs = CallDriver(xms, kAllocate, regs);
  return regs.ax == 0 ? 0 : regs.dx;
}

// Returns nothing, so a refused handle shows only in XmsError.
void XmsFree(XmsAccess& xms, uint16_t handle) {
  pc::Registers regs;
  regs.dx = handle;
  CallDriver(xms, kFree, regs);
}

void XmsMove(XmsAccess& xms, uint16_t sourceHandle, uint32_t sourceOffset, uint16_t destinationHandle,
             uint32_t destinationOffset, uint32_t words) {
  pc::Memory& memory = xms.machine->memory();
  const pc::FarPtr at = kXmsMoveDescriptor;
  // The descriptor is 16 bytes without gaps: length in bytes at 0, source handle at 4, source
  // offset at 6, destination handle at 10, destination offset at 12. The length is doubled from
  // words, so 4000h words become 8000h bytes.
  PutLong(memory, at, 0, words << 1);
  PutWord(memory, at, 4, sourceHandle);
  PutLong(memory, at, 6, sourceOffset);
  PutWord(memory, at, 10, destinationHandle);
  PutLong(memory, at, 12, destinationOffset);
  pc::Registers regs;
  regs.ds = at.segment;
  regs.si = at.offset;
  CallDriver(xms, kMove, regs);
}

void XmsStore(XmsAccess& xms, uint16_t handle, uint32_t offset, std::span<const uint8_t> bytes) {
  uint8_t* area = xms.machine->memory().Linear(kXmsTransferArea.Linear());
  // For 8001h bytes the first round moves 4000h words and the second a single word, made of the
  // last byte and a zero. A failing move ends the loop with the earlier pieces already in the
  // block.
  for (size_t done = 0; done < bytes.size();) {
    const size_t piece = std::min<size_t>(kXmsTransferBytes, bytes.size() - done);
    std::memcpy(area, bytes.data() + done, piece);
    // The full piece size is even, so an odd piece is shorter than the area and the padding byte
    // still fits.
    if (piece & 1) area[piece] = 0;
    XmsMove(xms, kConventionalMemory, ConventionalOffset(kXmsTransferArea), handle, uint32_t(offset + done),
            uint32_t((piece + 1) / 2));
    if (xms.XmsError != 0) return;
    done += piece;
  }
}

void XmsLoad(XmsAccess& xms, uint16_t handle, uint32_t offset, std::span<uint8_t> bytes) {
  const uint8_t* area = xms.machine->memory().Linear(kXmsTransferArea.Linear());
  for (size_t done = 0; done < bytes.size();) {
    const size_t piece = std::min<size_t>(kXmsTransferBytes, bytes.size() - done);
    XmsMove(xms, handle, uint32_t(offset + done), kConventionalMemory, ConventionalOffset(kXmsTransferArea),
            uint32_t((piece + 1) / 2));
    if (xms.XmsError != 0) return;
    // Copies only the bytes asked for; the extra byte of an odd count stays in the area and does
    // not overrun the caller's buffer.
    std::memcpy(bytes.data() + done, area, piece);
    done += piece;
  }
}

XmsBlockWriter::XmsBlockWriter(XmsAccess& xms, uint16_t handle)
    : xms_(xms), handle_(handle), area_(xms.machine->memory().Linear(kXmsTransferArea.Linear())) {}

std::span<uint8_t> XmsBlockWriter::Next(size_t n) {
  // A row is not split between two moves. With rows of 100 bytes, 327 fill 32700 of the 32768
  // bytes, and the next one flushes first. The returned room must be filled before another call
  // can flush it.
  if (used_ + n > kXmsTransferBytes) Flush();
  std::span<uint8_t> room(area_ + used_, n);
  used_ += n;
  return room;
}

void XmsBlockWriter::Append(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const size_t piece = std::min<size_t>(bytes.size(), kXmsTransferBytes - used_);
    std::copy_n(bytes.data(), piece, Next(piece).data());
    bytes = bytes.subspan(piece);
    // Needed for progress as well: if Next has filled the area exactly, the piece is 0 bytes long
    // and this flush makes room for the following round.
    if (used_ == kXmsTransferBytes) Flush();
  }
}

// The caller must flush after the last bytes, as nothing else moves a partly filled area.
void XmsBlockWriter::Flush() {
  if (used_ == 0) return;
  if (used_ & 1) area_[used_] = 0;
  XmsMove(xms_, kConventionalMemory, ConventionalOffset(kXmsTransferArea), handle_, offset_, uint32_t((used_ + 1) / 2));
  if (xms_.XmsError != 0) XmsReportError(xms_);
  // Advances by the bytes used, not the bytes moved: 101 bytes go out as 51 words, and the next
  // piece then overwrites the padding byte.
  offset_ += uint32_t(used_);
  used_ = 0;
}

XmsBlockReader::XmsBlockReader(XmsAccess& xms, uint16_t handle, uint32_t total)
    : xms_(xms), handle_(handle), total_(total) {}

void XmsBlockReader::Read(std::span<uint8_t> out) {
  while (!out.empty()) {
    // The first Read also enters here, as both values start at 0. A total of 40000 bytes is loaded
    // as pieces of 32768 and 7232, and one Read may span both.
    if (position_ == piece_.size()) {
      offset_ += uint32_t(piece_.size());
      // Pieces of even length, so only the last can ask for the byte after the end.
      piece_.resize(std::min<uint32_t>(kXmsTransferBytes, total_ - offset_));
      if (piece_.empty()) return;
      XmsLoad(xms_, handle_, offset_, piece_);
      if (xms_.XmsError != 0) XmsReportError(xms_);
      position_ = 0;
    }
    const size_t n = std::min(out.size(), piece_.size() - position_);
    std::copy_n(piece_.data() + position_, n, out.data());
    position_ += n;
    out = out.subspan(n);
  }
}

// Ends by throwing, so the callers' frames are unwound. The code is printed in decimal: A0h
// appears as "XMS error 160: out of memory". A code outside the table gets an empty name.
void XmsReportError(const XmsAccess& xms) {
  const uint8_t code = xms.XmsError;
  std::string name = code >= kFirstXmsErrorCode && code - kFirstXmsErrorCode < int(XmsErrorNames.size())
                         ? std::string(XmsErrorNames[code - kFirstXmsErrorCode])
                         : std::string();
  throw pc::ProgramExit{code, "\r\nXMS error " + std::to_string(code) + ": " + name + "\r\n"};
}

}  // namespace printing
