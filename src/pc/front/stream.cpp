/*
 * Writes code page 437 text to a descriptor as UTF-8 and turns a byte stream into key presses.
 * Poll hands out decoded keys first and reads more only when none are left. Once the input has
 * ended, each wait yields Esc.
 */
#include "pc/front/stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace pc {

void WriteCp437Text(int fd, std::string_view cp437) {
  std::string text;
  for (size_t i = 0; i < cp437.size(); ++i) {
    // Only a CR directly before an LF is dropped; a CR on its own stays.
    if (cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    text += cp437[i];
  }
  std::string utf8 = Cp437ToUtf8(text);
  size_t done = 0;
  while (done < utf8.size()) {
    ssize_t n = ::write(fd, utf8.data() + done, utf8.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Any other failure gives up, and the rest of the text is lost without a report.
    if (n <= 0) break;
    done += size_t(n);
  }
}

bool StreamFront::TakeStandardOutputNow(std::string_view cp437) {
  WriteCp437Text(STDOUT_FILENO, cp437);
  return true;
}

std::optional<InputEvent> StreamFront::Poll(std::chrono::milliseconds timeout) {
  for (;;) {
    while (decoder_.HasEvent()) {
      InputEvent e = decoder_.Take();
      if (e.kind == InputEvent::Kind::Key) return e;  // a pipe sends no mouse
    }
    if (ended_) {
      if (timeout.count() == 0) return std::nullopt;  // only a look: nothing is there
      InputEvent e;
      e.key = KeyPress{keys::kEscape, 0x01};
      return e;
    }
    pollfd p{in_, POLLIN, 0};
    int ready = ::poll(&p, 1, int(timeout.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Flushed before the end is marked, so a last lone ESC still comes out as a key.
      decoder_.Flush();
      ended_ = true;
      continue;
    }
    // Text from a pipe has no escape sequences to wait for: a lone ESC is the Esc key at once.
    decoder_.Feed(std::string_view(buffer, size_t(n)));
    // A sequence may be split between two reads: if more bytes arrive within the delay, the
    // partial one is kept and the next read continues it.
    if (decoder_.HasPartial() && !decoder_.HasEvent()) {
      pollfd more{in_, POLLIN, 0};
      if (::poll(&more, 1, int(InputDecoder::kEscapeDelay.count())) == 0) decoder_.Flush();
    }
  }
}

void StreamFront::Tone(unsigned, unsigned) {
  if (::isatty(STDERR_FILENO)) (void)!::write(STDERR_FILENO, "\a", 1);
}

}  // namespace pc
