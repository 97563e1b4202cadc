// The host of this Linux process: files through file descriptors, children through posix_spawn.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "house/house_lock.h"
#include "pc/host.h"
#include "pc/run_directory.h"

extern char** environ;

namespace pc {

PosixHost::PosixHost() = default;
PosixHost::~PosixHost() = default;

std::string JoinHostPath(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path(directory);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string HostDirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

namespace {

class PosixFile final : public HostFile {
 public:
  PosixFile(int fd, bool append) : fd_(fd), append_(append) {}
  ~PosixFile() override { ::close(fd_); }

  long ReadAt(uint64_t offset, void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done, off_t(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) break;
      done += size_t(n);
    }
    return long(done);
  }

  int WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const char* from = static_cast<const char*>(buffer) + done;
      ssize_t n = append_ ? ::write(fd_, from, count - done) : ::pwrite(fd_, from, count - done, off_t(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += size_t(n);
    }
    return 0;
  }

  int Truncate(uint64_t size) override { return ::ftruncate(fd_, off_t(size)) == 0 ? 0 : errno; }
  int Flush() override { return ::fdatasync(fd_) == 0 ? 0 : errno; }

  std::optional<uint64_t> Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return uint64_t(st.st_size);
  }

 private:
  int fd_;
  bool append_;
};

// Writes all bytes to a descriptor that does not block; ETIMEDOUT when it takes nothing for
// `noProgress`, as a BIOS printer that stays busy times out.
int WriteWithin(int fd, std::string_view bytes, std::chrono::milliseconds noProgress) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return errno;
    pollfd writable{fd, POLLOUT, 0};
    int ready = ::poll(&writable, 1, int(noProgress.count()));
    if (ready < 0 && errno != EINTR) return errno;
    if (ready == 0) return ETIMEDOUT;
  }
  return 0;
}

// A file or device the bytes are appended to.
class FileSink final : public PrinterSink {
 public:
  FileSink(int fd, PrinterTimeLimits limits) : fd_(fd), limits_(limits) {}
  ~FileSink() override { Close(); }
  int Write(std::string_view bytes) override {
    int error = WriteWithin(fd_, bytes, limits_.noProgress);
    if (error != 0 && error_ == 0) error_ = error;
    return error;
  }
  bool Ended(bool& failed) override {
    failed = false;
    return false;
  }
  int Close() override {
    if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return std::exchange(error_, 0);
  }
  bool Finish() override { return true; }
  void Abandon() override {
    if (error_ == 0) error_ = ECANCELED;
  }

 private:
  int fd_;
  PrinterTimeLimits limits_;
  int error_ = 0;
};

// A shell command the bytes are piped to. It runs in a process group of its own, so that a
// command that has to be stopped is stopped with everything it started.
class CommandSink final : public PrinterSink {
 public:
  CommandSink(int fd, pid_t pid, PrinterTimeLimits limits) : fd_(fd), pid_(pid), limits_(limits) {}
  ~CommandSink() override { Close(); }
  int Write(std::string_view bytes) override {
    int error = fd_ < 0 ? EPIPE : WriteWithin(fd_, bytes, limits_.noProgress);
    if (error != 0 && error_ == 0) error_ = error;
    return error;
  }
  bool Ended(bool& failed) override {
    failed = false;
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (failed && error_ == 0) error_ = EIO;
    CloseInput();
    return true;
  }
  int Close() override {
    CloseInput();
    if (pid_ > 0) {
      // After a failed write the job is lost already: no use waiting for the command.
      std::optional<int> status = error_ == 0 ? WaitFor(limits_.commandEnd) : std::nullopt;
      if (!status) {
        ::kill(-pid_, SIGTERM);
        status = WaitFor(kGraceAfterTerm);
      }
      if (!status) {
        ::kill(-pid_, SIGKILL);
        status = WaitFor(std::chrono::milliseconds(-1));
      }
      if (error_ == 0) {
        if (!WIFEXITED(*status)) error_ = ETIMEDOUT;  // stopped here (or by a signal of its own)
        else if (WEXITSTATUS(*status) != 0) error_ = EIO;
      }
      pid_ = -1;
    }
    return std::exchange(error_, 0);
  }
  bool Finish() override {
    CloseInput();
    if (pid_ <= 0) return true;
    std::optional<int> status = WaitFor(limits_.finishing);
    if (!status) return false;
    pid_ = -1;
    if (error_ == 0 && (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)) error_ = EIO;
    return true;
  }
  void Abandon() override {
    if (error_ == 0) error_ = ECANCELED;
  }

 private:
  static constexpr std::chrono::milliseconds kGraceAfterTerm{1000};

  void CloseInput() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // The command's wait status once it has ended within `limit` (negative: no limit).
  std::optional<int> WaitFor(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      int status = 0;
      pid_t ended = ::waitpid(pid_, &status, limit.count() < 0 ? 0 : WNOHANG);
      if (ended == pid_) return status;
      if (ended < 0 && errno != EINTR) return 0;  // not ours to wait for any more
      if (limit.count() >= 0 && Clock::now() >= deadline) return std::nullopt;
      if (ended == 0) ::poll(nullptr, 0, 10);
    }
  }

  int fd_;
  pid_t pid_;
  PrinterTimeLimits limits_;
  int error_ = 0;
};

// A job of the PDF printer: the renderer's input, and the file it writes. A job that did not
// become a whole PDF leaves no file behind.
class PdfSink final : public PrinterSink {
 public:
  PdfSink(std::unique_ptr<PrinterSink> renderer, std::string file) : renderer_(std::move(renderer)), file_(std::move(file)) {}
  ~PdfSink() override { Close(); }
  int Write(std::string_view bytes) override { return renderer_->Write(bytes); }
  bool Ended(bool& failed) override { return renderer_->Ended(failed); }
  int Close() override {
    int error = renderer_->Close();
    if (error != 0 && !file_.empty()) ::unlink(file_.c_str());
    file_.clear();
    return error;
  }
  bool Finish() override { return renderer_->Finish(); }
  void Abandon() override { renderer_->Abandon(); }

 private:
  std::unique_ptr<PrinterSink> renderer_;
  std::string file_;
};

// Starts `program` (a path) with `argv`, its standard input a pipe that the sink writes, its
// standard output `output` (-1: /dev/null), its standard error /dev/null (a command's chatter,
// "request id is ...", would scribble over the screen).
std::unique_ptr<PrinterSink> StartPrinterCommand(const char* program, char* const argv[], int output,
                                                 PrinterTimeLimits limits, int& error) {
  // A command that has gone away must not kill the program; the write reports it instead.
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = errno;
    return nullptr;
  }
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);  // our end only: the command reads as usual
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  if (output >= 0)
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  int spawnError = ::posix_spawn(&pid, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (spawnError != 0) {
    ::close(fds[1]);
    error = spawnError;
    return nullptr;
  }
  return std::make_unique<CommandSink>(fds[1], pid, limits);
}

bool Executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The PDF renderer: beside the running program (the build's bin/, /usr/bin), else the first one
// on the PATH (for a program copied into a data directory). Only absolute PATH entries count, so
// that the data directory itself is never searched.
std::string PdfRenderer(const std::string& programDirectory) {
  constexpr const char* kName = "dobrana-pdf";
  if (!programDirectory.empty()) {
    std::string beside = JoinHostPath(programDirectory, kName);
    if (Executable(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (entry.empty() || entry[0] != '/') continue;
    std::string candidate = JoinHostPath(entry, kName);
    if (Executable(candidate)) return candidate;
  }
  return "";
}

}  // namespace

// DOS knows a program by its name: a file made as .EXE, .COM or .BAT (also under the temporary
// name a replacement is written to first, "DOBRANA.EXE.NEW-k3F9qZ") can be run here as well.
static mode_t CreationMode(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char& c : name) c = char(std::toupper(uint8_t(c)));
  for (const char* extension : {".EXE", ".COM", ".BAT"})
    for (size_t at = name.find(extension); at != std::string::npos; at = name.find(extension, at + 1))
      if (at + 4 == name.size() || name[at + 4] == '.') return 0755;
  return 0644;
}

// A file made new is open to nobody the regular files beside it are closed to: of the group's and
// the others' bits it keeps those every one of them has. The user's own bits, and the umask, are as
// usual, so a data file made in a directory of 0600 files is 0600 whatever the umask lets through.
static mode_t NarrowedToNeighbours(const std::string& path, mode_t mode) {
  const std::string directory = HostDirectoryOf(path);
  DIR* d = ::opendir(directory.empty() ? "." : directory.c_str());
  if (d == nullptr) return mode;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  mode_t shared = 077;
  while (dirent* e = ::readdir(d)) {
    struct stat st {};
    if (name != e->d_name && ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      shared &= st.st_mode;
  }
  ::closedir(d);
  return mode & (07700 | shared);
}

std::unique_ptr<HostFile> PosixHost::Open(const std::string& path, OpenMode mode, int& error) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  const bool mayMake = mode != OpenMode::Read && mode != OpenMode::ReadWrite;
  int fd = ::open(path.c_str(), flags, mayMake ? NarrowedToNeighbours(path, CreationMode(path)) : 0);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  error = 0;
  return std::make_unique<PosixFile>(fd, mode == OpenMode::Append);
}

std::optional<HostEntry> PosixHost::Stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return HostEntry{S_ISDIR(st.st_mode), S_ISREG(st.st_mode), uint64_t(st.st_size)};
}

std::vector<std::string> PosixHost::List(const std::string& directory) {
  std::vector<std::string> names;
  DIR* d = ::opendir(directory.empty() ? "." : directory.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

int PosixHost::MakeDirectory(const std::string& path, bool privateToUser) {
  return ::mkdir(path.c_str(), privateToUser ? 0700 : 0755) == 0 ? 0 : errno;
}

int PosixHost::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixHost::Remove(const std::string& path) { return ::remove(path.c_str()) == 0 ? 0 : errno; }

int PosixHost::ResolveLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int followed = 0; followed < 40; ++followed) {
    struct stat st {};
    if (::lstat(resolved.c_str(), &st) != 0) return errno == ENOENT && followed == 0 ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    std::string target(size_t(st.st_size > 0 ? st.st_size : 4096), '\0');
    ssize_t n = ::readlink(resolved.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(size_t(n));
    resolved = !target.empty() && target[0] == '/' ? target : JoinHostPath(HostDirectoryOf(resolved), target);
  }
  return ELOOP;
}

void PosixHost::CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return;
  // Owner and group first: a change of owner may clear the set-id bits the mode then sets again.
  if (::chown(to.c_str(), st.st_uid, st.st_gid) != 0) (void)::chown(to.c_str(), uid_t(-1), st.st_gid);
  (void)::chmod(to.c_str(), st.st_mode & 07777);
}

void PosixHost::SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::optional<DiskSpace> PosixHost::Space(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  return DiskSpace{uint64_t(fs.f_blocks) * fs.f_frsize, uint64_t(fs.f_bavail) * fs.f_frsize};
}

std::string PosixHost::WorkingDirectory() {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

std::string PosixHost::ProgramDirectory() {
  std::string self(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || size_t(n) >= self.size()) return "";
  self.resize(size_t(n));
  return HostDirectoryOf(self);
}

std::optional<std::string> PosixHost::Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string PosixHost::LockHouse(const std::string& directory, std::string_view program) {
  for (const house::HouseLock& held : houseLocks_)
    if (held.directory() == directory) return "";  // a second look at a house of this run
  house::HouseLock lock = house::HouseLock::Take(directory, program);
  if (!lock.mayWrite()) return lock.Message();
  houseLocks_.push_back(std::move(lock));
  return "";
}

std::string PosixHost::ScratchDirectory() {
  // What killed runs left goes when a run first needs a directory of its own: a program that
  // makes none (DRUCKEN) starts without reading the temporary directory.
  if (!runDirectory_) {
    RemoveEndedRunsOfThisUser();
    runDirectory_ = std::make_unique<RunDirectory>();
  }
  return runDirectory_->path();
}

ChildOutcome PosixHost::RunChild(const std::vector<std::string>& arguments) {
  ChildOutcome outcome;
  std::vector<std::string> copy = arguments;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string errorsName = "/tmp/dobrana-stderr-" + std::string(6, 'X');  // mkostemp's template
  int errors = ::mkostemp(errorsName.data(), O_CLOEXEC);
  if (errors < 0) {
    outcome.startError = ENOMEM;
    return outcome;
  }
  ::unlink(errorsName.c_str());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errors, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // While the child owns the terminal, Ctrl+C is its business, as with system().
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  int status = 0;
  if (error == 0)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  if (error != 0) {
    ::close(errors);
    outcome.startError = error;
    return outcome;
  }
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char buffer[4096];
  ssize_t n;
  while ((n = ::pread(errors, buffer, sizeof buffer, off_t(outcome.errors.size()))) > 0)
    outcome.errors.append(buffer, size_t(n));
  ::close(errors);
  return outcome;
}

std::unique_ptr<PrinterSink> PosixHost::OpenPrinter(const std::string& destination, int& error) {
  error = 0;
  if (destination.empty() || destination[0] != '|') {
    // Not blocking: a device that takes nothing times out instead of hanging the program, and a
    // pipe nobody reads is not ready (ENXIO).
    int fd = ::open(destination.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    return std::make_unique<FileSink>(fd, printerTimeLimits);
  }
  std::string command = destination.substr(1);
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), command.data(), nullptr};
  return StartPrinterCommand("/bin/sh", argv, -1, printerTimeLimits, error);
}

std::unique_ptr<PrinterSink> PosixHost::OpenPdfPrinter(const std::string& folder, const std::string& title,
                                                       std::string& created, int& error) {
  error = 0;
  created.clear();
  const std::string renderer = PdfRenderer(ProgramDirectory());
  if (renderer.empty()) {
    error = ENOENT;
    return nullptr;
  }
  // The folder is as open as the data directory it is in, its files as the house's files are.
  const std::string directory = HostDirectoryOf(folder);
  struct stat st {};
  const mode_t folderMode = ::stat(directory.empty() ? "." : directory.c_str(), &st) == 0 ? st.st_mode & 0777 : 0755;
  if (::mkdir(folder.c_str(), folderMode) != 0 && errno != EEXIST) {
    error = errno;
    return nullptr;
  }
  const mode_t fileMode = NarrowedToNeighbours(JoinHostPath(directory, "x.pdf"), 0644);
  std::string safeTitle;
  for (char c : title)
    safeTitle += std::isalnum(uint8_t(c)) && uint8_t(c) < 0x80 ? c : c == '-' ? '-' : '_';
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int fd = -1;
  for (int n = 1; n <= 1000 && fd < 0; ++n) {
    created = JoinHostPath(folder, PrintoutFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                    local.tm_hour, local.tm_min, safeTitle, n));
    fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = errno;
    created.clear();
    return nullptr;
  }
  char* argv[] = {const_cast<char*>("dobrana-pdf"), nullptr};
  std::unique_ptr<PrinterSink> sink = StartPrinterCommand(renderer.c_str(), argv, fd, printerTimeLimits, error);
  ::close(fd);  // the renderer has its own
  if (!sink) {
    ::unlink(created.c_str());
    created.clear();
    return nullptr;
  }
  return std::make_unique<PdfSink>(std::move(sink), created);
}

}  // namespace pc
