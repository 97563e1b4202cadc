/*
 * Gives the tests their files, either in a temporary directory or in a host in memory. A TestDisk
 * picks one of the two when it is built and puts the fault layer over it; the DosFiles it hands
 * out go through that layer, while its own Write, Read and Has go past it, so preparing and
 * checking a test meets no set fault.
 */
#include "test_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pc/dos_files.h"

namespace testing_support {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dobrana-test-XXXXXX").string();
  // mkdtemp replaces the six X in the string itself, which is why it gets a writable buffer that
  // then holds the path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error code remove_all does not throw on a file error, which would end the program from
  // a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::Write(std::string_view name, std::string_view bytes) const { WriteHostFile(File(name), bytes); }
std::string TemporaryDirectory::Read(std::string_view name) const { return ReadHostFile(File(name)); }

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, the same as an empty file; use Has to tell
  // them apart.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// posix_ and memory_ have to stay declared before faults_, which is given one of them here.
TestDisk::TestDisk(DiskKind kind) : kind_(kind), faults_(kind == DiskKind::Memory ? static_cast<pc::Host&>(memory_) : posix_) {
  if (kind == DiskKind::Real) {
    directory_ = std::make_unique<TemporaryDirectory>();
    root_ = directory_->path();
  } else {
    root_ = "/data";
    memory_.MakeDirectories(root_);
  }
}

pc::HardwareProfile TestDisk::Profile() const {
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.drives['C'] = root_;
  profile.currentDrive = 'C';
  return profile;
}

void TestDisk::Write(std::string_view name, std::string_view bytes) {
  if (kind_ == DiskKind::Real) WriteHostFile(HostPath(name), bytes);
  else memory_.PutFile(HostPath(name), bytes);
}

std::string TestDisk::Read(std::string_view name) const {
  if (kind_ == DiskKind::Real) return ReadHostFile(HostPath(name));
  return memory_.FileContents(HostPath(name)).value_or("");
}

bool TestDisk::Has(std::string_view name) const {
  if (kind_ == DiskKind::Real) return std::filesystem::exists(HostPath(name));
  return memory_.FileContents(HostPath(name)).has_value();
}

pc::DosFiles& TestDisk::Files() {
  // Made at the first call and kept, so later calls share its state.
  if (!files_) files_ = std::make_unique<pc::DosFiles>(faults_, Profile());
  return *files_;
}

const std::vector<DosPathCase>& DosPathCases() {
  static const std::vector<DosPathCase> cases = {
      {"TEXT.TXT", false, "current directory"},
      {"text.txt", false, "current directory"},  // any letter case finds it
      {"C:\\TEXT.TXT", false, "root of C:"},
      {"SUB\\TEXT.TXT", false, "below the current directory"},
      {"..\\TEXT.TXT", false, "above the current directory"},
      {"A:\\X", true, "stick"},
      {"A:\\X", false, std::nullopt},  // no drive A:
  };
  return cases;
}

void MakeDosPathDisk(pc::testing::MemoryHost& host, bool driveA) {
  host.PutFile("/c/TEXT.TXT", "root of C:");
  host.PutFile("/c/haus/TEXT.TXT", "above the current directory");
  host.PutFile("/c/haus/dobrana/TEXT.TXT", "current directory");
  // Mixed case on purpose: SUB\TEXT.TXT finds it only if case is ignored.
  host.PutFile("/c/haus/dobrana/Sub/Text.Txt", "below the current directory");
  // The file is there in both cases; without the variable there is just no drive that leads to it.
  host.PutFile("/stick/X", "stick");
  host.SetWorkingDirectory("/c/haus/dobrana");
  host.SetEnvironment("DOBRANA_DRIVE_C", "/c");
  if (driveA) host.SetEnvironment("DOBRANA_DRIVE_A", "/stick");
}

}  // namespace testing_support
