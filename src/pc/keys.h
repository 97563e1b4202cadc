// Keys as the BIOS keyboard interrupt puts them into the ring: character and scan code.
#pragma once

#include <cstdint>

namespace pc::keys {

inline constexpr uint8_t kEnter = 13, kTab = 9, kBackspace = 8, kEscape = 27, kCtrlA = 1;

// Scan codes of the keys that arrive as character 0.
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41,
                         kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F,
                         kDown = 0x50, kPageDown = 0x51, kInsert = 0x52, kDelete = 0x53;

// The scan code the keyboard sends with an ordinary character (US layout; 0 for characters
// typed through a code, such as the umlauts a terminal sends as text).
uint8_t ScanCodeOf(uint8_t character);

}  // namespace pc::keys
