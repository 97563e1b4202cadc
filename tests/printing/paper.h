// A printer for the tests: draws the graphics commands of a byte stream on a sheet of dots, so a
// test can see what a letterhead prints. It reads the ESC/P bit images and PCL raster rows the
// drivers send, the paper moves of both and text line ends; other bytes move nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace printing::testing {

struct Paper {
  // The dot rows that have a dot, by row (counted from where the stream started), one bit per
  // dot column, bit 7 of byte 0 the leftmost.
  std::map<int, std::vector<uint8_t>> rows;
  int row = 0;        // the paper position at the end, in dot rows
  int lowestRow = 0;  // the most paper fed at any time

  void Set(int x, int y) {
    std::vector<uint8_t>& r = rows[y];
    if (r.size() <= size_t(x / 8)) r.resize(size_t(x / 8) + 1, 0);
    r[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  }
  // Rows without dots and zero bytes at the ends of rows are no difference.
  void Normalise() {
    for (auto it = rows.begin(); it != rows.end();) {
      while (!it->second.empty() && it->second.back() == 0) it->second.pop_back();
      it = it->second.empty() ? rows.erase(it) : std::next(it);
    }
  }
};

// ESC/P: `dotsDown` dot rows per inch, ESC J and ESC j in 1/`feedUnits` inch, text lines 1/6 inch.
Paper DrawEscP(std::string_view bytes, int dotsDown, int feedUnits);
// PCL at `dpi` dots per inch both ways, text lines 1/6 inch.
Paper DrawPcl(std::string_view bytes, int dpi);

}  // namespace printing::testing
