// What a screen costs to draw: every screen of the programs is windows and rows of text, with the
// mouse cursor hidden and shown around each write. A full screen should take well under a
// millisecond, so that paging through a table redraws at once.
#include <benchmark/benchmark.h>

#include "pc/testing.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"

namespace {

struct Screen {
  explicit Screen(bool mouse) : tk(pc.machine) {
    toolkit::InitialiseToolkit(tk);
    if (mouse) {
      toolkit::MouseDetect(tk);
      toolkit::ShowMouse(tk);
    }
  }
  pc::testing::ScriptedPc pc;
  toolkit::Toolkit tk;
};

void BM_FullScreenOfRows(benchmark::State& state) {
  Screen s(state.range(0) != 0);
  const std::string row(80, 'x');
  for (auto _ : state)
    for (uint8_t y = 0; y < 25; ++y) toolkit::WriteAt(s.tk, 0, y, row);
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(BM_FullScreenOfRows)->Arg(0)->Arg(1);

void BM_OpenAndCloseAWindow(benchmark::State& state) {
  Screen s(state.range(0) != 0);
  for (auto _ : state) {
    toolkit::OpenWindow(s.tk, 5, 3, 74, 21, 2, 15, 1, 0);
    toolkit::CloseWindow(s.tk);
  }
}
BENCHMARK(BM_OpenAndCloseAWindow)->Arg(0)->Arg(1);

void BM_WriteLineScrolling(benchmark::State& state) {
  Screen s(false);
  toolkit::GotoXY(s.tk, 0, 24);
  for (auto _ : state) toolkit::WriteLine(s.tk, "Eine Zeile, die das Bild nach oben schiebt");
}
BENCHMARK(BM_WriteLineScrolling);

}  // namespace
