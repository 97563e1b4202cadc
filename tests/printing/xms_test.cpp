/*
 * Exercises the XMS calls on a scripted PC whose hardware profile sets how many kilobytes of
 * extended memory exist; with 0 the driver counts as absent. The memory tests keep the order the
 * calls need: connect, allocate, move data, free. Success or failure of a call is read from
 * XmsError in the shared XmsAccess, where 0 means no error. The remaining checks pin down the move
 * descriptor byte by byte and the table that turns error codes into names.
 */
#include <gtest/gtest.h>

#include "pc/testing.h"
#include "printing/xms.h"
#include "tiff_support.h"

namespace printing {
namespace {

using testing::ExitOf;

TEST(Xms, WithoutDriverTheProgramEndsWithCode1) {
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.xmsKilobytes = 0;
  pc::testing::ScriptedPc pc(profile);
  const pc::ProgramExit exit = ExitOf([&] { XmsInit(pc.machine); });
  EXPECT_EQ(exit.code, 1);
  EXPECT_EQ(exit.message, "XMS not accessible, program aborted !\r\n");
}

TEST(Xms, WithoutDriverTheConnectionAnswersTheFailure) {
  // 0 KB must answer the failure, 64 KB must answer none and fill in the driver entry. The failure
  // carries the same code and text with which XmsInit ends the program.
  for (uint16_t kilobytes : {uint16_t(0), uint16_t(64)}) {
    pc::HardwareProfile profile = pc::testing::TestProfile();
    profile.xmsKilobytes = kilobytes;
    pc::testing::ScriptedPc pc(profile);
    XmsAccess xms;
    const std::optional<pc::Failure> failure = XmsConnect(pc.machine, xms);
    EXPECT_EQ(failure.has_value(), kilobytes == 0);
    if (failure) {
      EXPECT_EQ(*failure, pc::Failure::InternalError(1, "XMS not accessible, program aborted !\r\n"));
    } else {
      EXPECT_FALSE(xms.driverEntry.IsNull());
    }
  }
}

TEST(Xms, AllocatesStoresLoadsAndFrees) {
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.xmsKilobytes = 64;
  pc::testing::ScriptedPc pc(profile);
  XmsAccess xms = XmsInit(pc.machine);
  EXPECT_EQ(xms.XmsError, 0);
  EXPECT_EQ(XmsQueryFree(xms).largestBlockKb, 64);

  const uint16_t handle = XmsAllocate(xms, 40);
  ASSERT_EQ(xms.XmsError, 0);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(XmsQueryFree(xms).totalKb, 24);

  // More than one transfer area, at an offset, and an odd count.
  std::vector<uint8_t> bytes(kXmsTransferBytes + 301);
  // i * 7 alone repeats every 256 bytes, so data landing 256 bytes off would still compare equal.
  // Adding i / 251 makes bytes that far apart differ.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  XmsStore(xms, handle, 1000, bytes);
  ASSERT_EQ(xms.XmsError, 0);
  std::vector<uint8_t> back(bytes.size());
  XmsLoad(xms, handle, 1000, back);
  ASSERT_EQ(xms.XmsError, 0);
  EXPECT_EQ(back, bytes);

  XmsFree(xms, handle);
  EXPECT_EQ(xms.XmsError, 0);
  EXPECT_EQ(XmsQueryFree(xms).totalKb, 64);
}

TEST(Xms, MoveDescriptorHoldsLengthInBytesHandlesAndOffsets) {
  pc::testing::ScriptedPc pc;
  XmsAccess xms = XmsInit(pc.machine);
  const uint16_t handle = XmsAllocate(xms, 1);
  XmsMove(xms, handle, 0x10, kConventionalMemory, ConventionalOffset(kXmsTransferArea), 0);
  EXPECT_EQ(xms.XmsError, 0);
  const uint8_t* d = pc.machine.memory().Linear(kXmsMoveDescriptor.Linear());
  const std::vector<uint8_t> descriptor(d, d + 16);
  // In order: four bytes of length, source handle, four bytes of source offset, destination
  // handle, destination offset. Conventional memory has handle 0 and its offset is a real-mode
  // pointer, offset word first, here 9001:0000.
  const std::vector<uint8_t> expected = {0, 0, 0, 0, uint8_t(handle), uint8_t(handle >> 8), 0x10, 0, 0, 0,
                                         0, 0, 0x00, 0x00, 0x01, 0x90};
  EXPECT_EQ(descriptor, expected);

  // The count is in words and the descriptor holds bytes, so 0x1234 becomes 0x2468, which is 9320
  // bytes against a block of 1024. The descriptor is filled in even though the move fails.
  XmsMove(xms, handle, 0, kConventionalMemory, ConventionalOffset(kXmsTransferArea), 0x1234);
  EXPECT_EQ(d[0] | d[1] << 8, 0x2468);
  EXPECT_EQ(xms.XmsError, 0xA7);  // longer than the 1 KB block
}

TEST(Xms, FailuresAreReportedWithTheirNameAndCode) {
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.xmsKilobytes = 64;
  pc::testing::ScriptedPc pc(profile);
  XmsAccess xms = XmsInit(pc.machine);
  EXPECT_EQ(XmsAllocate(xms, 65), 0);
  EXPECT_EQ(xms.XmsError, 0xA0);
  pc::ProgramExit exit = ExitOf([&] { XmsReportError(xms); });
  EXPECT_EQ(exit.code, 160);
  EXPECT_EQ(exit.message, "\r\nXMS error 160: out of memory\r\n");

  XmsFree(xms, 77);
  EXPECT_EQ(xms.XmsError, 0xA2);
  EXPECT_EQ(ExitOf([&] { XmsReportError(xms); }).message, "\r\nXMS error 162: invalid handle\r\n");
}

TEST(Xms, ErrorNamesCoverEveryCodeOfTheRange) {
  // Codes 0x80 to 0xA9 make 42 entries. This must hold before the loop below uses code minus first
  // code as an index; codes without a name show as "$" and their hex digits.
  ASSERT_EQ(XmsErrorNames.size(), 42u);
  const std::vector<std::pair<uint8_t, std::string_view>> names = {
      {0x80, "not implemented"}, {0x81, "virtual disk found"}, {0x82, "a20"}, {0x83, "$83"},
      {0x8D, "$8D"}, {0x8E, "general"}, {0x8F, "unrecoverable"}, {0x93, "$93"}, {0x94, "a20 still on"},
      {0x9F, "$9F"}, {0xA0, "out of memory"}, {0xA1, "out of handles"}, {0xA3, "source handle invalid"},
      {0xA4, "source offset invalid"}, {0xA5, "destination handle invalid"},
      {0xA6, "destination offset invalid"}, {0xA7, "length for copy invalid"}, {0xA8, "overlap"},
      {0xA9, "parity"}};
  for (const auto& [code, name] : names) EXPECT_EQ(XmsErrorNames[code - kFirstXmsErrorCode], name) << int(code);
  for (std::string_view name : XmsErrorNames) EXPECT_LE(name.size(), 30u);
}

}  // namespace
}  // namespace printing
