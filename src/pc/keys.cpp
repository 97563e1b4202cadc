/*
 * Finds a character's scan code by its place in a keyboard row, after the special keys and control
 * codes are dealt with.
 */
#include "pc/keys.h"

#include <cstring>

namespace pc::keys {

uint8_t ScanCodeOf(uint8_t c) {
  // Rows of the keyboard from the scan code of their first key on.
  static constexpr struct {
    uint8_t first;
    const char* plain;
    const char* shifted;
  } kRows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  switch (c) {
    case kEscape: return 0x01;
    case kBackspace: return 0x0E;
    case kTab: return 0x0F;
    case kEnter: return 0x1C;
    case ' ': return 0x39;
    // Must return before the rows: strchr would find the closing null and give 0x02 + 12.
    case 0: return 0;
    default: break;
  }
  // Ctrl+C, 3, becomes 'c' and gives 0x2E.
  if (c >= 1 && c <= 26) return ScanCodeOf(uint8_t('a' + c - 1));  // Ctrl+letter
  for (const auto& row : kRows) {
    if (const char* p = std::strchr(row.plain, c)) return uint8_t(row.first + (p - row.plain));
    if (const char* p = std::strchr(row.shifted, c)) return uint8_t(row.first + (p - row.shifted));
  }
  return 0;
}

}  // namespace pc::keys
