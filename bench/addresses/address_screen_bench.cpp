// The address screen on the scripted front end with 1,000, 5,000 and 20,000 customers: the CPU
// time of opening it, of a key that moves one line, of PgDn, of a jump of the scroll marker from
// the top to the bottom and of a key of the search. Each is timed from the screen's wait for input
// before it to its wait after it, so the setting up is not counted.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "address_file_testing.h"
#include "addresses/address_file.h"
#include "addresses/address_screen.h"
#include "pc/clock.h"
#include "pc/front/scripted.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/testing.h"
#include "pc/testing_host.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Input in stages: each stage is typed once the screen waits with nothing left to read; the CPU
// time of every wait is noted.
class StagedFront : public pc::ScriptedFront {
 public:
  explicit StagedFront(pc::VirtualClock* clock) : ScriptedFront(clock) {}
  std::deque<std::vector<pc::InputEvent>> stages;
  std::vector<double> waits;
  std::optional<pc::InputEvent> Poll(std::chrono::milliseconds timeout) override {
    if (Pending() == 0 && timeout >= kWaiting) {
      waits.push_back(CpuSeconds());
      if (!stages.empty()) {
        for (const pc::InputEvent& e : stages.front()) e.kind == pc::InputEvent::Kind::Key ? QueueKey(e.key) : QueueMouse(e.mouse);
        stages.pop_front();
      }
    }
    return ScriptedFront::Poll(timeout);
  }
};

pc::InputEvent Extended(uint8_t scan) {
  pc::InputEvent e;
  e.key = pc::KeyPress{0, scan};
  return e;
}
pc::InputEvent Character(char c) {
  pc::InputEvent e;
  e.key = pc::KeyPress{uint8_t(c), pc::keys::ScanCodeOf(uint8_t(c))};
  return e;
}
pc::InputEvent Mouse(int x, int y, uint8_t buttons) {
  pc::InputEvent e;
  e.kind = pc::InputEvent::Kind::Mouse;
  e.mouse = pc::MouseReport{x, y, buttons};
  return e;
}

const char* const kSurnames[] = {"M\x81ller", "Schmidt", "Schneider", "Fischer", "Weber",  "Meyer",
                                 "Wagner",    "Becker",  "Schulz",    "Hoffmann", "Koch",  "Richter",
                                 "Klein",     "Wolf",    "\x99zdemir", "Zimmermann", "Braun", "Lange"};

// Short addresses, so that 20,000 of them stay within the file's six-digit offsets.
std::string AddressFileOf(int count) {
  std::mt19937 random(1997);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string surname = kSurnames[random() % std::size(kSurnames)];
    surname += char('a' + random() % 26);
    surname += char('a' + random() % 26);
    texts.push_back(surname + ", " + char('A' + random() % 26) + "., , , , , , , , , , " + char('1' + random() % 4) +
                    ", ");
  }
  return addresses::testing::BuildAddressFile(texts);
}

// One PC with the address file of `count` customers in memory, kept for all runs of a size.
struct Office {
  explicit Office(int count) : clock(pc::CalendarDate{1997, 3, 5}), front(&clock), machine(Profile(), front, clock, host), tk(machine) {
    host.MakeDirectories("/data");
    host.PutFile("/data/ADRESSEN.DAT", AddressFileOf(count));
    toolkit::InitialiseToolkit(tk);
    toolkit::MouseDetect(tk);
    toolkit::ShowMouse(tk);
    toolkit::UseBackgroundColour(tk, toolkit::kBlue);
    file = std::make_unique<addresses::AddressFile>(machine.files(), "ADRESSEN.DAT");
    if (!file->Init()) throw std::runtime_error("Init");
  }
  static pc::HardwareProfile Profile() {
    pc::HardwareProfile profile = pc::testing::TestProfile();
    profile.drives['C'] = "/data";
    profile.currentDrive = 'C';
    return profile;
  }
  // Runs the screen through the stages; the CPU seconds between the waits before and after the
  // stage `measured` (0: from the start to the first wait).
  double Run(std::vector<std::vector<pc::InputEvent>> stages, size_t measured) {
    front.stages.assign(stages.begin(), stages.end());
    front.waits.clear();
    bool present = true;
    addresses::AddressScreenContext context{*file, present, 4, {}};
    const double start = CpuSeconds();
    try {
      addresses::AddressScreen(tk, context);
    } catch (const pc::InputExhausted&) {
    }
    tk.windowStack.clear();
    const double before = measured == 0 ? start : front.waits.at(measured - 1);
    return front.waits.at(measured) - before;
  }

  pc::testing::MemoryHost host;
  pc::VirtualClock clock;
  StagedFront front;
  pc::Machine machine;
  toolkit::Toolkit tk;
  std::unique_ptr<addresses::AddressFile> file;
};

Office& OfficeOf(int count) {
  static std::map<int, std::unique_ptr<Office>> offices;
  auto& office = offices[count];
  if (!office) office = std::make_unique<Office>(count);
  return *office;
}

void Measure(benchmark::State& state, const std::vector<std::vector<pc::InputEvent>>& stages, size_t measured) {
  Office& office = OfficeOf(int(state.range(0)));
  for (auto _ : state) state.SetIterationTime(office.Run(stages, measured));
}

using toolkit::key::kDown;
using toolkit::key::kF1;
using toolkit::key::kPageDown;

void BM_Open(benchmark::State& state) { Measure(state, {}, 0); }
// Down on row 24: the list scrolls by one line.
void BM_LineDown(benchmark::State& state) { Measure(state, {{Extended(kPageDown)}, {Extended(kDown)}}, 2); }
// PgDn on row 24: 25 entries further, a line at a time.
void BM_PageDown(benchmark::State& state) { Measure(state, {{Extended(kPageDown)}, {Extended(kPageDown)}}, 2); }
// A click on the bottom of the scroll bar with the list at the top.
void BM_MarkerJump(benchmark::State& state) {
  Measure(state, {{Mouse(21, 23, 1), Mouse(21, 23, 1), Mouse(21, 23, 0)}}, 1);
}
// The second letter of a search key.
void BM_SearchKey(benchmark::State& state) {
  Measure(state, {{Extended(kF1), Character('S')}, {Character('c')}}, 2);
}

#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Open) SIZES;
BENCHMARK(BM_LineDown) SIZES;
BENCHMARK(BM_PageDown) SIZES;
BENCHMARK(BM_MarkerJump) SIZES;
BENCHMARK(BM_SearchKey) SIZES;

}  // namespace
