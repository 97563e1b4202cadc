#include "main/file_copy.h"

#include <optional>
#include <string>
#include <vector>

namespace dobrana {

bool FileExists(pc::DosFiles& files, std::string_view dosPath) { return files.Exists(dosPath); }

bool CopyFile(pc::DosFiles& files, std::string_view source, std::string_view destination) {
  pc::File from = files.Open(source, pc::File::Mode::Read);
  if (!from.IsOpen()) pc::RuntimeError(from.error(), "open", files.NameForMessages(source));
  // Written as every data file is replaced: beside the old copy (or the file a link leads to),
  // under a name of its own, and renamed over it once it is on the disk, so a crash or a full disk
  // leaves the old backup or the new one, never a mixture. A read failure of the source ends the
  // program, after the half copy is gone.
  std::optional<int> readFailure;
  const int code = files.TryReplaceWith(destination, [&](pc::File& to) {
    // One buffer for the whole copy, taken before the first byte: a copy never waits for memory.
    constexpr size_t kBlock = 1 << 20;
    std::vector<char> block(kBlock);
    for (uint64_t at = 0;;) {
      const std::optional<size_t> got = from.ReadAt(at, block.data(), block.size());
      if (!got) {
        readFailure = from.error();
        return *readFailure;
      }
      if (*got == 0) return 0;
      if (!to.WriteAt(at, block.data(), *got)) return to.error();
      at += *got;
    }
  });
  if (readFailure) pc::RuntimeError(*readFailure, "read", files.NameForMessages(source));
  return code == 0;
}

}  // namespace dobrana
