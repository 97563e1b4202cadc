#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/front/frame.h"
#include "pc/front/input_decoder.h"
#include "pc/keys.h"

namespace pc {
namespace {

// What the decoder makes of some input, as text: "k84,00" for a key, "m10,5,1" for the mouse.
std::string Decode(const std::vector<std::string>& chunks, bool flush = false) {
  InputDecoder decoder;
  for (const std::string& chunk : chunks) decoder.Feed(chunk);
  if (flush) decoder.Flush();
  std::string out;
  char text[32];
  while (decoder.HasEvent()) {
    InputEvent e = decoder.Take();
    if (e.kind == InputEvent::Kind::Key) {
      std::snprintf(text, sizeof text, "k%02X,%02X ", e.key.character, e.key.scan);
    } else {
      std::snprintf(text, sizeof text, "m%d,%d,%d ", e.mouse.column, e.mouse.row, e.mouse.buttons);
    }
    out += text;
  }
  return out;
}

TEST(InputDecoder, TranslatesTheTable) {
  struct Case {
    std::vector<std::string> input;
    bool flush;
    std::string expected;
  } cases[] = {
      {{"a"}, false, "k61,1E "},
      {{"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"}, false, "k84,00 k94,00 k81,00 kE1,00 "},
      {{"\xc3", "\x84"}, false, "k8E,00 "},  // Ä split between two reads
      {{"\xc3\x89"}, false, "k90,00 "},        // É
      {{"\r", "\t", "\x7f", "\x08", "\x01"}, false, "k0D,1C k09,0F k08,0E k08,0E k01,1E "},
      {{"\x1b"}, false, ""},  // alone: waits for the escape delay
      {{"\x1b"}, true, "k1B,01 "},
      {{"\x1b[A", "\x1bOA", "\x1b[B", "\x1b[C", "\x1bOD"}, false, "k00,48 k00,48 k00,50 k00,4D k00,4B "},
      {{"\x1b[", "A"}, false, "k00,48 "},
      {{"\x1b", "[", "1", ";5A"}, false, "k00,48 "},
      {{"\x1b[H", "\x1b[F", "\x1bOH", "\x1b[1~", "\x1b[4~"}, false, "k00,47 k00,4F k00,47 k00,47 k00,4F "},
      {{"\x1b[5~", "\x1b[6~", "\x1b[2~", "\x1b[3~"}, false, "k00,49 k00,51 k00,52 k00,53 "},
      {{"\x1bOP", "\x1b[11~", "\x1b[[A", "\x1b[15~", "\x1b[21~"}, false, "k00,3B k00,3B k00,3B k00,3F k00,44 "},
      {{"\x1b[Z"}, false, "k00,0F "},
      {{"\x1b[<0;11;6M", "\x1b[<0;11;6m"}, false, "m10,5,1 m10,5,0 "},
      {{"\x1b[<2;1;1M", "\x1b[<35;4;2M", "\x1b[<2;4;2m"}, false, "m0,0,2 m3,1,2 m3,1,0 "},
      {{"\x1b[<64;5;5M"}, false, ""},  // the wheel
      {{std::string("\x1b[M") + char(32) + char(43) + char(38), std::string("\x1b[M") + char(35) + char(43) + char(38)},
       false, "m10,5,1 m10,5,0 "},
      {{"\x1b[99~b", "\x1b[?1;2c", "\x1bOxc"}, false, "k62,30 k63,2E "},  // unknown sequences give no key
      {{"\x1b[12"}, true, ""},                                             // cut short
      {{"\x1bx", "\x1bQ"}, false, "k00,2D k00,10 "},  // Alt and a letter
      {{"\x1b" "1"}, false, "k1B,01 k31,02 "},  // not a letter: Esc, then the key
      {{"\xff", "\xc3(", "\xe2\x82\xac", "\xed\xa0\x80", "\xe6\x97\xa5"}, false, "k28,0A "},  // bad UTF-8, no cp437
      {{"\xe2\x98\xba"}, false, ""},  // ☺ is in the code page but would be Ctrl+A
      {{"\x1b[" + std::string(40, '1'), "a"}, false, "k61,1E "},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& s : c.input) joined += s;
    EXPECT_EQ(Decode(c.input, c.flush), c.expected) << "input: " << joined;
  }
}

TEST(Cp437, EveryByteRoundTrips) {
  for (int i = 1; i < 256; ++i) {
    auto back = UnicodeToCp437(Cp437ToUnicode(uint8_t(i)));
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(*back, i);
  }
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB\x04\x84\x94\x81\xE1\x8E\x99\x9A\x82"), "╔═╗♦äöüßÄÖÜé");
  EXPECT_EQ(Utf8ToCp437("Grüße €"), "Gr\x81\xE1" "e ?");
}

struct Screen {
  std::vector<uint8_t> cells = std::vector<uint8_t>(4000);
  ScreenImage image;
  Screen(uint8_t character, uint8_t attribute) {
    for (int i = 0; i < 2000; ++i) {
      cells[size_t(i * 2)] = character;
      cells[size_t(i * 2 + 1)] = attribute;
    }
    image.cells = cells.data();
    image.cursorX = 0;
    image.cursorY = 24;
  }
};

TEST(FrameRenderer, SendsOnlyWhatChanged) {
  FrameRenderer renderer;
  Screen screen(' ', 0x17);
  std::string first = renderer.Render(screen.image);
  EXPECT_GT(first.size(), 2000u);
  EXPECT_EQ(renderer.Render(screen.image), "");  // unchanged: nothing

  screen.cells[(12 * 80 + 40) * 2] = 0xC9;  // one cell, a new glyph in another colour
  screen.cells[(12 * 80 + 40) * 2 + 1] = 0x4E;
  std::string one = renderer.Render(screen.image);
  EXPECT_LE(one.size(), 24u) << one;
  EXPECT_NE(one.find("╔"), std::string::npos);
  EXPECT_EQ(renderer.Render(screen.image), "");

  screen.image.cursorX = 5;  // only the cursor moved
  EXPECT_EQ(renderer.Render(screen.image), "\x1b[5C");
}

TEST(FrameRenderer, AFullChangeCostsLittleMoreThanItsGlyphs) {
  FrameRenderer renderer;
  Screen before(' ', 0x07);
  renderer.Render(before.image);
  Screen after(0xB1, 0x1E);
  size_t glyphBytes = 2000 * std::string("▒").size();
  // Rows of alternating colours: one colour change per run of equal attributes.
  int runs = 0;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      uint8_t attribute = (x / 10) % 2 ? 0x4F : 0x1E;
      after.cells[size_t((y * 80 + x) * 2 + 1)] = attribute;
      if (x == 0 || x % 10 == 0) ++runs;
    }
  std::string frame = renderer.Render(after.image);
  EXPECT_LE(frame.size(), glyphBytes * 3 / 2 + size_t(runs) * 12) << frame.size();
}

TEST(FrameRenderer, ColoursBrightAndBlink) {
  TerminalCapabilities eight;
  eight.colours = 8;
  FrameRenderer renderer(eight);
  Screen screen('x', 0x1E);  // yellow on blue: bold brown on blue
  EXPECT_NE(renderer.Render(screen.image).find("\x1b[0;1;33;44m"), std::string::npos);

  FrameRenderer sixteen;
  Screen blink('x', 0x9C);  // blinking light red on blue
  EXPECT_NE(sixteen.Render(blink.image).find("\x1b[0;5;91;44m"), std::string::npos);
  blink.image.blink = false;  // bit 7 as a bright background
  EXPECT_NE(sixteen.Render(blink.image).find("\x1b[0;91;104m"), std::string::npos);
}

}  // namespace
}  // namespace pc
