// Replacing a file whole: a kill after any step of the writing leaves the old file or the new one,
// a failure leaves the old one and no new file beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "formats/temporary_name_format.h"
#include "house_fixture.h"
#include "tools/kalender/house.h"

namespace {

struct Killed {};

// Counts the steps of the writing and stops the process (throws) or fails (errno) at the n-th.
class StoppingFileOps : public kalender::FileOps {
 public:
  enum class How { Kill, Fail };
  StoppingFileOps(int stopAt, How how) : stopAt_(stopAt), how_(how) {}
  bool Write(int fd, std::string_view bytes) override { return Step() && FileOps::Write(fd, bytes); }
  bool Sync(int fd) override { return Step() && FileOps::Sync(fd); }
  bool Rename(const std::string& from, const std::string& to) override { return Step() && FileOps::Rename(from, to); }
  int steps() const { return steps_; }

 private:
  bool Step() {
    if (++steps_ != stopAt_) return true;
    if (how_ == How::Kill) throw Killed{};
    errno = ENOSPC;
    return false;
  }
  int stopAt_;
  How how_;
  int steps_ = 0;
};

size_t FilesIn(const std::string& directory) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++n;
  return n;
}

TEST(ReplaceFileTest, AKillAtEveryStepLeavesTheOldOrTheNewFile) {
  kalender_testing::HouseDirectory dir;
  const std::string old = std::string(100, 'o');
  const std::string fresh(200000, 'n');  // four pieces
  int stopAt = 1;
  for (;; ++stopAt) {
    dir.Write("LISTEN.DAT", old);
    StoppingFileOps ops(stopAt, StoppingFileOps::How::Kill);
    std::string error;
    bool killed = false;
    try {
      EXPECT_TRUE(kalender::ReplaceFile(dir.File("LISTEN.DAT"), fresh, ops, error)) << error;
    } catch (const Killed&) {
      killed = true;
    }
    std::string now = dir.Read("LISTEN.DAT");
    EXPECT_TRUE(now == old || now == fresh) << "killed at step " << stopAt << ": " << now.size() << " bytes";
    if (!killed) {
      EXPECT_EQ(now, fresh);
      break;
    }
    // What the kill left has the system's name for it, which every program of the house clears.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string name = entry.path().filename();
      EXPECT_TRUE(name == "LISTEN.DAT" || formats::IsLeftoverTemporary(name, "LISTEN.DAT")) << name;
    }
    kalender::RemoveReplaceLeftovers(dir.path(), "LISTEN.DAT");
    EXPECT_EQ(FilesIn(dir.path()), 1u) << "a leftover stays after step " << stopAt;
  }
  EXPECT_EQ(stopAt, 7) << "four writes, the flush and the rename were expected to be the steps";
}

TEST(ReplaceFileTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNothingBeside) {
  kalender_testing::HouseDirectory dir;
  for (int stopAt = 1; stopAt <= 3; ++stopAt) {
    dir.Write("LISTEN.DAT", "alt");
    StoppingFileOps ops(stopAt, StoppingFileOps::How::Fail);
    std::string error;
    EXPECT_FALSE(kalender::ReplaceFile(dir.File("LISTEN.DAT"), "neu", ops, error));
    EXPECT_NE(error.find("LISTEN.DAT\" kann nicht geschrieben werden"), std::string::npos) << error;
    EXPECT_EQ(dir.Read("LISTEN.DAT"), "alt");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
  }
}

TEST(ReplaceFileTest, TheNewFileKeepsTheOldPermissions) {
  kalender_testing::HouseDirectory dir;
  dir.Write("LISTEN.DAT", "alt");
  std::filesystem::permissions(dir.File("LISTEN.DAT"), std::filesystem::perms(0640));
  std::string error;
  ASSERT_TRUE(kalender::ReplaceFile(dir.File("LISTEN.DAT"), "neu", kalender::SystemFileOps(), error)) << error;
  EXPECT_EQ(std::filesystem::status(dir.File("LISTEN.DAT")).permissions(), std::filesystem::perms(0640));
}

}  // namespace
