/*
 * Keeps two programs from changing one data directory at once, by an exclusive flock on a lock
 * file in it. Take opens and locks the file, makes sure its name still stands for the locked
 * inode, then writes who holds it; a program that comes too late reads that text for Message. The
 * open descriptor is the lock, so the system frees it when the process ends and a file left behind
 * blocks nobody. Release removes the name before closing.
 */
#include "house/house_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace house {
namespace {

// An empty directory means the current one, so the bare name is returned.
std::string JoinPath(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Reads by offset from the start and leaves the file position alone. An error ends it like the end
// of the file, and reading stops once the text has passed 4096 bytes.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (off_t offset = 0;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n <= 0 || text.size() > 4096) break;
    text.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
  return text;
}

std::string SinceText(std::time_t since) {
  if (since == 0) return "unbekannt";
  std::tm local{};
  localtime_r(&since, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
  return text;
}

}  // namespace

// The program name comes last because it may hold spaces, as in "4711 1700000000 name".
std::string FormatLockFile(const LockHolder& holder) {
  return std::to_string(holder.processId) + " " + std::to_string(static_cast<long long>(holder.since)) +
         " " + holder.program + "\n";
}

// Text that does not fit gives an empty holder, which Message words as unknown, so a half-written
// file does no harm.
LockHolder ParseLockFile(std::string_view text) {
  LockHolder holder;
  // Takes one number off the front of `text`, so the calls must follow the order of the fields.
  auto number = [&text](long long& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end == text.data()) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
  };
  long long pid = 0, since = 0;
  if (!number(pid) || !number(since) || pid <= 0) return {};
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::string_view program = text.substr(0, text.find('\n'));
  if (program.size() > 64) program = program.substr(0, 64);
  for (char c : program) {
    // Without the cast, bytes from 0x80 up could count as negative and names with umlauts would be
    // refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};  // nothing shown that moves the terminal
  }
  holder.processId = static_cast<long>(pid);
  holder.since = static_cast<std::time_t>(since);
  holder.program = std::string(program);
  return holder;
}

HouseLock HouseLock::Take(const std::string& directory, std::string_view program) {
  HouseLock lock;
  lock.directory_ = directory;
  lock.path_ = JoinPath(directory, kLockFileName);
  // A lock file unlinked by its holder between our open and our flock is no lock any more: the
  // inode we locked must still be the one the name stands for, else try again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // O_CLOEXEC keeps the descriptor from programs started later, which would otherwise hold the
    // lock on. O_NOFOLLOW refuses a symbolic link in place of the file.
    int fd = open(lock.path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Another user's lock file in a shared house: flock needs no write access to it.
    if (fd < 0 && errno == EACCES) fd = open(lock.path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      lock.error_ = errno;
      bool readOnly = lock.error_ == EACCES || lock.error_ == EROFS || lock.error_ == EPERM;
      // A directory that cannot be written needs no lock. If it can be written, the failure
      // concerns the file itself and stays an error.
      if (readOnly && access(directory.empty() ? "." : directory.c_str(), W_OK) != 0) {
        lock.outcome_ = Outcome::Unneeded;
        lock.error_ = 0;
      }
      return lock;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved at once, since later calls may change errno.
      int error = errno;
      if (error == EWOULDBLOCK) {
        lock.outcome_ = Outcome::InUse;
        // The holder may have locked the file and not yet written its line; then the result is
        // empty.
        lock.holder_ = ParseLockFile(ReadAll(fd));
      } else {
        lock.error_ = error;
      }
      close(fd);
      return lock;
    }
    struct stat opened {}, named {};
    if (fstat(fd, &opened) != 0 || lstat(lock.path_.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
      close(fd);
      continue;
    }
    LockHolder me{static_cast<long>(getpid()), std::string(program), std::time(nullptr)};
    std::string text = FormatLockFile(me);
    // Emptied first, so a longer line of an earlier holder leaves no tail.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      // A full disk may leave the holder unnamed; the lock itself holds all the same.
    }
    // The descriptor stays open from here on, because closing it would give up the lock.
    lock.fd_ = fd;
    lock.outcome_ = Outcome::Held;
    lock.holder_ = std::move(me);
    return lock;
  }
  lock.error_ = EAGAIN;
  return lock;
}

// The assignment starts with Release, so fd_ must be negative in a new object.
HouseLock::HouseLock(HouseLock&& other) noexcept { *this = std::move(other); }

HouseLock& HouseLock::operator=(HouseLock&& other) noexcept {
  if (this != &other) {
    Release();
    outcome_ = other.outcome_;
    // The source loses the descriptor, so its destructor neither removes the file nor closes the
    // lock.
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    directory_ = std::move(other.directory_);
    path_ = std::move(other.path_);
    holder_ = std::move(other.holder_);
    other.outcome_ = Outcome::Failed;
  }
  return *this;
}

HouseLock::~HouseLock() { Release(); }

// A second call, or one without a lock, does nothing and leaves the outcome as it was.
void HouseLock::Release() {
  if (fd_ < 0) return;
  // Unlinked while still locked, so a starter that opened the old name finds its inode gone.
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  outcome_ = Outcome::Failed;
}

std::string HouseLock::Message() const {
  std::string shown = directory_.empty() ? "." : directory_;
  switch (outcome_) {
    case Outcome::InUse: {
      std::string who = holder_.program.empty() ? "einem anderen Programm" : holder_.program;
      std::string process = holder_.processId > 0 ? "Prozess " + std::to_string(holder_.processId) : "Prozess unbekannt";
      return "Das Datenverzeichnis " + shown + " wird gerade von " + who + " benutzt (" + process + ", seit " +
             SinceText(holder_.since) + ").\n" +
             "Es darf immer nur ein Programm die Daten eines Hauses ändern. Beenden Sie zuerst\n"
             "das andere Programm und starten Sie dann erneut.\n";
    }
    case Outcome::Failed:
      return "Das Datenverzeichnis " + shown + " kann nicht gesperrt werden (" + kLockFileName + ": " +
             std::strerror(error_) + ").\n";
    // An outcome such as Held or Unneeded has nothing to report, so the text is empty.
    default:
      return {};
  }
}

}  // namespace house
