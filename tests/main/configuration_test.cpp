/*
 * Checks how the 107-byte configuration file is read, changed field by field and written whole,
 * and what the marker byte at offset 66 tells about a run that broke off. The tests put bytes on a
 * test disk, call the configuration functions through its DOS files and compare the result with
 * the sample patched at the same offsets. Errors arrive as pc::ProgramExit with a runtime error
 * code. The critical-section tests break off by an exception, by a simulated kill and by a real
 * signal, and expect the marker 255 to survive.
 */
#include "main/configuration.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "formats/fields.h"
#include "pc/dos_files.h"
#include "pc/pc.h"
#include "test_support.h"

namespace dobrana {
namespace {

std::string Bytes(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

class ConfigurationFile : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) { disk_->Write(path_, bytes); }
  std::string Read() const { return disk_->Read(path_); }
  pc::DosFiles& Files() { return disk_->Files(); }
  void RemoveFile() { std::filesystem::remove(disk_->HostPath(path_)); }

  // Held by pointer so that a test can swap in a disk of another kind, or an empty one, halfway
  // through. Call Files() again after a swap instead of keeping its reference.
  std::unique_ptr<testing_support::TestDisk> disk_ = std::make_unique<testing_support::TestDisk>();
  const std::string path_ = "DOBRANA.KNF";  // by DOS name on the test's disk
};

// A file put together byte by byte: every field at its offset.
std::string SampleFile() {
  std::string bytes(knf::kFileSize, '\0');
  formats::StoredCodeword codeword = formats::ScrambleCodeword("Geheim", "ABCDEFGHIJKLMNOPQRSTUVW");
  bytes.replace(0, 30, Bytes(codeword));
  // The length byte 0x0C counts 12 characters, \x81 among them. The literal is split because the
  // "d" after \x81 would otherwise be read as another hex digit.
  bytes.replace(30, 13, "\x0CHaus S\x81" "dhang");
  bytes.replace(43, 3, "zzz");  // ignored after the length
  bytes[60] = char(0xCE);       // 1998
  bytes[61] = char(0x07);
  bytes[62] = 4;
  bytes[63] = char(0x6D);
  // Low byte first: 0xF4 + 1 * 256 = 244 + 256 = 500.
  bytes[64] = char(0xF4);  // 500
  bytes[65] = 1;
  bytes[66] = 0;
  bytes.replace(67, 8, "\x07" "C:\\WORD");
  return bytes;
}

TEST_F(ConfigurationFile, ReadsTheFile) {
  Write(SampleFile());
  ConfigurationRecord record = ReadConfiguration(Files(), path_);
  Configuration configuration = ConfigurationFromRecord(record);
  EXPECT_EQ(configuration.codeword, "Geheim");
  EXPECT_EQ(configuration.houseName, "Haus S\x81" "dhang");
  EXPECT_EQ(configuration.externalEditor, "C:\\WORD");
}

TEST_F(ConfigurationFile, UnreadableFilesEndWithTheirRuntimeError) {
  struct Case {
    const char* what;
    std::string contents;
    bool create;
    int code;
  };
  const Case cases[] = {
      {"missing", "", false, pc::kFileNotFound},
      {"short by one byte", SampleFile().substr(0, 106), true, pc::kDiskReadError},
  };
  for (const Case& c : cases) {
    RemoveFile();
    if (c.create) Write(c.contents);
    try {
      ReadConfiguration(Files(), path_);
      // Reached only when the read returned normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.what;
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(exit.code, c.code) << c.what;
      // rfind with position 0 tests for a prefix: the message must begin with the error and its
      // code, whatever follows.
      EXPECT_EQ(exit.message.rfind("Runtime error " + std::to_string(c.code), 0), 0u) << exit.message;
    }
  }
}

TEST_F(ConfigurationFile, FieldWritesChangeOnlyTheirBytes) {
  Write(SampleFile());
  // Zero-filled and as long as the field, so the write replaces all 30 bytes, including the "zzz"
  // the sample holds behind its name.
  std::array<uint8_t, knf::kHouseNameSize> name{};
  formats::PutText(name, "Villa");
  WriteConfigurationField(Files(), path_, knf::kHouseNameOffset, name);
  std::string expected = SampleFile();
  expected.replace(30, 30, Bytes(name));
  EXPECT_EQ(Read(), expected);

  // Bits nobody handles here (6 and 7) keep what the file holds.
  ChangeConfigurationFlags(Files(), path_, flag::kPrintModes | flag::kMouseModeMask, 0x02 | 0x04);
  // The mask clears the low four bits and the new value 0x02 | 0x04 fills them: 0x6D becomes 0x60,
  // then 0x66.
  expected[63] = char((0x6D & ~0x0F) | 0x06);
  EXPECT_EQ(Read(), expected);
  EXPECT_EQ(ReadConfigurationByte(Files(), path_, knf::kFlagsOffset), 0x66);
}

TEST_F(ConfigurationFile, FailingFieldWriteEndsWithARuntimeError) {
  for (testing_support::DiskKind kind : {testing_support::DiskKind::Memory, testing_support::DiskKind::Real}) {
    SCOPED_TRACE(testing_support::NameOf(kind));
    disk_ = std::make_unique<testing_support::TestDisk>(kind);
    Write(SampleFile());
    disk_->faults().FailWrite(1, ENOSPC);
    const uint8_t year[] = {0xCF, 0x07};
    try {
      WriteConfigurationField(Files(), path_, knf::kAccountingYearOffset, year);
      ADD_FAILURE();
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(exit.code, pc::kDiskWriteError);
    }
    disk_->faults().NoFault();
    // RemoveFile works on the host's file system, so the disk in memory loses its file by being
    // replaced with an empty one.
    if (kind == testing_support::DiskKind::Real) RemoveFile();
    else disk_ = std::make_unique<testing_support::TestDisk>(kind);
    try {
      WriteConfigurationField(Files(), path_, knf::kAccountingYearOffset, year);
      ADD_FAILURE();
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(exit.code, pc::kFileNotFound);
    }
    EXPECT_FALSE(disk_->Has(path_)) << "a field write never creates the file";
  }
}

TEST_F(ConfigurationFile, CriticalSectionLeavesTheMarkerWhenItDoesNotReturn) {
  Write(SampleFile());
  uint8_t during = 0;
  // The marker is read from inside the section: 255 while it runs, and back to 0 once it returns,
  // which makes the file equal to the sample again.
  RunCriticalSection(Files(), path_, [&] { during = uint8_t(Read()[66]); });
  EXPECT_EQ(during, 255);
  EXPECT_EQ(Read(), SampleFile());

  // Unwinding through the section must not clear the marker, or the next start would take the run
  // for a normal end.
  EXPECT_THROW(RunCriticalSection(Files(), path_, [] { throw std::runtime_error("killed"); }), std::runtime_error);
  EXPECT_EQ(uint8_t(Read()[66]), 255);
  EXPECT_EQ(ReadConfiguration(Files(), path_).terminationCode, kEndedInCriticalSection);
}

TEST_F(ConfigurationFile, RunKilledInsideTheCriticalSectionLeavesTheMarkerOnTheDiskInMemory) {
  disk_ = std::make_unique<testing_support::TestDisk>(testing_support::DiskKind::Memory);
  Write(SampleFile());
  // The marker's write and flush, then the change is killed at its first write.
  disk_->faults().KillAtWrite(3);
  EXPECT_THROW(RunCriticalSection(Files(), path_, [&] { Files().Replace("LISTEN.DAT", "x"); }), pc::testing::Killed);
  EXPECT_EQ(ReadConfiguration(Files(), path_).terminationCode, kEndedInCriticalSection);
  std::string expected = SampleFile();
  expected[66] = char(255);
  EXPECT_EQ(Read(), expected) << "nothing but the marker changed";
}

TEST_F(ConfigurationFile, RunKilledInsideTheCriticalSectionLeavesTheMarker) {
  Write(SampleFile());
  pid_t child = fork();
  // A failed fork has to stop the test here: kill() with pid -1 would signal every process it may
  // reach.
  ASSERT_GE(child, 0);
  if (child == 0) {
    RunCriticalSection(Files(), path_, [] {
      for (;;) pause();
    });
    // Ends the child without running the rest of the test twice. It is reached only if the section
    // returns, and then WIFSIGNALED below is false.
    _exit(0);
  }
  // Waits for the child to set the marker, at most 1000 rounds of a millisecond or more, so a
  // marker that never comes fails the test instead of hanging it.
  for (int i = 0; i < 1000 && uint8_t(Read()[66]) != 255; ++i) usleep(1000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadConfiguration(Files(), path_).terminationCode, kEndedInCriticalSection);
  std::string expected = SampleFile();
  expected[66] = char(255);
  EXPECT_EQ(Read(), expected) << "nothing but the marker changed";
}

TEST_F(ConfigurationFile, WholeFileWrittenByTheInstallerReadsBack) {
  Configuration configuration{"Haus am See", "S\x94nne", 1999, 9, 0x03, 999, "C:\\WINWORD\\WINWORD.EXE"};
  WriteConfiguration(Files(), path_, RecordFromConfiguration(configuration));
  std::string bytes = Read();
  ASSERT_EQ(bytes.size(), knf::kFileSize);
  // No termination code was given to RecordFromConfiguration, so the marker starts out as 0.
  EXPECT_EQ(bytes[66], 0);
  Configuration back = ConfigurationFromRecord(ReadConfiguration(Files(), path_));
  EXPECT_EQ(back.houseName, configuration.houseName);
  EXPECT_EQ(back.codeword, configuration.codeword);
  EXPECT_EQ(back.accountingYear, 1999);
  EXPECT_EQ(back.numberOfFlats, 9);
  EXPECT_EQ(back.flags, 0x03);
  EXPECT_EQ(back.depositAmount, 999);
  EXPECT_EQ(back.externalEditor, configuration.externalEditor);
}

}  // namespace
}  // namespace dobrana
