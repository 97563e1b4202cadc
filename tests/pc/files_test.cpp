// Files by DOS path: the drive table, the current drive and directory, the letter case.
#include "pc/dos_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/testing_host.h"
#include "test_support.h"

namespace pc {
namespace {

using testing::MemoryHost;

// The lookup the programs' data files go through: size, existence and contents by DOS path.
TEST(DosFilesTest, DosPathsThroughTheDriveTable) {
  for (const testing_support::DosPathCase& c : testing_support::DosPathCases()) {
    SCOPED_TRACE(std::string(c.dosPath) + (c.driveA ? " with" : " without") + " DOBRANA_DRIVE_A");
    MemoryHost host;
    testing_support::MakeDosPathDisk(host, c.driveA);
    DosFiles files(host, HardwareProfile::FromHost(host));
    EXPECT_EQ(files.Exists(c.dosPath), c.found.has_value());
    EXPECT_EQ(files.Size(c.dosPath), c.found ? std::optional<uint64_t>(c.found->size()) : std::nullopt);
    EXPECT_EQ(files.ReadIfPresent(c.dosPath), c.found);
  }
}

// Open in place (the address file's way) reaches the same file in every mode: a file made anew
// takes the place of one there in another letter case instead of standing beside it.
TEST(DosFilesTest, OpenReachesTheFileOfThePathInEveryMode) {
  for (const testing_support::DosPathCase& c : testing_support::DosPathCases()) {
    if (!c.found) continue;
    for (File::Mode mode : {File::Mode::Read, File::Mode::ReadWrite, File::Mode::Create}) {
      SCOPED_TRACE(std::string(c.dosPath) + " mode " + std::to_string(int(mode)));
      MemoryHost host;
      testing_support::MakeDosPathDisk(host, c.driveA);
      DosFiles files(host, HardwareProfile::FromHost(host));
      File file = files.Open(c.dosPath, mode);
      ASSERT_TRUE(file.IsOpen());
      EXPECT_EQ(host.FileContents(file.path()), mode == File::Mode::Create ? "" : *c.found);
      if (mode != File::Mode::Create) continue;
      ASSERT_TRUE(file.WriteAt(0, "made", 4));
      file.Close();
      EXPECT_EQ(files.Read(c.dosPath), "made");
      EXPECT_EQ(host.List(HostDirectoryOf(file.path())).size(),
                [&] {
                  MemoryHost before;
                  testing_support::MakeDosPathDisk(before, c.driveA);
                  return before.List(HostDirectoryOf(file.path())).size();
                }())
          << "no second file beside the one of another letter case";
    }
  }
}

TEST(DosFilesTest, WhereAmIHasOneAnswer) {
  MemoryHost host;
  testing_support::MakeDosPathDisk(host, true);
  DosFiles files(host, HardwareProfile::FromHost(host));
  EXPECT_EQ(files.CurrentDrive(), 'C');
  EXPECT_EQ(files.CurrentDirectory(), "/c/haus/dobrana/");
  EXPECT_EQ(files.CurrentDirectoryOf('C'), "haus\\dobrana");
  EXPECT_EQ(files.ChangeDirectory("sub"), 0);
  EXPECT_EQ(files.CurrentDirectory(), "/c/haus/dobrana/Sub/");
  EXPECT_EQ(files.Read("TEXT.TXT"), "below the current directory");
  EXPECT_EQ(files.ChangeDirectory("NICHT"), kPathNotFound);
  EXPECT_TRUE(files.SelectDrive('A'));
  EXPECT_EQ(files.Read("X"), "stick");
  EXPECT_EQ(files.Read("C:TEXT.TXT"), "below the current directory");  // C: keeps its directory
  EXPECT_FALSE(files.SelectDrive('B'));
  EXPECT_EQ(host.WorkingDirectory(), "/c/haus/dobrana");  // the process never moves
}

TEST(DosFilesTest, WholeFilesAreReplacedAppendedAndReportTheirFailures) {
  MemoryHost host;
  testing_support::MakeDosPathDisk(host, false);
  DosFiles files(host, HardwareProfile::FromHost(host));
  files.Replace("text.txt", "new");
  EXPECT_EQ(host.FileContents("/c/haus/dobrana/TEXT.TXT"), "new");  // the existing name is kept
  EXPECT_FALSE(host.FileContents("/c/haus/dobrana/TEXT.TXT.NEW"));
  files.Append("LOG.TXT", "a");
  files.Append("LOG.TXT", "b");
  EXPECT_EQ(files.Read("LOG.TXT"), "ab");

  host.SetFreeBytes(100);  // nearly full
  const std::string big(1000, 'x');
  EXPECT_EQ(files.TryReplace("TEXT.TXT", big), kDiskWriteError);
  EXPECT_EQ(files.Read("TEXT.TXT"), "new") << "the old file stays";
  EXPECT_FALSE(host.FileContents("/c/haus/dobrana/TEXT.TXT.NEW"));
  try {
    files.Replace("TEXT.TXT", big);
    FAIL() << "a full disk was not reported";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, kDiskWriteError);
    EXPECT_EQ(exit.message, "Runtime error 101 during write of /c/haus/dobrana/TEXT.TXT\r\n");
  }
  EXPECT_EQ(files.TryReplace("A:\\X", "x"), kPathNotFound);  // no drive A:
  EXPECT_EQ(files.TryAppend("NICHT\\DA.TXT", "x"), kFileNotFound);
  EXPECT_EQ(files.FreeBytes('C'), 100u) << "what the failed write took is free again";
  EXPECT_FALSE(files.FreeBytes('A'));
}

// An append that fails leaves the file as it was, never a piece of the bytes: on a disk that fills
// up, and when a write or the flush fails after part of the bytes reached the disk.
TEST(DosFilesTest, AnAppendIsWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::optional<uint64_t> free;
    int failingWrite;  // 0: none
    int hostErrno;
    int code;
  } cases[] = {
      {"a full disk", 30, 0, 0, kDiskWriteError},
      {"a failing write", std::nullopt, 1, EIO, kDiskWriteError},
      {"a full disk at the write", std::nullopt, 1, ENOSPC, kDiskWriteError},
      {"a failing flush", std::nullopt, 2, EIO, kDiskWriteError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryHost disk;
    testing_support::MakeDosPathDisk(disk, false);
    testing::FaultyHost host(disk);
    DosFiles files(host, HardwareProfile::FromHost(disk));
    files.Append("LOG.TXT", "earlier");
    disk.SetFreeBytes(c.free);
    if (c.failingWrite != 0) host.FailWrite(c.failingWrite, c.hostErrno);
    EXPECT_EQ(files.TryAppend("LOG.TXT", std::string(55, 'x')), c.code);
    host.NoFault();
    disk.SetFreeBytes(std::nullopt);
    EXPECT_EQ(files.Read("LOG.TXT"), "earlier");
    EXPECT_EQ(files.TryAppend("LOG.TXT", "-later"), 0) << "the next append follows the old end";
    EXPECT_EQ(files.Read("LOG.TXT"), "earlier-later");
  }
}

// A name found in another letter case is used again only while it is the answer a search would
// give: it is still there, and nothing has the name as written (a link that leads nowhere included).
TEST(DosFilesTest, NameFoundInAnotherCaseGivesWayWhenTheDirectoryChanges) {
  testing_support::TemporaryDirectory directory;
  PosixHost host;
  HardwareProfile profile;
  profile.drives['C'] = directory.path();
  DosFiles files(host, profile);
  directory.Write("logo.tif", "lower");
  EXPECT_EQ(files.Read("LOGO.TIF"), "lower");
  EXPECT_EQ(files.Read("LOGO.TIF"), "lower");
  ASSERT_EQ(::rename(directory.File("logo.tif").c_str(), directory.File("Logo.Tif").c_str()), 0);
  EXPECT_EQ(files.Read("LOGO.TIF"), "lower") << "found again under its new name";
  EXPECT_EQ(files.HostPath("LOGO.TIF"), directory.File("Logo.Tif"));
  directory.Write("LOGO.TIF", "exact");
  EXPECT_EQ(files.Read("LOGO.TIF"), "exact") << "the name as written wins";
  ASSERT_EQ(::unlink(directory.File("LOGO.TIF").c_str()), 0);
  EXPECT_EQ(files.Read("LOGO.TIF"), "lower");
  ASSERT_EQ(::symlink("gone/logo.tif", directory.File("LOGO.TIF").c_str()), 0);
  EXPECT_EQ(files.ReadIfPresent("LOGO.TIF"), std::nullopt) << "the link as written, though it leads nowhere";
  EXPECT_EQ(files.HostPath("LOGO.TIF"), directory.File("LOGO.TIF"));
}

// On the real disk: a replaced file keeps its mode, and a link keeps leading to the file it led to.
TEST(DosFilesTest, ReplaceKeepsTheModeAndTheLinkOfTheFile) {
  testing_support::TemporaryDirectory directory;
  PosixHost host;
  HardwareProfile profile;
  profile.drives['C'] = directory.path();
  DosFiles files(host, profile);
  auto mode = [](const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
  };
  for (mode_t kept : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
    directory.Write("LISTEN.DAT", "old");
    ASSERT_EQ(::chmod(directory.File("LISTEN.DAT").c_str(), kept), 0);
    files.Replace("LISTEN.DAT", "new");
    EXPECT_EQ(directory.Read("LISTEN.DAT"), "new");
    EXPECT_EQ(mode(directory.File("LISTEN.DAT")) & 07777, kept);
  }

  ::mkdir(directory.File("stick").c_str(), 0700);
  directory.Write("stick/data.dat", "old");
  ASSERT_EQ(::symlink("stick/data.dat", directory.File("ADRESSEN.DAT").c_str()), 0);
  files.Replace("ADRESSEN.DAT", "new");
  EXPECT_TRUE(S_ISLNK(mode(directory.File("ADRESSEN.DAT")))) << "still the link";
  EXPECT_EQ(directory.Read("stick/data.dat"), "new") << "its target replaced";

  ASSERT_EQ(::symlink("gone/data.dat", directory.File("LISTE.DAT").c_str()), 0);
  EXPECT_EQ(files.TryReplace("LISTE.DAT", "new"), kPathNotFound) << "a link that leads nowhere";
  EXPECT_TRUE(S_ISLNK(mode(directory.File("LISTE.DAT"))));
  EXPECT_FALSE(std::filesystem::exists(directory.File("gone")));
  try {
    files.Replace("LISTE.DAT", "new");
    FAIL() << "no error";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, kPathNotFound);
    EXPECT_EQ(exit.message, "Runtime error 3 during write of " + directory.File("LISTE.DAT") + "\r\n");
  }
}

// On the real disk: the file a replace writes first is made where nothing is, under a name of its
// own; a link planted at the fixed name of earlier versions leads nowhere the data go, and it goes
// with the other leftovers of killed runs beside the same file.
TEST(DosFilesTest, ReplaceFollowsNoLinkAtATemporaryNameAndClearsLeftovers) {
  testing_support::TemporaryDirectory directory;
  PosixHost host;
  HardwareProfile profile;
  profile.drives['C'] = directory.path();
  DosFiles files(host, profile);
  ::mkdir(directory.File("elsewhere").c_str(), 0700);
  directory.Write("elsewhere/victim", "not yours");
  directory.Write("LISTEN.DAT", "old");
  ASSERT_EQ(::symlink("elsewhere/victim", directory.File("LISTEN.DAT.NEW").c_str()), 0);
  directory.Write("LISTEN.DAT.NEW-a8Xk2Q", "half");          // a killed run's
  directory.Write("LISTEN.DAT.alt", "the owner's own");      // no leftover
  directory.Write("ADRESSEN.DAT.NEW", "another file's");     // cleared at its own replace

  files.Replace("LISTEN.DAT", "new");
  EXPECT_EQ(directory.Read("elsewhere/victim"), "not yours");
  struct stat st {};
  ASSERT_EQ(::lstat(directory.File("LISTEN.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the data file is a file, not the planted link";
  EXPECT_EQ(directory.Read("LISTEN.DAT"), "new");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ADRESSEN.DAT.NEW", "LISTEN.DAT", "LISTEN.DAT.alt", "elsewhere"}));
}

// Every file a replace makes is made exclusively (never through a link, never over a file), and
// each replace picks a name of its own.
TEST(DosFilesTest, ReplaceMakesItsFileExclusivelyUnderANewNameEachTime) {
  struct Spy final : Host {
    MemoryHost disk;
    std::vector<std::pair<std::string, OpenMode>> opened;
    std::unique_ptr<HostFile> Open(const std::string& path, OpenMode mode, int& error) override {
      if (mode != OpenMode::Read) opened.emplace_back(path, mode);
      return disk.Open(path, mode, error);
    }
    std::optional<HostEntry> Stat(const std::string& path) override { return disk.Stat(path); }
    std::vector<std::string> List(const std::string& d) override { return disk.List(d); }
    int MakeDirectory(const std::string& path, bool p) override { return disk.MakeDirectory(path, p); }
    int Rename(const std::string& from, const std::string& to) override { return disk.Rename(from, to); }
    int Remove(const std::string& path) override { return disk.Remove(path); }
    int ResolveLinks(const std::string& path, std::string& r) override { return disk.ResolveLinks(path, r); }
    void CopyPermissions(const std::string& from, const std::string& to) override { disk.CopyPermissions(from, to); }
    void SyncDirectory(const std::string& d) override { disk.SyncDirectory(d); }
    std::optional<DiskSpace> Space(const std::string& path) override { return disk.Space(path); }
    std::string WorkingDirectory() override { return disk.WorkingDirectory(); }
    std::optional<std::string> Environment(const std::string& name) override { return disk.Environment(name); }
    std::string ScratchDirectory() override { return disk.ScratchDirectory(); }
    ChildOutcome RunChild(const std::vector<std::string>& argv) override { return disk.RunChild(argv); }
    std::unique_ptr<PrinterSink> OpenPrinter(const std::string& d, int& error) override {
      return disk.OpenPrinter(d, error);
    }
    std::string LockHouse(const std::string& d, std::string_view program) override { return disk.LockHouse(d, program); }
  } host;
  testing_support::MakeDosPathDisk(host.disk, false);
  DosFiles files(host, HardwareProfile::FromHost(host.disk));
  files.Replace("TEXT.TXT", "one");
  files.Replace("TEXT.TXT", "two");
  EXPECT_EQ(files.Read("TEXT.TXT"), "two");
  ASSERT_EQ(host.opened.size(), 2u);
  for (const auto& [path, mode] : host.opened) {
    EXPECT_EQ(mode, OpenMode::CreateNew) << path;
    EXPECT_EQ(path.rfind("/c/haus/dobrana/TEXT.TXT.NEW-", 0), 0u) << path;
  }
  EXPECT_NE(host.opened[0].first, host.opened[1].first);
  EXPECT_FALSE(host.disk.FileContents(host.opened[1].first)) << "renamed into place";
}

// On the real disk: a file made new is open to nobody its neighbours are closed to, whatever the
// umask lets through; its owner's own bits and the umask stay as they are.
TEST(DosFilesTest, NewFileIsNeverWiderThanTheFilesBesideIt) {
  struct Case {
    std::vector<mode_t> beside;
    mode_t umask;
    std::string name;
    mode_t made;
  };
  const Case cases[] = {
      {{0600, 0600}, 022, "LISTEN.DAT", 0600},
      {{0640, 0604}, 022, "LISTEN.DAT", 0600},  // no bit that all of them have
      {{0644, 0664}, 002, "LISTEN.DAT", 0644},
      {{0640}, 002, "JEAR.DAT", 0640},
      {{}, 022, "LISTEN.DAT", 0644},            // nothing beside it: the umask alone
      {{0644}, 077, "LISTEN.DAT", 0600},        // the umask still applies
      {{0440, 0640}, 022, "LISTEN.DAT", 0640},  // a read-only neighbour leaves the owner's bits
      {{0600}, 022, "DOBRANA.EXE", 0700},
  };
  const mode_t before = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " beside " << c.beside.size() << " files, umask 0" << std::oct
                                      << c.umask);
    testing_support::TemporaryDirectory directory;
    ::mkdir(directory.File("SUB").c_str(), 0755);  // a directory is no file beside it
    for (size_t i = 0; i < c.beside.size(); ++i) {
      const std::string name = "FILE" + std::to_string(i) + ".DAT";
      directory.Write(name, "old");
      ASSERT_EQ(::chmod(directory.File(name).c_str(), c.beside[i]), 0);
    }
    PosixHost host;
    HardwareProfile profile;
    profile.drives['C'] = directory.path();
    DosFiles files(host, profile);
    ::umask(c.umask);
    if (c.name == "JEAR.DAT") files.Append(c.name, "new");
    else files.Replace(c.name, "new");
    ::umask(022);
    struct stat st {};
    ASSERT_EQ(::stat(directory.File(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.made);
  }
  ::umask(before);
}

// The house's lock through the drive table: held by the run (asked again, it is still its own),
// refused to another run with the holder named, held while a child program runs and not handed to
// it, so a child left running never keeps the house locked.
TEST(DosFilesTest, HouseLockIsTheRunsAloneAndOutlivesNoChild) {
  testing_support::TemporaryDirectory directory;
  HardwareProfile profile;
  profile.drives['C'] = directory.path();
  auto other = std::make_unique<PosixHost>();
  {
    PosixHost host;
    DosFiles files(host, profile);
    EXPECT_EQ(files.LockHouse("", "DOBRANA"), "");
    EXPECT_EQ(files.LockHouse("C:\\", "DOBRANA"), "");
    const std::string refusal = other->LockHouse(directory.path(), "INSTALL");
    EXPECT_EQ(refusal.rfind("Das Datenverzeichnis " + directory.path() + " wird gerade von DOBRANA benutzt (Prozess " +
                                std::to_string(::getpid()) + ", seit ",
                            0),
              0u)
        << refusal;
    const std::string script =
        "for f in /proc/$$/fd/*; do readlink \"$f\"; done | grep -q DOBRANA.LCK && exit 3; "
        "flock -n -E 4 \"$0\" true";
    ChildOutcome child = host.RunChild({"/bin/sh", "-c", script, directory.File("DOBRANA.LCK")});
    EXPECT_EQ(child.startError, 0);
    EXPECT_EQ(child.exitCode, 4) << "3: the child has the lock's descriptor; 0: the lock was not held";
  }
  EXPECT_FALSE(std::filesystem::exists(directory.File("DOBRANA.LCK")));
  EXPECT_EQ(other->LockHouse(directory.path(), "INSTALL"), "");
}

}  // namespace
}  // namespace pc
