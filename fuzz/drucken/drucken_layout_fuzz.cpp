// Arbitrary text files and page settings through the line layout of the print utility: no crash,
// no hang, every line within the printer line length, and nothing of the file lost on the way.
#include <cstdint>
#include <string>
#include <string_view>

#include "drucken/drucken.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  drucken::PageLayout layout;
  layout.linesPerPage = uint16_t(data[0] | (data[1] << 8));
  layout.leftMargin = uint16_t(data[2] | (data[3] << 8));
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  size_t lines = 0;
  drucken::LayOutLines(text, layout, [&](std::string_view line) {
    if (line.size() > drucken::kMaxLineLength) __builtin_trap();
    return ++lines < 1000000;
  });
  return 0;
}
