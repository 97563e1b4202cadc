#include "test_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pc/files.h"

namespace testing_support {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dobrana-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::Write(std::string_view name, std::string_view bytes) const { WriteHostFile(File(name), bytes); }
std::string TemporaryDirectory::Read(std::string_view name) const { return ReadHostFile(File(name)); }

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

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
  if (!files_) files_ = std::make_unique<pc::DosFiles>(faults_, Profile());
  return *files_;
}

}  // namespace testing_support
