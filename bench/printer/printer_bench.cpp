// The printer port against cat: 1 MB of text lines sent through the BIOS printer service (as the
// toolkit's PrintText sends them) to a file port and to a "|cat > file" port, with the bytes each
// system call of the port carries; cat of the same bytes to a file and through a pipe; and DRUCKEN
// started on the largest file it prints, against cat of that file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/host.h"
#include "pc/testing.h"
#include "toolkit/printer.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace {

constexpr size_t kMegabyte = 13108 * 80;  // whole lines of 80 bytes, just over 1 MiB
constexpr size_t kDruckenFile = 53248;  // the most DRUCKEN prints

// The host of this process, counting the writes of its printer sinks.
class CountingHost final : public pc::Host {
 public:
  int writes = 0;

  std::unique_ptr<pc::HostFile> Open(const std::string& path, pc::OpenMode mode, int& error) override {
    return real_.Open(path, mode, error);
  }
  std::optional<pc::HostEntry> Stat(const std::string& path) override { return real_.Stat(path); }
  std::vector<std::string> List(const std::string& directory) override { return real_.List(directory); }
  int MakeDirectory(const std::string& path, bool privateToUser) override {
    return real_.MakeDirectory(path, privateToUser);
  }
  int Rename(const std::string& from, const std::string& to) override { return real_.Rename(from, to); }
  int Remove(const std::string& path) override { return real_.Remove(path); }
  int ResolveLinks(const std::string& path, std::string& resolved) override { return real_.ResolveLinks(path, resolved); }
  void CopyPermissions(const std::string& from, const std::string& to) override { real_.CopyPermissions(from, to); }
  void SyncDirectory(const std::string& directory) override { real_.SyncDirectory(directory); }
  std::optional<pc::DiskSpace> Space(const std::string& path) override { return real_.Space(path); }
  std::string WorkingDirectory() override { return real_.WorkingDirectory(); }
  std::optional<std::string> Environment(const std::string& name) override { return real_.Environment(name); }
  std::string ScratchDirectory() override { return real_.ScratchDirectory(); }
  pc::ChildOutcome RunChild(const std::vector<std::string>& argv) override { return real_.RunChild(argv); }
  std::unique_ptr<pc::PrinterSink> OpenPrinter(const std::string& destination, int& error) override {
    auto sink = real_.OpenPrinter(destination, error);
    return sink ? std::make_unique<Counted>(std::move(sink), writes) : nullptr;
  }
  std::string LockHouse(const std::string& directory, std::string_view program) override {
    return real_.LockHouse(directory, program);
  }

 private:
  struct Counted final : pc::PrinterSink {
    Counted(std::unique_ptr<pc::PrinterSink> s, int& n) : sink(std::move(s)), count(n) {}
    int Write(std::string_view bytes) override {
      ++count;
      return sink->Write(bytes);
    }
    bool Ended(bool& failed) override { return sink->Ended(failed); }
    int Close() override { return sink->Close(); }
    bool Finish() override { return sink->Finish(); }
    void Abandon() override { sink->Abandon(); }
    std::unique_ptr<pc::PrinterSink> sink;
    int& count;
  };
  pc::PosixHost real_;
};

const std::string& Directory() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "dobrana-printer-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(Directory()); });
    return pattern;
  }();
  return path;
}

// Lines of 78 characters and CR LF, `size` bytes in all, also as a file for cat.
std::string Text(size_t size) {
  std::string text;
  for (int n = 0; text.size() < size; ++n) {
    std::string line = "Zeile " + std::to_string(n) + " ";
    line.resize(78, char('a' + n % 26));
    text += line + "\r\n";
  }
  text.resize(size);
  return text;
}

std::string TextFile(size_t size) {
  std::string path = Directory() + "/text-" + std::to_string(size);
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << Text(size);
  return path;
}

void Port(benchmark::State& state, const std::string& destination) {
  const std::string text = Text(kMegabyte);
  const std::string out = Directory() + "/port.out";
  CountingHost host;
  int writes = 0;
  for (auto _ : state) {
    std::filesystem::remove(out);
    pc::HardwareProfile profile = pc::testing::TestProfile();
    profile.printers = {pc::PrinterPort{destination}};
    host.writes = 0;
    {
      // The end of the machine ends the job: the last bytes, and for a command its end.
      pc::testing::ScriptedPc pc(profile, host);
      toolkit::Toolkit tk(pc.machine);
      toolkit::InitialiseToolkit(tk);
      for (size_t at = 0; at < text.size(); at += 80) toolkit::PrintText(tk, std::string_view(text).substr(at, 78), true);
    }
    writes = host.writes;
  }
  if (std::filesystem::file_size(out) != text.size()) state.SkipWithError("the port lost bytes");
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
  state.counters["bytes_per_write"] = writes > 0 ? double(text.size()) / writes : double(text.size());
}

void PortToFile(benchmark::State& state) { Port(state, Directory() + "/port.out"); }
void PortToCommand(benchmark::State& state) { Port(state, "|cat > '" + Directory() + "/port.out'"); }
BENCHMARK(PortToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(PortToCommand)->Unit(benchmark::kMillisecond);

void Shell(benchmark::State& state, const std::string& command, size_t size) {
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
  state.SetBytesProcessed(state.iterations() * int64_t(size));
}

void CatToFile(benchmark::State& state) {
  Shell(state, "cat '" + TextFile(kMegabyte) + "' > '" + Directory() + "/cat.out'", kMegabyte);
}
void CatThroughPipe(benchmark::State& state) {
  Shell(state, "cat '" + TextFile(kMegabyte) + "' | cat > '" + Directory() + "/cat.out'", kMegabyte);
}
BENCHMARK(CatToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(CatThroughPipe)->Unit(benchmark::kMillisecond);

// DRUCKEN as a user runs it, its questions answered from an empty standard input, the port a
// file; against cat of the same file, and against DRUCKEN's start alone (a file of one line).
void Drucken(benchmark::State& state, size_t size) {
  const std::string command = "DOBRANA_LPT1='" + Directory() + "/drucken.out' " DRUCKEN_PROGRAM " '" +
                              TextFile(size) + "' 60 0 < /dev/null > /dev/null";
  Shell(state, command, size);
}
void DruckenLargestFile(benchmark::State& state) { Drucken(state, kDruckenFile); }
void DruckenStart(benchmark::State& state) { Drucken(state, 80); }
void CatLargestDruckenFile(benchmark::State& state) {
  Shell(state, "cat '" + TextFile(kDruckenFile) + "' > '" + Directory() + "/cat.out'", kDruckenFile);
}
BENCHMARK(DruckenLargestFile)->Unit(benchmark::kMillisecond);
BENCHMARK(DruckenStart)->Unit(benchmark::kMillisecond);
BENCHMARK(CatLargestDruckenFile)->Unit(benchmark::kMillisecond);

}  // namespace
