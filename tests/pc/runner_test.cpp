#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pc/front/runner.h"
#include "pc/front/stream.h"
#include "pc/testing.h"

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

// Runs the program with standard input and output on files; the exit code and what it wrote.
std::pair<int, std::string> RunWithFiles(const ProgramOptions& options, const std::function<void(Machine&)>& body) {
  std::string name = "/tmp/pc-runner-" + std::string(6, 'X');
  int file = ::mkstemp(name.data());
  int savedOut = ::dup(STDOUT_FILENO), savedIn = ::dup(STDIN_FILENO);
  int null = ::open("/dev/null", O_RDONLY);
  ::dup2(file, STDOUT_FILENO);
  ::dup2(null, STDIN_FILENO);
  int code = RunProgram(options, body);
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedIn, STDIN_FILENO);
  for (int fd : {savedOut, savedIn, null, file}) ::close(fd);
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ::unlink(name.c_str());
  return {code, text.str()};
}

TEST(RunProgram, WithoutATerminalTheProgramsHaveNoDisplay) {
  ProgramOptions options;
  options.profile = testing::TestProfile();
  bool hadDisplay = true;
  auto [code, out] = RunWithFiles(options, [&](Machine& m) {
    hadDisplay = !m.profile().displays.empty();
    m.WriteStandardOutput("\r\nGr\x81\xE1" "e\r\n");
    throw ProgramExit{255, "Ende \x84\r\n"};
  });
  EXPECT_FALSE(hadDisplay);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(out, "\nGrüße\nEnde ä\n");

  options.needsTerminal = false;  // DRUCKEN keeps its display and reads stdin
  std::tie(code, out) = RunWithFiles(options, [&](Machine& m) {
    hadDisplay = !m.profile().displays.empty();
    Registers r;
    m.Interrupt(0x16, r);  // the end of the input answers with Esc
    m.WriteStandardOutput(r.al() == 27 ? "Abbruch\r\n" : "?\r\n");
  });
  EXPECT_TRUE(hadDisplay);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "Abbruch\n");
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

}  // namespace
}  // namespace pc
