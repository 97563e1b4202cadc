// What the tests of every folder share: temporary directories, and a disk for a scripted PC (the
// real one in a temporary directory, or one in memory) with its faults.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_files.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "pc/testing.h"
#include "pc/testing_host.h"

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::string operator/(std::string_view name) const { return File(name); }
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;  // empty when missing

 private:
  std::string path_;
};

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, std::string_view bytes);

enum class DiskKind { Memory, Real };
inline const char* NameOf(DiskKind kind) { return kind == DiskKind::Memory ? "Memory" : "Real"; }

// The disk of a test: its drive C: is a directory of its own (a temporary directory on the real
// disk, /data on the one in memory) and the current directory is its root. Faults are set on
// faults(); the PC reaches the disk only through it.
class TestDisk {
 public:
  explicit TestDisk(DiskKind kind = DiskKind::Real);

  DiskKind kind() const { return kind_; }
  pc::Host& host() { return faults_; }
  pc::testing::FaultyHost& faults() { return faults_; }
  const std::string& root() const { return root_; }
  std::string HostPath(std::string_view name) const { return root_ + "/" + std::string(name); }

  // A profile with drive C: on this disk; the rest as pc::testing::TestProfile().
  pc::HardwareProfile Profile() const;

  void Write(std::string_view name, std::string_view bytes);
  std::string Read(std::string_view name) const;  // empty when missing
  bool Has(std::string_view name) const;
  // A DosFiles on this disk without a whole PC, for the engines' tests.
  pc::DosFiles& Files();

 private:
  DiskKind kind_;
  std::unique_ptr<TemporaryDirectory> directory_;
  pc::PosixHost posix_;
  pc::testing::MemoryHost memory_;
  pc::testing::FaultyHost faults_;
  std::string root_;
  std::unique_ptr<pc::DosFiles> files_;
};

// DOS paths through the drive table: the cases every reader of a file by DOS path is tested with.
// The disk in memory holds the hard disk C: (DOBRANA_DRIVE_C=/c) with the program started in
// /c/haus/dobrana, and a stick for A: (/stick) that DOBRANA_DRIVE_A names or not. Each file holds
// the text of its place.
struct DosPathCase {
  const char* dosPath;
  bool driveA;                        // DOBRANA_DRIVE_A set
  std::optional<std::string> found;   // the contents found, nothing for no file
};
const std::vector<DosPathCase>& DosPathCases();
// The disk of those cases, and the profile of that host as the programs build it.
void MakeDosPathDisk(pc::testing::MemoryHost& host, bool driveA);

}  // namespace testing_support
