// Terminal input is outside input: any bytes, split anywhere, must give keys and mouse reports
// within their ranges and never hang or crash the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pc/cp437.h"
#include "pc/front/input_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the reads are split.
  size_t step = data[0] % 7 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  pc::InputDecoder decoder;
  for (size_t at = 0; at < bytes.size(); at += step) {
    decoder.Feed(bytes.substr(at, step));
    while (decoder.HasEvent()) {
      pc::InputEvent e = decoder.Take();
      if (e.kind == pc::InputEvent::Kind::Mouse && (e.mouse.column < 0 || e.mouse.row < 0 || e.mouse.buttons > 3))
        std::abort();
      if (e.kind == pc::InputEvent::Kind::Key && e.key.character == 0 && e.key.scan == 0) std::abort();
    }
  }
  decoder.Flush();
  if (decoder.HasPartial()) std::abort();
  (void)pc::Utf8ToCp437(bytes);
  return 0;
}
