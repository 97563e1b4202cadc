// The keyboard reader on the BIOS ring buffer and the key-or-click reader with hotspots.
#include "toolkit/keyboard.h"

#include <chrono>

#include "toolkit/mouse.h"

namespace toolkit {
namespace {

constexpr uint8_t kKeyboardInterrupt = 0x16;
constexpr std::chrono::milliseconds kClickPause{200};

using namespace pc::address;

uint16_t SlotBefore(uint16_t slot) { return slot == kKeyboardRingStart ? uint16_t(kKeyboardRingEnd - 2) : uint16_t(slot - 2); }
uint16_t SlotAfter(uint16_t slot) { return slot == kKeyboardRingEnd - 2 ? kKeyboardRingStart : uint16_t(slot + 2); }

}  // namespace

CharacterSet Characters(std::string_view characters) {
  CharacterSet set;
  for (char c : characters) set.set(uint8_t(c));
  return set;
}

CharacterSet CharacterRange(uint8_t first, uint8_t last) {
  CharacterSet set;
  for (int c = first; c <= last; ++c) set.set(size_t(c));
  return set;
}

bool KeyPressed(Toolkit& tk) {
  pc::Registers r;
  r.set_ah(0x01);
  r.set_zero(true);
  tk.machine.Interrupt(kKeyboardInterrupt, r);
  return !r.zero();
}

uint8_t ReadKey(Toolkit& tk) {
  pc::Registers r;
  r.set_ah(0x00);
  tk.machine.Interrupt(kKeyboardInterrupt, r);
  if (tk.pendingExtendedKey) {
    tk.pendingExtendedKey = false;
    return r.ah();
  }
  if (r.al() == 0) {
    // Leave the extended key in the ring so the next read returns its scan code.
    pc::Memory& memory = tk.machine.memory();
    memory.SetWord(kBiosDataSegment, kKeyboardHead, SlotBefore(memory.Word(kBiosDataSegment, kKeyboardHead)));
    tk.pendingExtendedKey = true;
  }
  return r.al();
}

void WaitForKey(Toolkit& tk) {
  while (KeyPressed(tk)) ReadKey(tk);
  if (ReadKey(tk) == 0) ReadKey(tk);
}

void PutBackKey(Toolkit& tk, uint16_t keyWord) {
  pc::Memory& memory = tk.machine.memory();
  uint16_t tail = memory.Word(kBiosDataSegment, kKeyboardTail);
  memory.SetWord(kBiosDataSegment, tail, keyWord);
  memory.SetWord(kBiosDataSegment, kKeyboardTail, SlotAfter(tail));
}

Key LastKey(Toolkit& tk) {
  pc::Memory& memory = tk.machine.memory();
  uint16_t word = memory.Word(kBiosDataSegment, SlotBefore(memory.Word(kBiosDataSegment, kKeyboardTail)));
  uint8_t character = uint8_t(word);
  return Key{character, character == 0 ? uint8_t(word >> 8) : uint8_t(0)};
}

KeyOrClick ReadKeyOrClick(Toolkit& tk) {
  KeyOrClick result;
  while (result.character == 0 && result.extended == 0 && !result.rightButton) {
    if (KeyPressed(tk)) {
      result.character = ReadKey(tk);
      if (result.character == 0) result.extended = ReadKey(tk);
    } else if (MousePresent(tk) != 0 && MouseVisible(tk)) {
      MouseReading m = ReadMouse(tk);
      if (tk.mouse.ownCursor && (m.x != tk.mouse.ownX || m.y != tk.mouse.ownY)) {
        EraseOwnCursor(tk);
        tk.mouse.ownX = m.x;
        tk.mouse.ownY = m.y;
        DrawOwnCursor(tk);
      }
      if (m.left) {
        Key k = HotspotAt(tk, m.x, m.y);
        result.character = k.character;
        result.extended = k.extended;
        tk.machine.clock().Sleep(kClickPause);
      } else if (m.right) {
        result.rightButton = true;
        tk.machine.clock().Sleep(kClickPause);
      }
    }
  }
  return result;
}

Key ReadKeyWithSearch(Toolkit& tk) {
  for (;;) {
    KeyOrClick k = ReadKeyOrClick(tk);
    if (k.character == key::kCtrlA || k.rightButton) {
      if (tk.customerSearch) tk.customerSearch(tk);
      continue;
    }
    return Key{k.character, k.extended};
  }
}

uint8_t ReadAllowedKey(Toolkit& tk, const CharacterSet& allowed) {
  for (;;) {
    Key k = ReadKeyWithSearch(tk);
    if (allowed.test(k.character)) return k.character;
  }
}

uint8_t ReadAllowedKeyNoSearch(Toolkit& tk, const CharacterSet& allowed) {
  for (;;) {
    KeyOrClick k = ReadKeyOrClick(tk);
    // A right click alone is no key, not even an extended one.
    if (k.rightButton && k.character == 0 && k.extended == 0) continue;
    if (allowed.test(k.character)) return k.character;
  }
}

}  // namespace toolkit
