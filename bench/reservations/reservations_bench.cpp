// A season is a few hundred stays; every query walks the whole list. These show how far that goes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "pc/dos_files.h"
#include "pc/pc.h"
#include "reservations/reservation_list.h"

namespace reservations {
namespace {

constexpr uint16_t kBaseYear = 2027;

std::unique_ptr<ReservationRecord> RandomStay(std::mt19937& random) {
  auto r = std::make_unique<ReservationRecord>();
  r->customerNumber = std::to_string(random() % 5000);
  r->surname = "Gast";
  uint8_t month = uint8_t(1 + random() % 12);
  uint8_t day = uint8_t(1 + random() % 28);
  r->arrival = {day, month, 0, kBaseYear};
  r->departure = {uint8_t(day + 1), month, 0, kBaseYear};
  r->flat = FlatCharacter(int(1 + random() % 9));
  return r;
}

ReservationList Season(int64_t stays) {
  std::mt19937 random(1997);
  ReservationList list;
  for (int64_t i = 0; i < stays; ++i) InsertSorted(list, RandomStay(random), kBaseYear);
  return list;
}

void BM_BuildSeasonWithInsertSorted(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Season(state.range(0)));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildSeasonWithInsertSorted)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_WalkEveryFlat(benchmark::State& state) {
  ReservationList list = Season(state.range(0));
  for (auto _ : state) {
    int count = 0;
    for (int flat = 1; flat <= 9; ++flat)
      for (ReservationRecord* r = FirstInFlat(list, flat); r; r = NextInFlat(*r, flat)) ++count;
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_WalkEveryFlat)->Arg(500)->Arg(5000);

void BM_SaveAndLoad(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "reservations-bench-XXXXXX").string();
  std::string directory = mkdtemp(pattern.data());
  pc::PosixHost host;
  pc::HardwareProfile profile;
  profile.drives['C'] = directory;
  pc::DosFiles files(host, profile);
  ReservationList list = Season(state.range(0));
  for (auto _ : state) {
    SaveReservations(files, list, "LISTEN.DAT");
    benchmark::DoNotOptimize(LoadReservations(files, "LISTEN.DAT"));
  }
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SaveAndLoad)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace reservations
