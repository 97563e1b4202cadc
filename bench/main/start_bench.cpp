// DOBRANA's start with a big house, from the codeword typed to the main menu waiting for a key:
// 20,000 customers and 10,000 stays, beside the same start with no stays (the difference is the
// reservation list's share) and reading the reservation file's bytes alone (its floor), in one run.
// The machine is made, and the crash marker of the configuration reset, outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "address_file_testing.h"
#include "formats/reservation_format.h"
#include "main/configuration.h"
#include "main/dobrana.h"
#include "pc/host.h"
#include "pc/testing.h"

namespace {

constexpr int kCustomers = 20000;
constexpr int kStays = 10000;
// The stays lie in the year before, so that no reminder window stops the start.
constexpr pc::CalendarDate kToday{2027, 12, 30};
constexpr uint16_t kStayYear = 2026;

std::string MakeDirectory(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

std::string AddressFileBytes() {
  const char* const surnames[] = {"M\x81ller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker"};
  std::mt19937 random(1997);
  std::vector<std::string> texts;
  for (int i = 0; i < kCustomers; ++i) {
    std::string surname = surnames[random() % std::size(surnames)];
    surname += char('a' + random() % 26);
    texts.push_back(surname + ", " + char('A' + random() % 26) + "., , , , , , , , , , 1, ");
  }
  return addresses::testing::BuildAddressFile(texts);
}

std::string ReservationFileBytes(int stays) {
  const char* const surnames[] = {"Meier", "Albrecht", "Schneider-Hoffmann", "Wagner", "Becker",
                                  "Zimmermann", "von Bodelschwingh", "Koch", "Richter", "Klein"};
  std::mt19937 random(2027);
  std::string bytes;
  for (int i = 0; i < stays; ++i) {
    formats::ReservationRecord r;
    r.customerNumber = std::to_string(1 + random() % kCustomers);
    r.surname = surnames[random() % std::size(surnames)];
    const uint8_t month = uint8_t(1 + i * 12 / stays), day = uint8_t(1 + random() % 27);
    r.arrival = {day, month, 0, kStayYear};
    r.departure = {uint8_t(day + 1), month, 0, kStayYear};
    r.flat = char('1' + random() % 9);
    r.price = uint16_t(40 + random() % 80);
    const formats::ReservationBytes record = formats::EncodeReservation(r);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

// A house's directory with its configuration, address file and reservation list.
class House {
 public:
  explicit House(int stays) : directory_(MakeDirectory("dobrana-start-bench")) {
    pc::HardwareProfile profile;
    profile.drives['C'] = directory_;
    pc::DosFiles files(host_, profile);
    files.Replace("ADRESSEN.DAT", AddressFileBytes());
    files.Replace("LISTEN.DAT", ReservationFileBytes(stays));
    WriteConfigurationFile();
  }
  ~House() { std::filesystem::remove_all(directory_); }
  const std::string& directory() const { return directory_; }
  // Also after each start: a start marks the file as in use until its orderly end.
  void WriteConfigurationFile() {
    pc::HardwareProfile profile;
    profile.drives['C'] = directory_;
    pc::DosFiles files(host_, profile);
    dobrana::Configuration c;
    c.houseName = "Haus Seeblick";
    c.codeword = "Geheim";
    c.accountingYear = uint16_t(kToday.year);
    c.numberOfFlats = 9;
    dobrana::WriteConfiguration(files, dobrana::kConfigurationFileName, dobrana::RecordFromConfiguration(c));
  }

 private:
  pc::PosixHost host_;
  std::string directory_;
};

House& HouseWith(int stays) {
  static House full(kStays), empty(0);
  return stays == 0 ? empty : full;
}

void StartToTheMainMenu(benchmark::State& state) {
  House& house = HouseWith(int(state.range(0)));
  pc::PosixHost host;
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.drives['C'] = house.directory();
  profile.currentDrive = 'C';
  size_t stays = 0;
  for (auto _ : state) {
    state.PauseTiming();
    house.WriteConfigurationFile();
    auto pc = std::make_unique<pc::testing::ScriptedPc>(profile, host, kToday);
    auto d = std::make_unique<dobrana::Dobrana>(pc->machine);
    pc->Type("Geheim\r");
    state.ResumeTiming();
    const bool waiting = pc->RunUntilInputWait([&] {
      dobrana::StartUp(*d);
      dobrana::WelcomeScreen(d->tk, d->programSettings(), d->session());
      dobrana::OpenDataFiles(*d);
      dobrana::RemindersAndYearEnd(*d);
      dobrana::DrawMainMenu(d->tk, d->programSettings());
      dobrana::RunMainMenu(*d);
    });
    state.PauseTiming();
    if (!waiting || !d->codewordAccepted) state.SkipWithError("the start did not reach the main menu");
    stays = size_t(std::distance(d->reservations.begin(), d->reservations.end()));
    d.reset();
    pc.reset();
    state.ResumeTiming();
  }
  if (stays != size_t(state.range(0))) state.SkipWithError("not every stay was loaded");
}
BENCHMARK(StartToTheMainMenu)->ArgName("stays")->Arg(kStays)->Arg(0)->Unit(benchmark::kMicrosecond);

void ReadTheReservationFile(benchmark::State& state) {
  const std::string path = HouseWith(kStays).directory() + "/LISTEN.DAT";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    std::unique_ptr<char[]> bytes(new char[size_t(st.st_size)]);
    if (::read(fd, bytes.get(), size_t(st.st_size)) != st.st_size) state.SkipWithError("short read");
    ::close(fd);
    benchmark::DoNotOptimize(bytes.get());
  }
}
BENCHMARK(ReadTheReservationFile)->Unit(benchmark::kMicrosecond);

}  // namespace
