// The video BIOS (interrupt 10h) and the CRT controllers of the adapters the profile names.
#include <algorithm>

#include "pc/machine_state.h"

namespace pc {
namespace {

// Carries out the text services of interrupt 10h for Machine::State and keeps the emulated CRT
// controller in step with them. The mode, column count, page and cursors live in the BIOS data
// area at segment b, so each call reads them afresh and works with whatever is stored there.
// InitialiseVideo marks the controllers present and sets the first mode; Video then picks a
// service by AH. Teletype ends in SetCursor, after a call to Scroll when the text runs off the
// last row.
constexpr uint16_t b = address::kBiosDataSegment;

bool IsMonochrome(Monitor m) { return m == Monitor::Mono || m == Monitor::AnalogMono; }

// Which CRT controller port an adapter answers on.
bool AnswersAtMono(const DisplayAdapter& d) {
  // EGA and VGA can sit at either port, so the monitor decides for them. A CGA falls to the
  // default and counts as colour.
  switch (d.adapter) {
    case Adapter::Mda:
    case Adapter::Hercules: return true;
    case Adapter::Vga:
    case Adapter::Ega: return IsMonochrome(d.monitor);
    default: return false;
  }
}

// The display combination code of the VGA BIOS.
uint8_t CombinationCode(const DisplayAdapter& d) {
  switch (d.adapter) {
    case Adapter::Vga: return IsMonochrome(d.monitor) ? 7 : 8;
    case Adapter::Ega: return IsMonochrome(d.monitor) ? 5 : 4;
    case Adapter::Cga: return 2;
    case Adapter::Mda:
    case Adapter::Hercules: return 1;
    default: return 0;
  }
}

// The EGA's configuration switches as function 12h reports them in CL.
uint8_t EgaSwitches(Monitor m) {
  switch (m) {
    case Monitor::Mono:
    case Monitor::AnalogMono: return 0x0B;
    case Monitor::Colour: return 0x07;
    default: return 0x09;
  }
}

}  // namespace

void Machine::State::InitialiseVideo() {
  // Presence has to be flagged before SetVideoMode runs, because that call programs only a
  // controller that CrtcAt returns. A colour VGA beside a Hercules marks both controllers.
  for (const DisplayAdapter& d : profile.displays) {
    if (d.adapter == Adapter::None) continue;
    if (AnswersAtMono(d)) {
      monoCrtc.present = true;
      if (d.adapter == Adapter::Hercules) hercules = true;
    } else {
      colourCrtc.present = true;
    }
  }
  SetVideoMode(profile.videoMode);
}

void Machine::State::SetVideoMode(uint8_t modeByte) {
  // Bit 7 is a flag and not part of the mode number: 0x83 sets mode 3 and leaves the text in video
  // memory alone.
  bool keepMemory = modeByte & 0x80;
  uint8_t mode = modeByte & 0x7F;
  bool mono = mode == 7;
  memory.Byte(b, bda::kVideoMode) = mode;
  memory.SetWord(b, bda::kColumns, mode <= 1 ? 40 : 80);
  // The length of a page in bytes, rounded up from the cells it holds: 40 x 25 x 2 is 2000, kept
  // as 2048, and 80 x 25 x 2 is 4000, kept as 4096.
  memory.SetWord(b, address::kVideoBufferLength, mode <= 1 ? 2048 : 4096);
  memory.SetWord(b, bda::kPageStart, 0);
  memory.Byte(b, bda::kActivePage) = 0;
  memory.Byte(b, bda::kLastRow) = 24;
  memory.Byte(b, bda::kCharHeight) = mono ? 14 : 16;
  memory.SetWord(b, address::kCrtPort, mono ? 0x3B4 : 0x3D4);
  memory.Byte(b, bda::kModeControl) = 0x29;
  memory.SetWord(b, bda::kCursorShape, mono ? 0x0B0C : 0x0607);
  uint16_t equipment = memory.Word(b, address::kEquipmentWord);
  // Only bits 4 and 5 change, so the other equipment bits survive. A word of 0x0031 becomes 0x0021
  // in mode 3 and 0x0031 in mode 7.
  memory.SetWord(b, address::kEquipmentWord, uint16_t((equipment & ~0x30) | (mono ? 0x30 : 0x20)));
  for (int page = 0; page < 8; ++page) memory.SetWord(b, uint16_t(bda::kCursorPositions + 2 * page), 0);
  if (!keepMemory) {
    uint8_t* cells = memory.Linear(uint32_t(mono ? address::kMonoText : address::kColourText) << 4);
    // Mono clears 4096 bytes, one page; colour clears 32768, which is eight 80-column pages. Each
    // cell is a character byte followed by its attribute.
    for (int i = 0; i < (mono ? 4096 : 32768); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  if (CrtController* crtc = CrtcAt(mono ? 0x3B4 : 0x3D4)) {
    // Zeroing the registers also resets the start address and cursor location, which agrees with
    // the page 0 and cursor 0,0 stored above. Registers 0Ah and 0Bh then repeat the high and low
    // byte of the cursor shape.
    crtc->registers.fill(0);
    crtc->registers[0x0A] = mono ? 0x0B : 0x06;
    crtc->registers[0x0B] = mono ? 0x0C : 0x07;
  }
}

void Machine::State::SetCursor(uint8_t page, uint8_t column, uint8_t row) {
  page &= 7;
  memory.SetWord(b, uint16_t(bda::kCursorPositions + 2 * page), uint16_t(column | (row << 8)));
  // A page that is not shown only has its position remembered; function 05h passes it to the
  // controller when the page comes up.
  if (page != ActivePage()) return;
  // The hardware cursor follows the BIOS cursor of the page shown.
  if (CrtController* crtc = CrtcAt(memory.Word(b, address::kCrtPort))) {
    // The controller counts cells, not bytes, hence the division by 2. On page 1 of an 80-column
    // mode, row 2, column 5 gives 2048 + 160 + 5 = 2213, or 0x08A5, split into 0x08 and 0xA5.
    uint16_t at = uint16_t(memory.Word(b, bda::kPageStart) / 2 + row * memory.Word(b, bda::kColumns) + column);
    crtc->registers[0x0E] = uint8_t(at >> 8);
    crtc->registers[0x0F] = uint8_t(at);
  }
}

void Machine::State::Scroll(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
  int columns = memory.Word(b, bda::kColumns);
  int rows = memory.Byte(b, bda::kLastRow) + 1;
  // The far corner is clipped to the screen, so a caller may pass 0xFF for bottom or right. A
  // window that is empty after clipping changes nothing.
  bottom = std::min(bottom, rows - 1);
  right = std::min(right, columns - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  bool up = lines >= 0;
  int n = std::abs(lines);
  if (n == 0 || n > height) n = height;  // 0 blanks the whole window
  uint8_t* page = memory.Linear(PageAddress(ActivePage()));
  auto cell = [&](int x, int y) { return page + (y * columns + x) * 2; };
  int width = (right - left + 1) * 2;
  // Rows are copied starting at the edge the text moves towards, so a row is read before it is
  // overwritten. For rows 0 to 24 and n = 1, rows 1 to 24 land on 0 to 23 and row 24 is blanked.
  if (up) {
    for (int y = top; y + n <= bottom; ++y) std::copy_n(cell(left, y + n), width, cell(left, y));
  } else {
    for (int y = bottom; y - n >= top; --y) std::copy_n(cell(left, y - n), width, cell(left, y));
  }
  int firstBlank = up ? bottom - n + 1 : top;
  for (int y = firstBlank; y < firstBlank + n; ++y)
    for (int x = left; x <= right; ++x) {
      cell(x, y)[0] = ' ';
      cell(x, y)[1] = attribute;
    }
}

void Machine::State::Teletype(uint8_t character) {
  uint8_t page = ActivePage();
  uint16_t cursor = memory.Word(b, uint16_t(bda::kCursorPositions + 2 * page));
  int column = cursor & 0xFF, row = cursor >> 8;
  int columns = memory.Word(b, bda::kColumns);
  int lastRow = memory.Byte(b, bda::kLastRow);
  uint8_t* cells = memory.Linear(PageAddress(page));
  switch (character) {
    // The bell leaves the cursor alone, so it returns before SetCursor.
    case 7: machine.Tone(800, 100); return;
    case 8:
      if (column > 0) --column;
      break;
    case 13: column = 0; break;
    case 10: ++row; break;
    default:
      // Only the character byte is written; the cell keeps its attribute.
      cells[(row * columns + column) * 2] = character;
      if (++column >= columns) {
        column = 0;
        ++row;
      }
  }
  if (row > lastRow) {
    // A new line takes the attribute of the cell the cursor stands on.
    uint8_t attribute = cells[(lastRow * columns + std::min(column, columns - 1)) * 2 + 1];
    // The attribute is fetched before this call moves the rows. A character written at row 24,
    // column 79 wraps to row 25, column 0, so the new line takes the attribute of row 24, column
    // 0, and the cursor ends there.
    Scroll(1, attribute, 0, 0, lastRow, columns - 1);
    row = lastRow;
  }
  SetCursor(page, uint8_t(column), uint8_t(row));
}

void Machine::State::Video(Registers& r) {
  const int columns = memory.Word(b, bda::kColumns);
  switch (r.ah()) {
    case 0x00: SetVideoMode(r.al()); break;
    case 0x01: memory.SetWord(b, bda::kCursorShape, r.cx); break;
    case 0x02: SetCursor(r.bh(), r.dl(), r.dh()); break;
    case 0x03: {
      uint16_t cursor = memory.Word(b, uint16_t(bda::kCursorPositions + 2 * (r.bh() & 7)));
      r.dx = cursor;
      r.cx = memory.Word(b, bda::kCursorShape);
      break;
    }
    case 0x05: {
      // The data area holds eight cursor positions, so a higher page number is ignored rather than
      // masked.
      if (r.al() >= 8) break;
      uint16_t size = memory.Word(b, address::kVideoBufferLength);
      memory.Byte(b, bda::kActivePage) = r.al();
      memory.SetWord(b, bda::kPageStart, uint16_t(r.al() * size));
      if (CrtController* crtc = CrtcAt(memory.Word(b, address::kCrtPort))) {
        uint16_t start = uint16_t(r.al() * size / 2);
        crtc->registers[0x0C] = uint8_t(start >> 8);
        crtc->registers[0x0D] = uint8_t(start);
      }
      uint16_t cursor = memory.Word(b, uint16_t(bda::kCursorPositions + 2 * r.al()));
      // Storing the same position again looks idle, but SetCursor writes the controller's cursor
      // registers only for the active page. kActivePage and kPageStart must therefore be updated
      // first.
      SetCursor(r.al(), uint8_t(cursor), uint8_t(cursor >> 8));
      break;
    }
    case 0x06: Scroll(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl()); break;
    // AL = 0 stays 0 when negated, so it blanks the window here just as it does in function 06h.
    case 0x07: Scroll(-int(r.al()), r.bh(), r.ch(), r.cl(), r.dh(), r.dl()); break;
    case 0x08: {
      uint16_t cursor = memory.Word(b, uint16_t(bda::kCursorPositions + 2 * (r.bh() & 7)));
      const uint8_t* cell = memory.Linear(PageAddress(r.bh()) + uint32_t((cursor >> 8) * columns + (cursor & 0xFF)) * 2);
      r.ax = uint16_t(cell[0] | (cell[1] << 8));
      break;
    }
    case 0x09:
    case 0x0A: {
      uint16_t cursor = memory.Word(b, uint16_t(bda::kCursorPositions + 2 * (r.bh() & 7)));
      uint32_t at = uint32_t((cursor >> 8) * columns + (cursor & 0xFF));
      uint8_t* cells = memory.Linear(PageAddress(r.bh()));
      // A run carries on into the following rows but stops at the end of row 25. At row 24, column
      // 70 of 80, the start is cell 1990, so a count of 20 writes 10 cells. The cursor does not
      // move.
      for (uint32_t i = 0; i < r.cx && at + i < uint32_t(columns) * 25; ++i) {
        cells[(at + i) * 2] = r.al();
        if (r.ah() == 0x09) cells[(at + i) * 2 + 1] = r.bl();
      }
      break;
    }
    case 0x0E: Teletype(r.al()); break;
    case 0x0F:
      r.set_al(memory.Byte(b, bda::kVideoMode));
      r.set_ah(uint8_t(columns));
      r.set_bh(ActivePage());
      break;
    case 0x10: {
      bool egaOrVga = std::any_of(profile.displays.begin(), profile.displays.end(), [](const DisplayAdapter& d) {
        return d.adapter == Adapter::Vga || d.adapter == Adapter::Ega;
      });
      if (!egaOrVga) break;
      if (r.al() == 0x01) border = r.bh();
      if (r.al() == 0x03) blink = r.bl() != 0;
      break;
    }
    case 0x12:
      if (r.bl() == 0x10) {
        for (const DisplayAdapter& d : profile.displays) {
          // The first EGA or VGA in the list answers and ends the loop. Without one the registers
          // stay as they were, and the caller still finds 10h in BL.
          if (d.adapter != Adapter::Ega && d.adapter != Adapter::Vga) continue;
          r.set_bh(IsMonochrome(d.monitor) ? 1 : 0);
          r.set_bl(3);  // 256 KB
          r.set_ch(0);
          r.set_cl(EgaSwitches(d.monitor));
          break;
        }
      }
      break;
    case 0x1A: {
      bool vga = std::any_of(profile.displays.begin(), profile.displays.end(),
                             [](const DisplayAdapter& d) { return d.adapter == Adapter::Vga; });
      // AL becomes 1Ah only when a VGA is present, which is how a caller learns that the function
      // exists. A colour VGA listed before a Hercules then reports BL = 8 and BH = 1.
      if (!vga || r.al() != 0x00) break;
      r.set_al(0x1A);
      r.set_bl(profile.displays.size() > 0 ? CombinationCode(profile.displays[0]) : 0);
      r.set_bh(profile.displays.size() > 1 ? CombinationCode(profile.displays[1]) : 0);
      break;
    }
    default: break;
  }
}

}  // namespace pc
