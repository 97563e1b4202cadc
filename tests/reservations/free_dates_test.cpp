// The free-dates search, moving guests and the flat overview printout on the scripted PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace reservations::testing {
namespace {

using toolkit::key::kEnter;
using toolkit::key::kEsc;
using toolkit::key::kTab;

const std::string kBar = "\xB3";

// A line of the result window: from, to (empty for an open end), flat and the days between.
std::string FreeLine(std::string from, std::string to, char flat, int days = -1) {
  // The window spans columns 10 to 51. An open end leaves the columns after the dash blank, and a
  // negative day count leaves out the bracketed number.
  std::string row = RowOf({{10, kBar}, {11, from}, {20, "-"}, {31, std::string("in Nr. ") + flat}, {51, kBar}});
  if (!to.empty()) row.replace(22, to.size(), to);
  // One bracket, three digits and " Tage)" are exactly ten characters, so they fill columns 41 to
  // 50 and the right bar stays at 51.
  if (days >= 0) row.replace(41, 10, "(" + toolkit::NumberToText(days, 3) + " Tage)");
  return row;
}
// A result row with nothing written in it. Tests expect it after the last line to prove that the
// list ends there.
const std::string kEmptyLine = RowOf({{10, kBar}, {51, kBar}});

// Runs the search with its keys and checks queued beforehand: Mask() fills in the search mask, the
// steps given to Then() look at the screen while the search waits for a key, and Search() comes
// last because it sets them going.
class FreeDatesTest : public TableFixture {
 protected:
  bool Search() {
    return RunSteps([&] { SearchFreeDates(tk, list, toolkit::DateRecord{5, 3, 0, 1997}, 4, kBaseYear); });
  }
  // Only flat 1, arrivals after `after`, up to `until` when it is given.
  void Mask(std::string after, std::string until = "") {
    // The mask starts with all four flats chosen and a digit toggles its flat, so 2, 3 and 4 go
    // off and flat 1 is left.
    Type("234");
    Key(kTab);
    Type(after);
    // Enter in the first date field closes the mask at once and leaves the last arrival date open.
    if (until.empty()) {
      Key(kEnter);
    } else {
      Key(kTab);
      Type(until + "\r");
    }
  }
  // Returns the `count` result rows from row 5 on and the row below them, so that a surplus line
  // is noticed. With a count of 0 only row 5 is returned.
  std::vector<std::string> Lines(int count) const {
    std::vector<std::string> rows = Rows(5, 4 + count);
    rows.push_back(pc.Row(5 + count));
    return rows;
  }
};

TEST_F(FreeDatesTest, TheMaskOffersAllFlatsFromToday) {
  Then([&] {
    EXPECT_EQ(pc.Row(2), RowOf({{9, "\xDA" + std::string(24, '\xC4') + "\xBF"}}));
    EXPECT_EQ(pc.Row(3), RowOf({{9, kBar}, {13, "S U C H  M A S K E"}, {34, kBar}}));
    EXPECT_EQ(pc.Row(6), RowOf({{9, kBar}, {10, "F\x81r die Appartements"}, {34, kBar}}));
    EXPECT_EQ(pc.Row(7), RowOf({{9, kBar}, {14, "1 2 3 4"}, {34, kBar}}));
    EXPECT_EQ(pc.Row(8), RowOf({{9, kBar}, {10, "Anreise nach dem"}, {34, kBar}}));
    EXPECT_EQ(pc.Row(9), RowOf({{9, kBar}, {14, " 5. 3.1997"}, {34, kBar}}));
    EXPECT_EQ(pc.Row(10), RowOf({{9, kBar}, {10, "Anreise bis zum"}, {34, kBar}}));
    EXPECT_EQ(pc.Row(11), RowOf({{9, kBar}, {34, kBar}}));
    EXPECT_EQ(pc.Attr(13, 3), 0x1A);
    EXPECT_EQ(pc.Attr(10, 6), 0x1F);
    EXPECT_EQ(pc.CursorX(), 14);
    EXPECT_EQ(pc.CursorY(), 7);
    Type("24");  // off and on again: flat 2 stays, flat 4 goes
    Type("24");
    Type("4");
  });
  Then([&] {
    // A deselected flat leaves a blank in its place, so the other digits keep their columns.
    EXPECT_EQ(pc.Row(7), RowOf({{9, kBar}, {14, "1 2 3  "}, {34, kBar}}));
    Key(kEnter);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(4), RowOf({{10, kBar}, {11, "Freie Termine"}, {51, kBar}}));
    EXPECT_EQ(pc.Attr(11, 4), 0x1F);
    // A flat without stays gives a single line, from the date in the mask to an open end.
    EXPECT_EQ(Lines(3), (std::vector<std::string>{FreeLine(" 5. 3.97", "", '1'), FreeLine(" 5. 3.97", "", '2'),
                                                 FreeLine(" 5. 3.97", "", '3'), kEmptyLine}));
    EXPECT_EQ(pc.Attr(11, 5), 0x1A);
    Key('x');  // only Esc closes the result
    Key(kEsc);
  });
  EXPECT_FALSE(Search());
  for (int y = 0; y < 25; ++y) EXPECT_EQ(pc.Row(y), RowOf({})) << y;
}

TEST_F(FreeDatesTest, FreePeriodsOfFlatOne) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> stays;
    const char* until;
    std::vector<std::string> lines;
  };
  // A gap runs from a departure to the next arrival: 8.7. to 12.7. is 4 days, and 1.6. to 1.7. is
  // 30. The until date limits only where a gap may start: with 10.7. the gap from 8.7. is kept
  // with its full end 12.7., while the one from 20.7. is dropped. A stay beginning on the start
  // day moves the first free day to its departure, 8.6.
  const Case cases[] = {
      {"an empty flat", {}, "", {FreeLine(" 1. 6.97", "", '1')}},
      {"two stays in July",
       {{"1.7.", "8.7."}, {"12.7.", "20.7."}},
       "",
       {FreeLine(" 1. 6.97", " 1. 7.97", '1', 30), FreeLine(" 8. 7.97", "12. 7.97", '1', 4),
        FreeLine("20. 7.97", "", '1')}},
      {"a change-over day leaves no gap",
       {{"1.7.", "8.7."}, {"8.7.", "12.7."}},
       "",
       {FreeLine(" 1. 6.97", " 1. 7.97", '1', 30), FreeLine("12. 7.97", "", '1')}},
      {"arrivals up to a day", {{"1.7.", "8.7."}, {"12.7.", "20.7."}}, "10. 7.1997",
       {FreeLine(" 1. 6.97", " 1. 7.97", '1', 30), FreeLine(" 8. 7.97", "12. 7.97", '1', 4)}},
      {"an until date before the after date", {{"1.7.", "8.7."}}, " 1. 5.1997", {}},
      {"a stay on the start day and one before it",
       {{"20.5.", "25.5."}, {"1.6.", "8.6."}},
       "",
       {FreeLine(" 8. 6.97", "", '1')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the fixture's list, so stays of the case before must go first.
    list = ReservationList();
    for (const auto& [from, to] : c.stays) Add(1, from, to);
    Add(2, "1.6.", "30.6.");  // another flat, not chosen
    Mask(" 1. 6.1997", c.until);
    Then([&] {
      std::vector<std::string> expected = c.lines;
      expected.push_back(kEmptyLine);
      EXPECT_EQ(Lines(int(c.lines.size())), expected);
      Key(kEsc);
    });
    EXPECT_FALSE(Search());
  }
}

TEST_F(FreeDatesTest, TheResultScrollsPastFifteenLines) {
  // Twenty stays of two nights with two free nights between them.
  for (int i = 0; i < 20; ++i) {
    auto stay = fixtures::Stay(1, "1.1.1997", "3.1.1997");
    // Seven stays a month, arriving on the 1st, 5th and so on to the 25th, from April to June. The
    // last, i = 19, runs from 21.6. to 23.6. The twenty stays give twenty lines: nineteen gaps and
    // the open end.
    stay->arrival.day = uint8_t(1 + (i % 7) * 4);
    stay->departure.day = uint8_t(stay->arrival.day + 2);
    stay->arrival.month = stay->departure.month = uint8_t(4 + i / 7);
    InsertSorted(list, std::move(stay), kBaseYear);
  }
  Mask(" 1. 4.1997");
  std::vector<std::string> first15;
  Then([&] {
    // The first line has no gap before it: the first stay arrives on the start day.
    EXPECT_EQ(pc.Row(5), FreeLine(" 3. 4.97", " 5. 4.97", '1', 2));
    EXPECT_EQ(pc.Row(19), FreeLine(" 3. 6.97", " 5. 6.97", '1', 2));
    // Kept outside the step because the next step compares the scrolled window with it.
    first15 = Rows(5, 19);
    Key(' ');  // the sixteenth line
  });
  Then([&] {
    // One key scrolls by one line: the old rows 6 to 19 now stand in rows 5 to 18, and the bottom
    // frame in row 20 stays put.
    EXPECT_EQ(Rows(5, 18), std::vector<std::string>(first15.begin() + 1, first15.end()));
    EXPECT_EQ(pc.Row(19), FreeLine(" 7. 6.97", " 9. 6.97", '1', 2));
    EXPECT_EQ(pc.Row(20).substr(10, 42), "\xC0" + std::string(40, '\xC4') + "\xD9");
    Key(' ');
  });
  // Keys typed ahead are thrown away at each wait: one key a line.
  for (int line = 17; line <= 19; ++line) Then([&] { Key(' '); });
  Then([&] {
    EXPECT_EQ(pc.Row(19), FreeLine("23. 6.97", "", '1'));  // the last stay's open end
    Key(kEsc);
  });
  EXPECT_FALSE(Search());
}

// Runs the move of one stay. The result comes back through `moved`, and the record is changed in
// place, so tests read the new flat from their own reference.
class MoveTest : public TableFixture {
 protected:
  bool Move(ReservationRecord& record, bool& moved) {
    return RunSteps([&] { moved = MoveGuests(tk, list, record, 4, kBaseYear); });
  }
};

TEST_F(MoveTest, AsksForTheFlatAndMovesWhenTheStayFits) {
  ReservationRecord& stay = Add(1, "1.7.", "8.7.");
  stay.arrived = '\x84';  // arrived, then the dates changed: may be moved
  // This stay in flat 2 arrives on the day the guest leaves, 8.7., which does not count as an
  // overlap.
  Add(2, "8.7.", "10.7.", "2");
  Then([&] {
    EXPECT_EQ(pc.Row(5), RowOf({{30, "\xDA" + std::string(30, '\xC4') + "\xBF"}}));
    EXPECT_EQ(pc.Row(6), RowOf({{30, kBar}, {31, "Umzug Kunde 1 (Meier):"}, {61, kBar}}));
    EXPECT_EQ(pc.Row(7), RowOf({{30, kBar}, {31, "Neues Appartement (1 -> 4) ?"}, {61, kBar}}));
    EXPECT_EQ(pc.CursorX(), 61);
    EXPECT_EQ(pc.CursorY(), 7);
    // 5 is outside the offered range 1 to 4 and is passed over; 2 is taken as the answer.
    Type("52");
  });
  bool moved = false;
  EXPECT_FALSE(Move(stay, moved));
  EXPECT_TRUE(moved);
  EXPECT_EQ(stay.flat, '2');
  EXPECT_EQ(pc.Row(6), RowOf({}));
}

TEST_F(MoveTest, RefusesArrivedGuestsAndTheirOwnFlat) {
  struct Case {
    const char* what;
    char arrived;
    char flat;
    int messageRow;
    const char* message;
  };
  // Both spellings of the arrived mark lead to the same message box, checked once in row 5 and
  // once in row 9. The literal in the last case is split after \x81 because a hex escape would
  // otherwise swallow the letters "be" that follow.
  const Case cases[] = {
      {"arrived guests", 'j', '2', 5, "Diese G\x84ste sind bereits angereist, sie k\x94nnen daher"},
      {"arrived guests marked J", 'J', '2', 9, "f\x81r den Aufenthalt in dem anderen Appartement."},
      {"the own flat: the stay meets itself", 'N', '1', 10, "Der angegebene Zeitraum \x81" "berschneidet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list = ReservationList();
    ReservationRecord& stay = Add(1, "1.7.", "8.7.");
    stay.arrived = c.arrived;
    // Arrived guests are refused before the flat is asked for, so only the last case needs a
    // digit.
    if (c.arrived == 'N') Key(uint8_t(c.flat));
    Then([&] {
      EXPECT_NE(pc.Row(c.messageRow).find(c.message), std::string::npos) << pc.Row(c.messageRow);
      Key(' ');
    });
    // Starts as true so that the check below proves MoveGuests itself sets it to false.
    bool moved = true;
    EXPECT_FALSE(Move(stay, moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(stay.flat, '1');
  }
}

TEST_F(MoveTest, TheTableFollowsTheGuestsIntoTheirNewFlat) {
  std::vector<ReservationRecord*> flat2;
  for (int i = 0; i < 19; ++i) {
    auto stay = fixtures::Stay(2, "1.1.1997", "5.1.1997", "2");
    // Three stays a month, on the 1st, 10th and 19th; the nineteenth is 1.7. to 5.7. The guest's
    // stay in August therefore sorts last in flat 2.
    stay->arrival.month = stay->departure.month = uint8_t(1 + i / 3);
    stay->arrival.day = uint8_t(1 + (i % 3) * 9);
    stay->departure.day = uint8_t(stay->arrival.day + 4);
    // The addresses are used after further inserts, so this relies on the list leaving its records
    // where they are.
    flat2.push_back(&InsertSorted(list, std::move(stay), kBaseYear));
  }
  ReservationRecord& guest = Add(1, "1.8.", "8.8.", "1", 100);
  Key('U');
  Key('2');
  Then([&] {
    EXPECT_EQ(pc.Row(0).substr(1, 36), "Die \x9A" "bersicht f\x81r Appartement Nr. 2:");
    // Rows 4 to 21 hold 18 of the 20 stays. The table has to scroll past the first two to show the
    // guest in the last row.
    EXPECT_EQ(pc.Row(4), TableRow(*flat2[2]));
    EXPECT_EQ(pc.Row(20), TableRow(*flat2[18]));
    EXPECT_EQ(pc.Row(21), TableRow(guest));
    EXPECT_EQ(pc.CursorX(), 37);  // the price in euros
    EXPECT_EQ(pc.CursorY(), 21);
    Key(kEsc);
  });
  EXPECT_FALSE(RunTable());
  EXPECT_EQ(guest.flat, '2');
}

// Prints the overview of one flat, where '0' as the flat makes the program ask for it first.
// Output is checked either as the text the scripted printer received or as lines caught by the
// printLine plug.
class OverviewTest : public TableFixture {
 protected:
  bool Print(char flat) {
    return RunSteps([&] { PrintFlatOverview(tk, list, flat, 4, "DM", plugs); });
  }
  // The four lines before the stays: title, blank line, column heads and separator. A flat without
  // stays prints just these.
  static std::string Head(char flat) {
    return "Die \x9A" "bersicht f\x81r Appartement Nr. " + std::string(1, flat) + ":\r\n\r\n" +
           std::string(kTableHeader) + "\r\n" + TableSeparator(kPrintedSurnameDashes) + "\r\n";
  }
};

TEST_F(OverviewTest, PrintsTheFlatsStaysAfterTheQuestion) {
  ReservationRecord& a = Add(1, "1.7.", "8.7.", "1", 100);
  ReservationRecord& b = Add(1, "10.7.", "12.7.", "2");
  Add(2, "9.7.", "10.7.", "3");
  ReservationRecord& c = Add(1, "20.7.", "22.7.", "3");
  Then([&] {
    EXPECT_EQ(pc.Row(21), RowOf({{12, "\xDA" + std::string(54, '\xC4') + "\xBF"}}));
    EXPECT_EQ(pc.Row(22), RowOf({{12, kBar}, {13, "Soll diese Liste wirklich ausgedruckt werden (j/n) ?"}, {67, kBar}}));
    EXPECT_EQ(pc.CursorX(), 66);
    // x is no answer to the j/n question and is passed over; j starts the printout.
    Type("xj");
  });
  EXPECT_FALSE(Print('1'));
  // The stay in flat 2 lies between b and c by date and must not appear.
  EXPECT_EQ(pc.Printed(), Head('1') + ReservationRow(a, "DM") + "\r\n" + ReservationRow(b, "DM") + "\r\n" +
                              ReservationRow(c, "DM") + "\r\n");
  EXPECT_EQ(TableSeparator(kPrintedSurnameDashes).size(), 80u);
  EXPECT_EQ(pc.Row(22), RowOf({}));
  EXPECT_EQ(pc.CursorX(), 0);
  EXPECT_EQ(pc.CursorY(), 0);
}

TEST_F(OverviewTest, TheFlatQuestionAndTheAnswersThatPrintNothing) {
  Add(2, "1.7.", "8.7.");
  struct Case {
    const char* what;
    char flat;
    const char* keys;
    std::string printed;
  };
  // In the last case 9 is no flat and is passed over, and 3 starts the printout without a further
  // j/n question. An empty flat still gets its head.
  const Case cases[] = {
      {"n at the j/n question", '1', "n", ""},
      {"Esc at the flat question", '0', "\x1B", ""},
      {"an empty flat from the flat question", '0', "93", Head('3')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Then([&] {
      if (c.flat == '0') {
        EXPECT_EQ(pc.Row(22), RowOf({{8, kBar},
                                     {9, "F\x81r welches Appartement w\x81nschen Sie die \x9A" "bersicht (1 -> 4) ?"},
                                     {72, kBar}}));
      }
      Type(c.keys);
    });
    // The printed text keeps growing from case to case, so only the part added by this case is
    // compared.
    const size_t before = pc.Printed().size();
    EXPECT_FALSE(Print(c.flat));
    EXPECT_EQ(pc.Printed().substr(before), c.printed);
  }
}

TEST_F(OverviewTest, AnAbortInTheNotReadyDialogEndsThePrintout) {
  Add(1, "1.7.", "8.7.");
  // A printer that takes the title line and is then no longer ready.
  std::string sent;
  // Length of the title line with its line end, the number of characters the printer accepts.
  const size_t title = Head('1').find("\r\n") + 2;
  // Replaces the BIOS printer interrupt. AH = 2 asks for the status: 0x90 is ready and selected,
  // 0x18 is selected with an I/O error. AH = 0 prints the character in AL, which is collected in
  // `sent`, so the status turns bad once the title is out.
  pc.machine.memory().SetVector(0x17, pc.machine.InstallHandler([&](pc::Registers& r) {
    if (r.ah() == 0x02) r.set_ah(sent.size() < title ? 0x90 : 0x08 | 0x10);
    if (r.ah() == 0x00) {
      sent += char(r.al());
      r.set_ah(0x90);
    }
  }));
  Key('j');
  Then([&] { Key(kEsc); });  // the toolkit's not-ready handler: Esc gives up
  EXPECT_FALSE(Print('1'));
  // Nothing may reach the printer after the abort, not even the blank line. The aborted state
  // stays readable afterwards, and the windows are closed on this way out too.
  EXPECT_EQ(sent, Head('1').substr(0, title));
  EXPECT_EQ(toolkit::PrinterStatus(tk), toolkit::kPrinterAborted);
  EXPECT_TRUE(tk.windowStack.empty());
}

TEST_F(OverviewTest, LinesGoThroughThePrinterLayersLinePrinting) {
  Add(1, "1.7.", "8.7.");
  std::vector<std::string> lines;
  // Takes the place of the normal line printing, so the scripted printer receives nothing. Lines
  // arrive without their line ends, which is why the blank one is an empty string.
  plugs.printLine = [&](toolkit::Toolkit&, std::string_view line) { lines.emplace_back(line); };
  Key('J');
  EXPECT_FALSE(Print('1'));
  // Four head lines and one stay.
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(pc.Printed(), "");
}

}  // namespace
}  // namespace reservations::testing
