// The reservation table on the scripted PC: drawing, moving the cell cursor, editing cells, new
// stays and deleting them.
#include <gtest/gtest.h>

#include <vector>

#include "table_fixture.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace reservations::testing {
namespace {

using toolkit::key::kEnter;
using toolkit::key::kEsc;
using toolkit::key::kTab;
namespace k = toolkit::key;

// Both help lines are exactly 80 characters long, so they are compared with a whole row without
// being filled up by RowOf; a changed text has to keep that length. \x94 is the ö of the PC's
// character set, \x18 and \x19 are its arrows up and down.
const std::string kHelp1 =
    "Neu: <Einfg>  L\x94schen: <Entf>  Umzug: <U>   Briefe: <B>  Sichern: <S>  Frei: <F>";
const std::string kHelp2 =
    "Appartement: <Bild\x18/\x19>/<A>n  Zeile: <\x18>/<\x19>  Spalte: (<Shift>+)<Tab>  Druck: <D>";

// The title starts in column 1 and has 34 characters before the flat's number, which puts the
// number in column 35, where the flat question sets the cursor. The literal is split after \x9A
// because the b and e that follow would be read as more hex digits of the escape. The other split
// strings below, such as "\xB3" "100", are split for the same reason.
std::string Title(int flat) { return RowOf({{1, "Die \x9A" "bersicht f\x81r Appartement Nr. " + std::to_string(flat) + ":"}}); }

class TableTest : public TableFixture {
 protected:
  // Rows 0 to 24, both included: title, blank row, header, separator, 19 table rows and two help
  // lines make the 25 strings of a full comparison.
  std::vector<std::string> Screen() const { return Rows(0, 24); }
};

// The only stay lies in flat 2, while the table opens on flat 1. The steps handed to Then are
// queued first and run inside RunTable: each one checks what the keys of the step before have done
// and then types the keys for the next one.
TEST_F(TableTest, AnEmptyFlatShowsTheFrameAndTakesOnlyItsKeys) {
  ReservationRecord& other = Add(2, "1.7.", "8.7.", "2");
  // Header and separator are 79 columns wide; the added blank stands for the last column of the
  // row.
  std::vector<std::string> empty = {Title(1), RowOf({}), std::string(kTableHeader) + " ",
                                    TableSeparator(kScreenSurnameDashes) + " "};
  for (int y = 4; y <= 22; ++y) empty.push_back(RowOf({}));
  empty.push_back(kHelp1);
  empty.push_back(kHelp2);
  Then([&] {
    EXPECT_EQ(Screen(), empty);
    EXPECT_EQ(pc.Attr(1, 0), kTableAttribute);
    EXPECT_EQ(pc.Attr(0, 23), 0x1A);  // help lines light green
    // Keys that act on a stay find none.
    Type("DUB5 Jn");
    // None of these keys may change a row or beep: the next step compares the whole screen again
    // and expects no tone.
    for (uint8_t scan : {k::kDelete, k::kRight, k::kEnd, k::kDown, k::kUp, k::kShiftTab}) Extended(scan);
    Key(kTab);
  });
  Then([&] {
    EXPECT_EQ(Screen(), empty);
    EXPECT_TRUE(pc.front.tones().empty());
    Extended(k::kPageUp);  // before flat 1 comes flat 4
  });
  Then([&] {
    EXPECT_EQ(pc.Row(0), Title(4));
    // From flat 4 the two keys lead over flat 1 to flat 2.
    Extended(k::kPageDown);
    Extended(k::kPageDown);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(0), Title(2));
    EXPECT_EQ(pc.Row(4), TableRow(other));
    // Column 15 is the arrival cell and row 4 the first table row, the place of the cursor when a
    // flat's stays are shown.
    EXPECT_EQ(pc.CursorX(), 15);
    EXPECT_EQ(pc.CursorY(), 4);
    Key('a');  // the flat question: the cursor on the flat's number
  });
  Then([&] {
    EXPECT_EQ(pc.CursorX(), 35);
    EXPECT_EQ(pc.CursorY(), 0);
    Type("94");  // there is no flat 9
  });
  Then([&] {
    // The 9 was passed over and the question stayed open for the 4, which needed no Enter.
    EXPECT_EQ(pc.Row(0), Title(4));
    Extended(k::kPageDown);  // after the last flat comes flat 1
  });
  Then([&] {
    EXPECT_EQ(pc.Row(0), Title(1));
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(Count(), 1u);
}

// The later stay is added first, so the rows come out right only if the list is kept by date.
TEST_F(TableTest, TheFlatsStaysInListOrderWhiteOnBlue) {
  ReservationRecord& late = Add(1, "20.7.", "27.7.", "3", 80);
  ReservationRecord& early = Add(1, "1.7.", "8.7.", "1", 100);
  Add(2, "5.7.", "9.7.", "2");
  early.arrived = 'j';
  Then([&] {
    // Written out in full, not built with TableRow, because it pins the layout behind the column
    // numbers of the other tests: arrival at 15, departure at 24, price at 33 and in euros at 37,
    // then 41, 43, 52 and 61, the extra amount at 70 and in euros at 74. 100 DM are 51.13 euros,
    // shown as 51, and a small j is shown as J.
    EXPECT_EQ(pc.Row(4), "   1\xB3Meier    \xB3 1. 7.97\xB3 8. 7.97\xB3" "100\xB3 51\xB3" "0\xB3 0. 0.00\xB3 0. 0.00\xB3 0. 0.00\xB3  0\xB3  0\xB3J ");
    EXPECT_EQ(pc.Row(5), TableRow(late));
    // The stay of flat 2 takes no row here.
    EXPECT_EQ(pc.Row(6), RowOf({}));
    for (int x = 0; x < 79; ++x) EXPECT_EQ(pc.Attr(x, 5), kTableAttribute) << x;
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
}

// With euros as the currency, columns 33 and 70 drop out of the round in both directions.
TEST_F(TableTest, TabAndShiftTabSkipTheDMColumnsWithEuros) {
  Add(1, "1.7.", "8.7.");
  struct Case {
    const char* currency;
    std::vector<int> tabs;      // cursor columns after each Tab from column 0
    std::vector<int> backTabs;  // after each Shift+Tab from column 0
  };
  // Each list ends at 15 because the round closes: Tab on the last cell leads to the first,
  // Shift+Tab on the first leads to the last.
  const Case cases[] = {
      {"DM", {24, 33, 37, 41, 43, 52, 61, 70, 74, 15}, {74, 70, 61, 52, 43, 41, 37, 33, 24, 15}},
      {"EU", {24, 37, 41, 43, 52, 61, 74, 15}, {74, 61, 52, 43, 41, 37, 24, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currency);
    std::vector<int> seen;
    // A step sees the cursor as the previous key left it, so the first one records nothing. The
    // column after the last Tab is recorded by the first step of the next loop. The index is
    // captured by value because the steps run when this loop is long over.
    for (size_t i = 0; i < c.tabs.size(); ++i)
      Then([&, i] {
        if (i > 0) seen.push_back(pc.CursorX());
        Key(kTab);
      });
    // One step more than there are keys, to record the last Shift+Tab before Esc. For DM that
    // makes 9 + 11 = 20 columns, the length of both lists together.
    for (size_t i = 0; i <= c.backTabs.size(); ++i)
      Then([&, i] {
        seen.push_back(pc.CursorX());
        if (i < c.backTabs.size())
          Extended(k::kShiftTab);
        else
          Key(kEsc);
      });
    EXPECT_FALSE(RunTable(c.currency));
    std::vector<int> expected = c.tabs;
    expected.insert(expected.end(), c.backTabs.begin(), c.backTabs.end());
    EXPECT_EQ(seen, expected);
  }
}

// Follows one edit from the first digit over a refused text to the stored number.
TEST_F(TableTest, ADigitOnThePriceCellStartsTheEditorWithIt) {
  ReservationRecord& stay = Add(1, "1.7.", "8.7.", "1", 0);
  Key(kTab);
  Key(kTab);
  Key('7');
  Then([&] {
    // The cell held "  0". The 7 overwrites its first place and the cursor moves on to the second.
    EXPECT_EQ(pc.Row(4).substr(33, 4), "7 0\xB3");
    EXPECT_EQ(pc.CursorX(), 34);
    EXPECT_EQ(pc.Row(23), RowOf({}));  // help lines blanked while editing
    // The two Deletes take away the blank and the 0 behind the 7, so the x makes the text "7x".
    Extended(k::kDelete);
    Extended(k::kDelete);
    Key('x');
    Key(kEnter);
  });
  Then([&] {
    // Not a number: the editor again, with the text as typed.
    EXPECT_EQ(pc.Row(4).substr(33, 4), "7x \xB3");
    // The editor opens again with the cursor at the start, hence End before Backspace removes the
    // x.
    EXPECT_EQ(pc.CursorX(), 33);
    Extended(k::kEnd);
    Key(toolkit::key::kBackspace);
    Key(kEnter);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(4), TableRow(stay));
    EXPECT_EQ(pc.Row(23), kHelp1);
    EXPECT_EQ(pc.CursorX(), 33);  // Enter keeps the column
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(stay.price, 7);
}

// Each case starts on the arrival cell of a single stay. In the DM table 2 tabs reach the price, 3
// its euros, 8 the extra amount and 9 its euros; in the euro table 2 tabs reach the price in
// euros.
TEST_F(TableTest, AmountsTypedInEurosAreStoredInTheCurrency) {
  struct Case {
    const char* what;
    const char* currency;
    int tabs;
    uint16_t price;
    std::string keys;
    uint16_t storedPrice, storedExtra;
  };
  // One euro is 1.95583 DM: 50 euros are 97.79 DM, stored as 98, and 51 are 99.75, stored as 100.
  // No whole euro amount gives 99, so a stored 99 survives only if an unchanged cell is not
  // converted back. The blank typed first takes the leading place of the three, so "  0" becomes "
  // 50" and not "500".
  const Case cases[] = {
      {"50 EU in DM", "DM", 3, 0, " 50\r", 98, 0},
      {"51 EU in DM", "DM", 3, 0, " 51\r", 100, 0},
      {"Esc keeps a price its euros would not give back", "DM", 3, 99, " 7\x1B", 99, 0},
      {"the shown euros again keep it too", "DM", 3, 99, " \r", 99, 0},
      {"DM typed in DM", "DM", 2, 0, " 50\r", 50, 0},
      {"euros in euros", "EU", 2, 0, " 50\r", 50, 0},
      {"extra amount in euros", "DM", 9, 0, " 50\r", 0, 98},
      {"extra amount in DM", "DM", 8, 0, " 50\r", 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with an empty list, so that its stay is the one on row 4. The reference to
    // the stay has to be taken after this.
    list = ReservationList();
    ReservationRecord& stay = Add(1, "1.7.", "8.7.", "1", c.price);
    for (int i = 0; i < c.tabs; ++i) Key(kTab);
    Type(c.keys);
    Then([&] {
      EXPECT_EQ(pc.Row(4), TableRow(stay, c.currency));
      Key(kEsc);
    });
    EXPECT_FALSE(RunTable(c.currency));
    EXPECT_EQ(stay.price, c.storedPrice);
    EXPECT_EQ(stay.extraAmount, c.storedExtra);
  }
}

// For guests who have arrived, a key on the arrival cell brings a message in place of the editor,
// while the departure can still be edited.
TEST_F(TableTest, ArrivedGuestsKeepTheirArrivalButMayLeaveLater) {
  ReservationRecord& stay = Add(1, "1.7.", "8.7.");
  stay.arrived = 'J';
  Key('1');  // on the arrival
  Then([&] {
    EXPECT_EQ(pc.Row(5), RowOf({{15, "\xBA" "Diese G\x84ste sind bereits angereist, Ihr Anreise-\xBA"}}));
    EXPECT_EQ(pc.Row(6), RowOf({{15, "\xBA" "Datum kann daher nicht mehr ver\x84ndert werden !  \xBA"}}));
    EXPECT_EQ(pc.Attr(16, 5), 0x1C);
    Key(' ');
  });
  Then([&] {
    // The refused key has left the date alone, and the cursor still stands on the arrival, one Tab
    // before the departure.
    EXPECT_TRUE(toolkit::DatesEqual(stay.arrival, fixtures::Date("1.7.1997")));
    Key(kTab);
    Key('1');  // the departure: " 8. 7.1997" becomes "10. 7.1997"
    Key('0');
    Key(kEnter);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(4), TableRow(stay));
    EXPECT_EQ(pc.Row(4).substr(24, 9), "10. 7.97\xB3");
    Extended(k::kShiftTab);
    Key('2');  // "ä" counts as arrived for the arrival too
  });
  Then([&] {
    EXPECT_EQ(pc.Row(5).substr(16, 20), "Diese G\x84ste sind ber");
    Key(' ');
    Then([&] { Key(kEsc); });
  });
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(stay.arrived, '\x84');
  EXPECT_TRUE(toolkit::DatesEqual(stay.departure, fixtures::Date("10.7.1997")));
}

// The list runs across all flats, so a new date can move a stay behind one that this table does
// not show. On the screen it stays on row 4, as it is the only stay of flat 1.
TEST_F(TableTest, ADateChangeTakesTheStayToItsPlaceInTheList) {
  ReservationRecord& first = Add(1, "1.7.", "8.7.", "1");
  ReservationRecord& other = Add(2, "2.7.", "3.7.", "3");
  // The blank takes the tens place: " 1. 7.1997" becomes " 3. 7.1997".
  Type(" 3\r");  // the arrival becomes 3.7., behind the stay of flat 2
  Then([&] {
    EXPECT_EQ(pc.Row(4), TableRow(first));
    EXPECT_EQ(pc.front.tones().size(), 1u);  // it was the head of the list
    Key(kTab);
    Type(" 9\r");  // the departure of the stay that is no longer the head: no beep
  });
  Then([&] {
    EXPECT_EQ(pc.front.tones().size(), 1u);
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  // Addresses are compared, not contents: the stay has to be the same record after the move, or
  // the references taken above would no longer serve.
  std::vector<const ReservationRecord*> order;
  for (const ReservationRecord& r : list) order.push_back(&r);
  EXPECT_EQ(order, (std::vector<const ReservationRecord*>{&other, &first}));
  EXPECT_EQ(first.arrival.day, 3);
  EXPECT_EQ(first.departure.day, 9);
}

// The table shows 18 stays, on rows 4 to 21; row 22 stays blank even when there are more.
TEST_F(TableTest, TheNineteenthStayIsReachedByScrolling) {
  std::vector<ReservationRecord*> stays;
  for (int week = 0; week < 19; ++week) {
    toolkit::DateRecord from = fixtures::Date("1.1.1997"), to = fixtures::Date("1.1.1997");
    // Three stays a month, from the 1st, the 10th and the 19th, so the order of insertion is also
    // the order by date and stays[i] is the i-th line of the list.
    from.month = to.month = uint8_t(1 + week / 3);
    from.day = uint8_t(1 + 9 * (week % 3));
    to.day = uint8_t(from.day + 7);
    auto stay = fixtures::Stay(1, "1.1.1997", "2.1.1997", std::to_string(week + 1));
    // The dates have to be set before InsertSorted, which takes the stay's place from them.
    stay->arrival = from;
    stay->departure = to;
    stays.push_back(&InsertSorted(list, std::move(stay), kBaseYear));
  }
  Then([&] {
    EXPECT_EQ(pc.Row(21), TableRow(*stays[17]));
    EXPECT_EQ(pc.Row(22), RowOf({}));
    // 17 steps lead from row 4 to row 21, and the 18th scrolls the table by one stay.
    for (int i = 0; i < 18; ++i) Extended(k::kDown);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(4), TableRow(*stays[1]));
    EXPECT_EQ(pc.Row(21), TableRow(*stays[18]));
    EXPECT_EQ(pc.Row(22), RowOf({}));
    EXPECT_EQ(pc.CursorY(), 21);
    Extended(k::kDown);  // nothing below
    // The same way back: 17 steps to row 4, and the 18th scrolls stays[0] in again.
    for (int i = 0; i < 18; ++i) Extended(k::kUp);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(4), TableRow(*stays[0]));
    EXPECT_EQ(pc.Row(21), TableRow(*stays[17]));
    EXPECT_EQ(pc.CursorY(), 4);
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
}

// Of the 20 stays the first 18 are visible. After the deletion the rows below move up and the last
// one has to be filled from beyond the window.
TEST_F(TableTest, DeletingBringsTheNextStayIntoTheLastRow) {
  std::vector<ReservationRecord*> stays;
  for (int i = 0; i < 20; ++i) {
    auto stay = fixtures::Stay(1, "1.1.1997", "3.1.1997", "2");
    stay->arrival.month = stay->departure.month = uint8_t(1 + i / 10);
    stay->arrival.day = uint8_t(1 + 3 * (i % 10));
    stay->departure.day = uint8_t(stay->arrival.day + 2);
    stays.push_back(&InsertSorted(list, std::move(stay), kBaseYear));
  }
  Extended(k::kDown);
  Extended(k::kDelete);
  // The confirmation is answered in a step of its own, when the program is waiting for it, and not
  // typed ahead with Delete.
  Then([&] { Key('j'); });
  Then([&] {
    EXPECT_EQ(pc.Row(4), TableRow(*stays[0]));
    EXPECT_EQ(pc.Row(5), TableRow(*stays[2]));
    // From row 5 on, each row now shows the stay one further: row 20 had stays[16] and row 21 had
    // stays[17]. stays[1] must not be used any more, since the list has given it up.
    EXPECT_EQ(pc.Row(20), TableRow(*stays[17]));
    EXPECT_EQ(pc.Row(21), TableRow(*stays[18]));
    EXPECT_EQ(pc.CursorY(), 5);
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(Count(), 19u);
}

TEST_F(TableTest, DeletingTheOnlyStayLeavesAnEmptyTable) {
  Add(1, "1.7.", "8.7.");
  Extended(k::kDelete);
  Then([&] {
    EXPECT_NE(pc.Row(3).find("!!! Vorsicht L\x94schen !!!"), std::string::npos);
    EXPECT_NE(pc.Row(6).find("Sie haben Nummer 1 gew\x84hlt, d.h.:"), std::string::npos);
    Key('j');
  });
  Then([&] {
    // This also shows that nothing of the confirmation box is left over the table.
    for (int y = 4; y <= 22; ++y) EXPECT_EQ(pc.Row(y), RowOf({})) << y;
    EXPECT_EQ(pc.Row(23), kHelp1);
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  EXPECT_TRUE(list.empty());
}

TEST_F(TableTest, DeletingMovesTheRowsBelowUp) {
  std::vector<ReservationRecord*> stays;
  // std::stoi stops at the dot, so "3." gives 3 and the stay runs from 3.7. to 4.7.
  for (const char* day : {"1.", "3.", "5."})
    stays.push_back(&Add(1, std::string(day) + "7.", std::to_string(std::stoi(day) + 1) + ".7.", "2"));
  // This stay moves under the cursor when the middle one is deleted, so the next Delete meets
  // arrived guests.
  stays[2]->arrived = 'j';
  Extended(k::kDown);
  Extended(k::kDelete);
  Then([&] { Key('n'); });  // not confirmed: nothing happens
  Then([&] {
    EXPECT_EQ(Count(), 3u);
    Extended(k::kDelete);
  });
  Then([&] { Key('j'); });
  Then([&] {
    EXPECT_EQ(pc.Row(4), TableRow(*stays[0]));
    EXPECT_EQ(pc.Row(5), TableRow(*stays[2]));
    EXPECT_EQ(pc.Row(6), RowOf({}));
    EXPECT_EQ(pc.CursorY(), 5);
    Extended(k::kDelete);  // arrived guests stay
  });
  Then([&] {
    EXPECT_EQ(pc.Row(5).substr(13, 54), "\xBA" "Diese G\x84ste sind bereits angereist, sie k\x94nnen daher\xBA");
    Key(' ');
    // Queued from inside the step, so that Esc comes after the message has taken its key.
    Then([&] { Key(kEsc); });
  });
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(Count(), 2u);
}

// Goes through the whole dialog: customer, confirmation, flat, dates. Dates that overlap a booked
// stay bring a message and then the date questions again, with the customer and the flat kept.
TEST_F(TableTest, ANewStayIsAskedForUntilItFits) {
  ReservationRecord& booked = Add(1, "1.7.", "8.7.", "2");
  Extended(k::kInsert);
  Then([&] {
    EXPECT_EQ(pc.Row(5), RowOf({{13, "\xBA" "F\x81r welchen Gast sollen Daten eingegeben werden ?"}, {67, "\xBA"}}));
    EXPECT_EQ(pc.Row(4).substr(13, 6), "\xC9\xCD[\xFE]\xCD");
    EXPECT_EQ(pc.CursorX(), 64);
    Type("1\r");
  });
  Then([&] {
    EXPECT_NE(pc.Row(3).find("Eingabe"), std::string::npos);
    Key('j');
  });
  Then([&] {
    EXPECT_EQ(pc.Row(5).substr(11, 57), "In welches Appartement sollen die G\x84ste ziehen (1 -> 4) ?");
    EXPECT_EQ(pc.CursorX(), 69);
    Key('1');
  });
  Then([&] {
    EXPECT_EQ(pc.Row(5).substr(69, 1), "1");
    EXPECT_EQ(pc.Row(7).substr(11, 22), "Geben Sie das Anreise-");
    EXPECT_EQ(pc.Row(8).substr(11, 25), "und das Abreise-Datum an.");
    EXPECT_EQ(pc.CursorX(), 34);
    EXPECT_EQ(pc.CursorY(), 7);
    // 5.7. to 9.7. runs into the stay booked from 1.7. to 8.7. in the same flat.
    Type("5.7.1997\r");
    Type("9.7.1997\r");
  });
  Then([&] {
    EXPECT_EQ(pc.Row(10).substr(30, 37), "Der angegebene Zeitraum \x81" "berschneidet");
    Key(' ');
  });
  Then([&] {
    // The refused arrival is offered again in its full ten places, so the new date is typed with
    // its blanks to cover it exactly.
    EXPECT_EQ(pc.Row(7).substr(34, 10), " 5. 7.1997");
    // Arriving on the day the other guests leave is no overlap.
    Type(" 8. 7.1997\r");
    Type("15. 7.1997\r");
  });
  Then([&] {
    EXPECT_EQ(pc.Row(0), Title(1));
    EXPECT_EQ(pc.Row(4), TableRow(booked));
    EXPECT_EQ(pc.Row(5).substr(0, 33), "   1\xB3Meier    \xB3 8. 7.97\xB3" "15. 7.97\xB3");
    EXPECT_EQ(pc.CursorX(), 33);  // on the price
    EXPECT_EQ(pc.CursorY(), 5);
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  // Has to stop the test on a wrong count, because the next line reads the second element of the
  // list.
  ASSERT_EQ(Count(), 2u);
  const ReservationRecord& added = *std::next(list.begin());
  EXPECT_EQ(added.customerNumber, "1");
  EXPECT_EQ(added.surname, "Meier");
  EXPECT_EQ(added.flat, '1');
  EXPECT_EQ(added.p, '0');
  EXPECT_EQ(added.arrived, 'N');
  EXPECT_EQ(added.reservationLetterDate.day, 0);
}

// Every case ends with an empty list, which is also what the next one starts from.
TEST_F(TableTest, ANewStayCanBeGivenUpAndUnknownCustomersAreTold) {
  struct Case {
    const char* what;
    std::string number;
    bool toldUnknown;
  };
  for (const Case& c : {Case{"Esc in the arrival gives up", "2", false}, Case{"no such customer", "9", true},
                        Case{"not a number", "x", true}}) {
    SCOPED_TRACE(c.what);
    Extended(k::kInsert);
    Type(c.number + "\r");
    if (c.toldUnknown) {
      Then([&] {
        EXPECT_EQ(pc.Row(5).substr(19, 41), "Es gibt keinen Kunden mit dieser Nummer !");
        EXPECT_EQ(pc.Row(9).substr(19, 21), "die neue Adresse ein.");
        Key(' ');
      });
    } else {
      // The j confirms the customer and the 3 chooses the flat; the date goes into the next step,
      // where Esc leaves the arrival unfinished.
      Then([&] { Type("j3"); });
      Then([&] { Type("1.7.1997\x1B"); });
    }
    Then([&] {
      EXPECT_EQ(pc.Row(4), RowOf({}));
      Key(kEsc);
    });
    EXPECT_FALSE(RunTable());
    EXPECT_TRUE(list.empty());
  }
}

// A click below the last stay selects the last stay, and a click left of the arrival selects the
// arrival.
TEST_F(TableTest, AClickSelectsRowAndColumn) {
  Add(1, "1.7.", "8.7.");
  Add(1, "10.7.", "18.7.");
  struct Case {
    int x;
    int dmColumn, euColumn;  // where the cursor stands afterwards
  };
  // The x values are the edges of each cell; the bar to its right belongs to it, so 24 to 32 is
  // the departure. In the euro table a click on a DM amount goes to the euros beside it: 33 to 37
  // and 70 to 74.
  const Case cases[] = {{0, 15, 15},  {23, 15, 15}, {24, 24, 24}, {32, 24, 24}, {33, 33, 37}, {36, 33, 37},
                        {37, 37, 37}, {40, 37, 37}, {41, 41, 41}, {42, 41, 41}, {43, 43, 43}, {51, 43, 43},
                        {52, 52, 52}, {60, 52, 52}, {61, 61, 61}, {69, 61, 61}, {70, 70, 74}, {73, 70, 74},
                        {74, 74, 74}, {79, 74, 74}};
  for (const char* currency : {"DM", "EU"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(currency) + " x " + std::to_string(c.x));
      // Even columns click on the stay itself and odd ones on the blank row 22, so both kinds of
      // row occur without doubling the cases.
      const int row = c.x % 2 == 0 ? 5 : 22;  // the second stay's row, or below the last stay
      HeldClick(c.x, row);
      Then([&] {
        // The std::string makes this a comparison of the text; two const char* would be compared
        // by address.
        EXPECT_EQ(pc.CursorX(), currency == std::string("DM") ? c.dmColumn : c.euColumn);
        EXPECT_EQ(pc.CursorY(), 5);
        Key(kEsc);
      });
      EXPECT_FALSE(RunTable(currency));
    }
  }
}

// B calls chooseLetters at once, while askForLetters waits until the cursor leaves a row whose
// stay was changed.
TEST_F(TableTest, TheLetterPlugsAreCalledWhereTheyBelong) {
  ReservationRecord& first = Add(1, "1.7.", "8.7.");
  Add(1, "10.7.", "18.7.");
  std::vector<std::string> calls;
  plugs.chooseLetters = [&](toolkit::Toolkit&, ReservationRecord& r) {
    calls.push_back("choose " + r.customerNumber);
    EXPECT_EQ(pc.Attr(5, 4), 0x4F);  // the surname painted red meanwhile
    // The surname fills columns 5 to 13, so the bar in column 14 has to keep the table's colour.
    EXPECT_EQ(pc.Attr(14, 4), kTableAttribute);
  };
  plugs.askForLetters = [&](toolkit::Toolkit&, ReservationRecord& r, uint8_t screenRow) {
    calls.push_back("ask " + r.customerNumber + " on row " + std::to_string(screenRow));
    r.invoiceDate = {7, 3, 0, 1997};  // a letter produced meanwhile shows on the row
  };
  askLetters = true;
  Key('B');
  // Leaving the row and coming back without an edit must add no call to the list checked at the
  // end.
  Extended(k::kDown);  // unchanged: no question
  Extended(k::kUp);
  Key('5');  // the arrival cell: "51. 7.1997", then "5. 7.1997"
  Then([&] {
    Extended(k::kDelete);
    Key(kEnter);
  });
  Then([&] {
    Extended(k::kDown);  // changed: the question
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(calls, (std::vector<std::string>{"choose 1", "ask 1 on row 4"}));
  // The row is drawn again after the plug returns, or the date it set would be missing here.
  EXPECT_EQ(pc.Row(4).substr(61, 8), " 7. 3.97");
  EXPECT_EQ(pc.Attr(5, 4), kTableAttribute);
  EXPECT_EQ(first.arrival.day, 5);
}

// Both cases of the letter save, and the table goes on afterwards: it takes the second key and
// then Esc.
TEST_F(TableTest, SaveKeyUsesTheProgramsSave) {
  Type("sS");
  Key(kEsc);
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(saves, 2);
}

}  // namespace
}  // namespace reservations::testing
