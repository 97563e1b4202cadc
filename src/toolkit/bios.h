// The toolkit's one client of the BIOS and DOS services: every register the toolkit packs for the
// keyboard, printer and DOS services, and the arithmetic of the BIOS keyboard ring, whose bounds
// it reads from the BIOS data area as the BIOS does.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/pc.h"

namespace toolkit::bios {

// ---- Video (interrupt 10h)
void SetCursor(pc::Machine& machine, uint8_t page, uint8_t column, uint8_t row);  // 02h
struct Cursor {
  uint8_t column = 0, row = 0;
  uint16_t shape = 0;
};
Cursor CursorOf(pc::Machine& machine, uint8_t page);  // 03h
void SetActivePage(pc::Machine& machine, uint8_t page);  // 05h
// 06h (up) / 07h (down): `lines` 0 blanks the window.
void Scroll(pc::Machine& machine, bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
            uint8_t bottom, uint8_t right);
void SetBorder(pc::Machine& machine, uint8_t colour);  // 1001h
uint8_t VideoMode(pc::Machine& machine);               // 0Fh
// 1A00h: the display combination codes of the active and the other display; nothing without a VGA BIOS.
struct DisplayCombination {
  uint8_t active = 0, other = 0;
};
std::optional<DisplayCombination> DisplayCombinationOf(pc::Machine& machine);
// 12h/10h: the EGA's switch settings; nothing without an EGA or VGA.
std::optional<uint8_t> EgaSwitches(pc::Machine& machine);

// ---- Mouse (interrupt 33h): the registers the driver answers with
pc::Registers MouseService(pc::Machine& machine, uint16_t service, uint16_t bx = 0, uint16_t cx = 0,
                           uint16_t dx = 0);

// ---- Keyboard (interrupt 16h) and its ring
bool KeyWaiting(pc::Machine& machine);        // service 01h
uint16_t ReadKeyWord(pc::Machine& machine);   // service 00h: scan code high, character low
void UnreadKey(pc::Machine& machine);         // the key read last back to the front of the ring
void AppendKeyWord(pc::Machine& machine, uint16_t word);  // behind the last key in the ring
uint16_t LastKeyWord(const pc::Machine& machine);         // the key put into the ring last

// ---- Printer (interrupt 17h): the status byte the BIOS answers with
uint8_t PrinterService(pc::Machine& machine, uint8_t service, uint16_t port, uint8_t character = 0);
// 80h, this PC's block service: `count` bytes at `bytes` in one call, as that many calls of 00h
// would print them. The bytes taken and the status after the last one tried; none when the BIOS
// has no such service (the caller then prints them one by one).
struct PrintedBlock {
  uint16_t taken = 0;
  uint8_t status = 0;
};
std::optional<PrintedBlock> PrintBlock(pc::Machine& machine, uint16_t port, pc::FarPtr bytes, uint16_t count);

// ---- DOS (interrupt 21h)
struct DosDate {
  uint16_t year = 0;
  uint8_t month = 0, day = 0;
};
DosDate Today(pc::Machine& machine);  // service 2Ah
// Free space of a drive (0 the current one, 1 = A:) in bytes, as service 36h reports it; nothing
// for an invalid drive.
std::optional<uint64_t> FreeBytes(pc::Machine& machine, uint8_t drive = 0);

}  // namespace toolkit::bios
