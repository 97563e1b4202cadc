// The video BIOS (interrupt 10h) and the CRT controllers of the adapters the profile names.
#include <algorithm>

#include "pc/video_bios.h"

namespace pc {
namespace {

// Emulates the interrupt 10h text services together with the CRT controller ports that programs
// reach directly. Service decodes the registers and hands the larger jobs to the typed methods,
// which a caller can also use on their own. Mode, page and cursor are kept in the BIOS data area
// at segment b, while the controllers, border and blink flag are members. In and Out work on the
// same controller registers that SetVideoMode, SetCursor and SetActivePage fill, so a program
// reading the ports sees the result of BIOS calls.
constexpr uint16_t b = address::kBiosDataSegment;

bool IsMonochrome(Monitor m) { return m == Monitor::Mono || m == Monitor::AnalogMono; }

// Which CRT controller port an adapter answers on.
bool AnswersAtMono(const DisplayAdapter& d) {
  // The monitor matters only for EGA and VGA, which can be set up at either address; the other
  // adapters have a fixed one.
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
  // Both monochrome monitors share one setting. Any monitor that is neither monochrome nor Colour
  // gets the default.
  switch (m) {
    case Monitor::Mono:
    case Monitor::AnalogMono: return 0x0B;
    case Monitor::Colour: return 0x07;
    default: return 0x09;
  }
}

}  // namespace

VideoBios::VideoBios(Memory& memory, const std::vector<DisplayAdapter>& displays, uint8_t videoMode, Tone tone)
    : memory_(memory), displays_(displays), tone_(std::move(tone)) {
  // Function 1Ah has room for two adapters, BL and BH, so further entries are dropped from this
  // object's own copy of the list.
  if (displays_.size() > 2) displays_.resize(2);
  for (const DisplayAdapter& d : displays_) {
    if (d.adapter == Adapter::None) continue;
    if (AnswersAtMono(d)) {
      monoCrtc_.present = true;
      if (d.adapter == Adapter::Hercules) hercules_ = true;
    } else {
      colourCrtc_.present = true;
    }
  }
  // This has to come last: it writes the data area, blanks the text and programs a controller that
  // must already be marked present. Constructing the object therefore changes the machine's
  // memory.
  SetVideoMode(videoMode);
}

VideoBios::CrtController* VideoBios::CrtcAt(uint16_t port) {
  // Dropping the low four bits lets index, data and status ports find the same controller: 0x3D4,
  // 0x3D5 and 0x3DA all become 0x3D0. Callers must expect null when no adapter answers there.
  if ((port & 0xFFF0) == 0x3D0) return colourCrtc_.present ? &colourCrtc_ : nullptr;
  if ((port & 0xFFF0) == 0x3B0) return monoCrtc_.present ? &monoCrtc_ : nullptr;
  return nullptr;
}

uint8_t VideoBios::In(uint16_t port) {
  CrtController* crtc = CrtcAt(port);
  if (crtc == nullptr) return 0xFF;  // nothing answers on the bus
  switch (port & 0x0F) {
    case 0x4: return crtc->index;
    // The index is stored as written and masked only here and in Out, which keeps it inside the 32
    // registers: 0x2E reaches register 0x0E.
    case 0x5: return crtc->registers[crtc->index & 31];
    case 0xA:
      // Retrace is driven by reads instead of time, so a program polling for a change of state
      // gets one on the next read. Both status ports share the counter.
      ++retrace_;
      // Only the Hercules card's vertical retrace shows in bit 7 of its status port; the
      // horizontal retrace in bit 0 runs on every adapter.
      if (port == 0x3BA) return uint8_t((retrace_ & 1) | ((hercules_ && (retrace_ & 2)) ? 0x80 : 0));
      return uint8_t((retrace_ & 1) ? 0x09 : 0x00);
    default: return 0xFF;
  }
}

void VideoBios::Out(uint16_t port, uint8_t value) {
  CrtController* crtc = CrtcAt(port);
  if (crtc == nullptr) return;
  if ((port & 0x0F) == 0x4) crtc->index = value;
  if ((port & 0x0F) == 0x5) crtc->registers[crtc->index & 31] = value;
}

uint16_t VideoBios::Segment() const {
  // The port in the data area picks the display, so a machine with two adapters follows the last
  // mode set.
  return memory_.Word(b, bda::kCrtPort) == 0x3B4 ? address::kMonoText : address::kColourText;
}

uint8_t VideoBios::ActivePage() const { return memory_.Byte(b, bda::kActivePage); }

uint32_t VideoBios::PageAddress(uint8_t page) const {
  uint16_t size = memory_.Word(b, bda::kVideoBufferLength);
  // With a length of 0 all eight pages would share one address, so the 80-column size stands in.
  // Page 2 then starts 8192 bytes into the segment.
  if (size == 0) size = 4096;
  return (uint32_t(Segment()) << 4) + uint32_t(page & 7) * size;
}

void VideoBios::SetVideoMode(uint8_t modeByte) {
  bool keepMemory = modeByte & 0x80;
  uint8_t mode = modeByte & 0x7F;
  // Mode 7 alone selects the mono adapter; every other number, graphics modes included, is set up
  // as colour text.
  bool mono = mode == 7;
  memory_.Byte(b, bda::kVideoMode) = mode;
  memory_.SetWord(b, bda::kColumns, mode <= 1 ? 40 : 80);
  memory_.SetWord(b, address::kVideoBufferLength, mode <= 1 ? 2048 : 4096);
  memory_.SetWord(b, bda::kPageStart, 0);
  memory_.Byte(b, bda::kActivePage) = 0;
  memory_.Byte(b, bda::kLastRow) = 24;
  memory_.Byte(b, bda::kCharHeight) = mono ? 14 : 16;
  memory_.SetWord(b, address::kCrtPort, mono ? 0x3B4 : 0x3D4);
  memory_.Byte(b, bda::kModeControl) = 0x29;
  memory_.SetWord(b, bda::kCursorShape, mono ? 0x0B0C : 0x0607);
  uint16_t equipment = memory_.Word(b, address::kEquipmentWord);
  memory_.SetWord(b, address::kEquipmentWord, uint16_t((equipment & ~0x30) | (mono ? 0x30 : 0x20)));
  for (int page = 0; page < 8; ++page) memory_.SetWord(b, uint16_t(bda::kCursorPositions + 2 * page), 0);
  // With bit 7 set in modeByte the old cells stay, but the cursors, page and controller registers
  // are reset all the same.
  if (!keepMemory) {
    uint8_t* cells = memory_.Linear(uint32_t(mono ? address::kMonoText : address::kColourText) << 4);
    for (int i = 0; i < (mono ? 4096 : 32768); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  if (CrtController* crtc = CrtcAt(mono ? 0x3B4 : 0x3D4)) {
    crtc->registers.fill(0);
    crtc->registers[0x0A] = mono ? 0x0B : 0x06;
    crtc->registers[0x0B] = mono ? 0x0C : 0x07;
  }
}

void VideoBios::SetCursor(uint8_t page, uint8_t column, uint8_t row) {
  page &= 7;
  // Column goes in the low byte and row in the high byte, the layout functions 02h and 03h use in
  // DX. Neither is checked against the screen size.
  memory_.SetWord(b, uint16_t(bda::kCursorPositions + 2 * page), uint16_t(column | (row << 8)));
  if (page != ActivePage()) return;
  // The hardware cursor follows the BIOS cursor of the page shown.
  if (CrtController* crtc = CrtcAt(memory_.Word(b, address::kCrtPort))) {
    uint16_t at = uint16_t(memory_.Word(b, bda::kPageStart) / 2 + row * memory_.Word(b, bda::kColumns) + column);
    crtc->registers[0x0E] = uint8_t(at >> 8);
    crtc->registers[0x0F] = uint8_t(at);
  }
}

void VideoBios::Scroll(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
  int columns = memory_.Word(b, bda::kColumns);
  int rows = memory_.Byte(b, bda::kLastRow) + 1;
  bottom = std::min(bottom, rows - 1);
  right = std::min(right, columns - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  bool up = lines >= 0;
  int n = std::abs(lines);
  // When n equals the height neither copy loop runs, and the blanking loop below covers the whole
  // window.
  if (n == 0 || n > height) n = height;  // 0 blanks the whole window
  uint8_t* page = memory_.Linear(PageAddress(ActivePage()));
  auto cell = [&](int x, int y) { return page + (y * columns + x) * 2; };
  int width = (right - left + 1) * 2;
  if (up) {
    for (int y = top; y + n <= bottom; ++y) std::copy_n(cell(left, y + n), width, cell(left, y));
  } else {
    for (int y = bottom; y - n >= top; --y) std::copy_n(cell(left, y - n), width, cell(left, y));
  }
  // The gap opens on the side the text moved away from. Scrolling rows 5 to 10 up by 2 blanks rows
  // 9 and 10; scrolling them down by 2 blanks 5 and 6.
  int firstBlank = up ? bottom - n + 1 : top;
  for (int y = firstBlank; y < firstBlank + n; ++y)
    for (int x = left; x <= right; ++x) {
      cell(x, y)[0] = ' ';
      cell(x, y)[1] = attribute;
    }
}

void VideoBios::Teletype(uint8_t character) {
  uint8_t page = ActivePage();
  uint16_t cursor = memory_.Word(b, uint16_t(bda::kCursorPositions + 2 * page));
  int column = cursor & 0xFF, row = cursor >> 8;
  int columns = memory_.Word(b, bda::kColumns);
  int lastRow = memory_.Byte(b, bda::kLastRow);
  uint8_t* cells = memory_.Linear(PageAddress(page));
  switch (character) {
    case 7: tone_(800, 100); return;
    case 8:
      // Backspace stops at column 0 and erases nothing; it does not climb to the row above.
      if (column > 0) --column;
      break;
    case 13: column = 0; break;
    case 10: ++row; break;
    default:
      cells[(row * columns + column) * 2] = character;
      // The wrap happens as soon as the last column is filled, not when the next character
      // arrives.
      if (++column >= columns) {
        column = 0;
        ++row;
      }
  }
  if (row > lastRow) {
    // A new line takes the attribute of the cell the cursor stands on.
    uint8_t attribute = cells[(lastRow * columns + std::min(column, columns - 1)) * 2 + 1];
    // Column needed the limit above because SetCursor accepts positions beyond the right edge, and
    // a line feed keeps the column as it is.
    Scroll(1, attribute, 0, 0, lastRow, columns - 1);
    row = lastRow;
  }
  SetCursor(page, uint8_t(column), uint8_t(row));
}

void VideoBios::SetActivePage(uint8_t page) {
  if (page >= 8) return;
  uint16_t size = memory_.Word(b, bda::kVideoBufferLength);
  memory_.Byte(b, bda::kActivePage) = page;
  // The data area holds the start in bytes, the controller in cells. Page 3 of an 80-column mode
  // is 12288 bytes, or cell 6144 (0x1800), so the registers get 0x18 and 0x00.
  memory_.SetWord(b, bda::kPageStart, uint16_t(page * size));
  if (CrtController* crtc = CrtcAt(memory_.Word(b, bda::kCrtPort))) {
    uint16_t start = uint16_t(page * size / 2);
    crtc->registers[0x0C] = uint8_t(start >> 8);
    crtc->registers[0x0D] = uint8_t(start);
  }
  uint16_t cursor = memory_.Word(b, uint16_t(bda::kCursorPositions + 2 * page));
  // The page is already active at this point, so SetCursor also moves the hardware cursor to where
  // this page last had it.
  SetCursor(page, uint8_t(cursor), uint8_t(cursor >> 8));
}

void VideoBios::Service(Registers& r) {
  const int columns = memory_.Word(b, bda::kColumns);
  switch (r.ah()) {
    case 0x00: SetVideoMode(r.al()); break;
    case 0x01: memory_.SetWord(b, bda::kCursorShape, r.cx); break;
    case 0x02: SetCursor(r.bh(), r.dl(), r.dh()); break;
    case 0x03: {
      uint16_t cursor = memory_.Word(b, uint16_t(bda::kCursorPositions + 2 * (r.bh() & 7)));
      r.dx = cursor;
      r.cx = memory_.Word(b, bda::kCursorShape);
      break;
    }
    case 0x05: SetActivePage(r.al()); break;
    case 0x06: Scroll(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl()); break;
    case 0x07: Scroll(-int(r.al()), r.bh(), r.ch(), r.cl(), r.dh(), r.dl()); break;
    case 0x08: {
      uint16_t cursor = memory_.Word(b, uint16_t(bda::kCursorPositions + 2 * (r.bh() & 7)));
      const uint8_t* cell = memory_.Linear(PageAddress(r.bh()) + uint32_t((cursor >> 8) * columns + (cursor & 0xFF)) * 2);
      // The character lands in AL and the attribute in AH, the same order as the two bytes of the
      // cell.
      r.ax = uint16_t(cell[0] | (cell[1] << 8));
      break;
    }
    case 0x09:
    case 0x0A: {
      uint16_t cursor = memory_.Word(b, uint16_t(bda::kCursorPositions + 2 * (r.bh() & 7)));
      uint32_t at = uint32_t((cursor >> 8) * columns + (cursor & 0xFF));
      uint8_t* cells = memory_.Linear(PageAddress(r.bh()));
      // The limit is the end of the 25 rows, 2000 cells in 80 columns, so a large CX cannot run on
      // into the next page. A cursor already beyond it writes nothing.
      for (uint32_t i = 0; i < r.cx && at + i < uint32_t(columns) * 25; ++i) {
        cells[(at + i) * 2] = r.al();
        if (r.ah() == 0x09) cells[(at + i) * 2 + 1] = r.bl();
      }
      break;
    }
    case 0x0E: Teletype(r.al()); break;
    case 0x0F:
      r.set_al(memory_.Byte(b, bda::kVideoMode));
      r.set_ah(uint8_t(columns));
      r.set_bh(ActivePage());
      break;
    case 0x10: {
      bool egaOrVga = std::any_of(displays_.begin(), displays_.end(), [](const DisplayAdapter& d) {
        return d.adapter == Adapter::Vga || d.adapter == Adapter::Ega;
      });
      // Without an EGA or VGA the call has no effect, and other values of AL are ignored.
      if (!egaOrVga) break;
      if (r.al() == 0x01) border_ = r.bh();
      if (r.al() == 0x03) blink_ = r.bl() != 0;
      break;
    }
    case 0x12:
      if (r.bl() == 0x10) {
        for (const DisplayAdapter& d : displays_) {
          if (d.adapter != Adapter::Ega && d.adapter != Adapter::Vga) continue;
          r.set_bh(IsMonochrome(d.monitor) ? 1 : 0);
          r.set_bl(3);  // 256 KB
          r.set_ch(0);
          r.set_cl(EgaSwitches(d.monitor));
          // Leaves the loop, not the switch, so that only the first EGA or VGA answers.
          break;
        }
      }
      break;
    case 0x1A: {
      bool vga = std::any_of(displays_.begin(), displays_.end(),
                             [](const DisplayAdapter& d) { return d.adapter == Adapter::Vga; });
      if (!vga || r.al() != 0x00) break;
      r.set_al(0x1A);
      r.set_bl(displays_.size() > 0 ? CombinationCode(displays_[0]) : 0);
      r.set_bh(displays_.size() > 1 ? CombinationCode(displays_[1]) : 0);
      break;
    }
    default: break;
  }
}

}  // namespace pc
