/*
 * Tries the lock of a house directory, with a fresh temporary directory for each HouseLockTest.
 * Take returns an object whose outcome says whether the lock is held, in use, failed or unneeded,
 * and which keeps the lock while it lives. The file DOBRANA.LCK names the holder, but it is not
 * the lock itself: it can outlive a killed process without blocking the next one. The last test
 * checks the text of that file alone.
 */
#include "house/house_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class HouseLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/house-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // One test takes away the write permission, without which remove_all could not delete the
    // entries.
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(HouseLockTest, SecondTakerIsRefusedAndNamedTheHolder) {
  auto first = house::HouseLock::Take(dir_, "DOBRANA");
  ASSERT_EQ(first.outcome(), house::HouseLock::Outcome::Held);
  // Both takers are in the same process, so a lock owned by the process as a whole, like a classic
  // fcntl record lock, would not pass here. The lock file is the same whatever program name is
  // given.
  auto second = house::HouseLock::Take(dir_, "INSTALL");
  EXPECT_EQ(second.outcome(), house::HouseLock::Outcome::InUse);
  EXPECT_FALSE(second.mayWrite());
  EXPECT_EQ(second.holder().processId, getpid());
  EXPECT_EQ(second.holder().program, "DOBRANA");
  std::string message = second.Message();
  EXPECT_NE(message.find("DOBRANA"), std::string::npos) << message;
  EXPECT_NE(message.find("Prozess " + std::to_string(getpid())), std::string::npos) << message;
  EXPECT_NE(message.find("seit "), std::string::npos) << message;
  EXPECT_TRUE(first.mayWrite());
}

TEST_F(HouseLockTest, ReleasedLockIsTakenAgainAndLeavesNoFile) {
  {
    auto first = house::HouseLock::Take(dir_, "DOBRANA");
    ASSERT_EQ(first.outcome(), house::HouseLock::Outcome::Held);
    EXPECT_TRUE(fs::exists(dir_ + "/DOBRANA.LCK"));
  }
  // The block above has ended, and with it the lock object, which releases the lock and removes
  // its file.
  EXPECT_FALSE(fs::exists(dir_ + "/DOBRANA.LCK"));
  auto again = house::HouseLock::Take(dir_, "DOBRANA");
  EXPECT_EQ(again.outcome(), house::HouseLock::Outcome::Held);
}

TEST_F(HouseLockTest, KilledHolderLeavesNoStaleLock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    // Taken after the fork, so the lock belongs to the child alone. The byte in the pipe tells the
    // parent that the child has it; without that wait the parent could be first.
    auto lock = house::HouseLock::Take(dir_, "DOBRANA");
    char c = lock.outcome() == house::HouseLock::Outcome::Held ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(house::HouseLock::Take(dir_, "INSTALL").outcome(), house::HouseLock::Outcome::InUse);
  // SIGKILL runs no destructor, so nothing in the child can tidy up. waitpid makes sure that it
  // has ended before the lock is tried again.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(fs::exists(dir_ + "/DOBRANA.LCK"));  // the file stays, the lock does not
  EXPECT_EQ(house::HouseLock::Take(dir_, "INSTALL").outcome(), house::HouseLock::Outcome::Held);
}

TEST_F(HouseLockTest, LinkPlantedAsLockFileIsNotFollowed) {
  std::string target = dir_ + "/target";
  std::ofstream(target) << "keep";
  // If Take followed the link, it would write its record into the target; the unchanged "keep"
  // shows that it did not.
  fs::create_symlink(target, dir_ + "/DOBRANA.LCK");
  auto lock = house::HouseLock::Take(dir_, "DOBRANA");
  EXPECT_EQ(lock.outcome(), house::HouseLock::Outcome::Failed);
  EXPECT_NE(lock.Message().find("DOBRANA.LCK"), std::string::npos);
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

TEST_F(HouseLockTest, DirectoryNobodyOfUsCanWriteNeedsNoLock) {
  // Permission bits do not stop root, so mode 0500 would not make the directory unwritable.
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  chmod(dir_.c_str(), 0500);
  EXPECT_EQ(house::HouseLock::Take(dir_, "DOBRANA").outcome(), house::HouseLock::Outcome::Unneeded);
}

TEST(LockFileText, RoundTripsAndRejectsWhatIsNoRecord) {
  house::LockHolder holder{4321, "dobrana-euro", 1799999999};
  auto back = house::ParseLockFile(house::FormatLockFile(holder));
  EXPECT_EQ(back.processId, 4321);
  EXPECT_EQ(back.program, "dobrana-euro");
  EXPECT_EQ(back.since, 1799999999);
  // A process number of 0 means that no holder could be read. That covers a number that is not
  // one, a negative one, a control character in the program name and missing fields.
  for (const char* bad : {"", "x 1 DOBRANA\n", "-5 1 DOBRANA\n", "12 1 DOB\x1b[2JRANA\n", "12"}) {
    EXPECT_EQ(house::ParseLockFile(bad).processId, 0) << bad;
  }
}

}  // namespace
