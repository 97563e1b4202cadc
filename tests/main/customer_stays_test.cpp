// What the address screen asks of the stays: whether a customer has one, and a new surname or a
// deleted customer carried into the reservation list, the reservation file and the year-end file.
#include "main/customer_stays.h"

#include <cerrno>

#include "dobrana_fixture.h"
#include "formats/fields.h"
#include "formats/reservation_format.h"
#include "formats/year_end_format.h"
#include "addresses/address_file.h"
#include "pc/dos_files.h"
#include "pc/testing_host.h"

namespace dobrana::testing {
namespace {

// One encoded year-end record; the tests vary just the number and the surname, so whole files can
// be compared by joining such records.
std::string YearEnd(const std::string& number, const std::string& surname) {
  formats::YearEndRecord r;
  r.customerNumber = number;
  r.surname = surname;
  r.flat = '2';
  r.amount = 700;
  formats::YearEndBytes bytes = formats::EncodeYearEnd(r);
  return std::string(bytes.begin(), bytes.end());
}

// `record` with `text` in the text field of 21 bytes at `at`.
std::string WithText(std::string record, size_t at, const std::string& text) {
  // One length byte and up to 20 characters. The unused rest stays zero, which the comparisons of
  // whole files rely on.
  std::array<uint8_t, 21> field{};
  formats::PutText(field, text);
  record.replace(at, 21, std::string(field.begin(), field.end()));
  return record;
}

class CustomerStaysTest : public DobranaTest {
 protected:
  void SetUp() override {
    DobranaTest::SetUp();
    WriteConfigurationFile();
    // A stay in the older date layout and with link bytes: none of that is touched.
    oldStay = Stay("7", "Meier");
    // Here the zero byte stands before day 1 and month 7, and the year 0x07CD is 1997. The
    // explicit length 5 is needed because the string begins with a zero.
    oldStay.replace(42, 5, std::string("\0\x01\x07\xCD\x07", 5));
    oldStay.replace(74, 4, "\xAA\xBB\xCC\xDD");
    // Customer 7 stands on both sides of customer 17, so a change must go on after the first match
    // and skip the record between. The four bytes "tail" are too short for a 78-byte record and
    // must survive a rewrite.
    reservationFile = oldStay + Stay("17", "Meier") + Stay("7", "Meier") + "tail";
    yearEndFile = YearEnd("7", "Meier") + YearEnd("77", "Meier") + YearEnd("7", "Meier");
    WriteFile("LISTEN.DAT", reservationFile);
    WriteFile("JEAR.DAT", yearEndFile);
  }
  // Made on first use. `set` takes effect only in the call that creates the program; later calls
  // return the same one whatever they pass, until d_ is reset.
  Dobrana& D(DataFileSet set = DataFileSet::Protected) {
    if (!d_) {
      d_ = std::make_unique<Dobrana>(Pc().machine);
      d_->configurationPath = Path(kConfigurationFileName);
      d_->dataFileSet = set;
      d_->files = DataFilesOf(set);
    }
    return *d_;
  }
  StayFiles Parts(DataFileSet set = DataFileSet::Protected) {
    Dobrana& d = D(set);
    return {d.machine.files(), d.session(), d.programSettings(), d.dataFiles()};
  }
  // Puts a stay straight into the list in memory, without touching the reservation file, so a test
  // can tell the two sources apart.
  void AddToList(const std::string& number) {
    auto record = std::make_unique<reservations::ReservationRecord>();
    record->customerNumber = number;
    record->surname = "Meier";
    record->flat = '1';
    record->arrival = {1, 8, 0, 1997};
    record->departure = {9, 8, 0, 1997};
    reservations::InsertSorted(D().reservations, std::move(record), 1997);
  }
  uint8_t Marker() { return uint8_t(ReadFile(kConfigurationFileName)[66]); }

  // 23 characters, three more than the field holds; kStored is the first 20 of them, as they must
  // appear in the list and in both files.
  static constexpr const char* kNewSurname = "Oberhuber-Zwischenbrink";
  static constexpr const char* kStored = "Oberhuber-Zwischenbr";
  std::string oldStay, reservationFile, yearEndFile;
  std::unique_ptr<Dobrana> d_;
};

TEST_F(CustomerStaysTest, AStayInMemoryOrInTheFileCounts) {
  AddToList("3");
  addresses::CustomerStays stays = CustomerStaysOf(Parts());
  EXPECT_TRUE(stays.hasStay("3"));   // in memory only
  EXPECT_TRUE(stays.hasStay("17"));  // in the file only
  EXPECT_FALSE(stays.hasStay("1"));  // "17" is no stay of customer 1
  EXPECT_FALSE(stays.hasStay("77"));  // a year-end record is no stay
  // The same `stays` object now answers differently: the file is looked at when the question is
  // asked, and a missing file counts as holding no stays.
  std::filesystem::remove(Path("LISTEN.DAT"));
  EXPECT_FALSE(stays.hasStay("17"));
  EXPECT_TRUE(stays.hasStay("3"));
}

TEST_F(CustomerStaysTest, ANewSurnameGoesIntoTheListAndBothFiles) {
  AddToList("7");
  AddToList("70");
  CustomerStaysOf(Parts()).surnameChanged("7", kNewSurname);
  std::vector<std::string> surnames;
  for (const reservations::ReservationRecord& r : D().reservations) surnames.push_back(r.customerNumber + ":" + r.surname);
  // Both stays have the same dates, and the one inserted later stands first. Customer 70 keeps its
  // surname, as the whole number has to match.
  EXPECT_EQ(surnames, (std::vector<std::string>{"70:Meier", std::string("7:") + kStored}));
  EXPECT_EQ(ReadFile("LISTEN.DAT"), WithText(oldStay, 21, kStored) + Stay("17", "Meier") + Stay("7", kStored) + "tail");
  EXPECT_EQ(ReadFile("JEAR.DAT"), YearEnd("7", kStored) + YearEnd("77", "Meier") + YearEnd("7", kStored));
  EXPECT_EQ(Marker(), kEndedNormally);
}

TEST_F(CustomerStaysTest, ADeletedCustomerIsXXXInTheYearEndFile) {
  // The number is what gets replaced here; the surname in the year-end record stays, and so does
  // the whole reservation file.
  CustomerStaysOf(Parts()).deleted("7");
  EXPECT_EQ(ReadFile("JEAR.DAT"), YearEnd("XXX", "Meier") + YearEnd("77", "Meier") + YearEnd("XXX", "Meier"));
  EXPECT_EQ(ReadFile("LISTEN.DAT"), reservationFile);
}

TEST_F(CustomerStaysTest, ThePublicSetHasNoYearEndFile) {
  // The public set keeps its reservations in LISTE.DAT. JEAR.DAT from SetUp still lies in the
  // directory and must be left alone by both calls.
  WriteFile("LISTE.DAT", reservationFile);
  addresses::CustomerStays stays = CustomerStaysOf(Parts(DataFileSet::Public));
  stays.surnameChanged("7", kNewSurname);
  stays.deleted("7");
  EXPECT_EQ(ReadFile("JEAR.DAT"), yearEndFile);
  EXPECT_EQ(ReadFile("LISTE.DAT"), WithText(oldStay, 21, kStored) + Stay("17", "Meier") + Stay("7", kStored) + "tail");
}

TEST_F(CustomerStaysTest, NothingToChangeWritesNothing) {
  // Counts writes rather than comparing contents, so that even setting and clearing the marker
  // would be noticed.
  const int before = disk_.Writes();
  CustomerStaysOf(Parts()).surnameChanged("5", kNewSurname);
  EXPECT_EQ(disk_.Writes(), before);
}

// The address screen asks the program: a stay in the reservation file keeps the customer.
TEST_F(CustomerStaysTest, TheAddressScreenKeepsACustomerWithAStayInTheFile) {
  {
    // The block closes the address file before the program opens it.
    addresses::AddressFile file(Files(), "ADRESSEN.DAT");
    ASSERT_TRUE(file.Init());
    addresses::FileEntry entry{"Adam, Eva, , , , , , , , , , 2, ", 0};
    ASSERT_TRUE(file.AddEntry(entry));
  }
  WriteFile("LISTEN.DAT", Stay("1", "Adam"));
  // The codeword, then the menu entry, then Delete on the customer, each typed once the program
  // waits, since some screens discard keys typed ahead.
  Pc().Type("Geheim\r");
  Pc().Later();
  Pc().Key('1');
  Pc().Later();
  Pc().Extended(pc::keys::kDelete);
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(Row(4), RowOf({{4, "\xBA"}, {27, "= = >   S T O P   !   < = ="}, {76, "\xBA"}}));
  EXPECT_EQ(Row(0).substr(0, 21), "  1 Adam             ");
}

// A write that fails, a full disk, or the program killed at any write leaves each file old or new
// as a whole, and the marker set for the next start once the section has begun.
TEST_F(CustomerStaysTest, AFaultAtAnyWriteLeavesEachFileOldOrNew) {
  const std::string newReservations =
      WithText(oldStay, 21, kStored) + Stay("17", "Meier") + Stay("7", kStored) + "tail";
  const std::string newYearEnd = YearEnd("7", kStored) + YearEnd("77", "Meier") + YearEnd("7", kStored);
  auto reset = [&] {
    disk_.NoFault();
    WriteConfigurationFile();
    WriteFile("LISTEN.DAT", reservationFile);
    WriteFile("JEAR.DAT", yearEndFile);
    // Drops the program with its list, so the next Parts() builds a new one and nothing carries
    // over from the broken run.
    d_.reset();
  };
  reset();
  const int start = disk_.Writes();
  // A run without faults counts the writes; the loops below then break a fresh run at each of them
  // in turn.
  RenameCustomerStays(Parts(), "7", kNewSurname);
  const int writes = disk_.Writes() - start;
  ASSERT_GE(writes, 6) << "the marker, two files and the marker again";

  enum class Fault { FailingWrite, FullDisk, Kill };
  for (Fault fault : {Fault::FailingWrite, Fault::FullDisk, Fault::Kill}) {
    for (int n = 1; n <= writes; ++n) {
      reset();
      if (fault == Fault::Kill) disk_.KillAtWrite(n);
      else disk_.FailWrite(n, fault == Fault::FullDisk ? ENOSPC : EIO);
      bool ended = false;
      try {
        RenameCustomerStays(Parts(), "7", kNewSurname);
      } catch (const pc::ProgramExit& exit) {
        ended = true;
        EXPECT_EQ(exit.code, pc::kDiskWriteError) << "write " << n;
      } catch (const pc::testing::Killed&) {
        ended = true;
      }
      disk_.NoFault();
      EXPECT_TRUE(ended) << "write " << n;
      const std::string reservations = ReadFile("LISTEN.DAT"), yearEnd = ReadFile("JEAR.DAT");
      // Each file is judged on its own: the reservations may already be new while the year-end
      // file is still old. The marker is what tells the next start of such a mixed state.
      EXPECT_TRUE(reservations == reservationFile || reservations == newReservations) << "write " << n;
      EXPECT_TRUE(yearEnd == yearEndFile || yearEnd == newYearEnd) << "write " << n;
      // The first write sets the marker, the last two clear it again.
      if (n == 1) {
        EXPECT_EQ(Marker(), kEndedNormally);
        EXPECT_EQ(reservations, reservationFile);
      } else if (n <= writes - 2) {
        EXPECT_EQ(Marker(), kEndedInCriticalSection) << "write " << n;
      }
    }
  }
}

TEST(ReplaceInRecords, OnlyWholeRecordsOfTheCustomer) {
  // Two records of 42 bytes, each a number field and a text field of 21, then two bytes that begin
  // like a record of customer 7 but are cut off.
  std::string bytes = std::string("\x01" "7") + std::string(19, '\0') + "\x02" "ab" + std::string(18, '\0') +
                      std::string("\x02" "77") + std::string(18, '\0') + "\x02" "ab" + std::string(18, '\0') +
                      std::string("\x01" "7", 2);
  const std::string before = bytes;
  EXPECT_TRUE(ReplaceInRecords(bytes, 42, 0, 21, "7", "Xy"));
  // The new length byte, the text and a zero after it; from byte 42 on, customer 77 and the
  // cut-off record stay as they were.
  EXPECT_EQ(bytes.substr(21, 4), std::string("\x02" "Xy\0", 4));
  EXPECT_EQ(bytes.substr(42), before.substr(42));
  EXPECT_FALSE(ReplaceInRecords(bytes, 42, 0, 21, "7", "Xy")) << "already so";
  // An empty customer number selects no record.
  EXPECT_FALSE(ReplaceInRecords(bytes, 42, 0, 21, "", "Xy"));
}

}  // namespace
}  // namespace dobrana::testing
