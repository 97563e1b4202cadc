// The maintenance work against its yardsticks: CopyFile of a 50 MB file beside cp of it with one
// flush (the goal is at most 1.5 × cp), and the year-end statement of 10,000 stays to a file port
// (the goal is at most 50 ms of CPU, the CPU column).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "formats/year_end_format.h"
#include "main/configuration.h"
#include "main/dobrana.h"
#include "main/file_copy.h"
#include "main/year_end.h"
#include "pc/host.h"
#include "pc/testing.h"
#include "toolkit/start.h"

namespace {

// Times two maintenance jobs on real files in one scratch directory. The first call of Directory()
// creates that directory and makes it the current one, so each benchmark reaches it before
// building its host or using a bare file name. The two copy benchmarks share one source file,
// while the year-end benchmark rewrites its input before each iteration and times the statement
// together with the teardown that completes the port file. Failed or short results are reported
// through SkipWithError.
constexpr size_t kCopySize = 50u << 20;
constexpr int kStays = 10000;

// The initialiser runs once per process; mkdtemp writes the unique name into pattern itself, so
// pattern is the real path afterwards.
const std::string& Directory() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "dobrana-maintenance-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(Directory()); });
    std::filesystem::current_path(pattern);  // drive C: of the machines below
    return pattern;
  }();
  return path;
}

void MakeSource() {
  const std::string path = Directory() + "/QUELLE.DAT";
  if (std::filesystem::exists(path)) return;
  std::string block(1 << 20, '\0');
  // Keeps bits 24 to 31 of the product, so neighbouring bytes differ: i = 1 gives 0x9E, i = 2
  // gives 0x3C.
  for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 2654435761u >> 24);
  std::ofstream out(path, std::ios::binary);
  // Writes whole 1 MiB blocks, 50 of them; a kCopySize that is no multiple of the block would make
  // the file longer than the byte count reported.
  for (size_t written = 0; written < kCopySize; written += block.size()) out << block;
}

void CopyFileOf50MB(benchmark::State& state) {
  MakeSource();
  pc::PosixHost host;
  pc::DosFiles files(host, pc::testing::TestProfile());
  for (auto _ : state)
    if (!dobrana::CopyFile(files, "QUELLE.DAT", "ZIEL.RES")) state.SkipWithError("the copy failed");
  state.SetBytesProcessed(state.iterations() * int64_t(kCopySize));
}

void CpAndOneFlushOf50MB(benchmark::State& state) {
  MakeSource();
  const std::string command = "cp '" + Directory() + "/QUELLE.DAT' '" + Directory() + "/CP.RES' && sync '" +
                              Directory() + "/CP.RES'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  state.SetBytesProcessed(state.iterations() * int64_t(kCopySize));
}

BENCHMARK(CopyFileOf50MB)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time, because cp and sync run in child processes, whose CPU time is not in this program's
// CPU column.
BENCHMARK(CpAndOneFlushOf50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string YearEndFile() {
  std::string bytes;
  for (int n = 0; n < kStays; ++n) {
    // Days stay within 1 to 28, valid in every month. Stay 30 runs from 3 to 10 July with '4' and
    // 210 as its last fields; n * 7 wraps at 65536, so stay 9363 gets 5.
    formats::YearEndRecord record{{uint8_t(1 + n % 28), uint8_t(1 + n % 12), 0, 1997},
                                  {uint8_t(1 + (n + 7) % 28), uint8_t(1 + n % 12), 0, 1997},
                                  std::to_string(n),
                                  "Gast Nummer " + std::to_string(n),
                                  char('1' + n % 9),
                                  uint16_t(n * 7)};
    const formats::YearEndBytes encoded = formats::EncodeYearEnd(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return bytes;
}

// The New Year screen is answered at once; the bytes go to a file port.
void YearEndStatementOf10000Stays(benchmark::State& state) {
  const std::string records = YearEndFile(), port = Directory() + "/statement.prn";
  pc::PosixHost host;
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.printers = {pc::PrinterPort{port}};
  dobrana::Configuration configuration;
  configuration.accountingYear = 1997;
  for (auto _ : state) {
    state.PauseTiming();
    // Removed each time, so that the size check after the loop measures the last iteration's
    // output alone.
    std::filesystem::remove(port);
    std::ofstream(Directory() + "/JEAR.DAT", std::ios::binary) << records;
    // The day lies just after the accounting year 1997, the year of all the records.
    auto pc = std::make_unique<pc::testing::ScriptedPc>(profile, host, pc::CalendarDate{1998, 1, 2});
    dobrana::WriteConfiguration(pc->machine.files(), dobrana::kConfigurationFileName,
                                dobrana::RecordFromConfiguration(configuration));
    auto d = std::make_unique<dobrana::Dobrana>(pc->machine);
    toolkit::InitialiseToolkit(d->tk);
    d->configurationPath = dobrana::kConfigurationFileName;
    d->configuration = configuration;
    d->files = dobrana::DataFilesOf(dobrana::DataFileSet::Protected);
    d->yearEndFilePresent = true;
    pc->Key(13);
    state.ResumeTiming();
    dobrana::YearEndAccounting(d->tk, d->programSettings(), d->dataFiles());
    // Goes before the machine it was built on; both teardowns are timed.
    d.reset();
    pc.reset();  // the end of the machine writes the port's last bytes
  }
  if (std::filesystem::file_size(port) < size_t(kStays) * 70) state.SkipWithError("the statement is incomplete");
}
BENCHMARK(YearEndStatementOf10000Stays)->Unit(benchmark::kMillisecond);

}  // namespace
