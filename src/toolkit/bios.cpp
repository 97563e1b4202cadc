#include "toolkit/bios.h"

namespace toolkit::bios {
namespace {

constexpr uint8_t kKeyboardInterrupt = 0x16, kPrinterInterrupt = 0x17, kDosInterrupt = 0x21;
constexpr uint16_t kBda = pc::bda::kSegment;

// The ring's slots run from the start to before the end the BIOS data area gives.
uint16_t SlotBefore(const pc::Memory& m, uint16_t slot) {
  return slot == m.Word(kBda, pc::bda::kBufferStart) ? uint16_t(m.Word(kBda, pc::bda::kBufferEnd) - 2)
                                                     : uint16_t(slot - 2);
}

uint16_t SlotAfter(const pc::Memory& m, uint16_t slot) {
  uint16_t next = uint16_t(slot + 2);
  return next >= m.Word(kBda, pc::bda::kBufferEnd) ? m.Word(kBda, pc::bda::kBufferStart) : next;
}

}  // namespace

bool KeyWaiting(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x01);
  r.set_zero(true);
  machine.Interrupt(kKeyboardInterrupt, r);
  return !r.zero();
}

uint16_t ReadKeyWord(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x00);
  machine.Interrupt(kKeyboardInterrupt, r);
  return r.ax;
}

void UnreadKey(pc::Machine& machine) {
  pc::Memory& m = machine.memory();
  m.SetWord(kBda, pc::bda::kKeyboardHead, SlotBefore(m, m.Word(kBda, pc::bda::kKeyboardHead)));
}

void AppendKeyWord(pc::Machine& machine, uint16_t word) {
  pc::Memory& m = machine.memory();
  uint16_t tail = m.Word(kBda, pc::bda::kKeyboardTail);
  m.SetWord(kBda, tail, word);
  m.SetWord(kBda, pc::bda::kKeyboardTail, SlotAfter(m, tail));
}

uint16_t LastKeyWord(const pc::Machine& machine) {
  const pc::Memory& m = machine.memory();
  return m.Word(kBda, SlotBefore(m, m.Word(kBda, pc::bda::kKeyboardTail)));
}

uint8_t PrinterService(pc::Machine& machine, uint8_t service, uint16_t port, uint8_t character) {
  pc::Registers r;
  r.set_ah(service);
  r.set_al(character);
  r.dx = port;
  machine.Interrupt(kPrinterInterrupt, r);
  return r.ah();
}

DosDate Today(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x2A);
  machine.Interrupt(kDosInterrupt, r);
  return DosDate{r.cx, r.dh(), r.dl()};
}

std::optional<uint64_t> FreeBytes(pc::Machine& machine, uint8_t drive) {
  pc::Registers r;
  r.set_ah(0x36);
  r.set_dl(drive);
  machine.Interrupt(kDosInterrupt, r);
  if (r.ax == 0xFFFF) return std::nullopt;
  return uint64_t(r.ax) * r.bx * r.cx;
}

}  // namespace toolkit::bios
