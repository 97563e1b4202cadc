#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "house/house_lock.h"
#include "pc/dos_files.h"
#include "pc/front/runner.h"
#include "pc/front/stream.h"
#include "pc/testing.h"
#include "test_support.h"

namespace pc {
namespace {

TEST(StreamFront, TextBecomesKeysAndTheEndOfInputIsEsc) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "f\xc3\xa4\n", 4), 4);
  ::close(fds[1]);
  StreamFront front(fds[0]);
  auto next = [&](std::chrono::milliseconds timeout) {
    auto e = front.Poll(timeout);
    return e ? int(e->key.character) : -1;
  };
  EXPECT_EQ(next(Front::kWaiting), 'f');
  EXPECT_EQ(next(Front::kWaiting), 0x84);
  EXPECT_EQ(next(Front::kWaiting), 13);
  EXPECT_EQ(next(Front::kWaiting), 27);
  EXPECT_EQ(next(std::chrono::milliseconds(0)), -1);  // a mere look finds nothing
  EXPECT_EQ(next(Front::kWaiting), 27);               // every wait is answered
  ::close(fds[0]);
}

std::string ReadAndRemove(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ::unlink(name.c_str());
  return text.str();
}

// Runs the program with standard input and output on files; the exit code and what it wrote
// (standard error into `errors`, when given).
std::pair<int, std::string> RunWithFiles(const ProgramOptions& options, const std::function<void(Machine&)>& body,
                                         std::string* errors = nullptr) {
  std::string name = "/tmp/pc-runner-" + std::string(6, 'X'), errorName = name;
  int file = ::mkstemp(name.data()), errorFile = ::mkstemp(errorName.data());
  int savedOut = ::dup(STDOUT_FILENO), savedIn = ::dup(STDIN_FILENO), savedErr = ::dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_RDONLY);
  ::dup2(file, STDOUT_FILENO);
  ::dup2(null, STDIN_FILENO);
  ::dup2(errorFile, STDERR_FILENO);
  int code = RunProgram(options, body);
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedIn, STDIN_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  for (int fd : {savedOut, savedIn, savedErr, null, file, errorFile}) ::close(fd);
  std::string written = ReadAndRemove(errorName);
  if (errors) *errors = written;
  return {code, ReadAndRemove(name)};
}

TEST(RunProgram, WithoutATerminalTheProgramsHaveNoDisplay) {
  ProgramOptions options;
  options.profile = testing::TestProfile();
  bool hadDisplay = true;
  std::string errors;
  auto [code, out] = RunWithFiles(options, [&](Machine& m) {
    hadDisplay = !m.profile().displays.empty();
    m.WriteStandardOutput("\r\nGr\x81\xE1" "e\r\n");
    throw ProgramExit{255, "Ende \x84\r\n"};
  }, &errors);
  EXPECT_FALSE(hadDisplay);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(out, "\nGrüße\nEnde ä\n");
  EXPECT_EQ(errors, "No usable terminal: standard output is not a terminal\n");

  options.needsTerminal = false;  // DRUCKEN keeps its display and reads stdin
  std::tie(code, out) = RunWithFiles(options, [&](Machine& m) {
    hadDisplay = !m.profile().displays.empty();
    Registers r;
    m.Interrupt(0x16, r);  // the end of the input answers with Esc
    m.WriteStandardOutput(r.al() == 27 ? "Abbruch\r\n" : "?\r\n");
  }, &errors);
  EXPECT_TRUE(hadDisplay);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "Abbruch\n");
  EXPECT_EQ(errors, "");  // nothing is missing
}

// DOBRANA's house: locked before the terminal is taken, for the whole run; a house in use ends the
// start there, with the refusal on the terminal as it is and nothing of the program run.
TEST(RunProgram, TheHouseOfTheCurrentDirectoryIsLockedBeforeAnythingElse) {
  testing_support::TemporaryDirectory directory;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  const std::string here = std::filesystem::current_path().string();
  ProgramOptions options;
  options.profile = testing::TestProfile();
  options.houseProgram = "DOBRANA";
  bool heldInside = false;
  auto [code, out] = RunWithFiles(options, [&](Machine&) {
    heldInside = house::HouseLock::Take(here, "INSTALL").outcome() == house::HouseLock::Outcome::InUse;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(heldInside);
  {
    auto other = house::HouseLock::Take(here, "INSTALL");
    ASSERT_EQ(other.outcome(), house::HouseLock::Outcome::Held);
    bool ran = false;
    std::tie(code, out) = RunWithFiles(options, [&](Machine&) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(code, house::kExitHouseInUse);
    EXPECT_EQ(out.rfind("Das Datenverzeichnis " + here + " wird gerade von INSTALL benutzt (Prozess " +
                            std::to_string(::getpid()) + ", seit ",
                        0),
              0u)
        << out;
  }
  std::filesystem::current_path(before);
}

TEST(RunProgram, AnExceptionIsAnInternalError) {
  ProgramOptions options;
  options.profile = testing::TestProfile();
  auto [code, out] = RunWithFiles(options, [](Machine& m) {
    m.WriteStandardOutput("vorher\r\n");
    throw std::runtime_error("LoadDynamic failed");
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "vorher\nInternal error: LoadDynamic failed\n");
}

// A termination signal ends the program in order: the terminal put back, the run's screen copies
// gone, and then the end that signal gives, for whoever waits for the program.
TEST(RunProgram, ATerminationSignalEndsItInOrderAndThenAsTheSignalDoes) {
  ::setenv("TERM", "xterm-256color", 0);
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ProgramOptions options;
    options.profile = testing::TestProfile();
    int code = RunProgram(options, [&](Machine& m) {
      const std::string directory = m.files().ScratchDirectory();
      if (!m.files().CreateScratchFile(directory, "#SCRBUF#.0").IsOpen()) ::_exit(5);
      if (::write(report[1], directory.data(), directory.size()) < 0) ::_exit(6);
      ::close(report[1]);
      ::raise(SIGTERM);
      Registers r;
      m.Interrupt(0x16, r);  // waits for a key: the end comes here
      ::_exit(3);
    });
    ::_exit(code == 128 + SIGTERM ? 4 : 7);  // ended by code, not by the signal
  }
  ::close(report[1]);
  char directory[4096];
  ssize_t length = ::read(report[0], directory, sizeof directory);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ASSERT_GT(length, 0);
  EXPECT_FALSE(std::filesystem::exists(std::string(directory, size_t(length))));
  termios settings{};
  ASSERT_EQ(::tcgetattr(slave, &settings), 0);
  EXPECT_TRUE(settings.c_lflag & ICANON);
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace pc
