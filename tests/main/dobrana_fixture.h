// A data directory and a scripted PC started in it, for running DOBRANA in the tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/configuration.h"
#include "main/dobrana.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "pc/front/scripted.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/testing.h"
#include "pc/testing_host.h"

namespace dobrana::testing {

// Builds a screen row from pieces put at their columns; the rest is spaces.
inline std::string RowOf(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  for (const auto& [column, text] : pieces) row.replace(size_t(column), text.size(), text);
  return row;
}

inline std::string Times(size_t n, char c) { return std::string(n, c); }

// The scripted front with keys typed in stages: a later stage arrives only when the program waits
// for input, as a user types after seeing the screen (keys typed ahead would be swallowed by the
// screens that discard waiting keys), or after a second, as a user lets go of a button held on a
// place that does nothing.
class StagedFront : public pc::ScriptedFront {
 public:
  explicit StagedFront(pc::VirtualClock* clock) : ScriptedFront(clock), clock_(clock) {}

  void Later() { stages_.emplace_back(); }
  // A stage that does something else than typing: keys straight into the BIOS ring, a signal.
  void LaterDo(std::function<void()> action) { stages_.push_back(Stage{{}, std::move(action)}); }
  void Add(const pc::InputEvent& event) {
    if (stages_.empty()) {
      event.kind == pc::InputEvent::Kind::Key ? QueueKey(event.key) : QueueMouse(event.mouse);
    } else {
      stages_.back().events.push_back(event);
    }
  }

  std::optional<pc::InputEvent> Poll(std::chrono::milliseconds timeout) override {
    bool patienceOver = clock_->Now() - stageStart_ >= std::chrono::seconds(1);
    if (Pending() == 0 && (timeout >= kWaiting || patienceOver) && !stages_.empty()) {
      stageStart_ = clock_->Now();
      Stage stage = std::move(stages_.front());
      stages_.pop_front();
      if (stage.action) {
        stage.action();
        if (stage.events.empty()) return std::nullopt;
      }
      for (const pc::InputEvent& event : stage.events)
        event.kind == pc::InputEvent::Kind::Key ? QueueKey(event.key) : QueueMouse(event.mouse);
    }
    return ScriptedFront::Poll(timeout);
  }

 private:
  pc::VirtualClock* clock_;
  std::chrono::milliseconds stageStart_{0};
  struct Stage {
    std::vector<pc::InputEvent> events;
    std::function<void()> action;
  };
  std::deque<Stage> stages_;
};

struct TestPc {
  TestPc(pc::HardwareProfile profile, pc::CalendarDate today, pc::Host& host)
      : clock(today), front(&clock), machine(std::move(profile), front, clock, host) {}

  void Key(uint8_t character, uint8_t scan) {
    pc::InputEvent event;
    event.key = pc::KeyPress{character, scan};
    front.Add(event);
  }
  void Key(uint8_t character) { Key(character, pc::keys::ScanCodeOf(character)); }
  void Type(std::string_view cp437) {
    for (char c : cp437) Key(uint8_t(c));
  }
  void Extended(uint8_t scan) { Key(0, scan); }
  void MoveMouse(int x, int y, uint8_t buttons = 0) {
    pc::InputEvent event;
    event.kind = pc::InputEvent::Kind::Mouse;
    event.mouse = pc::MouseReport{x, y, buttons};
    front.Add(event);
  }
  // The button is let go once the program has taken the click and waits again.
  void Click(int x, int y) {
    MoveMouse(x, y, 1);
    Later();
    MoveMouse(x, y, 0);
  }
  // What follows is typed once the program waits.
  void Later() { front.Later(); }
  // Once the program waits: the action instead of typing.
  void LaterDo(std::function<void()> action) { front.LaterDo(std::move(action)); }

  bool RunUntilInputWait(const std::function<void()>& body) {
    try {
      body();
    } catch (const pc::InputExhausted&) {
      return true;
    }
    return false;
  }

  std::string Row(int y, int page = -1) const {
    const uint8_t* cells = page < 0 ? machine.Screen().cells
                                    : machine.memory().Linear((uint32_t(0xB800) << 4) + uint32_t(page) * 4096);
    std::string row;
    for (int x = 0; x < 80; ++x) row += char(cells[(y * 80 + x) * 2]);
    return row;
  }
  uint8_t Attr(int x, int y) const { return machine.Screen().cells[(y * 80 + x) * 2 + 1]; }
  int CursorX() const { return machine.Screen().cursorX; }
  int CursorY() const { return machine.Screen().cursorY; }

  pc::VirtualClock clock;
  StagedFront front;
  pc::Machine machine;
};

class DobranaTest : public ::testing::Test {
 protected:
  struct Outcome {
    bool waiting = false;                // stopped waiting for input
    std::optional<pc::ProgramExit> exit;  // ended through an exit code
    int endSignal = 0;                    // ended on a request to end (a signal)
    std::string standardOutput;
  };

  void SetUp() override {
    char pattern[] = "/tmp/dobrana-main-XXXXXX";
    directory_ = std::filesystem::canonical(mkdtemp(pattern)).string();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
  }

  void TearDown() override {
    pc_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  // The PC is made on first use, in the data directory.
  TestPc& Pc() {
    if (!pc_) pc_ = std::make_unique<TestPc>(profile_, today_, disk_);
    return *pc_;
  }

  static Configuration House(std::string name = "Haus Seeblick", std::string codeword = "Geheim") {
    Configuration c;
    c.houseName = std::move(name);
    c.codeword = std::move(codeword);
    c.accountingYear = 1997;
    c.numberOfFlats = 4;
    c.flags = flag::kPrintIntern;
    c.depositAmount = 200;
    return c;
  }

  void WriteConfigurationFile(const Configuration& c = House(), uint8_t terminationCode = kEndedNormally) {
    WriteConfiguration(Files(), kConfigurationFileName, RecordFromConfiguration(c, terminationCode));
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

  // The files of the data directory by DOS name, as the program will see them, for what a test
  // puts there before the program starts.
  pc::DosFiles& Files() {
    files_ = std::make_unique<pc::DosFiles>(host_, profile_);
    return *files_;
  }

  // Runs the whole program with the keys queued so far.
  Outcome Run() {
    Outcome outcome;
    try {
      outcome.waiting = Pc().RunUntilInputWait([&] { RunDobrana(Pc().machine); });
    } catch (const pc::ProgramExit& exit) {
      outcome.exit = exit;
    } catch (const pc::EndRequested& end) {
      outcome.endSignal = end.signal;
    }
    outcome.standardOutput = Pc().machine.TakeStandardOutput();
    return outcome;
  }

  // The start-up steps up to the main menu, which then waits for input.
  bool RunToTheMainMenu(dobrana::Dobrana& d) {
    return Pc().RunUntilInputWait([&] {
      StartUp(d);
      WelcomeScreen(d);
      OpenDataFiles(d);
      DrawMainMenu(d);
      RunMainMenu(d);
    });
  }

  std::string Row(int y) { return Pc().Row(y); }
  uint8_t Attr(int x, int y) { return Pc().Attr(x, y); }

  pc::HardwareProfile profile_ = pc::testing::TestProfile();
  pc::CalendarDate today_{1997, 3, 5};
  std::string directory_;
  std::filesystem::path previous_;
  std::unique_ptr<TestPc> pc_;
  pc::PosixHost host_;
  pc::testing::FaultyHost disk_{host_};  // the data directory's disk, with its faults
  std::unique_ptr<pc::DosFiles> files_;
};

}  // namespace dobrana::testing
