// A test PC with the toolkit and the XMS access, and helpers to read a TIFF image into a block
// and the block back, and to catch the end of the program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc/testing.h"
#include "printing/tiff.h"
#include "tiff_builder.h"
#include "printing/xms.h"
#include "toolkit/toolkit.h"

namespace printing::testing {

using formats::testing::EntryOf;
using formats::testing::kImageDataOffset;
using formats::testing::RemoveEntry;
using formats::testing::SmallBilevel;
using formats::testing::TestEntry;
using formats::testing::TestTiff;

inline std::string Fixture(const std::string& name) { return std::string(TIFF_FIXTURES) + "/" + name; }

// What ended the program; a failure when it did not end.
inline pc::ProgramExit ExitOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc::ProgramExit& exit) {
    return exit;
  }
  ADD_FAILURE() << "the program did not end";
  return {-1, ""};
}

struct Block {
  int32_t result = 0;
  uint16_t rowBits = 0, rows = 0;
  std::vector<uint8_t> bytes;  // rows × (rowBits + 7) / 8
};

struct TiffPc {
  explicit TiffPc(pc::HardwareProfile profile = pc::testing::TestProfile()) : pc(std::move(profile)) {}

  pc::testing::ScriptedPc pc;
  toolkit::Toolkit tk{pc.machine};
  XmsAccess xms = XmsInit(pc.machine);
  std::vector<uint8_t> bytes;  // the file of Parse

  TiffImage Parse(std::vector<uint8_t> file) {
    bytes = std::move(file);
    TiffImage image;
    image.file = TiffFileInMemory(bytes);
    if (std::optional<pc::Failure> failure = ParseTiff(tk, image)) pc::EndWith(*failure);
    return image;
  }

  TiffImage Open(const std::string& path) {
    TiffImage image;
    if (std::optional<pc::Failure> failure = OpenTiff(tk, path.substr(0, path.size() - 4), image)) pc::EndWith(*failure);
    return image;
  }

  // Reads the rectangle into a block, copies the block out and frees it.
  Block Read(TiffImage& image, uint16_t x1 = 0, uint16_t y1 = 0, uint16_t x2 = kTiffToEnd, uint16_t y2 = kTiffToEnd) {
    Block block;
    pc::Failure failure;
    block.result = ReadTiffRegion(tk, xms, x1, y1, x2, y2, image, failure);
    if (block.result == kTiffFailed) pc::EndWith(failure);
    if (block.result < 0) return block;
    block.rowBits = x1;
    block.rows = y1;
    block.bytes.resize(size_t((x1 + 7) / 8) * y1);
    XmsLoad(xms, uint16_t(block.result), 0, block.bytes);
    EXPECT_EQ(xms.XmsError, 0);
    XmsFree(xms, uint16_t(block.result));
    return block;
  }

  std::string Output() { return pc.machine.TakeStandardOutput(); }
  size_t Beeps() const {
    size_t n = 0;
    for (const auto& tone : pc.front.tones()) n += tone.hertz == 1000;
    return n;
  }
};

}  // namespace printing::testing
