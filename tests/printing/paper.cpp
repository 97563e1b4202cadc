/*
 * Plays the printer for the tests: it interprets ESC/P or PCL bytes and sets the dots they would
 * print on a Paper. Both interpreters keep a current row that feeds move, draw relative to it, and
 * normalise the paper at the end so that it can be compared. Unknown commands throw instead of
 * being skipped, so a wrong stream cannot pass as a blank area.
 */
#include "paper.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace printing::testing {
namespace {

uint8_t At(std::string_view b, size_t i) {
  if (i >= b.size()) throw std::runtime_error("stream ends inside a command");
  return uint8_t(b[i]);
}

// The lowest row stays where it was when the paper moves back, so it records how far down the
// sheet went.
void Feed(Paper& p, int rows) {
  p.row += rows;
  p.lowestRow = std::max(p.lowestRow, p.row);
}

}  // namespace

Paper DrawEscP(std::string_view b, int dotsDown, int feedUnits) {
  Paper p;
  int x = 0;
  for (size_t i = 0; i < b.size();) {
    uint8_t c = At(b, i++);
    if (c == '\r') {
      x = 0;
    } else if (c == '\n') {
      Feed(p, dotsDown / 6);
      x = 0;
    } else if (c == 0x1B) {
      uint8_t command = At(b, i++);
      if (command == '*') {
        uint8_t mode = At(b, i++);
        // The column count comes low byte first: 37 columns are sent as 25 00 in hex.
        int n = At(b, i) | At(b, i + 1) << 8;
        i += 2;
        int pins = mode >= 32 ? 24 : 8;
        // x runs on after the block, so a following block without a carriage return joins on its
        // right.
        for (int column = 0; column < n; ++column, ++x)
          for (int pin = 0; pin < pins; ++pin)
            if (At(b, i + size_t(column * pins / 8 + pin / 8)) & (0x80 >> (pin % 8))) p.Set(x, p.row + pin);
        i += size_t(n * pins / 8);
      } else if (command == 'J') {
        // Multiplied before dividing to keep the fraction: 36 units of 1/216 inch at 72 dots an
        // inch are 36 * 72 / 216 = 12 rows.
        Feed(p, At(b, i++) * dotsDown / feedUnits);
      } else if (command == 'j') {
        p.row -= At(b, i++) * dotsDown / feedUnits;
      } else if (command == 'U') {
        ++i;
      } else {
        throw std::runtime_error("unknown ESC/P command " + std::to_string(command));
      }
    }
  }
  p.Normalise();
  return p;
}

Paper DrawPcl(std::string_view b, int dpi) {
  Paper p;
  std::vector<uint8_t> seed;
  int mode = 0;
  bool raster = false;
  for (size_t i = 0; i < b.size();) {
    uint8_t c = At(b, i++);
    if (c == '\n') {
      Feed(p, dpi / 6);
      continue;
    }
    if (c != 0x1B) continue;
    // ESC, the parameterised and group characters, then values each closed by a letter.
    std::string command{char(At(b, i)), char(At(b, i + 1))};
    i += 2;
    size_t start = i;
    while (!std::isalpha(At(b, i))) ++i;
    int value = std::atoi(std::string(b.substr(start, i - start)).c_str());
    char terminator = char(At(b, i++));
    if (command == "*t" && terminator == 'R') {
      if (value != dpi) throw std::runtime_error("resolution " + std::to_string(value));
    } else if (command == "&a" && terminator == 'R') {
      Feed(p, value * dpi / 6);  // relative rows: "-1" moves back
    } else if (command == "*r" && terminator == 'A') {
      raster = true;
      // Delta rows build on the row before, so each graphic must start from a blank one.
      seed.clear();
    } else if (command == "*r" && terminator == 'B') {
      raster = false;
    } else if (command == "*b" && terminator == 'M') {
      mode = value;
    } else if (command == "*b" && terminator == 'W') {
      if (!raster || mode != 3) throw std::runtime_error("raster row outside delta row graphics");
      std::string_view data = b.substr(i, size_t(value));
      i += size_t(value);
      size_t position = 0;
      for (size_t k = 0; k < data.size();) {
        uint8_t run = uint8_t(data[k++]);
        // The upper three bits hold the count less one, the lower five the bytes to skip: 0x41
        // replaces 3 bytes after skipping 1. An offset of 31 goes on in further bytes until one is
        // not 255, so 31, 255, 3 skips 289.
        size_t count = (run >> 5) + 1, offset = run & 31;
        if (offset == 31)
          for (uint8_t more = 255; more == 255;) offset += more = uint8_t(data.at(k++));
        position += offset;
        if (seed.size() < position + count) seed.resize(position + count, 0);
        for (size_t n = 0; n < count; ++n) seed[position++] = uint8_t(data.at(k++));
      }
      // The whole seed row is drawn, not just the replaced bytes, so a row sent with no data
      // repeats the one above.
      for (size_t byte = 0; byte < seed.size(); ++byte)
        for (int bit = 0; bit < 8; ++bit)
          if (seed[byte] & (0x80 >> bit)) p.Set(int(byte * 8) + bit, p.row);
      Feed(p, 1);
    } else {
      throw std::runtime_error("unknown PCL command " + command + terminator);
    }
  }
  p.Normalise();
  return p;
}

}  // namespace printing::testing
