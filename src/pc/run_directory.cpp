#include "pc/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "pc/host.h"

namespace pc {
namespace {

constexpr std::string_view kInPrivateDirectory = "run-";
constexpr std::string_view kInTemporaryDirectory = "dobrana-run-";

std::atomic<RunDirectory*> g_removeOnSignal{nullptr};

// A directory of this user that nobody else may enter.
bool IsPrivate(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool IsPrivateDirectory(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && IsPrivate(st);
}

std::string TemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? tmp : "/tmp";
}

// The user's private directory, by preference.
std::vector<std::string> PrivateDirectoryCandidates() {
  std::vector<std::string> candidates;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    candidates.push_back(std::string(runtime) + "/dobrana");
  candidates.push_back(TemporaryDirectory() + "/dobrana-" + std::to_string(::getuid()));
  return candidates;
}

// Unlinks what is in the directory open as `fd` (a directory in it stays, and so the directory
// does), then the directory. Async-signal-safe: no allocation, no stdio, no directory streams.
void RemoveFilesAndDirectory(int fd, const char* path) {
  alignas(dirent64) char buffer[4096];
  for (bool removed = true; removed;) {
    removed = false;
    if (::lseek(fd, 0, SEEK_SET) != 0) break;
    for (ssize_t length; (length = ::getdents64(fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < length;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (entry->d_type != DT_DIR && ::unlinkat(fd, entry->d_name, 0) == 0) removed = true;
      }
    }
  }
  ::rmdir(path);
}

}  // namespace

RunDirectory::RunDirectory() {
  for (const std::string& candidate : PrivateDirectoryCandidates()) {
    ::mkdir(candidate.c_str(), 0700);  // an existing one is checked like a new one
    if (!IsPrivateDirectory(candidate)) continue;
    Make(candidate, kInPrivateDirectory);
    if (!path_.empty()) return;
  }
  // Somebody else holds the usual name: a directory of the run's own under an unguessable name.
  Make(TemporaryDirectory(), kInTemporaryDirectory);
}

RunDirectory::RunDirectory(const std::string& parent, std::string_view prefix) { Make(parent, prefix); }

void RunDirectory::Make(const std::string& parent, std::string_view prefix) {
  std::string pattern = JoinHostPath(parent, std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) return;  // mode 0700
  const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::rmdir(pattern.c_str());
    return;
  }
  // The marker only once the lock is held, so a directory with the marker and without the lock is
  // one whose run has ended. Where the file system has no locks there is no marker: a run killed
  // then leaves its directory, but never takes a live one's.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const int marker = ::openat(fd, kMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (marker >= 0) ::close(marker);
  }
  path_ = std::move(pattern);
  fd_ = fd;
  RunDirectory* none = nullptr;
  g_removeOnSignal.compare_exchange_strong(none, this);
}

RunDirectory::~RunDirectory() { Remove(); }

void RunDirectory::Remove() {
  const int fd = fd_.exchange(-1);
  if (fd >= 0) {
    RemoveFilesAndDirectory(fd, path_.c_str());
    ::close(fd);  // the lock goes with it
  }
  RunDirectory* self = this;
  g_removeOnSignal.compare_exchange_strong(self, nullptr);
}

void RemoveEndedRuns(const std::string& parent, std::string_view prefix) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(parent.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string_view(e->d_name).starts_with(prefix)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  for (const std::string& name : names) {
    const std::string path = JoinHostPath(parent, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat directory {}, marker {};
    if (::fstat(fd, &directory) == 0 && IsPrivate(directory) &&
        ::fstatat(fd, RunDirectory::kMarker, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marker.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      RemoveFilesAndDirectory(fd, path.c_str());
    ::close(fd);
  }
}

void RemoveEndedRunsOfThisUser() {
  for (const std::string& candidate : PrivateDirectoryCandidates())
    if (IsPrivateDirectory(candidate)) RemoveEndedRuns(candidate, kInPrivateDirectory);
  RemoveEndedRuns(TemporaryDirectory(), kInTemporaryDirectory);
}

void RemoveRunDirectoryNow() {
  if (RunDirectory* run = g_removeOnSignal.load()) run->Remove();
}

}  // namespace pc
