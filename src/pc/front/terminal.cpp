#include "pc/front/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "pc/cp437.h"
#include "pc/run_directory.h"

namespace pc {
namespace {

// The one terminal this process has taken over, for the signal handlers: they put it back (and
// take the run's screen copies away) before the signal ends the program. Only async-signal-safe
// calls there.
struct SignalRestore {
  int fd = -1;
  termios saved{};
  char leave[256] = {};
  size_t leaveLength = 0;
};
SignalRestore g_restore;
std::atomic<bool> g_restoreArmed{false};
volatile sig_atomic_t g_endSignal = 0;  // the first request to end, for the program's next wait
// While a child program owns the terminal, Ctrl+C is the child's: it does not end the program.
volatile sig_atomic_t g_childOwnsTerminal = 0;
int g_wakePipe[2] = {-1, -1};  // the window size changed
// The program's standard output so far (UTF-8), for the handlers to write after the terminal is
// put back; changed only with the fatal signals blocked, so a handler never sees it half done.
std::string g_deferredOutput;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t FatalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kFatalSignals) sigaddset(&set, s);
  return set;
}

void OnFatalSignal(int signal) {
  if (signal == SIGINT && g_childOwnsTerminal) return;
  if (signal != SIGQUIT && g_endSignal == 0) {
    g_endSignal = signal;
    int saved = errno;
    if (g_wakePipe[1] >= 0) (void)!::write(g_wakePipe[1], "e", 1);
    errno = saved;
    return;
  }
  // A terminal that goes away hangs up more than once (our poll finds the input gone, the kernel
  // signals when the session's shell ends, a shell passes its own on): the end it asked for goes
  // on, with the save, and nobody is left at the terminal to insist.
  if (signal == SIGHUP) return;
  if (g_restoreArmed.exchange(false)) {
    (void)!::write(g_restore.fd, g_restore.leave, g_restore.leaveLength);
    ::tcsetattr(g_restore.fd, TCSAFLUSH, &g_restore.saved);
  }
  if (!g_deferredOutput.empty()) (void)!::write(g_restore.fd, g_deferredOutput.data(), g_deferredOutput.size());
  RemoveRunDirectoryNow();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void SetDeferredOutput(const std::function<void(std::string&)>& change) {
  sigset_t fatal = FatalSignals(), before;
  ::sigprocmask(SIG_BLOCK, &fatal, &before);
  change(g_deferredOutput);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void OnResize(int) {
  int saved = errno;
  if (g_wakePipe[1] >= 0) (void)!::write(g_wakePipe[1], "w", 1);
  errno = saved;
}

std::string Capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

// Mouse reports with every movement, in the SGR form where the terminal has it (X10 otherwise).
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

}  // namespace

TerminalFront::TerminalFront(int in, int out) : in_(in), out_(out) {
  if (!::isatty(in_) || !::isatty(out_)) throw std::runtime_error("not a terminal");
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') throw std::runtime_error("TERM is not set");
  int error = 0;
  if (setupterm(type, out_, &error) != OK) {
    std::string shown = type;
    for (char& c : shown)
      if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    throw std::runtime_error(error == -1  ? "the terminfo database cannot be found (TERM=" + shown + ")"
                             : error == 1 ? "TERM=" + shown + " is a hardcopy terminal"
                                          : "TERM=" + shown + " is a terminal type that terminfo does not know");
  }
  int colours = tigetnum(const_cast<char*>("colors"));
  caps_.colours = colours >= 16 ? 16 : 8;
  if (std::string s = Capability("cnorm"); !s.empty()) caps_.showCursor = s;
  if (std::string s = Capability("civis"); !s.empty()) caps_.hideCursor = s;
  renderer_ = FrameRenderer(caps_);
  enterSequence_ = Capability("smcup") + "\x1b[m" + Capability("clear") + kMouseOn;
  leaveSequence_ = std::string(kMouseOff) + "\x1b[m" + caps_.showCursor + Capability("rmcup");
  if (::tcgetattr(in_, &saved_) != 0) throw std::runtime_error("cannot read the terminal settings");

  g_restore.fd = out_;
  g_restore.saved = saved_;
  g_restore.leaveLength = std::min(leaveSequence_.size(), sizeof g_restore.leave);
  std::memcpy(g_restore.leave, leaveSequence_.data(), g_restore.leaveLength);
  if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  for (int s : kFatalSignals) ::sigaction(s, &fatal, nullptr);
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  resize.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &resize, nullptr);
  Enter();
}

TerminalFront::~TerminalFront() {
  Restore();
  SetDeferredOutput([](std::string& output) { output.clear(); });  // the runner has written it
}

int TerminalFront::EndRequest() const { return g_endSignal; }

bool TerminalFront::TakeStandardOutputNow(std::string_view cp437) {
  std::string utf8 = Cp437ToUtf8(cp437);
  SetDeferredOutput([&utf8](std::string& output) { output += utf8; });
  return false;  // the machine keeps it for the end of the program as well
}

void TerminalFront::Enter() {
  termios raw = saved_;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl+C still ends the program, as the break key did
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl+Z is a key: a stopped program would leave the terminal raw
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(in_, TCSAFLUSH, &raw);
  Write(enterSequence_);
  renderer_.Invalidate();
  noticeShown_ = false;
  active_ = true;
  g_restoreArmed = true;
}

void TerminalFront::Restore() {
  if (!active_) return;
  g_restoreArmed = false;
  Write(leaveSequence_);
  ::tcsetattr(in_, TCSAFLUSH, &saved_);
  active_ = false;
}

void TerminalFront::Suspend() {
  Restore();
  g_childOwnsTerminal = 1;
}

void TerminalFront::Resume() {
  g_childOwnsTerminal = 0;
  Enter();
  Redraw();
}

void TerminalFront::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{out_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal has gone; nothing more to show
    }
    done += size_t(n);
  }
  bytesWritten_ += bytes.size();
}

bool TerminalFront::LargeEnough() {
  winsize size{};
  if (::ioctl(out_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return true;  // size unknown: try
  if (size.ws_col >= 80 && size.ws_row >= 25) {
    if (noticeShown_) {
      noticeShown_ = false;
      Write("\x1b[m\x1b[H\x1b[2J");
      renderer_.Invalidate();
    }
    return true;
  }
  if (!noticeShown_) {
    std::string notice = "Terminal zu klein: mindestens 80 x 25 Zeichen / terminal too small: 80 x 25 needed";
    notice.resize(std::min<size_t>(notice.size(), size.ws_col));
    Write("\x1b[m\x1b[H\x1b[2J" + notice + caps_.hideCursor);
    noticeShown_ = true;
    renderer_.Invalidate();
  }
  return false;
}

void TerminalFront::Redraw() {
  if (!havePresented_ || !active_) return;
  ScreenImage image = last_;
  image.cells = shown_.data();
  if (!LargeEnough()) return;
  Write(renderer_.Render(image));
}

void TerminalFront::Present(const ScreenImage& screen) {
  std::memcpy(shown_.data(), screen.cells, shown_.size());
  last_ = screen;
  havePresented_ = true;
  Redraw();
}

std::optional<InputEvent> TerminalFront::Poll(std::chrono::milliseconds timeout) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + timeout;
  for (;;) {
    if (g_endSignal != 0) return std::nullopt;
    if (decoder_.HasEvent()) {
      InputEvent e = decoder_.Take();
      if (!noticeShown_) return e;  // what is typed at a screen nobody sees is dropped
      continue;
    }
    auto now = steady_clock::now();
    // A sequence cut short waits only until the escape delay after its last byte.
    bool partial = decoder_.HasPartial();
    auto until = partial ? std::min(deadline, lastInput_ + InputDecoder::kEscapeDelay) : deadline;
    auto wait = std::chrono::duration_cast<milliseconds>(until - now);
    if (wait.count() < 0) wait = milliseconds(0);
    if (until > now && wait.count() == 0) wait = milliseconds(1);
    pollfd fds[2] = {{in_, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
    int ready = ::poll(fds, g_wakePipe[0] >= 0 ? 2 : 1, int(wait.count()));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (::read(g_wakePipe[0], drain, sizeof drain) > 0) {
      }
      Redraw();  // bigger again, or smaller: the notice
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[4096];
      ssize_t n = ::read(in_, buffer, sizeof buffer);
      if (n > 0) {
        lastInput_ = steady_clock::now();
        decoder_.Feed(std::string_view(buffer, size_t(n)));
        continue;
      }
      if (fds[0].revents & (POLLHUP | POLLERR)) {
        // The terminal has gone away: the program ends as by a hang-up.
        Restore();
        ::raise(SIGHUP);
        return std::nullopt;
      }
    }
    now = steady_clock::now();
    if (partial && now >= lastInput_ + InputDecoder::kEscapeDelay) {
      decoder_.Flush();
      continue;
    }
    if (now >= deadline) return std::nullopt;
  }
}

void TerminalFront::Tone(unsigned, unsigned) {
  if (active_) Write("\a");
}

}  // namespace pc
