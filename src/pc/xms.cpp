// The multiplex interrupt (2Fh) that finds the XMS driver, and the driver's functions.
#include <cstring>

#include "pc/machine_state.h"

namespace pc {
namespace {

// Answers the XMS detection calls of interrupt 2Fh and carries out the driver's memory functions.
// A program calls Multiplex to learn that the driver exists and where its entry point is; Xms then
// serves the function in AH. Blocks are host buffers kept by handle in xmsBlocks, and
// xmsFreeKilobytes falls and rises with them.
constexpr size_t kHandles = 32;

uint32_t Dword(const Memory& m, uint32_t linear) {
  const uint8_t* p = m.Linear(linear);
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

void Machine::State::Multiplex(Registers& r) {
  // Without extended memory the registers stay untouched, which tells the caller that no driver is
  // there.
  if (profile.xmsKilobytes == 0) return;
  if (r.ax == 0x4300) r.set_al(0x80);
  if (r.ax == 0x4310) {
    r.es = xmsEntry.segment;
    r.bx = xmsEntry.offset;
  }
}

void Machine::State::Xms(Registers& r) {
  auto fail = [&r](uint8_t code) {
    r.ax = 0;
    r.set_bl(code);
  };
  auto succeed = [&r] {
    r.ax = 1;
    r.set_bl(0);
  };
  switch (r.ah()) {
    case 0x00:
      r.ax = 0x0300;
      r.bx = 0x0300;
      r.dx = 0;  // no high memory area
      break;
    case 0x08:
      r.ax = uint16_t(xmsFreeKilobytes);
      // AX and DX agree because each block has its own buffer: free memory never fragments, so the
      // largest block is the whole total.
      r.dx = uint16_t(xmsFreeKilobytes);
      r.set_bl(xmsFreeKilobytes == 0 ? 0xA0 : 0);
      break;
    case 0x09:
      if (xmsBlocks.size() >= kHandles) return fail(0xA1);
      if (r.dx > xmsFreeKilobytes) return fail(0xA0);
      while (xmsBlocks.count(nextXmsHandle) || nextXmsHandle == 0) ++nextXmsHandle;
      // Handle 0 is skipped above because a move reads it as the first megabyte. A request for 0
      // KB gets a handle with an empty buffer, even when no memory is left.
      xmsBlocks[nextXmsHandle].bytes.assign(size_t(r.dx) * 1024, 0);
      xmsFreeKilobytes -= r.dx;
      succeed();
      // DX held the requested size until here, so it may be replaced only after the free count has
      // been reduced.
      r.dx = nextXmsHandle++;
      break;
    case 0x0A: {
      auto it = xmsBlocks.find(r.dx);
      if (it == xmsBlocks.end()) return fail(0xA2);
      xmsFreeKilobytes += uint32_t(it->second.bytes.size() / 1024);
      xmsBlocks.erase(it);
      succeed();
      break;
    }
    case 0x0B: {
      uint32_t d = (uint32_t(r.ds) << 4) + r.si;
      uint32_t length = Dword(memory, d);
      // The move table is packed: length at 0, source handle at 4, source offset at 6, destination
      // handle at 10, destination offset at 12. The cast drops the two bytes that belong to the
      // next field.
      uint16_t sourceHandle = uint16_t(Dword(memory, d + 4));
      uint32_t sourceOffset = Dword(memory, d + 6);
      uint16_t destinationHandle = uint16_t(Dword(memory, d + 10));
      uint32_t destinationOffset = Dword(memory, d + 12);
      if (length & 1) return fail(0xA7);
      // The bytes an end of the move stands for; handle 0 is a segment:offset in the first megabyte.
      auto locate = [&](uint16_t handle, uint32_t offset, uint8_t badHandle, uint8_t badOffset,
                        uint8_t*& at) -> uint8_t {
        if (handle == 0) {
          // An offset of 0xB8000010 means B800:0010, which is linear 0xB8010.
          uint32_t linear = ((offset >> 16) << 4) + (offset & 0xFFFF);
          if (linear > Memory::kSize || length > Memory::kSize - linear) return badOffset;
          at = memory.Linear(0) + linear;
          return 0;
        }
        auto it = xmsBlocks.find(handle);
        if (it == xmsBlocks.end()) return badHandle;
        size_t size = it->second.bytes.size();
        if (offset > size) return badOffset;
        if (length > size - offset) return 0xA7;
        at = it->second.bytes.data() + offset;
        return 0;
      };
      uint8_t* from = nullptr;
      uint8_t* to = nullptr;
      // Both ends are checked before a byte is copied, so a failed move leaves memory as it was.
      if (uint8_t e = locate(sourceHandle, sourceOffset, 0xA3, 0xA4, from)) return fail(e);
      if (uint8_t e = locate(destinationHandle, destinationOffset, 0xA5, 0xA6, to)) return fail(e);
      if (length > 0) std::memmove(to, from, length);
      succeed();
      break;
    }
    case 0x0E: {
      auto it = xmsBlocks.find(r.dx);
      if (it == xmsBlocks.end()) return fail(0xA2);
      r.ax = 1;
      r.set_bh(0);
      r.set_bl(uint8_t(kHandles - xmsBlocks.size()));
      r.dx = uint16_t(it->second.bytes.size() / 1024);
      break;
    }
    default: fail(0x80);
  }
}

}  // namespace pc
