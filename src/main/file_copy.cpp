#include "main/file_copy.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dobrana {

bool FileExists(pc::DosFiles& files, std::string_view dosPath) { return files.Exists(dosPath); }

bool CopyFile(pc::DosFiles& files, std::string_view source, std::string_view destination) {
  pc::File from = files.Open(source, pc::File::Mode::Read);
  if (!from.IsOpen()) pc::RuntimeError(from.error(), "open", files.NameForMessages(source));
  const std::optional<std::string> target = files.HostPath(destination);
  if (!target) return false;
  // Written beside the old copy and renamed over it once it is on the disk: a crash or a full disk
  // leaves the old backup or the new one, never a mixture.
  pc::Host& host = files.host();
  const std::string temporary = *target + ".NEW";
  int error = 0;
  std::unique_ptr<pc::HostFile> to = host.Open(temporary, pc::OpenMode::Create, error);
  if (!to) return false;
  // One buffer for the whole copy, taken before the first byte: a copy never waits for memory.
  constexpr size_t kBlock = 1 << 20;
  std::vector<char> block(kBlock);
  for (uint64_t at = 0; error == 0;) {
    const std::optional<size_t> got = from.ReadAt(at, block.data(), block.size());
    if (!got) pc::RuntimeError(from.error(), "read", files.NameForMessages(source));
    if (*got == 0) break;
    error = to->WriteAt(at, block.data(), *got);
    at += *got;
  }
  if (error == 0) error = to->Flush();
  to.reset();
  if (error == 0) error = host.Rename(temporary, *target);
  if (error != 0) {
    host.Remove(temporary);
    return false;
  }
  host.SyncDirectory(std::filesystem::path(*target).parent_path().string());
  return true;
}

}  // namespace dobrana
