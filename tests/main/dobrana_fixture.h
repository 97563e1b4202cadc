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
#include "pc/dos_files.h"
#include "pc/front/scripted.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/testing.h"
#include "formats/reservation_format.h"
#include "pc/testing_host.h"
#include "test_support.h"

namespace dobrana::testing {

// Builds a screen row from pieces put at their columns; the rest is spaces.
inline std::string RowOf(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  for (const auto& [column, text] : pieces) row.replace(size_t(column), text.size(), text);
  return row;
}

inline std::string Times(size_t n, char c) { return std::string(n, c); }

// The 78 bytes of a stay of customer `number` in flat 1, 1 to 8 July 1997.
inline std::string Stay(const std::string& number, const std::string& surname) {
  formats::ReservationRecord r;
  r.customerNumber = number;
  r.surname = surname;
  r.arrival = {1, 7, 0, 1997};
  r.departure = {8, 7, 0, 1997};
  r.flat = '1';
  formats::ReservationBytes bytes = formats::EncodeReservation(r);
  return std::string(bytes.begin(), bytes.end());
}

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
  // Typed into the stage opened last, if any.
  void QueueKey(pc::KeyPress key) override {
    pc::InputEvent event;
    event.key = key;
    Add(event);
  }
  void QueueMouse(pc::MouseReport report) override {
    pc::InputEvent event;
    event.kind = pc::InputEvent::Kind::Mouse;
    event.mouse = report;
    Add(event);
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
      for (const pc::InputEvent& event : stage.events) Now(event);
    }
    return ScriptedFront::Poll(timeout);
  }

 private:
  void Add(const pc::InputEvent& event) {
    if (stages_.empty()) Now(event);
    else stages_.back().events.push_back(event);
  }
  void Now(const pc::InputEvent& event) {
    if (event.kind == pc::InputEvent::Kind::Key) ScriptedFront::QueueKey(event.key);
    else ScriptedFront::QueueMouse(event.mouse);
  }

  pc::VirtualClock* clock_;
  std::chrono::milliseconds stageStart_{0};
  struct Stage {
    std::vector<pc::InputEvent> events;
    std::function<void()> action;
  };
  std::deque<Stage> stages_;
};

// The scripted PC whose input comes in stages.
struct TestPc : pc::testing::BasicScriptedPc<StagedFront> {
  TestPc(pc::HardwareProfile profile, pc::CalendarDate today, pc::Host& host)
      : BasicScriptedPc(std::move(profile), host, today) {}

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

  using BasicScriptedPc::Row;
  std::string Row(int y, int page) const { return page < 0 ? Row(y) : Row(y, uint8_t(page)); }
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
    directory_ = std::filesystem::canonical(scratch_.path()).string();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
  }

  void TearDown() override {
    pc_.reset();
    std::filesystem::current_path(previous_);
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

  void WriteFile(const std::string& name, const std::string& bytes) { testing_support::WriteHostFile(Path(name), bytes); }
  std::string ReadFile(const std::string& name) const { return testing_support::ReadHostFile(Path(name)); }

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
      WelcomeScreen(d.tk, d.programSettings(), d.session());
      OpenDataFiles(d);
      RemindersAndYearEnd(d);
      DrawMainMenu(d.tk, d.programSettings());
      RunMainMenu(d);
    });
  }

  std::string Row(int y) { return Pc().Row(y); }
  uint8_t Attr(int x, int y) { return Pc().Attr(x, y); }

  pc::HardwareProfile profile_ = pc::testing::TestProfile();
  pc::CalendarDate today_{1997, 3, 5};
  testing_support::TemporaryDirectory scratch_;
  std::string directory_;
  std::filesystem::path previous_;
  std::unique_ptr<TestPc> pc_;
  pc::PosixHost host_;
  pc::testing::FaultyHost disk_{host_};  // the data directory's disk, with its faults
  std::unique_ptr<pc::DosFiles> files_;
};

}  // namespace dobrana::testing
