// The printer port against cat: 1 MB of text lines sent through the BIOS printer service (as the
// toolkit's PrintText sends them) to a file port and to a "|cat > file" port, with the bytes each
// system call of the port carries; cat of the same bytes to a file and through a pipe; and DRUCKEN
// started on the largest file it prints, against cat of that file, process against process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
// file; against cat of the same file to a file, and against DRUCKEN's start alone (a file of one
// line). Each is one process started directly (no shell), timed from its start to its end; the
// output file is removed before each run. child_cpu_us: the process's own CPU time.
void Process(benchmark::State& state, std::vector<std::string> argv, const std::string& environment,
             const std::string& output, const std::string& standardOutput, size_t size) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  if (!environment.empty()) variables.push_back(environment);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto childCpu = [] {
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  };
  const double cpuBefore = childCpu();
  for (auto _ : state) {
    ::unlink(output.c_str());
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, args[0], &actions, nullptr, args.data(), envp.data()) != 0 ||
        ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(argv[0].c_str());
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  state.counters["child_cpu_us"] = (childCpu() - cpuBefore) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  if (std::filesystem::file_size(output) < size) state.SkipWithError("the output is short");
  state.SetBytesProcessed(state.iterations() * int64_t(size));
}

void Drucken(benchmark::State& state, size_t size) {
  const std::string port = Directory() + "/drucken.out";
  Process(state, {DRUCKEN_PROGRAM, TextFile(size), "60", "0"}, "DOBRANA_LPT1=" + port, port, "/dev/null", size);
}
void DruckenLargestFile(benchmark::State& state) { Drucken(state, kDruckenFile); }
void DruckenStart(benchmark::State& state) { Drucken(state, 80); }
void CatLargestDruckenFile(benchmark::State& state) {
  const std::string out = Directory() + "/cat.out";
  Process(state, {"/bin/cat", TextFile(kDruckenFile)}, "", out, out, kDruckenFile);
}
BENCHMARK(DruckenLargestFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DruckenStart)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CatLargestDruckenFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
