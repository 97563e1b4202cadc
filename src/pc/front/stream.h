// A front end that draws nothing and reads keys from a byte stream (standard input): the PC of
// DRUCKEN when its standard output is no terminal, and of the programs that find no display.
#pragma once

#include "pc/front/input_decoder.h"
#include "pc/pc.h"

namespace pc {

// Code page 437 text on a descriptor as a Linux program writes it: UTF-8, LF for CR LF.
void WriteCp437Text(int fd, std::string_view cp437);

class StreamFront : public Front {
 public:
  explicit StreamFront(int in) : in_(in) {}

  void Present(const ScreenImage&) override {}
  // UTF-8 text becomes keys (a line end is Enter). At the end of the input every wait gets the
  // Esc key (27, scan 1): the callers' abort, so a script never hangs on a question.
  std::optional<InputEvent> Poll(std::chrono::milliseconds timeout) override;
  void Tone(unsigned hertz, unsigned milliseconds) override;
  // Nothing is drawn, so standard output goes out at once (UTF-8, Linux line ends).
  bool TakeStandardOutputNow(std::string_view cp437) override;

 private:
  int in_;
  bool ended_ = false;
  InputDecoder decoder_;
};

}  // namespace pc
