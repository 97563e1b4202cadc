// The BIOS keyboard ring and the keyboard service (interrupt 16h).
#include "pc/keyboard_bios.h"

namespace pc {

namespace {
constexpr uint16_t kBda = bda::kSegment;
}  // namespace

KeyboardBios::KeyboardBios(Memory& memory, std::function<void()> waitForKey, std::function<void()> pollForKey,
                           std::function<void()> taken)
    : memory_(memory), waitForKey_(std::move(waitForKey)), pollForKey_(std::move(pollForKey)),
      taken_(std::move(taken)) {
  memory_.SetWord(kBda, bda::kBufferStart, bda::kKeyboardRingStart);
  memory_.SetWord(kBda, bda::kBufferEnd, bda::kKeyboardRingEnd);
  // Head equal to tail marks the ring as empty.
  memory_.SetWord(kBda, bda::kKeyboardHead, bda::kKeyboardRingStart);
  memory_.SetWord(kBda, bda::kKeyboardTail, bda::kKeyboardRingStart);
}

// Reads the bounds from memory on each call, so a program that moves the ring is followed. With
// bounds 1Eh and 3Eh, the slot after 3Ch wraps to 1Eh.
uint16_t KeyboardBios::Next(uint16_t slot) const {
  uint16_t next = uint16_t(slot + 2);
  return next >= memory_.Word(kBda, bda::kBufferEnd) ? memory_.Word(kBda, bda::kBufferStart) : next;
}

bool KeyboardBios::Empty() const {
  return memory_.Word(kBda, bda::kKeyboardHead) == memory_.Word(kBda, bda::kKeyboardTail);
}

bool KeyboardBios::Push(KeyPress key) {
  uint16_t tail = memory_.Word(kBda, bda::kKeyboardTail);
  uint16_t next = Next(tail);
  // One slot stays free: filling it would make tail equal head, and a full ring would look empty.
  if (next == memory_.Word(kBda, bda::kKeyboardHead)) return false;
  // The scan code is the high byte: Enter, character 0Dh and scan 1Ch, is stored as 1C0Dh.
  memory_.SetWord(kBda, tail, uint16_t(key.character | (key.scan << 8)));
  memory_.SetWord(kBda, bda::kKeyboardTail, next);
  return true;
}

// waitForKey_ may return without a key, after a mouse event for example, so the ring is tested
// again after each wait.
uint16_t KeyboardBios::ReadKey() {
  while (Empty()) waitForKey_();
  uint16_t head = memory_.Word(kBda, bda::kKeyboardHead);
  uint16_t word = memory_.Word(kBda, head);
  memory_.SetWord(kBda, bda::kKeyboardHead, Next(head));
  taken_();
  return word;
}

std::optional<uint16_t> KeyboardBios::PeekKey() {
  if (Empty()) pollForKey_();
  // The poll may have pushed a key, so a second test decides.
  if (Empty()) return std::nullopt;
  return memory_.Word(kBda, memory_.Word(kBda, bda::kKeyboardHead));
}

uint8_t KeyboardBios::ShiftFlags() const { return memory_.Byte(kBda, bda::kShiftFlags); }

void KeyboardBios::Service(Registers& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10: r.ax = ReadKey(); break;
    case 0x01:
    case 0x11: {
      std::optional<uint16_t> key = PeekKey();
      // A set zero flag means no key, and AX then keeps its value.
      r.set_zero(!key);
      if (key) r.ax = *key;
      break;
    }
    case 0x02:
    case 0x12: r.set_al(ShiftFlags()); break;
    case 0x05: r.set_al(Push(KeyPress{r.cl(), r.ch()}) ? 0 : 1); break;
    default: break;
  }
}

}  // namespace pc
