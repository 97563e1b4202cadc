/*
 * Wraps single BIOS, DOS and mouse services: each function loads a fresh register set, raises the
 * interrupt and picks the answer out of the registers. Services that may be absent return an empty
 * optional, recognised by a register the service would have changed. The functions that put keys
 * back, append them or look at the last one bypass the interrupt and work directly on the keyboard
 * ring in the BIOS data area, where head is the next slot to read and tail the next to fill.
 */
#include "toolkit/bios.h"

namespace toolkit::bios {
namespace {

constexpr uint8_t kVideoInterrupt = 0x10, kKeyboardInterrupt = 0x16, kPrinterInterrupt = 0x17,
                  kDosInterrupt = 0x21, kMouseInterrupt = 0x33;
constexpr uint16_t kBda = pc::bda::kSegment;

// The ring's slots run from the start to before the end the BIOS data area gives.
uint16_t SlotBefore(const pc::Memory& m, uint16_t slot) {
  // Slots are two bytes wide. With a ring from 1Eh to 3Eh, the slot before 1Eh is 3Ch, the last
  // one below the end.
  return slot == m.Word(kBda, pc::bda::kBufferStart) ? uint16_t(m.Word(kBda, pc::bda::kBufferEnd) - 2)
                                                     : uint16_t(slot - 2);
}

uint16_t SlotAfter(const pc::Memory& m, uint16_t slot) {
  uint16_t next = uint16_t(slot + 2);
  // The end itself is no slot: after 3Ch comes 3Eh, which wraps to 1Eh.
  return next >= m.Word(kBda, pc::bda::kBufferEnd) ? m.Word(kBda, pc::bda::kBufferStart) : next;
}

}  // namespace

void SetCursor(pc::Machine& machine, uint8_t page, uint8_t column, uint8_t row) {
  pc::Registers r;
  r.set_ah(0x02);
  r.set_bh(page);
  r.set_dl(column);
  r.set_dh(row);
  machine.Interrupt(kVideoInterrupt, r);
}

Cursor CursorOf(pc::Machine& machine, uint8_t page) {
  pc::Registers r;
  r.set_ah(0x03);
  r.set_bh(page);
  machine.Interrupt(kVideoInterrupt, r);
  return Cursor{r.dl(), r.dh(), r.cx};
}

void SetActivePage(pc::Machine& machine, uint8_t page) {
  pc::Registers r;
  r.set_ah(0x05);
  r.set_al(page);
  machine.Interrupt(kVideoInterrupt, r);
}

void Scroll(pc::Machine& machine, bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
            uint8_t bottom, uint8_t right) {
  pc::Registers r;
  r.set_ah(up ? 0x06 : 0x07);
  r.set_al(lines);
  r.set_bh(attribute);
  r.set_ch(top);
  r.set_cl(left);
  r.set_dh(bottom);
  r.set_dl(right);
  machine.Interrupt(kVideoInterrupt, r);
}

void SetBorder(pc::Machine& machine, uint8_t colour) {
  pc::Registers r;
  r.ax = 0x1001;
  r.set_bh(colour);
  machine.Interrupt(kVideoInterrupt, r);
}

uint8_t VideoMode(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x0F);
  machine.Interrupt(kVideoInterrupt, r);
  return r.al();
}

std::optional<DisplayCombination> DisplayCombinationOf(pc::Machine& machine) {
  pc::Registers r;
  r.ax = 0x1A00;
  machine.Interrupt(kVideoInterrupt, r);
  // A BIOS that knows the service answers with its number, 1Ah, in AL; otherwise BL and BH mean
  // nothing.
  if (r.al() != 0x1A) return std::nullopt;
  return DisplayCombination{r.bl(), r.bh()};
}

std::optional<uint8_t> EgaSwitches(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x12);
  r.set_bl(0x10);
  machine.Interrupt(kVideoInterrupt, r);
  // BL carried the subfunction 10h in, and an EGA or VGA BIOS overwrites it with the memory size,
  // 0 to 3. An unchanged 10h means that nobody answered.
  if (r.bl() == 0x10) return std::nullopt;
  return r.cl();
}

pc::Registers MouseService(pc::Machine& machine, uint16_t service, uint16_t bx, uint16_t cx, uint16_t dx) {
  pc::Registers r;
  r.ax = service;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  machine.Interrupt(kMouseInterrupt, r);
  return r;
}

bool KeyWaiting(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x01);
  // Service 01h clears the zero flag when a key is waiting. Setting it beforehand makes an
  // unanswered call read as no key. The key stays in the ring.
  r.set_zero(true);
  machine.Interrupt(kKeyboardInterrupt, r);
  return !r.zero();
}

// Service 00h waits until there is a key and takes it out of the ring; ask KeyWaiting first where
// waiting is not wanted.
uint16_t ReadKeyWord(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x00);
  machine.Interrupt(kKeyboardInterrupt, r);
  return r.ax;
}

void UnreadKey(pc::Machine& machine) {
  pc::Memory& m = machine.memory();
  // Only the head moves back, since reading leaves the word in its slot. This holds only directly
  // after a read, before that slot is filled again.
  m.SetWord(kBda, pc::bda::kKeyboardHead, SlotBefore(m, m.Word(kBda, pc::bda::kKeyboardHead)));
}

void AppendKeyWord(pc::Machine& machine, uint16_t word) {
  pc::Memory& m = machine.memory();
  uint16_t tail = m.Word(kBda, pc::bda::kKeyboardTail);
  // The word is stored before the tail moves on, so the slot is filled by the time it counts as
  // part of the ring.
  m.SetWord(kBda, tail, word);
  m.SetWord(kBda, pc::bda::kKeyboardTail, SlotAfter(m, tail));
}

uint16_t LastKeyWord(const pc::Machine& machine) {
  const pc::Memory& m = machine.memory();
  // The slot before the tail keeps its word after reading, so this also finds a key that has
  // already been taken out.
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

std::optional<PrintedBlock> PrintBlock(pc::Machine& machine, uint16_t port, pc::FarPtr bytes, uint16_t count) {
  pc::Registers r;
  r.set_ah(0x80);
  r.dx = port;
  r.ds = bytes.segment;
  r.si = bytes.offset;
  r.cx = count;
  r.set_carry(true);  // stays set when nobody answers the service
  machine.Interrupt(kPrinterInterrupt, r);
  if (r.carry()) return std::nullopt;
  // CX comes back as the number of bytes taken, which can be less than `count`; the caller goes on
  // from there according to the status.
  return PrintedBlock{r.cx, r.ah()};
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
  // FFFFh in AX marks an invalid drive; otherwise AX holds the sectors per cluster, BX the free
  // clusters and CX the bytes per sector.
  if (r.ax == 0xFFFF) return std::nullopt;
  // Widened before multiplying: 128 sectors × 40,000 clusters × 512 bytes are 2,621,440,000, too
  // much for a 32-bit int.
  return uint64_t(r.ax) * r.bx * r.cx;
}

}  // namespace toolkit::bios
