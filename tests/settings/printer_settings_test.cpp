// DRUCKER.KNF through the machine's files: made with the defaults, read whole, the active printer
// read alone, and every failure answered as a value.
#include "settings/printer_settings.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "test_support.h"

namespace settings {
namespace {

using testing_support::DiskKind;
using testing_support::TestDisk;

// Goes through the three states a start can meet: no file, an empty one and one with the user's
// own settings. The last is then read back whole and by its active printer alone.
TEST(PrinterSettingsTest, TheDefaultsAreWrittenOnlyWhereThereAreNone) {
  TestDisk disk(DiskKind::Memory);
  const std::string defaults = formats::EncodePrinterConfiguration(formats::DefaultPrinterConfiguration());
  EnsurePrinterSettings(disk.Files());
  EXPECT_EQ(disk.Read("DRUCKER.KNF"), defaults);

  disk.Write("DRUCKER.KNF", "");  // an empty file counts as none
  EnsurePrinterSettings(disk.Files());
  EXPECT_EQ(disk.Read("DRUCKER.KNF"), defaults);

  // These settings differ from the defaults in two places, so writing the defaults over them would
  // show in the comparison.
  formats::PrinterConfiguration own = formats::DefaultPrinterConfiguration();
  own.activePrinter = 2;
  own.phones[0].Set("0123/456");
  disk.Write("DRUCKER.KNF", formats::EncodePrinterConfiguration(own));
  EnsurePrinterSettings(disk.Files());
  EXPECT_EQ(disk.Read("DRUCKER.KNF"), formats::EncodePrinterConfiguration(own)) << "kept as it is";

  Reading<formats::PrinterConfiguration> read = ReadPrinterSettings(disk.Files());
  ASSERT_TRUE(read);
  EXPECT_EQ(formats::EncodePrinterConfiguration(*read.value), formats::EncodePrinterConfiguration(own));
  // Printers are counted from 1, so active printer 2 is profiles[1]. Comparing addresses shows
  // that ActiveProfile answers with the profile inside the settings and not with a copy.
  EXPECT_EQ(&settings::ActiveProfile(*read.value), &read.value->profiles[1]);
  Reading<uint8_t> active = ReadActivePrinter(disk.Files());
  ASSERT_TRUE(active);
  EXPECT_EQ(*active.value, 2);
}

// A missing file is a failure for the reader of the whole settings, but not for the reader of the
// active printer, which answers with no value and code 0. A caller has to look at the code to tell
// that from a real error.
TEST(PrinterSettingsTest, FailuresAreValues) {
  TestDisk disk(DiskKind::Memory);
  Reading<formats::PrinterConfiguration> missing = ReadPrinterSettings(disk.Files());
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.failure.code, pc::kFileNotFound);
  EXPECT_EQ(missing.failure.operation, "open");
  EXPECT_NE(missing.failure.file.find("DRUCKER.KNF"), std::string::npos) << missing.failure.file;
  // No file: no printer to select, and nothing failed.
  Reading<uint8_t> noActive = ReadActivePrinter(disk.Files());
  EXPECT_FALSE(noActive);
  EXPECT_EQ(noActive.failure.code, 0);

  // The file ends just before the active printer's byte, so both readers open it and then run out
  // of data.
  disk.Write("DRUCKER.KNF", std::string(formats::kActivePrinterOffset, 'x'));  // short of the active byte
  Reading<formats::PrinterConfiguration> shortFile = ReadPrinterSettings(disk.Files());
  EXPECT_FALSE(shortFile);
  EXPECT_EQ(shortFile.failure.code, pc::kDiskReadError);
  EXPECT_EQ(shortFile.failure.operation, "read");
  Reading<uint8_t> shortActive = ReadActivePrinter(disk.Files());
  EXPECT_FALSE(shortActive);
  EXPECT_EQ(shortActive.failure.operation, "read");
  EXPECT_NE(shortActive.failure.code, 0);

  try {
    // Throws for a failed reading, so the line after it is reached only when that did not happen.
    ValueOrRuntimeError(std::move(shortFile));
    ADD_FAILURE() << "a failed reading ends the program";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, pc::kDiskReadError);
    // rfind with position 0 matches only at the start of the message; the file's name after it is
    // left open.
    EXPECT_EQ(exit.message.rfind("Runtime error 100 during read of ", 0), 0u) << exit.message;
  }
}

// Only the first write fails, and a full disk and an I/O error have to give the same DOS code. The
// failed attempt must leave nothing that passes for settings, or the second call would keep it and
// not write the defaults.
TEST(PrinterSettingsTest, AFailedWriteOfTheDefaultsIsAValue) {
  for (int hostError : {ENOSPC, EIO}) {
    SCOPED_TRACE(hostError);
    TestDisk disk(DiskKind::Memory);
    disk.faults().FailWrite(1, hostError);
    std::optional<pc::Failure> failure = EnsurePrinterSettings(disk.Files());
    ASSERT_TRUE(failure) << "the failed write was not reported";
    EXPECT_EQ(failure->code, pc::kDiskWriteError);
    EXPECT_EQ(failure->operation, "write");
    EXPECT_NE(failure->file.find("DRUCKER.KNF"), std::string::npos) << failure->file;
    EXPECT_FALSE(ReadPrinterSettings(disk.Files())) << "no half-written settings";
    EXPECT_EQ(EnsurePrinterSettings(disk.Files()), std::nullopt) << "the next try writes them";
    EXPECT_TRUE(ReadPrinterSettings(disk.Files()));
  }
}

// Flats are counted from 1 and the telephones from 0: flat 9 reads phones[8]. Flat 2 has no number
// set, and 0, -1 and the one after the last lie outside the array; all of them give an empty text.
TEST(PrinterSettingsTest, TheTelephoneOfAFlat) {
  formats::PrinterConfiguration s = formats::DefaultPrinterConfiguration();
  s.phones[0].Set("111");
  s.phones[8].Set("999");
  struct Case {
    int flat;
    std::string telephone;
  } cases[] = {{1, "111"}, {9, "999"}, {2, ""}, {0, ""}, {-1, ""}, {int(s.phones.size()) + 1, ""}};
  for (const Case& c : cases) EXPECT_EQ(FlatTelephone(s, c.flat), c.telephone) << c.flat;
}

}  // namespace
}  // namespace settings
