// The reservation table with years of stays in the list: each benchmark iteration is what the
// table does between two waits for input, for one user action, on the scripted PC. The house is
// fully booked, stay after stay with a change-over day between, over nine flats; the shown flat
// holds 6 % of the list (600 of 10,000) in stays of a week, the others stays of three nights, so
// the shown flat's last stays come after all others.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addresses/address_file.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/testing.h"
#include "reservations/reservation_screen.h"
#include "toolkit/dates.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace reservations {
namespace {

constexpr uint16_t kFirstYear = 2020;
constexpr int kFlats = 9;
constexpr int kShownNights = 7, kOtherNights = 3;
constexpr toolkit::DateRecord kFirstDay{1, 1, 0, kFirstYear};

struct Stopped {};

// Keys for the benchmark: each time the table waits for input with nothing left to read, one
// iteration of the benchmark ends and the next action's keys are typed.
class BenchFront : public pc::Front {
 public:
  using Action = std::function<std::vector<pc::KeyPress>(BenchFront&)>;
  BenchFront(pc::VirtualClock& clock, benchmark::State& state) : clock_(clock), state_(state) {}

  void Setup(std::vector<pc::KeyPress> keys) { queue_.insert(queue_.end(), keys.begin(), keys.end()); }
  void Measure(Action action) { action_ = std::move(action); }
  // The keys of this action bring the table back to where the measured ones begin: not timed.
  void Untimed() {
    state_.PauseTiming();
    paused_ = true;
  }

  void Present(const pc::ScreenImage&) override {}
  void Tone(unsigned, unsigned) override {}
  std::optional<pc::InputEvent> Poll(std::chrono::milliseconds timeout) override {
    clock_.Advance(timeout);
    if (queue_.empty() && timeout >= kWaiting) {
      if (paused_) state_.ResumeTiming();
      paused_ = false;
      if (!state_.KeepRunning()) throw Stopped{};
      Setup(action_(*this));
    }
    if (queue_.empty()) return std::nullopt;
    pc::InputEvent event;
    event.key = queue_.front();
    queue_.pop_front();
    return event;
  }

 private:
  pc::VirtualClock& clock_;
  benchmark::State& state_;
  std::deque<pc::KeyPress> queue_;
  Action action_;
  bool paused_ = false;
};

pc::KeyPress Extended(uint8_t scan) { return pc::KeyPress{0, scan}; }
std::vector<pc::KeyPress> Typed(std::string_view text) {
  std::vector<pc::KeyPress> keys;
  for (char c : text) keys.push_back(pc::KeyPress{uint8_t(c), pc::keys::ScanCodeOf(uint8_t(c))});
  return keys;
}

toolkit::DateRecord DayAfter(toolkit::DateRecord date, int days) {
  static constexpr uint8_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (; days > 0; --days) {
    uint8_t length = uint8_t(kLengths[date.month - 1] + (date.month == 2 && toolkit::IsLeapYear(date.year)));
    if (++date.day > length) {
      date.day = 1;
      if (++date.month > 12) {
        date.month = 1;
        ++date.year;
      }
    }
  }
  return date;
}

// `stays` stays, `shown` of them in flat 1 and the rest spread over flats 2 to 9, each flat booked
// from the first of January 2020 on, the next guests arriving on the day of departure.
ReservationList FullHouse(int stays, int shown) {
  ReservationList list;
  for (int flat = 1; flat <= kFlats; ++flat) {
    int count = flat == 1 ? shown : (stays - shown) / (kFlats - 1) + (flat - 2 < (stays - shown) % (kFlats - 1));
    toolkit::DateRecord day = kFirstDay;
    for (int i = 0; i < count; ++i) {
      auto stay = std::make_unique<ReservationRecord>();
      stay->customerNumber = std::to_string(1 + i % 900);
      stay->surname = "Gast";
      stay->flat = FlatCharacter(flat);
      stay->arrival = day;
      day = DayAfter(day, flat == 1 ? kShownNights : kOtherNights);
      stay->departure = day;
      stay->price = 60;
      InsertSorted(list, std::move(stay), kFirstYear);
    }
  }
  return list;
}

// The table on a scripted PC with the full house, flat 1 shown, run until the benchmark stops.
// `check` looks at the list afterwards: a benchmark whose keys did not do their work fails.
void RunTable(benchmark::State& state, std::vector<pc::KeyPress> setup, BenchFront::Action action,
              const std::function<bool(const ReservationList&)>& check = {}) {
  const int stays = int(state.range(0));
  ReservationList list = FullHouse(stays, stays * 6 / 100);
  pc::VirtualClock clock(pc::CalendarDate{kFirstYear, 1, 1});
  BenchFront front(clock, state);
  pc::PosixHost host;
  pc::Machine machine(pc::testing::TestProfile(), front, clock, host);
  toolkit::Toolkit tk(machine);
  toolkit::InitialiseToolkit(tk);
  toolkit::UseBackgroundColour(tk, toolkit::kBlue);
  addresses::AddressFile addresses(machine.files(), "ADRESSE.DAT");  // not opened: no stay is added
  ReservationDesk desk{list, kFirstDay, kFirstYear, kFlats, "DM", false,
                       addresses, [] {}, {}, pc::EndWith};
  front.Setup(std::move(setup));
  front.Measure(std::move(action));
  try {
    ReservationScreen(tk, desk);
  } catch (const Stopped&) {
  }
  if (check && !check(list)) state.SkipWithError("the keys did not change what they should");
  state.counters["stays"] = stays;
}

std::vector<pc::KeyPress> Repeated(pc::KeyPress key, int times) { return std::vector<pc::KeyPress>(size_t(times), key); }

void BM_TablePageToTheNextFlat(benchmark::State& state) {
  bool forward = false;
  RunTable(state, {}, [&](BenchFront&) {
    forward = !forward;
    return std::vector<pc::KeyPress>{Extended(forward ? pc::keys::kPageDown : pc::keys::kPageUp)};
  });
}

void BM_TableCursorDownOnTheLastRow(benchmark::State& state) {
  const int shown = int(state.range(0)) * 6 / 100;
  int row = 17;
  // Down to row 17 first; at the flat's last stay back to its first and down to row 17 again.
  RunTable(state, Repeated(Extended(pc::keys::kDown), 17), [&](BenchFront& front) {
    if (++row < shown) return std::vector<pc::KeyPress>{Extended(pc::keys::kDown)};
    front.Untimed();
    row = 17;
    std::vector<pc::KeyPress> keys{Extended(pc::keys::kPageDown), Extended(pc::keys::kPageUp)};
    for (pc::KeyPress k : Repeated(Extended(pc::keys::kDown), 17)) keys.push_back(k);
    return keys;
  });
}

// The departure of a stay in the middle of the flat one day earlier and back again: each change
// is checked against the flat's stays and takes the stay out of the list and in again.
void BM_TableDateChangeReinserts(benchmark::State& state) {
  const int shown = int(state.range(0)) * 6 / 100;
  std::vector<pc::KeyPress> setup = Repeated(Extended(pc::keys::kDown), shown / 2);
  setup.push_back(pc::KeyPress{9, 0x0F});  // Tab: the departure
  const toolkit::DateRecord departure = DayAfter(kFirstDay, kShownNights * (shown / 2 + 1));
  const toolkit::DateRecord earlier = DayAfter(kFirstDay, kShownNights * (shown / 2 + 1) - 1);
  bool shorten = false;
  RunTable(
      state, setup,
      [&](BenchFront&) {
        shorten = !shorten;
        return Typed(toolkit::FormatDate(shorten ? earlier : departure, 4) + "\r");
      },
      [&](const ReservationList& list) {
        int shortened = 0;
        for (const ReservationRecord& r : list) shortened += r.flat == '1' && toolkit::DatesEqual(r.departure, earlier);
        return shortened == (shorten ? 1 : 0);
      });
}

// The flat's last stay into flat 2 and back: the table of the new flat is drawn with the moved stay
// selected, which is found by walking that flat's stays, 600 or 1,175 of them with 10,000.
void BM_TableMoveDrawsTheNewFlatAtTheStay(benchmark::State& state) {
  const int shown = int(state.range(0)) * 6 / 100;
  bool there = false;
  RunTable(
      state, Repeated(Extended(pc::keys::kDown), shown - 1),
      [&](BenchFront&) {
        there = !there;
        return Typed(there ? "U2" : "U1");
      },
      [&](const ReservationList& list) {
        int inFlat1 = 0;
        for (const ReservationRecord& r : list) inFlat1 += r.flat == '1';
        return inFlat1 == shown - (there ? 1 : 0);
      });
}

void BM_TableFreeDatesOfAllFlats(benchmark::State& state) {
  RunTable(state, {}, [](BenchFront&) { return Typed("F\r\x1B"); });
}

BENCHMARK(BM_TablePageToTheNextFlat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableCursorDownOnTheLastRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableDateChangeReinserts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableMoveDrawsTheNewFlatAtTheStay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFreeDatesOfAllFlats)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace reservations
