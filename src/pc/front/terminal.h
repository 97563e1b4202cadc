// The terminal front end: shows the PC's text screen in a real terminal and turns what the user
// types and clicks into key presses and mouse reports.
#pragma once

#include <termios.h>

#include <array>
#include <string>

#include "pc/front/frame.h"
#include "pc/front/input_decoder.h"
#include "pc/pc.h"

namespace pc {

class TerminalFront : public Front {
 public:
  // Takes over the terminal on these descriptors (raw input, the alternate screen, mouse
  // reports); throws std::runtime_error when they are no terminal terminfo knows.
  TerminalFront(int in, int out);
  ~TerminalFront() override;  // the terminal as it was, however the program ends
  TerminalFront(const TerminalFront&) = delete;
  TerminalFront& operator=(const TerminalFront&) = delete;

  void Present(const ScreenImage& screen) override;
  std::optional<InputEvent> Poll(std::chrono::milliseconds timeout) override;
  void Tone(unsigned hertz, unsigned milliseconds) override;
  void Suspend() override;
  void Resume() override;
  // Standard output stays with the machine; a copy is written when a signal ends the program
  // before the runner can.
  bool TakeStandardOutputNow(std::string_view cp437) override;
  // Ctrl+C, a hang-up and a termination signal ask the program to end at its next wait for
  // input; a second Ctrl+C or termination signal, or a quit signal, ends it at once. A hang-up is
  // never the second: a closed terminal sends several. Ctrl+C while a child program has the
  // terminal is the child's alone.
  int EndRequest() const override;

  // Puts the terminal back now (the destructor does it too; twice does no harm).
  void Restore();
  size_t bytesWritten() const { return bytesWritten_; }

 private:
  void Enter();
  void Write(const std::string& bytes);
  bool LargeEnough();
  void Redraw();

  int in_, out_;
  termios saved_{};
  bool active_ = false;
  TerminalCapabilities caps_;
  std::string enterSequence_, leaveSequence_;
  FrameRenderer renderer_;
  InputDecoder decoder_;
  std::array<uint8_t, 4000> shown_{};  // the last screen the PC presented
  ScreenImage last_;
  bool havePresented_ = false;
  bool noticeShown_ = false;
  size_t bytesWritten_ = 0;
  std::chrono::steady_clock::time_point lastInput_{};
};

}  // namespace pc
