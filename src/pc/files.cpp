/*
 * Reaches the host's files through POSIX calls and turns their errno values into DOS codes. A File
 * owns one descriptor and passes an explicit offset with each read and write, so no file position
 * carries over between calls. Its operations leave their last DOS code in error_, and
 * ReplaceFileContents is built on them to swap a whole file by rename. WriteAt and Flush on an
 * open file also advance a process-wide counter, by which InjectWriteFault picks the call that
 * fails.
 */
#include "pc/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "pc/cp437.h"
#include "pc/pc.h"

namespace pc {
namespace {

std::atomic<int> g_writes{0};
std::atomic<int> g_faultAt{0};  // absolute write number that fails, 0 = none
std::atomic<int> g_faultErrno{0};

// True when this write is the injected failure; counts the write either way.
bool InjectedFailure(int* hostErrno) {
  int n = ++g_writes;
  int at = g_faultAt.load();
  if (at != 0 && n == at) {
    // Disarmed before returning, so one injection fails one call and later writes go through.
    g_faultAt = 0;
    *hostErrno = g_faultErrno.load();
    return true;
  }
  return false;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path(directory);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::string ResolveFileName(std::string_view name, std::string_view directory) {
  std::string exact = JoinPath(directory, name);
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0) return exact;
  // The name may carry a directory of its own; only its last component is matched loosely.
  std::string dir(directory), base(name);
  // The directory part has to exist in the letter case given: "sub/text.txt" searches "sub" for
  // "TEXT.TXT" but does not find "SUB".
  if (auto slash = base.rfind('/'); slash != std::string::npos) {
    dir = JoinPath(directory, base.substr(0, slash));
    base = base.substr(slash + 1);
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return exact;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // The first match in readdir order wins, so among several names differing only in case the
    // choice is up to the file system.
    if (::strcasecmp(e->d_name, base.c_str()) == 0) {
      found = JoinPath(dir, e->d_name);
      break;
    }
  }
  ::closedir(d);
  // Without a match the name comes back as written, so a caller that creates the file gets exactly
  // that spelling.
  return found.empty() ? exact : found;
}

bool FileExists(std::string_view path) {
  auto size = FileSize(path);
  return size && *size > 0;
}

std::optional<uint64_t> FileSize(std::string_view path) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts; a directory or device gives nothing,
  // as a missing file does.
  if (::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return uint64_t(st.st_size);
}

namespace {

// True when `path` is a directory of this user that nobody else may enter.
bool IsPrivateDirectory(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a link is refused even when it leads to a private
  // directory. Mode 0700 passes; 0750 leaves 050 under the mask and fails.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

std::string PrivateScratchDirectory() {
  std::vector<std::string> candidates;
  // An unset, empty or relative value is passed over, so this candidate never depends on the
  // current directory.
  if (const char* runtime = ::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    candidates.push_back(std::string(runtime) + "/dobrana");
  const char* tmp = ::getenv("TMPDIR");
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  candidates.push_back(base + "/dobrana-" + std::to_string(::getuid()));
  for (const std::string& path : candidates) {
    ::mkdir(path.c_str(), 0700);  // an existing one is checked below like a new one
    if (IsPrivateDirectory(path)) return path;
  }
  // Somebody else holds the usual name: a fresh directory under an unguessable one.
  std::string pattern = base + "/dobrana-" + std::string(6, 'X');  // mkdtemp's template
  // mkdtemp creates the directory with mode 0700 and writes the chosen name into pattern, which is
  // why pattern itself is returned.
  if (::mkdtemp(pattern.data()) != nullptr && IsPrivateDirectory(pattern)) return pattern;
  return "";
}

int DosErrorOf(int hostErrno) {
  switch (hostErrno) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case EBADF: return kFileNotOpen;
    // Anything not listed becomes 101, including ENOSPC and EIO. ReadAt and Size therefore set
    // kDiskReadError themselves rather than come through here.
    default: return kDiskWriteError;
  }
}

void RuntimeError(int code, std::string_view operation, std::string_view file) {
  // The file name is the host's (UTF-8); the message is code page 437 like every other output line.
  std::string line = "Runtime error " + std::to_string(code) + " during " + std::string(operation) +
                     " of " + Utf8ToCp437(file) + "\r\n";
  throw ProgramExit{code, line};
}

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_), path_(std::move(other.path_)) {
  // The source must give up the descriptor, or both destructors would close the same number.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

bool File::Open(std::string_view path, Mode mode) {
  Close();
  // Kept even when the open fails, so that path() can still name the file in a message.
  path_ = std::string(path);
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  fd_ = ::open(path_.c_str(), flags, 0644);
  error_ = fd_ < 0 ? DosErrorOf(errno) : 0;
  return fd_ >= 0;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<size_t> File::ReadAt(uint64_t offset, void* buffer, size_t count) {
  if (fd_ < 0) {
    error_ = kFileNotOpen;
    return std::nullopt;
  }
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = kDiskReadError;
      return std::nullopt;
    }
    // End of file is no error: 20 bytes asked at offset 90 of a 100-byte file return 10.
    // ReadExactAt turns such a short count into kDiskReadError.
    if (n == 0) break;
    done += size_t(n);
  }
  error_ = 0;
  return done;
}

bool File::ReadExactAt(uint64_t offset, void* buffer, size_t count) {
  auto n = ReadAt(offset, buffer, count);
  if (n && *n != count) error_ = kDiskReadError;
  return n && *n == count;
}

bool File::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  if (fd_ < 0) {
    error_ = kFileNotOpen;
    return false;
  }
  int injected = 0;
  if (InjectedFailure(&injected)) {
    // A full disk takes what fits before it refuses; a failing write may leave part of it too.
    if (count > 1) (void)!::pwrite(fd_, buffer, count / 2, off_t(offset));
    error_ = DosErrorOf(injected);
    return false;
  }
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, count - done, off_t(offset + done));
    if (n < 0) {
      // A signal may interrupt the call before anything is written; the same remainder is tried
      // again.
      if (errno == EINTR) continue;
      error_ = DosErrorOf(errno);
      return false;
    }
    done += size_t(n);
  }
  error_ = 0;
  return true;
}

bool File::Truncate(uint64_t size) {
  if (fd_ < 0 || ::ftruncate(fd_, off_t(size)) != 0) {
    error_ = fd_ < 0 ? kFileNotOpen : DosErrorOf(errno);
    return false;
  }
  error_ = 0;
  return true;
}

bool File::Flush() {
  if (fd_ < 0) {
    error_ = kFileNotOpen;
    return false;
  }
  int injected = 0;
  // An injected failure skips the sync and leaves its errno in injected; otherwise injected stays
  // 0 and the errno of fdatasync is used.
  if (InjectedFailure(&injected) || ::fdatasync(fd_) != 0) {
    error_ = DosErrorOf(injected ? injected : errno);
    return false;
  }
  error_ = 0;
  return true;
}

std::optional<uint64_t> File::Size() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    error_ = fd_ < 0 ? kFileNotOpen : kDiskReadError;
    return std::nullopt;
  }
  error_ = 0;
  return uint64_t(st.st_size);
}

bool ReplaceFileContents(std::string_view path, std::string_view bytes, int* dosError) {
  std::string target(path);
  // In the same directory, hence normally on the same file system, which rename requires.
  std::string temporary = target + ".NEW";
  File file;
  auto fail = [&](int code) {
    if (dosError) *dosError = code;
    file.Close();
    ::unlink(temporary.c_str());
    return false;
  };
  if (!file.Open(temporary, File::Mode::Create)) return fail(file.error());
  // The flush has to come before the rename; otherwise a crash could leave the target's name on
  // contents that never reached the disk. These are two counted writes, so a fault can be injected
  // at either.
  if (!file.WriteAt(0, bytes.data(), bytes.size()) || !file.Flush()) return fail(file.error());
  file.Close();
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(DosErrorOf(errno));
  // The rename itself reaches the disk with the directory.
  std::string dir = target.rfind('/') == std::string::npos ? "." : target.substr(0, target.rfind('/'));
  // A target directly under the root, such as "/X", has an empty part before its slash.
  if (dir.empty()) dir = "/";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  if (dosError) *dosError = 0;
  return true;
}

void InjectWriteFault(int nthWrite, int hostErrno) {
  g_faultErrno = hostErrno;
  // Turned into an absolute number: after 5 writes, nthWrite 2 arms number 7, so the sixth
  // succeeds and the seventh fails. The errno is stored first so that it is in place once the
  // number is armed.
  g_faultAt = nthWrite > 0 ? g_writes.load() + nthWrite : 0;
}

int WritesSoFar() { return g_writes.load(); }

}  // namespace pc
