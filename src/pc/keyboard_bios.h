// The BIOS keyboard: the ring of key words in the BIOS data area (its bounds at 80h/82h) and the
// keyboard service (interrupt 16h). Service decodes the registers; the typed functions below do
// the work. Waiting for a key is the machine's: it lets the front end present and deliver input.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "pc/pc.h"

namespace pc {

class KeyboardBios {
 public:
  // `waitForKey` blocks until input may have come; `pollForKey` waits as long as a program that
  // keeps polling may be kept waiting; `taken` is told when a key was taken from the ring.
  KeyboardBios(Memory& memory, std::function<void()> waitForKey, std::function<void()> pollForKey,
               std::function<void()> taken);

  void Service(Registers& r);

  uint16_t ReadKey();                   // 00h: waits for a key and takes it
  std::optional<uint16_t> PeekKey();    // 01h: the waiting key, left in the ring
  uint8_t ShiftFlags() const;           // 02h
  bool Push(KeyPress key);              // as the keyboard interrupt: false when the ring is full
  bool Empty() const;

 private:
  uint16_t Next(uint16_t slot) const;

  Memory& memory_;
  std::function<void()> waitForKey_, pollForKey_, taken_;
};

}  // namespace pc
