// A small program on the PC: draws frames, symbols, umlauts and the sixteen colours straight into
// video memory and shows each key's character and scan code. Esc ends it.
#include <cstdio>
#include <string>

#include "pc/front/runner.h"

namespace {

using pc::Machine;
using pc::Registers;

// Each cell is two bytes, character then attribute, 80 cells to a row: x=2, y=1 starts at (80+2)*2
// = 164. Nothing clips at column 80, so longer text runs on into the next row.
void WriteAt(Machine& m, int x, int y, const std::string& cp437, uint8_t attribute) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    uint16_t at = uint16_t((y * 80 + x + int(i)) * 2);
    m.memory().Byte(0xB800, at) = uint8_t(cp437[i]);
    m.memory().Byte(0xB800, uint16_t(at + 1)) = attribute;
  }
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

// As the toolkit finds out: the VGA BIOS, else a CRT controller that keeps what is written.
bool HasColourDisplay(Machine& m) {
  Registers r;
  r.ax = 0x1A00;
  m.Interrupt(0x10, r);
  if (r.al() == 0x1A) return true;
  // Index 0x0F selects the low byte of the cursor address, so the old value is put back after the
  // probe.
  m.Out(0x3D4, 0x0F);
  uint8_t old = m.In(0x3D5);
  m.Out(0x3D5, 0x4F);
  bool present = m.In(0x3D5) == 0x4F;
  m.Out(0x3D5, old);
  return present;
}

void Demo(Machine& m) {
  if (!HasColourDisplay(m)) {
    m.WriteStandardOutput("\r\nGrafik-Initialisierungs-Fehler !\r\nNicht unterst\x81tztes Video-System vorgefunden !\r\n\r\n");
    throw pc::ProgramExit{255, ""};
  }
  Registers r;
  r.ax = 0x0003;
  m.Interrupt(0x10, r);
  r = Registers{};
  // Scrolling by 0 lines blanks the window, here from 0,0 to row 24, column 79 (0x184F), with the
  // attribute in BH.
  r.ax = 0x0600;
  r.bx = 0x1700;
  r.dx = 0x184F;
  m.Interrupt(0x10, r);  // light grey on blue

  WriteAt(m, 2, 1, "\xC9" + std::string(40, '\xCD') + "\xBB", 0x1F);
  WriteAt(m, 2, 2, "\xBA", 0x1F);
  // The literal is split before "e" because a hex escape would take that letter as another digit.
  WriteAt(m, 3, 2, "  Dobrana PC \x04 Gr\x81\xE1" "e: \x84\x94\x81\xE1 \x8E\x99\x9A \x82             ", 0x1E);
  WriteAt(m, 43, 2, "\xBA", 0x1F);
  WriteAt(m, 2, 3, "\xC8" + std::string(40, '\xCD') + "\xBC", 0x1F);
  for (int c = 0; c < 16; ++c) {
    WriteAt(m, 2 + c * 4, 5, "\xDB\xDB\xDB", uint8_t(c));
    WriteAt(m, 2 + c * 4, 6, Hex(unsigned(c)).substr(2), uint8_t(0x70 | c));
    // The background sits in the high four bits. From c = 8 on this sets bit 7, which blinks in
    // the default text mode instead of brightening the background.
    WriteAt(m, 2 + c * 4, 7, std::string(3, '\xB0'), uint8_t(c << 4 | 0x0F));
  }
  WriteAt(m, 2, 9, "Blinkend", 0x9E);
  WriteAt(m, 2, 22, "Tasten werden angezeigt, Esc beendet.", 0x17);

  r = Registers{};
  m.Interrupt(0x33, r);  // the mouse driver, when there is one
  bool mouse = r.ax == 0xFFFF;
  if (mouse) {
    r = Registers{};
    r.ax = 0x000A;
    r.cx = 0x0000;
    // The AND mask 0 clears the cell under the pointer, then the XOR mask puts in character 0x04
    // with attribute 0x1F.
    r.dx = 0x1F04;
    m.Interrupt(0x33, r);
    r.ax = 0x0001;
    m.Interrupt(0x33, r);
  }
  r = Registers{};
  r.set_ah(0x02);
  r.dx = 0x1400;
  m.Interrupt(0x10, r);

  uint16_t lastButtons = 0;
  for (;;) {
    r = Registers{};
    // Function 1 only peeks, so the loop can go on to poll the mouse; function 0 would wait for a
    // key, and is called only to remove one already there.
    r.set_ah(0x01);
    m.Interrupt(0x16, r);
    if (!r.zero()) {
      r.set_ah(0x00);
      m.Interrupt(0x16, r);
      uint8_t character = r.al(), scan = r.ah();
      if (character == 27) return;
      std::string shown = character >= 32 ? std::string(1, char(character)) : std::string(" ");
      WriteAt(m, 2, 20, "Taste: Zeichen " + Hex(character) + "  Scan " + Hex(scan) + "  '" + shown + "'   ", 0x1F);
      continue;
    }
    if (!mouse) continue;
    r = Registers{};
    r.ax = 0x0003;
    m.Interrupt(0x33, r);
    // Only a change of buttons redraws the row; movement alone does not. Positions come in steps
    // of 8 per cell, so 632 is column 79.
    if (r.bx != lastButtons) {
      lastButtons = r.bx;
      WriteAt(m, 2, 21,
              "Maus: Spalte " + std::to_string(r.cx / 8) + "  Zeile " + std::to_string(r.dx / 8) + "  Tasten " +
                  std::to_string(r.bx) + "      ",
              0x1F);
    }
  }
}

}  // namespace

int main() { return pc::RunProgram(pc::ProgramOptions{}, Demo); }
