// The XMS driver: extended memory in blocks behind handles, reached by a far call to its entry
// (found through the multiplex interrupt 2Fh). Service decodes the registers; the typed functions
// below it do the work and answer with the driver's error codes (0 = success).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "pc/pc.h"

namespace pc {

class XmsDriver {
 public:
  static constexpr size_t kHandles = 32;

  XmsDriver(Memory& memory, uint32_t kilobytes);

  void Multiplex(Registers& r, FarPtr entry) const;  // interrupt 2Fh, AX 4300h/4310h
  void Service(Registers& r);                        // the far call to the entry

  uint16_t FreeKilobytes() const { return uint16_t(freeKilobytes_); }
  // A new block; nothing with the error code when there is no room or no handle.
  std::optional<uint16_t> Allocate(uint16_t kilobytes, uint8_t& error);
  uint8_t Free(uint16_t handle);
  // A move of `length` bytes; handle 0 stands for a segment:offset in the first megabyte.
  uint8_t Move(uint32_t length, uint16_t sourceHandle, uint32_t sourceOffset, uint16_t destinationHandle,
               uint32_t destinationOffset);
  std::optional<uint16_t> BlockKilobytes(uint16_t handle) const;
  size_t FreeHandles() const { return kHandles - blocks_.size(); }

 private:
  // The bytes an end of a move stands for, or the error code.
  uint8_t Locate(uint16_t handle, uint32_t offset, uint32_t length, uint8_t badHandle, uint8_t badOffset,
                 uint8_t*& at);

  Memory& memory_;
  bool present_;
  uint32_t freeKilobytes_;
  std::map<uint16_t, std::vector<uint8_t>> blocks_;
  uint16_t nextHandle_ = 1;
};

}  // namespace pc
