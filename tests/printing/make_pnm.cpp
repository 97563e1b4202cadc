// Writes the source pictures of the TIFF fixtures: a letterhead-like bilevel picture (frame, lines
// of "text", wide white margins), grey and colour pictures, and a 4-bit grey TIFF (no tool makes
// that depth from a PNM). Everything is a deterministic function of the pixel position.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

uint32_t Noise(uint32_t x, uint32_t y) {
  uint32_t h = x * 73856093u ^ y * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// 1 = black: a frame, a logo disc, and lines of letters drawn with strokes 4 pixels wide (stems,
// bars, a diagonal), white between letters, lines and paragraphs, as a letterhead at 300 dpi has.
// Small pictures get a letter cell of their own size so that they have text too.
bool Ink(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (x < 3 || y < 3 || x + 3 >= w || y + 3 >= h) return true;
  const int dx = int(x) - int(w / 8), dy = int(y) - int(h / 2), r = int(h / 4);
  if (dx * dx + dy * dy < r * r) return (x / 3 + y / 3) % 2 == 0 || dx * dx + dy * dy < r * r / 4;
  if (x <= w / 4 || x + 10 >= w) return false;
  const uint32_t lineHeight = h >= 400 ? 40 : 12, cell = h >= 400 ? 24 : 7, stroke = h >= 400 ? 4 : 1;
  const uint32_t line = y / lineHeight, inLine = y % lineHeight, top = lineHeight / 6, height = lineHeight * 2 / 3;
  if (inLine < top || inLine >= top + height || line % 4 == 3) return false;
  const uint32_t glyph = x / cell, gx = x % cell, gy = inLine - top, width = cell * 5 / 6;
  const uint32_t shape = Noise(glyph, line);
  if (shape % 7 == 0 || gx >= width) return false;  // a space, the gap between letters
  const int diagonal = int(gx * height / width) - int(gy);
  return ((shape & 1) && gx < stroke) || ((shape & 2) && gx + stroke >= width) || ((shape & 4) && gy < stroke) ||
         ((shape & 8) && gy >= height / 2 && gy < height / 2 + stroke) || ((shape & 16) && gy + stroke >= height) ||
         ((shape & 32) && diagonal >= 0 && diagonal < int(stroke) + 1);
}

uint8_t Grey(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (Ink(x, y, w, h)) return 0;
  return uint8_t(255 - (x * 200 / w + y * 55 / h) % 256);
}

bool WriteFile(const std::string& path, const std::string& header, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(header.data(), 1, header.size(), f);
  std::fwrite(data.data(), 1, data.size(), f);
  return std::fclose(f) == 0;
}

bool Pbm(const std::string& path, uint32_t w, uint32_t h) {
  const uint32_t rowBytes = (w + 7) / 8;
  std::vector<uint8_t> data(size_t(rowBytes) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (Ink(x, y, w, h)) data[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
  return WriteFile(path, "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n", data);
}

bool Pgm(const std::string& path, uint32_t w, uint32_t h) {
  std::vector<uint8_t> data(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) data[size_t(y) * w + x] = Grey(x, y, w, h);
  return WriteFile(path, "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n", data);
}

bool Ppm(const std::string& path, uint32_t w, uint32_t h) {
  std::vector<uint8_t> data(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &data[(size_t(y) * w + x) * 3];
      p[0] = Grey(x, y, w, h);
      p[1] = uint8_t(x * 255 / w);
      p[2] = uint8_t(Noise(x / 4, y / 4) % 4 * 85);
    }
  return WriteFile(path, "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n", data);
}

void Le16(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Le32(std::vector<uint8_t>& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// A 4-bit grey image (min-is-black), one uncompressed strip.
bool Grey4Tiff(const std::string& path, uint32_t w, uint32_t h) {
  const uint32_t rowBytes = (w * 4 + 7) / 8;
  std::vector<uint8_t> pixels(size_t(rowBytes) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      pixels[y * rowBytes + x / 2] |= uint8_t((Grey(x, y, w, h) >> 4) << (x % 2 ? 0 : 4));
  std::vector<uint8_t> b{'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  const uint16_t entries = 8;
  Le16(b, entries);
  const uint32_t data = 8 + 2 + entries * 12 + 4;
  auto entry = [&b](uint16_t tag, uint16_t type, uint32_t value) {
    Le16(b, tag);
    Le16(b, type);
    Le32(b, 1);
    if (type == 3) {
      Le16(b, uint16_t(value));
      Le16(b, 0);
    } else {
      Le32(b, value);
    }
  };
  entry(256, 4, w);
  entry(257, 4, h);
  entry(258, 3, 4);
  entry(259, 3, 1);
  entry(262, 3, 1);
  entry(273, 4, data);
  entry(278, 4, h);
  entry(279, 4, uint32_t(pixels.size()));
  Le32(b, 0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return WriteFile(path, "", b);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  const bool ok = Pbm(dir + "/logo.pbm", 203, 61) && Pgm(dir + "/grey.pgm", 97, 40) && Ppm(dir + "/colour.ppm", 50, 30) &&
                  Grey4Tiff(dir + "/grey4.tif", 75, 33) && Pbm(dir + "/letterhead.pbm", 2400, 800) &&
                  Pgm(dir + "/photo.pgm", 1000, 1000) && Ppm(dir + "/colour-photo.ppm", 800, 600);
  if (!ok) std::perror("make_pnm");
  return ok ? 0 : 1;
}
