// The reservation table as the main program runs it: reached from the menu and from the keys the
// address screen leaves in the keyboard buffer, saved by "S", at the end of the run and when a
// signal ends the program.
#include <signal.h>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "dobrana_fixture.h"
#include "reservations/reservation_list.h"

namespace dobrana::testing {
namespace {

constexpr uint8_t kInsert = 0x52, kTab = 9, kEnter = 13, kEsc = 27;

class ReservationTableTest : public DobranaTest {
 protected:
  void SetUp() override {
    DobranaTest::SetUp();
    WriteConfigurationFile();
    addresses::AddressFile file(Files(), "ADRESSE.DAT");
    ASSERT_TRUE(file.Init());
    addresses::AddressRecord customer;
    customer.firstName = "Hans";
    customer.surname = "Mustermann";
    addresses::FileEntry entry;
    ASSERT_TRUE(addresses::PackAddress(customer, entry));
    ASSERT_TRUE(file.AddEntry(entry));
    // Two stays of customer 1 in flat 1, the later one first in the file.
    reservations::ReservationList list;
    std::unique_ptr<reservations::ReservationRecord>* tail = &list.head;
    for (int day : {20, 1}) {
      auto stay = std::make_unique<reservations::ReservationRecord>();
      stay->customerNumber = "1";
      stay->surname = "Mustermann";
      stay->flat = '1';
      stay->arrival = toolkit::DateRecord{uint8_t(day), 7, 0, 1997};
      stay->departure = toolkit::DateRecord{uint8_t(day + 5), 7, 0, 1997};
      *tail = std::move(stay);
      tail = &(*tail)->next.owned;
    }
    reservations::SaveReservations(Files(), list, "LISTE.DAT");
    Start();
  }

  // A fresh PC with the empty codeword typed: the public set.
  void Start() {
    pc_.reset();
    Pc().MoveMouse(79, 0);
    Pc().Key(kEnter);
  }

  std::string Records() { return ReadFile("LISTE.DAT"); }
  static uint8_t P(const std::string& records, size_t index) { return uint8_t(records[index * 78 + 52]); }
  uint8_t Marker() { return uint8_t(ReadFile("DOBRANA.KNF")[66]); }
  // Menu entry 2, then the P digit of the first row (the first record) becomes `digit`.
  void ChangeP(char digit) {
    Pc().Later();
    Pc().Key('2');
    Pc().Later();
    for (int i = 0; i < 4; ++i) Pc().Key(kTab);
    Pc().Key(uint8_t(digit));
  }
};

TEST_F(ReservationTableTest, SaveAndTheEndOfTheRunWriteTheListInItsOrder) {
  const std::string before = Records();
  ASSERT_EQ(before.size(), 156u);
  ChangeP('7');
  Pc().Later();
  Pc().Key('S');
  ASSERT_TRUE(Run().waiting);
  std::string saved = Records();
  ASSERT_EQ(saved.size(), 156u);
  // The file's order, the later stay first, is the table's order too.
  EXPECT_EQ(saved.substr(0, 52), before.substr(0, 52));
  EXPECT_EQ(saved.substr(53, 78), before.substr(53, 78));
  EXPECT_EQ(P(saved, 0), '7');
  EXPECT_EQ(saved.substr(78), before.substr(78));
  for (size_t r = 0; r < 2; ++r) EXPECT_EQ(saved.substr(r * 78 + 74, 4), std::string(4, '\0'));
  EXPECT_EQ(Marker(), 0);

  Start();
  ChangeP('8');
  for (uint8_t key : {kEsc, uint8_t('0'), uint8_t('j')}) {
    Pc().Later();
    Pc().Key(key);
  }
  Outcome end = Run();
  EXPECT_FALSE(end.waiting);
  EXPECT_FALSE(end.exit);
  EXPECT_EQ(P(Records(), 0), '8');
}

TEST_F(ReservationTableTest, ASignalEndsTheRunWithTheListSaved) {
  for (int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    Start();
    ChangeP('5');
    Pc().LaterDo([&] { Pc().front.RequestEnd(signal); });
    Outcome outcome = Run();
    EXPECT_EQ(outcome.endSignal, signal);
    EXPECT_EQ(P(Records(), 0), '5');
    EXPECT_EQ(Marker(), 0);
    // The screen as the program's own end leaves it: page 0, light grey on black, cleared.
    EXPECT_EQ(Pc().machine.ActivePage(), 0);
    EXPECT_EQ(Row(0), Times(80, ' '));
    EXPECT_EQ(Attr(0, 0), 0x07);
  }
}

TEST_F(ReservationTableTest, ASignalBeforeTheDataFilesAreOpenSavesNothing) {
  pc_.reset();  // nothing typed: the end is asked for at the codeword
  Pc().LaterDo([&] { Pc().front.RequestEnd(SIGTERM); });
  const std::string before = Records();
  Outcome outcome = Run();
  EXPECT_EQ(outcome.endSignal, SIGTERM);
  EXPECT_EQ(Records(), before);
}

// The address screen's "R" leaves Esc, "2", "a", the flat, Ins, the number, Enter, "j" and the
// flat in the keyboard buffer; from the menu on, they are read as if typed.
TEST_F(ReservationTableTest, TheKeysOfTheAddressScreenLeadToANewReservation) {
  Pc().LaterDo([&] {
    for (uint8_t c : {uint8_t('2'), uint8_t('a'), uint8_t('3'), uint8_t(0), uint8_t('1'), kEnter, uint8_t('j'),
                      uint8_t('3')})
      ASSERT_TRUE(Pc().machine.PushKey(pc::KeyPress{c, c == 0 ? kInsert : uint8_t(0)}));
  });
  Pc().Later();
  Pc().Type(" 1. 8.1997\r 8. 8.1997\r");
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(Row(0).substr(1, 36), "Die \x9A" "bersicht f\x81r Appartement Nr. 3:");
  EXPECT_EQ(Row(4).substr(0, 33), "   1\xB3Musterman\xB3 1. 8.97\xB3 8. 8.97\xB3");
  EXPECT_EQ(Pc().CursorX(), 33);
  EXPECT_EQ(Pc().CursorY(), 4);
}

}  // namespace
}  // namespace dobrana::testing
