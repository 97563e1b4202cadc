// The terminal front end on a pseudo terminal: how soon a typed key is in the BIOS ring, and how
// much CPU a program takes while it waits for a key.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "pc/clock.h"
#include "pc/front/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo terminal whose screen side is read and thrown away, as a terminal emulator would.
struct Pty {
  int master = -1, slave = -1;
  std::atomic<bool> stop{false};
  std::thread drain;
  Pty() {
    ::setenv("TERM", "xterm-256color", 0);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ::openpty(&master, &slave, nullptr, nullptr, &size);
    drain = std::thread([this] {
      char buffer[4096];
      while (!stop && ::read(master, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~Pty() {
    stop = true;
    ::close(slave);
    drain.join();
    ::close(master);
  }
};

// CPU time of this process from /proc: schedstat in nanoseconds, else stat in clock ticks.
double CpuSeconds() {
  std::ifstream schedstat("/proc/self/schedstat");
  double nanoseconds = 0;
  if (schedstat >> nanoseconds) return nanoseconds / 1e9;
  std::ifstream stat("/proc/self/stat");
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / double(::sysconf(_SC_CLK_TCK));
}

void KeyToRing(benchmark::State& state) {
  Pty pty;
  pc::RealClock clock;
  pc::TerminalFront front(pty.slave, pty.slave);
  pc::PosixHost host;
  pc::Machine machine(pc::HardwareProfile{}, front, clock, host);
  for (auto _ : state) {
    std::atomic<Clock::time_point> typed{};
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the program is waiting by now
      typed = Clock::now();
      (void)!::write(pty.master, "a", 1);
    });
    pc::Registers r;
    r.set_ah(0x00);
    machine.Interrupt(0x16, r);  // blocks until the key is in the ring and takes it
    auto arrived = Clock::now();
    typist.join();
    state.SetIterationTime(std::chrono::duration<double>(arrived - typed.load()).count());
  }
  state.counters["budget_ms"] = 1;
}
BENCHMARK(KeyToRing)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

void IdleCpu(benchmark::State& state) {
  Pty pty;
  pc::RealClock clock;
  pc::TerminalFront front(pty.slave, pty.slave);
  pc::PosixHost host;
  pc::Machine machine(pc::HardwareProfile{}, front, clock, host);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double cpuBefore = CpuSeconds();
    auto start = Clock::now();
    // The loop of a program that waits for a key or a click.
    while (Clock::now() - start < std::chrono::seconds(state.range(0))) {
      pc::Registers r;
      r.set_ah(0x01);
      machine.Interrupt(0x16, r);
      r = pc::Registers{};
      r.ax = 0x002A;
      machine.Interrupt(0x33, r);
      r.ax = 0x0003;
      machine.Interrupt(0x33, r);
    }
    cpu += CpuSeconds() - cpuBefore;
    wall += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["cpu_percent_of_one_core"] = 100 * cpu / wall;
  state.counters["budget_percent"] = 0.5;
}
BENCHMARK(IdleCpu)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
