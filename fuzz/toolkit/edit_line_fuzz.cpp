// Any keys into the line editor and the date field at any place of the screen: no crash, the
// text never longer than its field, Esc gives the text back as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/testing.h"
#include "pc/testing_host.h"
#include "toolkit/dates.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  pc::testing::MemoryHost disk;  // the screens' copies too: nothing reaches the real disk
  pc::testing::ScriptedPc pc(pc::testing::TestProfile(), disk);
  toolkit::Toolkit tk(pc.machine);
  toolkit::InitialiseToolkit(tk);
  const uint8_t x = data[0] % 80, y = data[1] % 25, max = data[2];
  const bool showExisting = data[3] & 1, dateField = data[3] & 2;
  for (size_t i = 4; i + 1 < size; i += 2) pc.Key(data[i], data[i + 1]);

  const std::string original(data[3] >> 2, 'a');
  std::string text = original;
  toolkit::GotoXY(tk, x, y);
  bool ended = !pc.RunUntilInputWait([&] {
    if (dateField) {
      toolkit::DateRecord date = toolkit::DateInput(tk, toolkit::DateRecord{});
      if (date.day != 0 && !toolkit::IsValidDate(date)) std::abort();
    } else {
      toolkit::EditLine(tk, text, showExisting, max);
    }
  });
  if (ended && !dateField) {
    if (toolkit::LastKey(tk).character == toolkit::key::kEsc) {
      if (text != original) std::abort();
    } else if (text.size() > max) {
      std::abort();
    }
  }
  toolkit::DateRecord parsed = toolkit::ParseDate(text);
  toolkit::FormatDate(parsed, data[2] % 6);
  return 0;
}
