// The keyboard reader on the BIOS ring buffer and the key-or-click reader with hotspots.
#include "toolkit/keyboard.h"

#include <chrono>

#include "toolkit/bios.h"
#include "toolkit/mouse.h"

namespace toolkit {
namespace {

// Turns BIOS key words and mouse clicks into keys, in layers: ReadKey takes words from the ring,
// ReadKeyOrClick polls keys and mouse, and the search and allowed-set readers loop over that.
// ReadKey delivers an extended key in two calls, 0 and then the scan code, with
// tk.pendingExtendedKey as the state between them, so a caller that gets 0 has to read once more.
constexpr std::chrono::milliseconds kClickPause{200};

}  // namespace

CharacterSet Characters(std::string_view characters) {
  CharacterSet set;
  for (char c : characters) set.set(uint8_t(c));
  return set;
}

CharacterSet CharacterRange(uint8_t first, uint8_t last) {
  CharacterSet set;
  // The counter is an int because a uint8_t would wrap after 255 and the loop would not end when
  // last is 255.
  for (int c = first; c <= last; ++c) set.set(size_t(c));
  return set;
}

bool KeyPressed(Toolkit& tk) { return bios::KeyWaiting(tk.machine); }

uint8_t ReadKey(Toolkit& tk) {
  const uint16_t word = bios::ReadKeyWord(tk.machine);
  // The word 4700h gives 0 on the first call and, read from the ring again, 47h on the second.
  if (tk.pendingExtendedKey) {
    tk.pendingExtendedKey = false;
    return uint8_t(word >> 8);
  }
  if (uint8_t(word) == 0) {
    // Leave the extended key in the ring so the next read returns its scan code.
    bios::UnreadKey(tk.machine);
    tk.pendingExtendedKey = true;
  }
  return uint8_t(word);
}

void WaitForKey(Toolkit& tk) {
  while (KeyPressed(tk)) ReadKey(tk);
  if (ReadKey(tk) == 0) ReadKey(tk);
}

void PutBackKey(Toolkit& tk, uint16_t keyWord) { bios::AppendKeyWord(tk.machine, keyWord); }

Key LastKey(Toolkit& tk) {
  uint16_t word = bios::LastKeyWord(tk.machine);
  uint8_t character = uint8_t(word);
  return Key{character, character == 0 ? uint8_t(word >> 8) : uint8_t(0)};
}

KeyOrClick ReadKeyOrClick(Toolkit& tk) {
  KeyOrClick result;
  // A left click on a cell without a hotspot yields 0, 0, so the wait goes on.
  while (result.character == 0 && result.extended == 0 && !result.rightButton) {
    if (KeyPressed(tk)) {
      result.character = ReadKey(tk);
      if (result.character == 0) result.extended = ReadKey(tk);
    } else if (MousePresent(tk) != 0 && MouseVisible(tk)) {
      MouseReading m = ReadMouse(tk);
      if (tk.mouse.ownCursor && (m.x != tk.mouse.ownX || m.y != tk.mouse.ownY)) {
        // Erasing comes before the new position is stored, because it works on the old ownX and
        // ownY.
        EraseOwnCursor(tk);
        tk.mouse.ownX = m.x;
        tk.mouse.ownY = m.y;
        DrawOwnCursor(tk);
      }
      if (m.left) {
        Key k = HotspotAt(tk, m.x, m.y);
        result.character = k.character;
        result.extended = k.extended;
        // Without the pause, a button still held down would count as another click at once.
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
    // The search runs inside the wait, so neither Ctrl-A nor a right click reaches the caller as
    // an answer.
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
