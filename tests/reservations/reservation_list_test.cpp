#include "reservations/reservation_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/pc.h"
#include "reservation_testing.h"
#include "test_support.h"

namespace reservations {
namespace {

using fixtures::Stay;

constexpr uint16_t kBaseYear = 2027;

// "customer:flat" of every record in list order.
std::vector<std::string> Order(const ReservationList& list) {
  std::vector<std::string> order;
  for (const ReservationRecord& r : list) order.push_back(r.customerNumber + ":" + r.flat);
  return order;
}

std::string Bytes(const ReservationRecord& r) {
  formats::ReservationBytes bytes = formats::EncodeReservation(r);
  return std::string(bytes.begin(), bytes.end());
}

class ReservationListTest : public ::testing::Test {
 protected:
  // Files by DOS name on the test's disk; Read and Write look at the disk directly.
  static std::string Path(std::string_view name) { return std::string(name); }
  std::string Read(const std::string& name) const { return disk_->Read(name); }
  void Write(const std::string& name, std::string_view bytes) { disk_->Write(name, bytes); }
  pc::DosFiles& Files() { return disk_->Files(); }

  // Flat 1: 1.7.-8.7. (customer 10), 20.7.-27.7. (12); flat 2: 5.7.-9.7. (11).
  ReservationList Season() const {
    ReservationList list;
    InsertSorted(list, Stay(1, "20.7.2027", "27.7.2027", "12"), kBaseYear);
    InsertSorted(list, Stay(2, "5.7.2027", "9.7.2027", "11"), kBaseYear);
    InsertSorted(list, Stay(1, "1.7.2027", "8.7.2027", "10"), kBaseYear);
    return list;
  }

  std::unique_ptr<testing_support::TestDisk> disk_ = std::make_unique<testing_support::TestDisk>();
};

TEST_F(ReservationListTest, InsertSortedOrdersByArrivalOverAllFlats) {
  ReservationList list = Season();
  EXPECT_EQ(Order(list), (std::vector<std::string>{"10:1", "11:2", "12:1"}));

  // A later insertion with an equal arrival stands before the earlier ones.
  ReservationRecord& same = InsertSorted(list, Stay(3, "5.7.2027", "6.7.2027", "13"), kBaseYear);
  EXPECT_EQ(same.customerNumber, "13");
  InsertSorted(list, Stay(1, "30.7.2027", "2.8.2027", "14"), kBaseYear);
  InsertSorted(list, Stay(2, "1.7.2027", "3.7.2027", "15"), kBaseYear);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"15:2", "10:1", "13:3", "11:2", "12:1", "14:1"}));
}

TEST_F(ReservationListTest, StaysAcrossTheYearBoundaryKeepTheirOrder) {
  // The base year is the current one; arrivals of the year before have keys below its own, down to
  // negative ones before December.
  ReservationList list;
  InsertSorted(list, Stay(1, "2.1.2027", "9.1.2027", "c"), kBaseYear);
  InsertSorted(list, Stay(1, "28.12.2026", "2.1.2027", "b"), kBaseYear);
  InsertSorted(list, Stay(1, "3.1.2028", "5.1.2028", "d"), kBaseYear);
  InsertSorted(list, Stay(2, "15.11.2026", "20.11.2026", "a"), kBaseYear);
  EXPECT_LT(toolkit::DayKey(list.head->arrival, kBaseYear), 0);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"a:2", "b:1", "c:1", "d:1"}));
}

TEST_F(ReservationListTest, WalksTheRecordsOfOneFlat) {
  ReservationList list = Season();
  ReservationRecord* first = FirstInFlat(list, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->customerNumber, "10");
  ReservationRecord* second = NextInFlat(*first, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->customerNumber, "12");
  EXPECT_EQ(NextInFlat(*second, 1), nullptr);

  EXPECT_EQ(FirstInFlat(list, 2)->customerNumber, "11");
  EXPECT_EQ(FirstInFlat(list, 3), nullptr);
  EXPECT_EQ(FirstInFlat(ReservationList(), 1), nullptr);

  // GetLast skips the other flats, and gives the first record of a flat itself.
  EXPECT_EQ(GetLast(list, *second).record, first);
  EXPECT_EQ(GetLast(list, *first).record, first);
  ReservationRecord* inFlat2 = FirstInFlat(list, 2);
  EXPECT_EQ(GetLast(list, *inFlat2).record, inFlat2);
}

TEST_F(ReservationListTest, GetLastOfARecordOutsideTheListIsAnInternalError) {
  ReservationList list = Season();
  auto stranger = Stay(1, "10.8.2027", "12.8.2027");
  const FoundRecord last = GetLast(list, *stranger);
  ASSERT_FALSE(last) << "GetLast found a record";
  // The failure it answers is the end the program gives it.
  try {
    pc::EndWith(last.failure);
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 100);
    EXPECT_EQ(exit.message, "Internal error (100) in GetLast.\r\n");
  }
}

TEST_F(ReservationListTest, UnlinkHandsTheRecordBack) {
  ReservationList list = Season();
  ReservationRecord* middle = list.head->next.owned.get();

  std::unique_ptr<ReservationRecord> taken = UnlinkRecord(list, *middle);
  EXPECT_EQ(taken.get(), middle);
  EXPECT_EQ(taken->next.owned, nullptr);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"10:1", "12:1"}));

  // A record not in the list is left alone.
  EXPECT_EQ(UnlinkRecord(list, *taken), nullptr);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"10:1", "12:1"}));

  // Changed dates go back in at their new place, without a new allocation.
  taken->arrival = fixtures::Date("25.7.2027");
  taken->departure = fixtures::Date("28.7.2027");
  EXPECT_EQ(&InsertSorted(list, std::move(taken), kBaseYear), middle);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"10:1", "12:1", "11:2"}));

  // The head moves on; the tail leaves its predecessor at the end.
  UnlinkRecord(list, *list.head);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"12:1", "11:2"}));
  UnlinkRecord(list, *list.head->next.owned);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"12:1"}));
  UnlinkRecord(list, *list.head);
  EXPECT_TRUE(list.empty());
}

TEST_F(ReservationListTest, LoadKeepsTheFileOrderAndSaveGivesTheSameBytes) {
  // Out of order on purpose: the file is taken as it stands, not sorted again.
  auto late = Stay(1, "20.7.2027", "27.7.2027", "12");
  auto early = Stay(2, "1.7.2027", "8.7.2027", "10");
  late->price = 300;
  late->arrived = 'j';
  early->extraAmount = 1234;
  std::string file = Bytes(*late) + Bytes(*early);
  Write(Path("LISTEN.DAT"), file);

  ReservationList list = LoadReservations(Files(), Path("LISTEN.DAT"));
  EXPECT_EQ(Order(list), (std::vector<std::string>{"12:1", "10:2"}));
  EXPECT_EQ(list.head->price, 300);

  SaveReservations(Files(), list, Path("LISTEN.DAT"));
  EXPECT_EQ(Read(Path("LISTEN.DAT")), file);
}

TEST_F(ReservationListTest, LoadsTheOlderDateLayout) {
  std::string old = Bytes(*Stay(1, "1.7.2027", "8.7.2027"));
  old.replace(42, 5, std::string("\0\x01\x07\xEB\x07", 5));  // 1.7.2027 one byte on
  Write(Path("LISTE.DAT"), old);
  ReservationList list = LoadReservations(Files(), Path("LISTE.DAT"));
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(toolkit::DatesEqual(list.head->arrival, fixtures::Date("1.7.2027")));
  // Saved again it is in the current layout.
  SaveReservations(Files(), list, Path("LISTE.DAT"));
  EXPECT_EQ(Read(Path("LISTE.DAT")), Bytes(*Stay(1, "1.7.2027", "8.7.2027")));
}

TEST_F(ReservationListTest, MissingEmptyAndTruncatedFiles) {
  EXPECT_TRUE(LoadReservations(Files(), Path("LISTEN.DAT")).empty());
  EXPECT_TRUE(LoadReservations(Files(), Path("NOWHERE/LISTEN.DAT")).empty());

  Write(Path("LISTEN.DAT"), "");
  EXPECT_TRUE(LoadReservations(Files(), Path("LISTEN.DAT")).empty());

  // A record cut short by a torn write is no record: the whole ones are read, the rest stays in
  // the file until the next save.
  std::string whole = Bytes(*Stay(1, "1.7.2027", "8.7.2027", "10")) + Bytes(*Stay(1, "9.7.2027", "10.7.2027", "11"));
  Write(Path("LISTEN.DAT"), whole + whole.substr(0, 40));
  ReservationList list = LoadReservations(Files(), Path("LISTEN.DAT"));
  EXPECT_EQ(Order(list), (std::vector<std::string>{"10:1", "11:1"}));
  SaveReservations(Files(), list, Path("LISTEN.DAT"));
  EXPECT_EQ(Read(Path("LISTEN.DAT")), whole);
}

TEST_F(ReservationListTest, FindsTheFileWhateverItsLetterCase) {
  std::string bytes = Bytes(*Stay(1, "1.7.2027", "8.7.2027", "10"));
  Write(Path("listen.dat"), bytes);
  ReservationList list = LoadReservations(Files(), Path("LISTEN.DAT"));
  ASSERT_FALSE(list.empty());
  list.head->price = 7;
  SaveReservations(Files(), list, Path("LISTEN.DAT"));
  EXPECT_EQ(Read(Path("listen.dat")), Bytes(*list.head));
  EXPECT_FALSE(disk_->Has("LISTEN.DAT"));
}

TEST_F(ReservationListTest, AnUnreadableFileIsARunTimeError) {
  std::filesystem::create_directory(disk_->HostPath("LISTEN.DAT"));
  try {
    LoadReservations(Files(), Path("LISTEN.DAT"));
    FAIL() << "a directory was read as a reservation file";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, pc::kDiskReadError);
    EXPECT_NE(exit.message.find("Runtime error 100"), std::string::npos);
  }
}

// The fault tests run on the disk in memory and on the real one.
class ReservationFaultTest : public ReservationListTest, public ::testing::WithParamInterface<testing_support::DiskKind> {
 protected:
  ReservationFaultTest() { disk_ = std::make_unique<testing_support::TestDisk>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Disks, ReservationFaultTest,
                         ::testing::Values(testing_support::DiskKind::Memory, testing_support::DiskKind::Real),
                         [](const auto& test) { return testing_support::NameOf(test.param); });

TEST_P(ReservationFaultTest, AFailedSaveLeavesTheOldFileAndIsReported) {
  ReservationList old = Season();
  SaveReservations(Files(), old, Path("LISTEN.DAT"));
  const std::string before = Read(Path("LISTEN.DAT"));

  ReservationList changed = Season();
  for (int i = 0; i < 50; ++i) InsertSorted(changed, Stay(3, "1.8.2027", "2.8.2027"), kBaseYear);

  // Count the writes of one save, then fail each of them in turn, as a full disk and as an I/O error.
  int start = disk_->faults().Writes();
  SaveReservations(Files(), changed, Path("COUNT.DAT"));
  int writes = disk_->faults().Writes() - start;
  ASSERT_GT(writes, 0);
  for (int hostError : {ENOSPC, EIO}) {
    for (int n = 1; n <= writes; ++n) {
      SCOPED_TRACE(testing::Message() << "errno " << hostError << ", write " << n);
      disk_->faults().FailWrite(n, hostError);
      const std::optional<pc::Failure> failure = SaveReservations(Files(), changed, Path("LISTEN.DAT"));
      if (!failure) ADD_FAILURE() << "the failed save was not reported";
      try {
        if (failure) pc::EndWith(*failure);
      } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.code, pc::kDiskWriteError);
        EXPECT_NE(exit.message.find("Runtime error 101"), std::string::npos);
      }
      EXPECT_EQ(Read(Path("LISTEN.DAT")), before);
      EXPECT_EQ(Order(LoadReservations(Files(), Path("LISTEN.DAT"))), Order(old));
    }
  }
}

TEST_P(ReservationFaultTest, ASaveKilledMidwayLeavesTheOldOrTheNewFile) {
  ReservationList small = Season();
  ReservationList big = Season();
  for (int i = 0; i < 20000; ++i) InsertSorted(big, Stay(3, "1.8.2027", "2.8.2027"), kBaseYear);
  SaveReservations(Files(), small, Path("LISTEN.DAT"));
  const std::string smallBytes = Read(Path("LISTEN.DAT"));
  SaveReservations(Files(), big, Path("BIG.DAT"));
  const std::string bigBytes = Read(Path("BIG.DAT"));

  if (GetParam() == testing_support::DiskKind::Memory) {
    // Killed at each write and flush of a save in turn.
    int start = disk_->faults().Writes();
    SaveReservations(Files(), big, Path("COUNT.DAT"));
    int writes = disk_->faults().Writes() - start;
    for (int n = 1; n <= writes; ++n) {
      disk_->faults().KillAtWrite(n);
      EXPECT_THROW(SaveReservations(Files(), big, Path("LISTEN.DAT")), pc::testing::Killed);
      EXPECT_EQ(Read(Path("LISTEN.DAT")), smallBytes) << "killed at write " << n;
    }
    return;
  }
  for (int attempt = 0; attempt < 12; ++attempt) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Save one list after the other until killed.
      for (;;) {
        SaveReservations(Files(), big, Path("LISTEN.DAT"));
        SaveReservations(Files(), small, Path("LISTEN.DAT"));
      }
    }
    usleep(useconds_t(500 + attempt * 1700));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::string after = Read(Path("LISTEN.DAT"));
    EXPECT_TRUE(after == smallBytes || after == bigBytes) << "attempt " << attempt << ": " << after.size()
                                                           << " bytes";
  }
}

}  // namespace
}  // namespace reservations
