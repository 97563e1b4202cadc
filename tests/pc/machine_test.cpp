#include <gtest/gtest.h>

#include "pc/keys.h"
#include "pc/testing.h"

namespace pc {
namespace {

using testing::ScriptedPc;
constexpr uint16_t kBios = address::kBiosDataSegment;

uint16_t ReadKey(ScriptedPc& pc) {
  Registers r;
  r.set_ah(0x00);
  return pc.Call(0x16, r).ax;
}

TEST(BiosDataArea, IsSetUpFromTheProfile) {
  HardwareProfile profile = testing::TestProfile();
  profile.printers = {PrinterPort{""}, PrinterPort{""}};
  ScriptedPc pc(profile);
  const Memory& m = pc.machine.memory();
  EXPECT_EQ(m.Word(kBios, address::kKeyboardHead), 0x1E);
  EXPECT_EQ(m.Word(kBios, address::kKeyboardTail), 0x1E);
  EXPECT_EQ(m.Word(kBios, address::kVideoBufferLength), 4096);
  EXPECT_EQ(m.Word(kBios, address::kCrtPort), 0x3D4);
  EXPECT_NE(m.Word(kBios, 0x08), 0);
  EXPECT_NE(m.Word(kBios, 0x0A), 0);
  EXPECT_EQ(m.Word(kBios, 0x0C), 0);
  EXPECT_EQ(m.Word(kBios, address::kEquipmentWord) & 0xC030, 0x8020);  // two printers, colour 80x25
}

TEST(Keyboard, RingWrapsBetweenOffsets30And60) {
  ScriptedPc pc;
  // Forty keys through a ring of sixteen slots: head and tail pass the end several times.
  for (int i = 0; i < 40; ++i) {
    uint8_t c = uint8_t('A' + i % 26);
    ASSERT_TRUE(pc.machine.PushKey(KeyPress{c, 0x1E}));
    uint16_t tail = pc.machine.memory().Word(kBios, address::kKeyboardTail);
    EXPECT_GE(tail, 30);
    EXPECT_LE(tail, 60);
    EXPECT_EQ(ReadKey(pc), uint16_t(0x1E00 | c));
  }
  // Fifteen keys fill it; the sixteenth would make head equal tail and is refused.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc.machine.PushKey(KeyPress{'x', 0}));
  EXPECT_FALSE(pc.machine.PushKey(KeyPress{'y', 0}));
}

TEST(Keyboard, ExtendedKeyIsCharacterZeroWithItsScanCode) {
  ScriptedPc pc;
  pc.Extended(keys::kUp);
  pc.Key('a');
  Registers r;
  r.set_ah(0x01);
  r = pc.Call(0x16, r);  // polling takes the queued key into the ring
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.ax, 0x4800);
  EXPECT_EQ(ReadKey(pc), 0x4800);
  EXPECT_EQ(ReadKey(pc), 0x1E61);
  EXPECT_TRUE(pc.RunUntilInputWait([&] { ReadKey(pc); }));
}

TEST(Keyboard, PollingAnEmptyQueueEndsTheRunOnlyWhenTheProgramKeepsWaiting) {
  ScriptedPc pc;
  Registers r;
  r.set_ah(0x01);
  EXPECT_TRUE(pc.Call(0x16, r).zero());  // one look at an empty ring is not waiting
  int polls = 0;
  EXPECT_TRUE(pc.RunUntilInputWait([&] {
    for (;; ++polls) pc.Call(0x16, r);
  }));
  EXPECT_GT(polls, 2);
  EXPECT_LT(polls, 50);
}

TEST(Video, ABusyProgramIsShownWithoutWaitingForInput) {
  ScriptedPc pc;
  Registers status;
  status.set_ah(0x02);  // a printout polls the printer between its lines, never the keyboard
  pc.Call(0x17, status);
  int shown = pc.front.presents();
  pc.Call(0x17, status);
  EXPECT_EQ(pc.front.presents(), shown);  // not at every call
  pc.clock.Advance(std::chrono::milliseconds(60));
  pc.Call(0x17, status);
  EXPECT_EQ(pc.front.presents(), shown + 1);
}

TEST(Video, ScrollFillsWithTheAttribute) {
  ScriptedPc pc;
  Memory& m = pc.machine.memory();
  for (int y = 0; y < 25; ++y) m.Byte(0xB800, uint16_t(y * 160)) = uint8_t('a' + y);
  Registers r;
  r.ax = 0x0602;  // up two lines
  r.bx = 0x1E00;
  r.cx = 0x0000;
  r.dx = 0x184F;
  pc.Call(0x10, r);
  EXPECT_EQ(pc.Char(0, 0), 'c');
  EXPECT_EQ(pc.Char(0, 22), 'y');
  EXPECT_EQ(pc.Char(0, 23), ' ');
  EXPECT_EQ(pc.Attr(5, 24), 0x1E);
  EXPECT_EQ(pc.Attr(5, 22), 0x07);
  r.ax = 0x0701;  // down one line in a window of columns 10..20, rows 5..7
  r.bx = 0x4F00;
  r.cx = 0x050A;
  r.dx = 0x0714;
  m.Byte(0xB800, 5 * 160 + 20) = 'Q';
  pc.Call(0x10, r);
  EXPECT_EQ(pc.Char(10, 6), 'Q');
  EXPECT_EQ(pc.Attr(10, 5), 0x4F);
  EXPECT_EQ(pc.Attr(9, 5), 0x07);
  r.ax = 0x0600;  // 0 lines blanks the window; coordinates beyond the screen are clamped
  r.bx = 0x2000;
  r.cx = 0x1800;
  r.dx = 0xFFFF;
  pc.Call(0x10, r);
  EXPECT_EQ(pc.Attr(79, 24), 0x20);
}

TEST(Video, CursorPerPageAndActivePage) {
  ScriptedPc pc;
  Registers r;
  r.set_ah(0x02);
  r.set_bh(1);
  r.dx = 0x0A05;  // row 10, column 5 on page 1
  pc.Call(0x10, r);
  r.set_bh(0);
  r.dx = 0x0102;
  pc.Call(0x10, r);
  r = Registers{};
  r.set_ah(0x03);
  r.set_bh(1);
  EXPECT_EQ(pc.Call(0x10, r).dx, 0x0A05);
  r.set_bh(0);
  EXPECT_EQ(pc.Call(0x10, r).dx, 0x0102);
  EXPECT_EQ(pc.CursorX(), 2);
  r = Registers{};
  r.ax = 0x0501;
  pc.Call(0x10, r);
  EXPECT_EQ(pc.machine.ActivePage(), 1);
  EXPECT_EQ(pc.CursorX(), 5);
  EXPECT_EQ(pc.CursorY(), 10);
  // The CRT controller's cursor address follows the page shown.
  pc.machine.Out(0x3D4, 0x0E);
  uint16_t at = uint16_t(pc.machine.In(0x3D5) << 8);
  pc.machine.Out(0x3D4, 0x0F);
  at |= pc.machine.In(0x3D5);
  EXPECT_EQ(at, 2048 + 10 * 80 + 5);
  r = Registers{};
  r.set_ah(0x0F);
  r = pc.Call(0x10, r);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 1);
}

TEST(Video, TeletypeScrollsAtTheBottom) {
  ScriptedPc pc;
  pc.machine.WriteStandardOutput("one\r\n");
  EXPECT_EQ(pc.Row(0).substr(0, 4), "one ");
  Registers r;
  r.set_ah(0x02);
  r.dx = 0x1800;
  pc.Call(0x10, r);
  pc.machine.WriteStandardOutput("last\r\n");
  EXPECT_EQ(pc.Row(23).substr(0, 5), "last ");
  EXPECT_EQ(pc.CursorY(), 24);
  EXPECT_EQ(pc.machine.TakeStandardOutput(), "one\r\nlast\r\n");
}

}  // namespace
}  // namespace pc
