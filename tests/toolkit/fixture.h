// A fresh scripted PC with an initialised toolkit for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pc/keys.h"
#include "pc/testing.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace toolkit {

class ToolkitFixture : public ::testing::Test {
 protected:
  explicit ToolkitFixture(pc::HardwareProfile profile = pc::testing::TestProfile())
      : pc(std::move(profile)), tk(pc.machine) {}
  void SetUp() override { InitialiseToolkit(tk); }

  // Every cell of page 0 a different character and attribute, so a misplaced cell shows.
  void FillPattern(uint16_t segment = 0xB800, uint8_t page = 0) {
    for (int i = 0; i < 2000; ++i) {
      pc.machine.memory().Byte(segment, uint16_t(page * 4096 + i * 2)) = uint8_t('A' + i % 26);
      pc.machine.memory().Byte(segment, uint16_t(page * 4096 + i * 2 + 1)) = uint8_t(i % 251);
    }
  }
  std::string PageBytes(uint16_t segment = 0xB800, uint8_t page = 0) const {
    const uint8_t* p = pc.machine.memory().Linear((uint32_t(segment) << 4) + page * 4096u);
    return std::string(reinterpret_cast<const char*>(p), 4000);
  }
  // A left click that the key-or-click reader sees held for one reading, then the release.
  void HeldClick(int x, int y, uint8_t buttons = 1) {
    pc.MoveMouse(x, y, buttons);
    pc.MoveMouse(x, y, buttons);
    pc.MoveMouse(x, y, 0);
  }
  // Runs `body`, which must end before the queued input runs out.
  template <typename Body>
  void RunToEnd(Body body) {
    ASSERT_FALSE(pc.RunUntilInputWait(body)) << "waited for more input";
  }

  static std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
  }

  pc::testing::ScriptedPc pc;
  Toolkit tk;
};

}  // namespace toolkit
