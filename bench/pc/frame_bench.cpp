// Bytes the terminal front end writes per presented frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/front/frame.h"

namespace {

// Measures how many bytes FrameRenderer returns per frame in three cases: nothing changed, one
// cell changed, everything changed. Each benchmark renders once before its loop, so the first full
// drawing stays out of the count, then averages the sizes of the later frames into a counter.
// Screen holds 80 by 25 cells as character and attribute pairs; its image points into its own
// vector, which must therefore not be resized, nor the Screen copied, while the image is in use.
struct Screen {
  std::vector<uint8_t> cells = std::vector<uint8_t>(4000);
  pc::ScreenImage image;
  explicit Screen(uint8_t character = ' ', uint8_t attribute = 0x17) {
    Fill(character, attribute);
    image.cells = cells.data();
    image.cursorY = 24;
  }
  void Fill(uint8_t character, uint8_t attribute) {
    for (int i = 0; i < 2000; ++i) {
      cells[size_t(i * 2)] = character;
      cells[size_t(i * 2 + 1)] = attribute;
    }
  }
};

void UnchangedScreen(benchmark::State& state) {
  pc::FrameRenderer renderer;
  Screen screen;
  renderer.Render(screen.image);
  size_t bytes = 0;
  for (auto _ : state) bytes += renderer.Render(screen.image).size();
  state.counters["bytes_per_frame"] = double(bytes) / double(state.iterations());
}
BENCHMARK(UnchangedScreen);

void OneChangedCell(benchmark::State& state) {
  pc::FrameRenderer renderer;
  Screen screen;
  renderer.Render(screen.image);
  size_t bytes = 0, frames = 0;
  // Row 12, column 40: byte offset 2000, the attribute following at 2001.
  uint8_t* cell = &screen.cells[(12 * 80 + 40) * 2];
  for (auto _ : state) {
    // A new glyph in a new colour, away from the cursor, as a clock or a counter changes.
    cell[0] = cell[0] == 0xC9 ? 0xBB : 0xC9;
    cell[1] = cell[1] == 0x4E ? 0x2F : 0x4E;
    bytes += renderer.Render(screen.image).size();
    ++frames;
  }
  state.counters["bytes_per_frame"] = double(bytes) / double(frames);
  // Only shown beside the result; nothing fails when it is exceeded.
  state.counters["budget"] = 24;
}
BENCHMARK(OneChangedCell);

void FullChange(benchmark::State& state) {
  pc::FrameRenderer renderer;
  Screen a(0xB1, 0x1E), b(0xCD, 0x4F);
  // Runs of ten cells of one attribute.
  int runs = 0;
  for (int i = 0; i < 2000; ++i) {
    if (i % 10 == 0) ++runs;
    // Every second run gets the other attribute, making 200 runs. Both screens change at the same
    // places but never agree in a cell: 0x1E meets 0x4F, and 0x70 meets 0x1A.
    if ((i / 10) % 2) a.cells[size_t(i * 2 + 1)] = 0x70, b.cells[size_t(i * 2 + 1)] = 0x1A;
  }
  renderer.Render(a.image);
  size_t bytes = 0, frames = 0;
  bool flip = false;
  for (auto _ : state) {
    // Starts with b, since a was drawn before the loop; drawing a first would count an unchanged
    // frame.
    bytes += renderer.Render((flip ? a : b).image).size();
    flip = !flip;
    ++frames;
  }
  const double glyphBytes = 2000 * 3;  // ▒ and ═ are three bytes each in UTF-8
  state.counters["bytes_per_frame"] = double(bytes) / double(frames);
  state.counters["glyph_bytes"] = glyphBytes;
  state.counters["runs"] = runs;
  state.counters["ratio_to_glyphs"] = double(bytes) / double(frames) / glyphBytes;
}
BENCHMARK(FullChange);

}  // namespace
