#include "main/configuration.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "pc/files.h"
#include "pc/pc.h"
#include "test_support.h"

namespace dobrana {
namespace {

constexpr uint8_t K = kCodewordScrambleOffset;

std::string Bytes(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

class ConfigurationFile : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) { disk_->Write(path_, bytes); }
  std::string Read() const { return disk_->Read(path_); }
  pc::DosFiles& Files() { return disk_->Files(); }
  void RemoveFile() { std::filesystem::remove(disk_->HostPath(path_)); }

  std::unique_ptr<testing_support::TestDisk> disk_ = std::make_unique<testing_support::TestDisk>();
  const std::string path_ = "DOBRANA.KNF";  // by DOS name on the test's disk
};

// A file put together byte by byte: every field at its offset.
std::string SampleFile() {
  std::string bytes(knf::kFileSize, '\0');
  StoredCodeword codeword = ScrambleCodeword("Geheim", "ABCDEFGHIJKLMNOPQRSTUVW");
  bytes.replace(0, 30, Bytes(codeword));
  bytes.replace(30, 13, "\x0CHaus S\x81" "dhang");
  bytes.replace(43, 3, "zzz");  // ignored after the length
  bytes[60] = char(0xCE);       // 1998
  bytes[61] = char(0x07);
  bytes[62] = 4;
  bytes[63] = char(0x6D);
  bytes[64] = char(0xF4);  // 500
  bytes[65] = 1;
  bytes[66] = 0;
  bytes.replace(67, 8, "\x07" "C:\\WORD");
  return bytes;
}

TEST(ConfigurationRecordTest, DecodesEveryFieldAtItsOffsetAndEncodesTheSameBytesBack) {
  std::string file = SampleFile();
  std::array<uint8_t, knf::kFileSize> bytes{};
  std::copy(file.begin(), file.end(), bytes.begin());
  ConfigurationRecord record = DecodeConfigurationRecord(bytes);
  EXPECT_EQ(record.houseName, "Haus S\x81" "dhang");
  EXPECT_EQ(record.accountingYear, 1998);
  EXPECT_EQ(record.numberOfFlats, 4);
  EXPECT_EQ(record.flags, 0x6D);
  EXPECT_EQ(record.depositAmount, 500);
  EXPECT_EQ(record.terminationCode, 0);
  EXPECT_EQ(record.externalEditor, "C:\\WORD");
  EXPECT_EQ(UnscrambleCodeword(record.codeword), "Geheim");

  // The bytes after a text's length are not kept; everything else comes back as it was.
  std::string expected = file;
  expected.replace(43, 3, std::string(3, '\0'));
  EXPECT_EQ(Bytes(EncodeConfigurationRecord(record)), expected);
}

TEST(ConfigurationRecordTest, TextFieldsKeepTheirRoom) {
  EXPECT_EQ(Bytes(EncodeTextField("", 4)), std::string("\0\0\0\0", 4));
  EXPECT_EQ(Bytes(EncodeTextField("abcdef", 4)), "\x03" "abc");
  const uint8_t overlong[] = {200, 'a', 'b', 'c'};
  EXPECT_EQ(DecodeTextField(overlong), "abc");
}

TEST(CodewordTest, EachCharacterIsStoredAsItsDifferenceToThePreviousOne) {
  StoredCodeword stored = ScrambleCodeword("ab", "xy");
  EXPECT_EQ(stored[0], uint8_t(2 + K));
  EXPECT_EQ(stored[1], uint8_t('a' - 2 + K));
  EXPECT_EQ(stored[2], uint8_t('b' - 'a' + K));
  EXPECT_EQ(stored[3], uint8_t('x' - 'b' + K));
  EXPECT_EQ(stored[4], uint8_t('y' - 'x' + K));
  EXPECT_EQ(stored[5], uint8_t(0 - 'y' + K));
  for (size_t i = 6; i < stored.size(); ++i) EXPECT_EQ(stored[i], K) << i;
}

TEST(CodewordTest, RoundTripsWithRandomFiller) {
  const std::string cases[] = {
      "",
      "Neunzehn Zeichen!!!",               // 19
      std::string(29, 'Z'),                // the longest that fits
      "Gr\xE1" "e aus M\x81nchen \x8E\x99\x9A\xFF",  // characters above 127
  };
  for (const std::string& plain : cases) {
    for (int run = 0; run < 20; ++run) EXPECT_EQ(UnscrambleCodeword(ScrambleCodeword(plain)), plain) << plain;
  }
  EXPECT_EQ(UnscrambleCodeword(ScrambleCodeword(std::string(35, 'q'))), std::string(29, 'q'));
}

TEST(CodewordTest, EmptyCodewordUnscramblesToEmpty) {
  StoredCodeword stored{};
  stored[0] = K;
  for (size_t i = 1; i < stored.size(); ++i) stored[i] = uint8_t(i * 37);
  EXPECT_EQ(UnscrambleCodeword(stored), "");
}

TEST(CodewordTest, StoredLengthBeyondTheFieldIsTakenAsTheField) {
  StoredCodeword stored = ScrambleCodeword(std::string(29, 'a'), "");
  stored[0] = uint8_t(250 + K);
  // Unscrambling goes on from the length it reads, so only the count is capped.
  EXPECT_EQ(UnscrambleCodeword(stored).size(), 29u);
}

TEST(CodewordTest, FillerHidesTheLength) {
  std::string filler = RandomCodewordFiller(5000);
  std::set<char> seen(filler.begin(), filler.end());
  EXPECT_EQ(*seen.begin(), char(32));
  EXPECT_EQ(*seen.rbegin(), char(121));
  EXPECT_EQ(seen.size(), 90u);

  // Two stores of the same short codeword differ after it.
  StoredCodeword a = ScrambleCodeword("abc"), b = ScrambleCodeword("abc");
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, b.begin()));
  EXPECT_NE(Bytes(a), Bytes(b));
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
      ADD_FAILURE() << c.what;
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(exit.code, c.code) << c.what;
      EXPECT_EQ(exit.message.rfind("Runtime error " + std::to_string(c.code), 0), 0u) << exit.message;
    }
  }
}

TEST_F(ConfigurationFile, FieldWritesChangeOnlyTheirBytes) {
  Write(SampleFile());
  auto name = EncodeTextField("Villa", knf::kHouseNameSize);
  WriteConfigurationField(Files(), path_, knf::kHouseNameOffset, name);
  std::string expected = SampleFile();
  expected.replace(30, 30, Bytes(name));
  EXPECT_EQ(Read(), expected);

  // Bits nobody handles here (6 and 7) keep what the file holds.
  ChangeConfigurationFlags(Files(), path_, flag::kPrintModes | flag::kMouseModeMask, 0x02 | 0x04);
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
  RunCriticalSection(Files(), path_, [&] { during = uint8_t(Read()[66]); });
  EXPECT_EQ(during, 255);
  EXPECT_EQ(Read(), SampleFile());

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
  ASSERT_GE(child, 0);
  if (child == 0) {
    RunCriticalSection(Files(), path_, [] {
      for (;;) pause();
    });
    _exit(0);
  }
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
