/*
 * Checks that a run's scratch directory is private, locked while the run lives and removed at its
 * end, and that a sweep deletes only what dead runs left behind. The first test drives a PosixHost
 * in this process. The second forks two real runs, because a lock that vanishes with its process
 * cannot be shown inside one process. Pipes set the order: each child reports its path once its
 * files exist, and closing a pipe lets the live one finish.
 */
#include "pc/run_directory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pc/host.h"
#include "test_support.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Probes by trying to take the lock itself. flock locks belong to an open file description, so a
// fresh open conflicts even when the holder is this same process. If the attempt succeeds, the
// close gives the lock back.
bool HeldByAnother(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (fd >= 0) ::close(fd);
  return held;
}

TEST(RunDirectory, TheHostsIsPrivateLockedAndGoesWithItsFiles) {
  std::string directory;
  {
    PosixHost host;
    directory = host.ScratchDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(host.ScratchDirectory(), directory);
    const std::string name = fs::path(directory).filename().string();
    const std::string pid = std::to_string(::getpid());
    EXPECT_TRUE(name.starts_with("run-" + pid + "-") || name.starts_with("dobrana-run-" + pid + "-")) << name;
    // lstat does not follow links, so a symbolic link in place of either directory fails the
    // S_ISDIR check.
    for (const std::string& d : {directory, fs::path(directory).parent_path().string()}) {
      struct stat st {};
      ASSERT_EQ(::lstat(d.c_str(), &st), 0) << d;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << d;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
      EXPECT_EQ(st.st_uid, ::getuid()) << d;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path(directory) / RunDirectory::kMarker));
    EXPECT_TRUE(HeldByAnother(directory));
    std::ofstream(fs::path(directory) / "#SCRBUF#.0") << "copy";
  }
  EXPECT_FALSE(fs::exists(directory));
}

// A run in a child process: it makes its directory with a screen copy in it and reports the path,
// then is killed (`killed`) or waits until the write end of the pipe `release` is closed and ends
// in order.
struct ChildRun {
  pid_t pid = -1;
  std::string directory;

  ChildRun(const std::string& parent, bool killed, const int* release = nullptr) {
    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    pid = ::fork();
    if (pid == 0) {
      ::close(report[0]);
      // The child must drop its own copy of the write end, or its read below would never see the
      // end of the pipe.
      if (release) ::close(release[1]);
      RunDirectory run(parent, "run-");
      std::ofstream(fs::path(run.path()) / "#SCRBUF#.0") << "copy";
      if (::write(report[1], run.path().data(), run.path().size()) < 0) ::_exit(2);
      ::close(report[1]);
      if (killed) ::raise(SIGKILL);
      char c;
      while (release && ::read(release[0], &c, 1) > 0) {
      }
      run.Remove();
      ::_exit(0);
    }
    ::close(report[1]);
    char buffer[4096];
    // Blocks until the child has written its path, so the screen copy exists once the constructor
    // returns. A child that dies earlier leaves `directory` empty.
    ssize_t n = ::read(report[0], buffer, sizeof buffer);
    ::close(report[0]);
    if (n > 0) directory.assign(buffer, size_t(n));
  }
  int Wait() const {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

TEST(RunDirectory, WhatEndedRunsLeftIsRemovedALiveRunsIsKept) {
  testing_support::TemporaryDirectory parent;
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  ChildRun live(parent.path(), false, release);
  ::close(release[0]);
  ChildRun dead(parent.path(), true);
  // Waiting here makes sure the killed run's lock is gone before the sweep, and so is the copy of
  // release[1] it inherited.
  EXPECT_TRUE(WIFSIGNALED(dead.Wait()));
  ASSERT_FALSE(live.directory.empty());
  ASSERT_FALSE(dead.directory.empty());
  ASSERT_TRUE(fs::exists(fs::path(dead.directory) / "#SCRBUF#.0"));
  // One being made has no marker yet; one of another prefix is none of these runs'.
  const std::string beingMade = parent / "run-1-abcdef", other = parent / "keep-2-abcdef";
  for (const std::string& d : {beingMade, other}) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
  std::ofstream(fs::path(other) / RunDirectory::kMarker) << "";

  RemoveEndedRuns(parent.path(), "run-");
  EXPECT_FALSE(fs::exists(dead.directory));
  EXPECT_TRUE(fs::exists(fs::path(live.directory) / "#SCRBUF#.0"));
  EXPECT_TRUE(fs::exists(beingMade));
  EXPECT_TRUE(fs::exists(fs::path(other) / RunDirectory::kMarker));

  ::close(release[1]);
  int status = live.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(live.directory));
}

}  // namespace
}  // namespace pc
