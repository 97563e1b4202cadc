// A season is a few hundred stays; every query walks the whole list. These show how far that goes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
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

// Times building, walking, saving and loading reservation lists drawn from fixed random seeds, so
// that each run works on the same stays. Season makes the in-memory list for the first three
// benchmarks. The last two share one LISTEN.DAT, written once into a temporary directory, so the
// load through DosFiles and the plain read cover the same bytes. DosFiles reaches such a directory
// as drive C of a hardware profile.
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
  // The timing includes drawing the random stays and releasing the finished list, as the temporary
  // dies within the iteration.
  for (auto _ : state) benchmark::DoNotOptimize(Season(state.range(0)));
  // Complexity() below fits its growth curve to this N, over the sizes 64, 256, 1024 and 4096.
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
    // Each pass saves under the same name, so from the second one on the file is already there.
    // Releasing the loaded list is timed too.
    SaveReservations(files, list, "LISTEN.DAT");
    benchmark::DoNotOptimize(LoadReservations(files, "LISTEN.DAT"));
  }
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SaveAndLoad)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Loading the list of 10,000 stays at the start against its floor, reading the file's bytes into
// memory (open, size, one read, close), in the same run. The list is released outside the timing.
constexpr int kLoadedStays = 10000;

class ReservationFile {
 public:
  ReservationFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "reservations-load-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so pattern holds the real directory name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
    static const char* const kSurnames[] = {"Meier", "Albrecht", "Schneider-Hoffmann", "Wagner", "Becker",
                                            "Zimmermann", "von Bodelschwingh", "Koch", "Richter", "Klein"};
    std::mt19937 random(2027);
    std::string bytes;
    for (int i = 0; i < kLoadedStays; ++i) {
      formats::ReservationRecord r;
      r.customerNumber = std::to_string(1 + random() % 20000);
      r.surname = kSurnames[random() % 10];
      // Months rise with i while days are random: i = 833 still gives month 1, i = 834 gives 2 and
      // i = 9999 gives 12. Days end at 27, so the departure one day later is at most the 28th,
      // which every month has.
      const uint8_t month = uint8_t(1 + i * 12 / kLoadedStays), day = uint8_t(1 + random() % 27);
      r.arrival = {day, month, 0, kBaseYear};
      r.departure = {uint8_t(day + 1), month, 0, kBaseYear};
      r.flat = FlatCharacter(int(1 + random() % 9));
      r.price = uint16_t(40 + random() % 80);
      if (i % 3 == 0) r.reservationLetterDate = {1, 1, 0, kBaseYear};
      const formats::ReservationBytes record = formats::EncodeReservation(r);
      bytes.append(record.begin(), record.end());
    }
    pc::PosixHost host;
    pc::HardwareProfile profile;
    profile.drives['C'] = directory_;
    pc::DosFiles(host, profile).Replace("LISTEN.DAT", bytes);
  }
  ~ReservationFile() { std::filesystem::remove_all(directory_); }
  const std::string& directory() const { return directory_; }
  std::string path() const { return directory_ + "/LISTEN.DAT"; }

 private:
  std::string directory_;
};

const ReservationFile& LoadedFile() {
  // Written on the first call and kept until the program ends, when the destructor removes the
  // directory.
  static const ReservationFile file;
  return file;
}

void LoadReservationsOf10000Stays(benchmark::State& state) {
  pc::PosixHost host;
  pc::HardwareProfile profile;
  // Asking for the file here, ahead of the loop, keeps its creation out of the timing.
  profile.drives['C'] = LoadedFile().directory();
  pc::DosFiles files(host, profile);
  for (auto _ : state) {
    ReservationList list = LoadReservations(files, "LISTEN.DAT");
    benchmark::DoNotOptimize(list.head.get());
    state.PauseTiming();
    // Emptied now, the list has nothing left to free when it goes out of scope with the clock
    // running again.
    list = ReservationList();
    state.ResumeTiming();
  }
}
BENCHMARK(LoadReservationsOf10000Stays)->Unit(benchmark::kMicrosecond);

void ReadTheFileOf10000Stays(benchmark::State& state) {
  const std::string path = LoadedFile().path();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    // new char[] leaves the buffer uninitialised; std::make_unique would zero it first and add
    // that to the floor.
    std::unique_ptr<char[]> bytes(new char[size_t(st.st_size)]);
    // A failed read returns -1 and a partial one a smaller count; either differs from the size and
    // marks the benchmark as failed.
    if (::read(fd, bytes.get(), size_t(st.st_size)) != st.st_size) state.SkipWithError("short read");
    ::close(fd);
    benchmark::DoNotOptimize(bytes.get());
  }
}
BENCHMARK(ReadTheFileOf10000Stays)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace reservations
