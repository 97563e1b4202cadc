#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "pc/clock.h"
#include "pc/dos_files.h"
#include "pc/front/terminal.h"
#include "pc/keys.h"

namespace pc {
namespace {

// A pseudo terminal of 80 x 25; what the front end writes is read from the master side.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    ::setenv("TERM", "xterm-256color", 0);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  }
  ~Pty() {
    ::close(slave);
    ::close(master);
  }
  std::string Output() {
    std::string out;
    char buffer[8192];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 20) > 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, size_t(n));
    }
    return out;
  }
};

TEST(TerminalFront, TakesOverAndGivesBackTheTerminal) {
  Pty pty;
  std::vector<uint8_t> cells(4000, 0);
  for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x1F;
  cells[0] = 0xC9;
  ScreenImage screen;
  screen.cells = cells.data();
  {
    TerminalFront front(pty.slave, pty.slave);
    std::string entered = pty.Output();
    EXPECT_NE(entered.find("\x1b[?1006h"), std::string::npos);  // mouse reports on

    front.Present(screen);
    EXPECT_NE(pty.Output().find("╔"), std::string::npos);
    front.Present(screen);
    EXPECT_EQ(pty.Output(), "");  // nothing changed, nothing sent

    ASSERT_EQ(::write(pty.master, "\x1b[B\xc3\xbc", 5), 5);
    auto down = front.Poll(std::chrono::milliseconds(500));
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->key.scan, keys::kDown);
    auto umlaut = front.Poll(std::chrono::milliseconds(500));
    ASSERT_TRUE(umlaut.has_value());
    EXPECT_EQ(umlaut->key.character, 0x81);

    ASSERT_EQ(::write(pty.master, "\x1b", 1), 1);  // Esc alone comes after the escape delay
    auto escape = front.Poll(std::chrono::milliseconds(500));
    ASSERT_TRUE(escape.has_value());
    EXPECT_EQ(escape->key.character, 27);
    EXPECT_FALSE(front.Poll(std::chrono::milliseconds(30)).has_value());

    front.Suspend();  // a child program gets the terminal without mouse reports
    EXPECT_NE(pty.Output().find("\x1b[?1000l"), std::string::npos);
    front.Resume();
    std::string again = pty.Output();
    EXPECT_NE(again.find("\x1b[?1000h"), std::string::npos);
    EXPECT_NE(again.find("╔"), std::string::npos);  // and the screen is drawn again
  }
  std::string left = pty.Output();
  EXPECT_NE(left.find("\x1b[?1000l"), std::string::npos);
  termios settings{};
  ::tcgetattr(pty.slave, &settings);
  EXPECT_TRUE(settings.c_lflag & ICANON);  // cooked again
}

// A terminal type that cannot be used says why.
TEST(TerminalFront, WithoutAKnownTerminalTypeItSaysWhy) {
  Pty pty;
  const std::string saved = std::getenv("TERM");
  struct Case {
    const char* term;  // nullptr: unset
    const char* why;
  };
  for (const Case& c : {Case{nullptr, "TERM is not set"}, Case{"", "TERM is not set"},
                        Case{"nonsense\x1b", "TERM=nonsense? is a terminal type that terminfo does not know"}}) {
    if (c.term) ::setenv("TERM", c.term, 1);
    else ::unsetenv("TERM");
    try {
      TerminalFront front(pty.slave, pty.slave);
      ADD_FAILURE() << "no error for " << (c.term ? c.term : "(unset)");
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.why);
    }
  }
  ::setenv("TERM", saved.c_str(), 1);
}

// Ctrl+C while a child program has the terminal is the child's; a hang-up still ends the program.
TEST(TerminalFront, CtrlCDuringAChildProgramIsTheChilds) {
  Pty pty;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalFront front(pty.slave, pty.slave);
    front.Suspend();
    ::raise(SIGINT);
    front.Resume();
    if (front.EndRequest() != 0) ::_exit(2);
    front.Suspend();
    ::raise(SIGHUP);
    front.Resume();
    ::_exit(front.EndRequest() == SIGHUP ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A closed terminal hangs up more than once: the poll sees the input gone, the kernel sends SIGHUP
// when the session's shell goes, an interactive shell passes its own on. None of them after the
// first is a second request: the program lives on to finish its orderly end.
TEST(TerminalFront, TheTerminalGoingAwayIsOneRequestToEnd) {
  for (bool pollSeesItFirst : {true, false}) {
    SCOPED_TRACE(pollSeesItFirst ? "the poll sees the hang-up first" : "the signal comes first");
    Pty pty;
    int ready[2], closed[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(closed), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pty.master);
      TerminalFront front(pty.slave, pty.slave);
      if (!pollSeesItFirst) ::raise(SIGHUP);
      (void)!::write(ready[1], "r", 1);
      char c;
      (void)!::read(closed[0], &c, 1);  // the terminal has gone
      if (front.Poll(std::chrono::milliseconds(2000))) ::_exit(2);
      ::raise(SIGHUP);
      ::raise(SIGHUP);
      ::_exit(front.EndRequest() == SIGHUP ? 0 : 3);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(pty.master);
    pty.master = ::open("/dev/null", O_RDONLY);
    ASSERT_EQ(::write(closed[1], "c", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {ready[0], ready[1], closed[0], closed[1]}) ::close(fd);
  }
}

// The first signal asks the program to end at its next wait for input; a second one, for a program
// that does not get there, ends it at once, still with its standard output after the terminal and
// without the screen copies of the run.
TEST(TerminalFront, ASignalEndsTheProgramAtItsNextWaitASecondOneAtOnce) {
  Pty pty;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    VirtualClock clock;
    TerminalFront front(pty.slave, pty.slave);
    PosixHost host;
    Machine machine(HardwareProfile{}, front, clock, host);
    const std::string directory = machine.files().ScratchDirectory();
    if (directory.empty() || !machine.files().CreateScratchFile(directory, "#SCRBUF#.0").IsOpen()) ::_exit(5);
    if (::write(report[1], directory.data(), directory.size()) != ssize_t(directory.size())) ::_exit(6);
    ::close(report[1]);
    machine.WriteStandardOutput("Sicherung unterbrochen: \x84\r\n");
    ::raise(SIGTERM);
    if (front.EndRequest() != SIGTERM) ::_exit(2);
    try {
      Registers r;
      r.set_ah(0x01);  // is a key waiting?
      machine.Interrupt(0x16, r);
      ::_exit(3);
    } catch (const EndRequested& end) {
      if (end.signal != SIGTERM) ::_exit(4);
    }
    ::raise(SIGTERM);
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  char directory[4096];
  ssize_t length = ::read(report[0], directory, sizeof directory);
  ::close(report[0]);
  ASSERT_GT(length, 0);
  EXPECT_FALSE(std::filesystem::exists(std::string(directory, size_t(length))));
  std::string out = pty.Output();
  size_t restored = out.find("\x1b[?1000l");
  ASSERT_NE(restored, std::string::npos);
  EXPECT_NE(out.find("Sicherung unterbrochen: ä", restored), std::string::npos) << out;
}

}  // namespace
}  // namespace pc
