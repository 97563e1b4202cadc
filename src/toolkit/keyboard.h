// Keys from the BIOS keyboard ring, the line editor, and reading a key or a mouse click.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/keys.h"
#include "toolkit/toolkit.h"

namespace toolkit {

// Key codes the screens test by character, and the scan codes of the extended keys: the BIOS's
// own (pc/keys.h), one set for the PC and the screens.
namespace key {
using namespace pc::keys;
inline constexpr uint8_t kEsc = pc::keys::kEscape;
}  // namespace key

struct Key {
  uint8_t character = 0;
  uint8_t extended = 0;  // the scan code when character is 0
  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyOrClick {
  uint8_t character = 0;
  uint8_t extended = 0;
  bool rightButton = false;  // the right mouse button ended the wait
};

// A set of 8-bit characters; an extended key is accepted when it holds character 0.
using CharacterSet = std::bitset<256>;
CharacterSet Characters(std::string_view characters);
CharacterSet CharacterRange(uint8_t first, uint8_t last);

bool KeyPressed(Toolkit& tk);
uint8_t ReadKey(Toolkit& tk);
void WaitForKey(Toolkit& tk);
void PutBackKey(Toolkit& tk, uint16_t keyWord);
Key LastKey(Toolkit& tk);

KeyOrClick ReadKeyOrClick(Toolkit& tk);
Key ReadKeyWithSearch(Toolkit& tk);
uint8_t ReadAllowedKey(Toolkit& tk, const CharacterSet& allowed);
uint8_t ReadAllowedKeyNoSearch(Toolkit& tk, const CharacterSet& allowed);

// Edits `text` at the cursor; the key that ended the input is read afterwards with LastKey.
void EditLine(Toolkit& tk, std::string& text, bool showExisting, uint8_t maxLength);

}  // namespace toolkit
