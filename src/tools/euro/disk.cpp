/*
 * Carries out the Disk operations with POSIX calls and builds the replacement of a whole file on
 * them. Error codes are errno values, which Create alone returns negated, because its result is
 * also the handle. WriteWhole works through whichever Disk it is given and flushes the content
 * before the rename gives it the final name. IsLeftoverOf recognises the temporary names
 * WriteWhole makes, so the two must keep to the same pattern.
 */
#include "tools/euro/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace euro {

std::optional<std::string> PosixDisk::Read(const std::string& path, int& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may overwrite it.
      error = errno;
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
  }
  close(fd);
  error = 0;
  return bytes;
}

std::optional<std::vector<std::string>> PosixDisk::Names(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::optional<unsigned> PosixDisk::Mode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
  return unsigned(st.st_mode & 07777);
}

int PosixDisk::Create(const std::string& path, unsigned mode) {
  // O_EXCL turns a taken name into EEXIST, the one error on which WriteWhole tries another name.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode_t(mode));
  if (fd < 0) return -errno;
  // The mode of the file it replaces, whatever the umask says.
  if (fchmod(fd, mode_t(mode)) != 0) {
    int error = errno;
    close(fd);
    unlink(path.c_str());
    return -error;
  }
  return fd;
}

int PosixDisk::Write(int handle, std::string_view bytes) {
  // write may take fewer bytes than asked, so the loop goes on from what was accepted. Empty input
  // succeeds without a call.
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(handle, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this a write that accepts nothing would repeat forever.
    if (n == 0) return ENOSPC;
    done += size_t(n);
  }
  return 0;
}

int PosixDisk::Sync(int handle) { return fsync(handle) == 0 ? 0 : errno; }
int PosixDisk::Close(int handle) { return close(handle) == 0 ? 0 : errno; }
int PosixDisk::Rename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
int PosixDisk::Remove(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno; }

int PosixDisk::SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  // A file system that cannot flush a directory (EINVAL) has nothing more to flush.
  return error == EINVAL ? 0 : error;
}

namespace {

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kSuffixLength = 6;

std::string RandomSuffix() {
  static std::random_device device;
  std::string suffix;
  for (size_t i = 0; i < kSuffixLength; ++i) suffix += kLetters[device() % kLetters.size()];
  return suffix;
}

std::string Join(const std::string& directory, std::string_view name) {
  // Also keeps back() from being called on an empty string.
  if (directory.empty()) return std::string(name);
  return directory.back() == '/' ? directory + std::string(name) : directory + "/" + std::string(name);
}

}  // namespace

bool IsLeftoverOf(std::string_view name, std::string_view target) {
  // The length is compared first, which makes the index at target.size() valid. For LISTEN.EU, the
  // name LISTEN.EU~aB3xY9 fits: 9 + 1 + 6 = 16 characters.
  if (name.size() != target.size() + 1 + kSuffixLength || name.substr(0, target.size()) != target ||
      name[target.size()] != '~')
    return false;
  return name.substr(target.size() + 1).find_first_not_of(kLetters) == std::string_view::npos;
}

int WriteWhole(Disk& disk, const std::string& directory, const std::string& name, std::string_view bytes,
               const char** step) {
  const std::string path = Join(directory, name);
  unsigned mode = disk.Mode(path).value_or(0644);
  std::string temporary;
  // Starting at -EEXIST lets the loop begin; any other error ends it at once, and 100 taken names
  // end it with EEXIST.
  int handle = -EEXIST;
  for (int attempt = 0; attempt < 100 && handle == -EEXIST; ++attempt) {
    temporary = path + "~" + RandomSuffix();
    handle = disk.Create(temporary, mode);
  }
  if (handle < 0) {
    *step = "anlegen";
    return -handle;
  }
  int error = disk.Write(handle, bytes);
  *step = "schreiben";
  if (error == 0) error = disk.Sync(handle);
  // Closed even after a failed write, so the handle is not leaked. The earlier error wins, but a
  // failure reported only by close still prevents the rename.
  int closed = disk.Close(handle);
  if (error == 0) error = closed;
  if (error == 0) {
    *step = "ersetzen";
    error = disk.Rename(temporary, path);
  }
  if (error != 0) {
    disk.Remove(temporary);
    return error;
  }
  *step = "ersetzen";
  // An error from here comes after the rename: the new bytes are already under the final name and
  // no temporary is left. Abandon in euro.cpp therefore looks for the journal before it takes
  // anything back.
  return disk.SyncDirectory(directory);
}

}  // namespace euro
