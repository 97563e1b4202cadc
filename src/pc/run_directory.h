// The directory of one run of a program, for its screen copies: made in a place of this user
// alone, locked for as long as the run lives, so that a later start can tell what a run that was
// killed left behind from what a live run still uses.
//
//   <private directory>/run-<pid>-XXXXXX    the user's private directory: $XDG_RUNTIME_DIR/dobrana,
//                                           else $TMPDIR/dobrana-<uid> (mode 0700, not a link)
//   $TMPDIR/dobrana-run-<pid>-XXXXXX        where somebody else holds that name
//
// The run holds an exclusive flock on the directory from before its marker file is made until
// the directory is gone. A directory with the marker whose lock can be taken belongs to a run that
// has ended; one without the marker is still being made and is left alone.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace pc {

class RunDirectory {
 public:
  // This run's directory in this user's place for it; path() is empty when none can be made safely.
  RunDirectory();
  // In `parent`, named `prefix` + pid + "-" + six random characters.
  RunDirectory(const std::string& parent, std::string_view prefix);
  ~RunDirectory();  // Remove()
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  const std::string& path() const { return path_; }
  // Removes the files in the directory (not below it) and then the directory. Only calls a
  // signal handler may make; a second call does nothing.
  void Remove();

  // The marker of a directory whose run holds its lock.
  static constexpr const char* kMarker = "locked";

 private:
  void Make(const std::string& parent, std::string_view prefix);

  std::string path_;
  std::atomic<int> fd_{-1};  // open for the lock
};

// Removes the directories that ended runs of this user left in `parent` under `prefix`: only
// directories of this user alone, only the files in them, never one whose run still holds it.
void RemoveEndedRuns(const std::string& parent, std::string_view prefix);
// The same in both places of this user.
void RemoveEndedRunsOfThisUser();

// Removes the directory of the run that made its directory first in this process and still has
// it: for a signal that ends the program at once. Only calls a signal handler may make.
void RemoveRunDirectoryNow();

}  // namespace pc
