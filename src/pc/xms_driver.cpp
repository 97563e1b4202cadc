// The multiplex interrupt (2Fh) that finds the XMS driver, and the driver's functions.
#include <algorithm>
#include <cstring>

#include "pc/xms_driver.h"

namespace pc {
namespace {

// Provides the XMS driver over host buffers held by handle. Multiplex lets a program find the
// entry point, and Service unpacks the registers for Allocate, Free, Move and BlockKilobytes.
// These report XMS error codes or an empty optional, which Service turns into AX and BL. Free
// kilobytes start at no more than 65535, and Free returns just what Allocate took, so the count
// always fits a 16-bit register.
uint32_t Dword(const Memory& m, uint32_t linear) {
  const uint8_t* p = m.Linear(linear);
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// The driver counts in 16 bits.
XmsDriver::XmsDriver(Memory& memory, uint32_t kilobytes)
    : memory_(memory), present_(kilobytes > 0), freeKilobytes_(std::min<uint32_t>(kilobytes, 0xFFFF)) {}

void XmsDriver::Multiplex(Registers& r, FarPtr entry) const {
  if (!present_) return;
  if (r.ax == 0x4300) r.set_al(0x80);
  if (r.ax == 0x4310) {
    r.es = entry.segment;
    r.bx = entry.offset;
  }
}

void XmsDriver::Service(Registers& r) {
  // Error 0 means success and gives AX = 1, BL = 0; any other code gives AX = 0 with the code in
  // BL.
  auto answer = [&r](uint8_t error) {
    r.ax = error == 0 ? 1 : 0;
    r.set_bl(error);
  };
  switch (r.ah()) {
    case 0x00:
      r.ax = 0x0300;
      r.bx = 0x0300;
      r.dx = 0;  // no high memory area
      break;
    case 0x08:
      r.ax = FreeKilobytes();
      r.dx = FreeKilobytes();
      r.set_bl(FreeKilobytes() == 0 ? 0xA0 : 0);
      break;
    case 0x09: {
      uint8_t error = 0;
      std::optional<uint16_t> handle = Allocate(r.dx, error);
      answer(error);
      // DX changes only on success; after a failure it still holds the size asked for.
      if (handle) r.dx = *handle;
      break;
    }
    case 0x0A: answer(Free(r.dx)); break;
    case 0x0B: {
      uint32_t d = (uint32_t(r.ds) << 4) + r.si;
      answer(Move(Dword(memory_, d), uint16_t(Dword(memory_, d + 4)), Dword(memory_, d + 6),
                  uint16_t(Dword(memory_, d + 10)), Dword(memory_, d + 12)));
      break;
    }
    case 0x0E: {
      std::optional<uint16_t> kilobytes = BlockKilobytes(r.dx);
      if (!kilobytes) return answer(0xA2);
      r.ax = 1;
      // The lock count is always 0, since the lock and unlock functions fall to the default and
      // return 80h.
      r.set_bh(0);
      r.set_bl(uint8_t(FreeHandles()));
      r.dx = *kilobytes;
      break;
    }
    default: answer(0x80);
  }
}

std::optional<uint16_t> XmsDriver::Allocate(uint16_t kilobytes, uint8_t& error) {
  // A full handle table is reported ahead of a lack of memory. The result is empty exactly when
  // error is not 0.
  error = blocks_.size() >= kHandles ? 0xA1 : kilobytes > freeKilobytes_ ? 0xA0 : 0;
  if (error != 0) return std::nullopt;
  while (blocks_.count(nextHandle_) || nextHandle_ == 0) ++nextHandle_;
  blocks_[nextHandle_].assign(size_t(kilobytes) * 1024, 0);
  freeKilobytes_ -= kilobytes;
  // Counting onwards means a freed handle is not handed out again at once, so a stale one tends to
  // fail with A2h.
  return nextHandle_++;
}

uint8_t XmsDriver::Free(uint16_t handle) {
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) return 0xA2;
  // The size must be read before the erase, which destroys the buffer.
  freeKilobytes_ += uint32_t(it->second.size() / 1024);
  blocks_.erase(it);
  return 0;
}

std::optional<uint16_t> XmsDriver::BlockKilobytes(uint16_t handle) const {
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) return std::nullopt;
  return uint16_t(it->second.size() / 1024);
}

uint8_t XmsDriver::Locate(uint16_t handle, uint32_t offset, uint32_t length, uint8_t badHandle, uint8_t badOffset,
                          uint8_t*& at) {
  if (handle == 0) {
    uint32_t linear = ((offset >> 16) << 4) + (offset & 0xFFFF);
    // Subtracting instead of adding keeps a huge length from wrapping round past the check.
    if (linear > Memory::kSize || length > Memory::kSize - linear) return badOffset;
    at = memory_.Linear(0) + linear;
    return 0;
  }
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) return badHandle;
  size_t size = it->second.size();
  if (offset > size) return badOffset;
  // In a 1024-byte block, offset 1000 with length 24 fits, length 26 returns A7h, and offset 1025
  // returns badOffset.
  if (length > size - offset) return 0xA7;
  at = it->second.data() + offset;
  return 0;
}

uint8_t XmsDriver::Move(uint32_t length, uint16_t sourceHandle, uint32_t sourceOffset, uint16_t destinationHandle,
                        uint32_t destinationOffset) {
  if (length & 1) return 0xA7;
  uint8_t* from = nullptr;
  uint8_t* to = nullptr;
  if (uint8_t e = Locate(sourceHandle, sourceOffset, length, 0xA3, 0xA4, from)) return e;
  if (uint8_t e = Locate(destinationHandle, destinationOffset, length, 0xA5, 0xA6, to)) return e;
  // Source and destination may overlap within one block, hence memmove. The length test keeps the
  // null pointer of an empty buffer away from it.
  if (length > 0) std::memmove(to, from, length);
  return 0;
}

}  // namespace pc
