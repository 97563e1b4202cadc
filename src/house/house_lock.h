// One writer per house. A program that writes a house's data files holds the lock of its data
// directory for as long as it may write: a kernel lock (flock) on the file DOBRANA.LCK in that
// directory, so a run that dies, however it dies, holds nothing any more. The file names the
// holder (process id, program, since when) for the message a second starter shows; it is removed
// when the lock is given back.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace house {

inline constexpr const char* kLockFileName = "DOBRANA.LCK";
// The exit code of a program refused because another one writes the house.
inline constexpr int kExitHouseInUse = 75;

struct LockHolder {
  long processId = 0;    // 0 when the file did not say (it was being written)
  std::string program;   // "DOBRANA", "INSTALL", "dobrana-euro", ...
  std::time_t since = 0;
};

class HouseLock {
 public:
  enum class Outcome {
    Held,      // this process holds the lock
    InUse,     // another process holds it: holder()
    Failed,    // the lock file could not be made or locked: error()
    Unneeded,  // the directory cannot be written by this user: nobody of us writes there
  };

  // Takes the lock of `directory` for `program`, without waiting.
  static HouseLock Take(const std::string& directory, std::string_view program);

  HouseLock(HouseLock&& other) noexcept;
  HouseLock& operator=(HouseLock&& other) noexcept;
  HouseLock(const HouseLock&) = delete;
  HouseLock& operator=(const HouseLock&) = delete;
  ~HouseLock();  // gives the lock back

  Outcome outcome() const { return outcome_; }
  // Held or Unneeded: the program may go on.
  bool mayWrite() const { return outcome_ == Outcome::Held || outcome_ == Outcome::Unneeded; }
  const LockHolder& holder() const { return holder_; }
  int error() const { return error_; }
  const std::string& directory() const { return directory_; }

  // The refusal for InUse or Failed as German lines (UTF-8, each ending in "\n"); empty otherwise.
  std::string Message() const;

  void Release();

 private:
  HouseLock() = default;
  Outcome outcome_ = Outcome::Failed;
  int fd_ = -1;
  int error_ = 0;
  std::string directory_;
  std::string path_;
  LockHolder holder_;
};

// The holder a lock file's text names; processId 0 when the text is no such record.
LockHolder ParseLockFile(std::string_view text);
std::string FormatLockFile(const LockHolder& holder);

}  // namespace house
