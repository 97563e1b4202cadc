/*
 * Puts stays to StayConflicts against a small stored list and reads its answer from a scripted PC.
 * An accepted stay returns at once; a refused one shows a message and waits for a key, so with no
 * key queued RunUntilInputWait gives true and the window is still there to be read. The date rules
 * come first as a table of cases, then the skipping of the stay being changed, and last the look
 * of both windows and the restoring of the screen after a key.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "pc/testing.h"
#include "reservation_testing.h"
#include "reservations/reservation_list.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace reservations {
namespace {

using fixtures::Stay;

// InsertSorted and StayConflicts get the same base year, so that the stay from 28.12.2026 is
// ordered and compared on one scale with those of 2027.
constexpr uint16_t kBaseYear = 2027;
constexpr uint8_t kScreenAttribute = 0x1A;  // light green on blue, as the main screens use it
constexpr uint8_t kMessageAttribute = 0x1C;  // light red on blue

// A PC with the toolkit up and a screen of dots to see what a window covers and gives back.
struct Screen {
  Screen() {
    toolkit::InitialiseToolkit(tk);
    toolkit::SetAttribute(tk, kScreenAttribute);
    for (uint8_t y = 0; y < 25; ++y) toolkit::WriteAt(tk, 0, y, std::string(80, '.'));
  }
  pc::testing::ScriptedPc pc;
  // Takes its machine from pc, so pc has to be declared before it.
  toolkit::Toolkit tk{pc.machine};
};

std::string Dots(size_t count) { return std::string(count, '.'); }

// Flat 1: 1.7.-8.7. (customer 10) and 28.12.2026-3.1.2027 (customer 20); flat 2: 20.7.-27.7.
ReservationList Season() {
  ReservationList list;
  InsertSorted(list, Stay(1, "1.7.2027", "8.7.2027", "10"), kBaseYear);
  InsertSorted(list, Stay(1, "28.12.2026", "3.1.2027", "20"), kBaseYear);
  InsertSorted(list, Stay(2, "20.7.2027", "27.7.2027", "30"), kBaseYear);
  return list;
}

// StayConflicts returns true for both refusals, so each case names the message it expects.
enum class Verdict { Allowed, DepartureBeforeArrival, Overlap };

struct Case {
  const char* what;
  int flat;
  const char* arrival;
  const char* departure;
  const char* customer;
  bool changingOwn;  // the record under test is a changed copy of this customer's stored stay
  Verdict verdict;
};

// GoogleTest prints the parameter through this, so a failing case shows its description.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class StayConflictsRule : public ::testing::TestWithParam<Case> {};

// Without a key to read, a refusal stops at its message, which tells which one it was.
TEST_P(StayConflictsRule, RefusesOnlyOverlapsAndEmptyStays) {
  const Case& c = GetParam();
  Screen screen;
  ReservationList list = Season();
  auto record = Stay(c.flat, c.arrival, c.departure, c.customer);
  bool refused = false;
  // Stays null when no stored stay has the customer's number: the case of customer 11 sets
  // changingOwn and still skips nothing, so its equal dates count as an overlap.
  const ReservationRecord* changing = nullptr;
  for (const ReservationRecord& stored : list)
    if (c.changingOwn && !changing && stored.customerNumber == c.customer) changing = &stored;
  // refused is set only once StayConflicts returns. A refusal waiting for a key does not get that
  // far, so those cases are judged by waited and the text on screen.
  bool waited = screen.pc.RunUntilInputWait(
      [&] { refused = StayConflicts(screen.tk, list, *record, changing, kBaseYear); });
  switch (c.verdict) {
    case Verdict::Allowed:
      EXPECT_FALSE(waited);
      EXPECT_FALSE(refused);
      EXPECT_TRUE(screen.pc.front.tones().empty());
      break;
    case Verdict::DepartureBeforeArrival:
      ASSERT_TRUE(waited);
      // The two windows stand at different places, with text from row 5, column 27 here and from
      // row 10, column 30 for an overlap.
      EXPECT_EQ(screen.pc.Row(5).substr(27, 26), "Die G\x84ste k\x94nnen nicht vor");
      break;
    case Verdict::Overlap:
      ASSERT_TRUE(waited);
      EXPECT_EQ(screen.pc.Row(10).substr(30, 37), "Der angegebene Zeitraum \x81" "berschneidet");
      break;
  }
}

// A stay takes up its arrival day but not its departure day: 8.7. to 15.7. may follow 1.7. to
// 8.7., while 7.7. to 9.7. may not. Equal dates are refused as an empty stay. Both cases of a
// departure too early use flat 3, which has no stored stay, so an overlap can't be the cause. The
// own stay moved back to 2.1. is skipped itself but still meets customer 20, who leaves on 3.1.
INSTANTIATE_TEST_SUITE_P(
    Stays, StayConflictsRule,
    ::testing::Values(
        Case{"arrival on the old departure", 1, "8.7.2027", "15.7.2027", "1", false, Verdict::Allowed},
        Case{"across the old departure", 1, "7.7.2027", "9.7.2027", "1", false, Verdict::Overlap},
        Case{"departure on the old arrival", 1, "25.6.2027", "1.7.2027", "1", false, Verdict::Allowed},
        Case{"across the old arrival", 1, "25.6.2027", "2.7.2027", "1", false, Verdict::Overlap},
        Case{"inside", 1, "2.7.2027", "5.7.2027", "1", false, Verdict::Overlap},
        Case{"around", 1, "25.6.2027", "20.7.2027", "1", false, Verdict::Overlap},
        Case{"the same stay in another flat", 3, "1.7.2027", "8.7.2027", "1", false, Verdict::Allowed},
        Case{"around a stay of another flat", 1, "19.7.2027", "28.7.2027", "1", false, Verdict::Allowed},
        Case{"departure on the arrival day", 3, "5.7.2027", "5.7.2027", "1", false, Verdict::DepartureBeforeArrival},
        Case{"departure before the arrival", 3, "8.7.2027", "1.7.2027", "1", false, Verdict::DepartureBeforeArrival},
        Case{"into the stay over new year", 1, "2.1.2027", "5.1.2027", "1", false, Verdict::Overlap},
        Case{"after the stay over new year", 1, "3.1.2027", "5.1.2027", "1", false, Verdict::Allowed},
        Case{"before new year", 1, "20.12.2026", "29.12.2026", "1", false, Verdict::Overlap},
        // The stored stay itself, with only its price changed, or with one date changed.
        Case{"own stay unchanged, skipping it", 1, "1.7.2027", "8.7.2027", "10", true, Verdict::Allowed},
        Case{"own stay unchanged, not skipping it", 1, "1.7.2027", "8.7.2027", "10", false, Verdict::Overlap},
        Case{"own stay longer", 1, "1.7.2027", "12.7.2027", "10", true, Verdict::Allowed},
        Case{"own stay earlier", 1, "26.6.2027", "8.7.2027", "10", true, Verdict::Allowed},
        Case{"own stay back into new year", 1, "2.1.2027", "8.7.2027", "10", true, Verdict::Overlap},
        Case{"another customer on the same dates", 1, "1.7.2027", "8.7.2027", "11", true, Verdict::Overlap}));

// One customer in flat 1 from 1.7. to 8.7. and again from 8.7. to 15.7.: only the stay being
// changed is skipped, never the other one that shares a date with the new dates.
TEST(StayConflicts, SkipsTheChangedStayAndNoOtherOfTheSameCustomer) {
  struct PairCase {
    const char* what;
    bool changeSecond;
    const char* arrival;
    const char* departure;
    bool refused;
  };
  // A stay from 1.7. to 15.7. covers both stored ones, so whichever is skipped, the other must
  // refuse it. The remaining rows only touch the other stay on 8.7., which is allowed.
  const PairCase cases[] = {
      {"first stay's departure to the second's", false, "1.7.2027", "15.7.2027", true},
      {"second stay's arrival to the first's", true, "1.7.2027", "15.7.2027", true},
      {"first stay unchanged", false, "1.7.2027", "8.7.2027", false},
      {"first stay earlier", false, "28.6.2027", "8.7.2027", false},
      {"second stay longer", true, "8.7.2027", "20.7.2027", false},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    ReservationList list;
    ReservationRecord& first = InsertSorted(list, Stay(1, "1.7.2027", "8.7.2027", "10"), kBaseYear);
    ReservationRecord& second = InsertSorted(list, Stay(1, "8.7.2027", "15.7.2027", "10"), kBaseYear);
    ReservationRecord& changing = c.changeSecond ? second : first;
    // The new dates go into a copy, so the list still holds the old ones. The copy has another
    // address than its stored stay, so the pointer to that one is passed along to say what to
    // skip.
    ReservationRecord changed = changing;
    changed.arrival = fixtures::Date(c.arrival);
    changed.departure = fixtures::Date(c.departure);
    bool refused = false;
    bool waited = screen.pc.RunUntilInputWait(
        [&] { refused = StayConflicts(screen.tk, list, changed, &changing, kBaseYear); });
    EXPECT_EQ(waited, c.refused);
    if (c.refused) EXPECT_EQ(screen.pc.Row(10).substr(30, 37), "Der angegebene Zeitraum \x81" "berschneidet");
    else EXPECT_FALSE(refused);
  }
}

TEST(StayConflicts, OverlapMessageCoversItsWindowAndGivesTheScreenBack) {
  Screen screen;
  ReservationList list = Season();
  auto record = Stay(1, "2.7.2027", "5.7.2027");
  ASSERT_TRUE(screen.pc.RunUntilInputWait([&] { StayConflicts(screen.tk, list, *record, nullptr, kBaseYear); }));

  // The frame runs from column 29 to 68 with 38 characters between its sides; shorter lines are
  // padded with blanks so that no dot shows through.
  const std::string frame(38, '\xCD');
  EXPECT_EQ(screen.pc.Row(8), Dots(80));
  EXPECT_EQ(screen.pc.Row(9), Dots(29) + "\xC9" + frame + "\xBB" + Dots(11));
  EXPECT_EQ(screen.pc.Row(10), Dots(29) + "\xBA" "Der angegebene Zeitraum \x81" "berschneidet \xBA" + Dots(11));
  EXPECT_EQ(screen.pc.Row(11), Dots(29) + "\xBA" "sich mit dem Aufenthalt andere G\x84ste  \xBA" + Dots(11));
  EXPECT_EQ(screen.pc.Row(12), Dots(29) + "\xBA" "in diesem Appartement." + std::string(16, ' ') + "\xBA" + Dots(11));
  EXPECT_EQ(screen.pc.Row(13), Dots(29) + "\xBA" "Die Belegung ist daher nicht m\x94glich !\xBA" + Dots(11));
  EXPECT_EQ(screen.pc.Row(14), Dots(29) + "\xC8" + frame + "\xBC" + Dots(11));
  EXPECT_EQ(screen.pc.Row(15), Dots(80));
  for (int x = 29; x <= 68; ++x) {
    EXPECT_EQ(screen.pc.Attr(x, 9), kMessageAttribute);
    EXPECT_EQ(screen.pc.Attr(x, 12), kMessageAttribute);
  }
  // The columns beside the frame keep their colour, so the window casts no shadow there.
  EXPECT_EQ(screen.pc.Attr(28, 12), kScreenAttribute);
  EXPECT_EQ(screen.pc.Attr(69, 12), kScreenAttribute);
  EXPECT_EQ(screen.pc.front.tones(), (std::vector<pc::ToneRecord>{{1000, 100}}));
}

TEST(StayConflicts, DepartureMessageIsCentred) {
  Screen screen;
  auto record = Stay(1, "8.7.2027", "8.7.2027");
  // With no stored stays only the date check can refuse, and it does so for equal dates too.
  ReservationList empty;
  ASSERT_TRUE(screen.pc.RunUntilInputWait([&] { StayConflicts(screen.tk, empty, *record, nullptr, kBaseYear); }));

  const std::string frame(26, '\xCD');
  EXPECT_EQ(screen.pc.Row(3), Dots(80));
  EXPECT_EQ(screen.pc.Row(4), Dots(26) + "\xC9" + frame + "\xBB" + Dots(26));
  EXPECT_EQ(screen.pc.Row(5), Dots(26) + "\xBA" "Die G\x84ste k\x94nnen nicht vor\xBA" + Dots(26));
  EXPECT_EQ(screen.pc.Row(6), Dots(26) + "\xBA" "Ihrer Anreise abreisen !  \xBA" + Dots(26));
  EXPECT_EQ(screen.pc.Row(7), Dots(26) + "\xC8" + frame + "\xBC" + Dots(26));
  EXPECT_EQ(screen.pc.Row(8), Dots(80));
  EXPECT_EQ(screen.pc.Attr(27, 5), kMessageAttribute);
  EXPECT_EQ(screen.pc.Attr(26, 4), kMessageAttribute);
  EXPECT_EQ(screen.pc.front.tones(), (std::vector<pc::ToneRecord>{{1000, 100}}));
}

TEST(StayConflicts, AKeyClosesTheMessageAndTheStayIsRefused) {
  for (bool overlap : {false, true}) {
    SCOPED_TRACE(overlap ? "overlap" : "departure before arrival");
    Screen screen;
    ReservationList list = Season();
    auto record = overlap ? Stay(1, "2.7.2027", "5.7.2027") : Stay(1, "5.7.2027", "2.7.2027");
    // The wait throws away keys typed ahead: the mouse moves while the user reads, then a key.
    screen.pc.MoveMouse(0, 0);
    screen.pc.Key(' ');
    bool refused = false;
    // False means the call came back by itself, so refused now carries its real answer, unlike in
    // the tests that stop at the message.
    EXPECT_FALSE(screen.pc.RunUntilInputWait([&] { refused = StayConflicts(screen.tk, list, *record, nullptr, kBaseYear); }));
    EXPECT_TRUE(refused);
    for (int y = 0; y < 25; ++y) {
      EXPECT_EQ(screen.pc.Row(y), Dots(80)) << "row " << y;
      for (int x = 0; x < 80; ++x) ASSERT_EQ(screen.pc.Attr(x, y), kScreenAttribute);
    }
    // The message has its own attribute, so the former one must be back in force for whatever is
    // written next.
    EXPECT_EQ(toolkit::GetAttribute(screen.tk), kScreenAttribute);
    EXPECT_TRUE(screen.tk.windowStack.empty());
    // Nothing is left over, so the mouse movement was consumed along with the key.
    EXPECT_EQ(screen.pc.front.Pending(), 0u);
  }
}

}  // namespace
}  // namespace reservations
