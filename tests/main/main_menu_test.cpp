// The main menu: its picture, its hotspots, the notices and the way out.
#include <signal.h>

#include <cerrno>
#include <fstream>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "dobrana_fixture.h"
#include "pc/dos_files.h"
#include "printing/printer_dialog.h"
#include "reservations/reservation_list.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace dobrana::testing {
namespace {

// Runs the program on a simulated PC and checks what it leaves on the screen and in its files. The
// fixture writes a configuration, queues keys and clicks, and runs until the program waits for
// input or ends; the tests then read rows, colours, tones, the cursor and saved files.
// ExpectedMenu builds the picture that the row checks compare with. pc_.reset() drops the
// simulated machine between runs while the files on the disk stay, so a looping test has to
// restore any file an earlier run changed. Some tests build the Dobrana object themselves to reach
// its hotspots, its list or the printer interrupt.
constexpr uint8_t kGreenOnBlue = 0x1A, kWhiteOnBlue = 0x1F, kLightRedOnBlue = 0x1C;

// The menu drawn with readable stand-ins: # for the shade, @ full block, _ lower half, ^ upper half.
std::string Shaded(std::string text) {
  for (char& c : text) {
    if (c == '#') c = '\xB1';
    if (c == '@') c = '\xDB';
    if (c == '_') c = '\xDC';
    if (c == '^') c = '\xDF';
  }
  return text;
}

// Builds 25 rows of 80 cells from pieces given as column and text. Where pieces overlap, as with a
// button and its title, the title has to come after the button.
std::vector<std::string> ExpectedMenu(const std::string& house) {
  // 62 cells placed at column 7: the left button covers 7 to 32 with its shadow at 33, the right
  // one 42 to 67 with its shadow at 68.
  const std::string side = Times(26, '#') + "@" + Times(8, ' ') + Times(26, '#') + "@";
  // Same widths as side, but hollow: two shade cells, 22 blanks for the title, two shade cells.
  // "Reservierungsdaten (2)" has 22 characters and fills the gap from 9 to 30 exactly.
  const std::string face = "##" + Times(22, ' ') + "##@" + Times(8, ' ') + "##" + Times(22, ' ') + "##@";
  std::vector<std::string> rows(25, Times(80, ' '));
  // The leading blank moves the top shadow one cell right of the button: the button begins at
  // column 50, its shadow at 51.
  rows[1] = RowOf({{50, " " + Times(13, '_')}});
  rows[2] = RowOf({{19, "Dobrana"}, {50, Times(13, '#') + "@"}});
  rows[3] = RowOf({{10, Times(24, '\xC4')}, {50, "##         ##@"}});
  rows[4] = RowOf({{50, "## E N D E ##@"}});
  // The name is centred by integer division. "Haus Seeblick" has 13 characters, 13 / 2 = 6, so it
  // starts at column 16; the double line below is two longer and starts one further left, at 15.
  rows[5] = RowOf({{int(22 - house.size() / 2), house}, {50, "##   (0)   ##@"}});
  rows[6] = RowOf({{int(21 - house.size() / 2), Times(house.size() + 2, '\xCD')}, {50, "##         ##@"}});
  rows[7] = RowOf({{50, Times(13, '#') + "^"}});
  rows[9] = RowOf({{3, " " + Times(69, '_')}});
  rows[10] = RowOf({{3, Times(69, '#') + "@"}});
  rows[11] = RowOf({{3, "##" + Times(32, ' ') + "#" + Times(32, ' ') + "##@"},
                    {11, "V E R W A L T U N G"},
                    {48, "W A R T U N G"}});
  rows[12] = RowOf({{3, Times(69, '#') + "^"}});
  rows[14] = RowOf({{7, " " + Times(26, '_') + Times(9, ' ') + Times(26, '_')}});
  rows[15] = rows[17] = rows[19] = RowOf({{7, side}});
  rows[16] = RowOf({{7, face}, {11, "Kundenadressen (1)"}, {47, "Konfiguration (4)"}});
  rows[18] = RowOf({{7, face}, {9, "Reservierungsdaten (2)"}, {45, "Sicherungskopien (5)"}});
  rows[20] = RowOf({{7, face}, {15, "Briefe (3)"}, {45, "WinWord / Editor (6)"}});
  rows[21] = RowOf({{7, Times(26, '#') + "^" + Times(8, ' ') + Times(26, '#') + "^"}});
  for (std::string& row : rows) row = Shaded(row);
  return rows;
}

class MainMenuTest : public DobranaTest {
 protected:
  // One entry is enough to open the areas that are refused without addresses. An ASSERT that fails
  // here leaves this helper but not the test that called it.
  void AddAddress() {
    addresses::AddressFile file(Files(), "ADRESSE.DAT");
    ASSERT_TRUE(file.Init());
    addresses::FileEntry entry{"Mustermann,Hans", 0};
    ASSERT_TRUE(file.AddEntry(entry));
  }
  // One stay, written by the reservation code itself.
  void AddReservation() {
    // Stays from the 1st to the 8th of July 1997 and goes into LISTE.DAT, the list of the public
    // set, where one record takes 78 bytes. InsertSorted takes over the record.
    reservations::ReservationList list;
    auto record = std::make_unique<reservations::ReservationRecord>();
    record->flat = '1';
    record->arrival = toolkit::DateRecord{1, 7, 0, 1997};
    record->departure = toolkit::DateRecord{8, 7, 0, 1997};
    reservations::InsertSorted(list, std::move(record), 1997);
    reservations::SaveReservations(Files(), list, "LISTE.DAT");
  }
  // Starts with an empty codeword (the public set) and the keys given, and runs to the next wait.
  // A "|" in the keys waits for the screen before the rest is typed. The mouse rests in the top
  // right corner, out of the way of the windows.
  Outcome RunMenu(std::string_view keys, const Configuration& house = House()) {
    // The configuration and the Return for the codeword have to be queued before the keys of the
    // test. Since "|" stands for a wait, it cannot be typed as a key here.
    StartMenu(house);
    for (char c : keys) c == '|' ? Pc().Later() : Pc().Key(uint8_t(c));
    return Run();
  }
  void StartMenu(const Configuration& house = House()) {
    // Has to be on the disk before the run starts. Nothing runs yet in this method: the mouse and
    // the key are queued, so a caller can add clicks before it calls Run().
    WriteConfigurationFile(house);
    Pc().MoveMouse(79, 0);
    Pc().Key(13);
  }
  // The mouse driver draws its diamond into the screen: one cell may show it instead.
  void ExpectMenuRows(const std::string& house, std::initializer_list<int> rows) {
    // A diamond is forgiven where the menu has none and is counted over the rows given. With the
    // mouse at rest in the corner, the cell at 79,0 may hold it; a second one anywhere fails the
    // check at the end.
    std::vector<std::string> expected = ExpectedMenu(house);
    int diamonds = 0;
    for (int y : rows) {
      std::string row = Row(y);
      for (size_t x = 0; x < row.size(); ++x)
        if (row[x] == '\x04' && expected[size_t(y)][x] != '\x04') row[x] = expected[size_t(y)][x], ++diamonds;
      EXPECT_EQ(row, expected[size_t(y)]) << "row " << y;
    }
    EXPECT_LE(diamonds, 1);
  }
  void ExpectWholeMenu(const std::string& house = "Haus Seeblick") {
    // Row 24 is left out because the exit question is asked there; the tests that care about it
    // compare it themselves.
    ExpectMenuRows(house, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
  }
};

TEST_F(MainMenuTest, DrawsEveryButtonTheShadowsAndTheTitles) {
  ASSERT_TRUE(RunMenu("").waiting);
  // The menu is shown on page 1; the test of the orderly end expects page 0 again.
  EXPECT_EQ(Pc().machine.ActivePage(), 1);
  ExpectWholeMenu();
  EXPECT_EQ(Row(24), Times(80, ' '));
  // The cursor is parked in the last cell of the screen, away from the picture.
  EXPECT_EQ(Pc().CursorX(), 79);
  EXPECT_EQ(Pc().CursorY(), 24);

  // Shadows in black on the buttons' right and top edges; the buttons in light green.
  struct Area {
    int x1, y1, x2, y2;
  };
  // Rectangles with both corners included. The first two belong to the E N D E button: the half
  // blocks above it in row 1, from 51 to 63, and the column to its right in rows 2 to 7.
  const Area shadows[] = {{51, 1, 63, 1}, {63, 2, 63, 7}, {4, 9, 72, 9},   {72, 10, 72, 12},
                          {8, 14, 33, 14}, {33, 15, 33, 21}, {43, 14, 68, 14}, {68, 15, 68, 21}};
  for (const Area& a : shadows)
    for (int y = a.y1; y <= a.y2; ++y)
      for (int x = a.x1; x <= a.x2; ++x) EXPECT_EQ(Attr(x, y), 0x10) << x << "," << y;
  // Opposite corners of each button, just inside the shadows, and last the first letter of
  // "Kundenadressen", which has the colour of its button.
  for (auto [x, y] : {std::pair{50, 2}, {62, 7}, {3, 10}, {71, 12}, {7, 15}, {32, 21}, {42, 15}, {67, 21}, {11, 16}})
    EXPECT_EQ(Attr(x, y), kGreenOnBlue) << x << "," << y;
  // The first letter of "Dobrana" and the first cell of the line below it.
  EXPECT_EQ(Attr(19, 2), kLightRedOnBlue);
  EXPECT_EQ(Attr(10, 3), kLightRedOnBlue);
}

TEST_F(MainMenuTest, HouseNameLineFitsNamesOfNoneAndOfAllCharacters) {
  // Without a name the double line shrinks to two cells at 21 and 22. With 29 characters the name
  // runs from 8 to 36 and its line from 7 to 37, still clear of the button at 50.
  for (std::string house : {std::string(), std::string(29, 'M')}) {
    ASSERT_TRUE(RunMenu("", House(house)).waiting);
    ExpectMenuRows(house, {5, 6});
    pc_.reset();
  }
}

TEST_F(MainMenuTest, HotspotsCarryTheKeysOfTheEntries) {
  // A click shows which key a cell gives.
  struct Click {
    int x, y;
    bool notice;  // without addresses, 2, 3, 5 and 6 are refused with the notice
  };
  // The refused clicks hit the first or last cell of the areas of 2, 3, 5 and 6. The others hit 1
  // and 4, the gap between two title rows, and a cell right of the E N D E button.
  const Click clicks[] = {{8, 18, true},   {31, 20, true},  {43, 18, true}, {66, 20, true},
                          {20, 16, false}, {55, 16, false}, {30, 17, false}, {70, 3, false}};
  for (const Click& c : clicks) {
    pc_.reset();
    StartMenu();
    Pc().Click(c.x, c.y);
    ASSERT_TRUE(Run().waiting);
    // The literal is split because E is a hexadecimal digit: written in one piece, it would be
    // read as part of the escape \xBA.
    EXPECT_EQ(Row(6).substr(10, 3) == "\xBA" "Es", c.notice) << c.x << "," << c.y << ": " << Row(6);
  }
  // The E N D E button asks the way "0" does.
  pc_.reset();
  StartMenu();
  Pc().Click(56, 5);
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(Row(24).substr(1, 49), "Wollen Sie die Dobrana wirklich verlassen (j/n) ?");
}

// Every cell of the hotspot map, in the menu and in the exit question.
TEST_F(MainMenuTest, HotspotMapHoldsExactlyTheEntriesAreas) {
  struct Area {
    int x1, y1, x2, y2;
    char key;
  };
  // Compares all 2000 cells, so a stray key outside the areas fails as well as a missing one. A
  // cell holds the key code, or 0 where a click gives nothing; cell x,y is at index x + 80 * y.
  auto expectMap = [](const toolkit::HotspotMap& map, std::initializer_list<Area> areas) {
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) {
        uint16_t expected = 0;
        for (const Area& a : areas)
          if (x >= a.x1 && x <= a.x2 && y >= a.y1 && y <= a.y2) expected = uint8_t(a.key);
        EXPECT_EQ(map[size_t(x + 80 * y)], expected) << x << "," << y;
      }
  };
  StartMenu();
  // Built by the test, not by Run(), so that the hotspot map can be read while the menu waits.
  dobrana::Dobrana d(Pc().machine);
  ASSERT_TRUE(RunToTheMainMenu(d));
  // An area is smaller than its button: the left buttons cover columns 7 to 32 and seven rows, but
  // answer from 8 to 31 in the title row alone.
  expectMap(d.tk.hotspots, {{51, 3, 61, 6, '0'},
                            {8, 16, 31, 16, '1'},
                            {8, 18, 31, 18, '2'},
                            {8, 20, 31, 20, '3'},
                            {43, 16, 66, 16, '4'},
                            {43, 18, 66, 18, '5'},
                            {43, 20, 66, 20, '6'}});
  Pc().Key('0');
  ASSERT_TRUE(Pc().RunUntilInputWait([&] { RunMainMenu(d); }));
  // The question replaces the map, so the menu's entries give no key while it is open. The text
  // starts at column 1, which puts the j at 44, the slash at 45 and the n at 46.
  expectMap(d.tk.hotspots, {{44, 24, 44, 24, 'j'}, {46, 24, 46, 24, 'n'}});
}

TEST_F(MainMenuTest, WithoutAddressesOnlyAddressesConfigurationAndEndWork) {
  for (char key : std::string("2356")) {
    pc_.reset();
    ASSERT_TRUE(RunMenu(std::string(1, key)).waiting);
    // The window is 43 cells wide, from 10 to 52, and hides the house name. Left and right of it
    // the menu must still show, with the E N D E button cut at column 53.
    EXPECT_EQ(Row(5), RowOf({{0, ExpectedMenu("Haus Seeblick")[5].substr(0, 10)},
                             {10, "\xC9" + Times(41, '\xCD') + "\xBB"},
                             {53, ExpectedMenu("Haus Seeblick")[5].substr(53)}}))
        << key;
    EXPECT_EQ(Row(6).substr(10, 43), "\xBA" "Es sind keine Kunden-Adressen vorhanden, \xBA");
    EXPECT_EQ(Row(7).substr(11, 41), "daher ist dieser Bereich z.Zt. gesperrt !");
    EXPECT_EQ(Row(8).substr(11, 41), "W\x84hlen Sie den Men\x81punkt" + Times(17, ' '));
    EXPECT_EQ(Row(10).substr(11, 41), "        \"Kundenadressen\"" + Times(17, ' '));
    EXPECT_EQ(Row(12).substr(11, 41), "um neue Adressen einzugeben !" + Times(12, ' '));
    EXPECT_EQ(Row(13).substr(10, 43), "\xC8" + Times(41, '\xCD') + "\xBC");
    EXPECT_EQ(Attr(10, 5), kLightRedOnBlue);
    EXPECT_EQ(Attr(11, 6), kWhiteOnBlue);
    // One notice gives one tone of 1000 hertz.
    ASSERT_EQ(Pc().front.tones().size(), 1u);
    EXPECT_EQ(Pc().front.tones()[0].hertz, 1000u);
  }
  // A key closes it and the menu is as before.
  pc_.reset();
  // The "|" holds the x back until the notice is on the screen, so the x is what closes it.
  ASSERT_TRUE(RunMenu("2|x").waiting);
  ExpectWholeMenu();
  EXPECT_EQ(Attr(11, 16), kGreenOnBlue);

  // 1 opens the address screen, which asks for the first customer; "n" comes back to the menu.
  pc_.reset();
  ASSERT_TRUE(RunMenu("1").waiting);
  EXPECT_EQ(Row(1), RowOf({{0, "Die Adressen-Datei ist leer !"}}));
  // 1, 4 and Esc work: the menu stays (their screens come back to it; the form of 4 closes with Esc), Esc asks.
  for (std::string keys : {"1|n", "4|\x1B", "\x1B"}) {
    pc_.reset();
    ASSERT_TRUE(RunMenu(keys).waiting);
    ExpectWholeMenu();
    // Esc on its own stops at the exit question, so the first eight characters of that question
    // are there; the other two cases end in the plain menu.
    EXPECT_EQ(Row(24).substr(1, 8), keys == "\x1B" ? "Wollen S" : Times(8, ' ')) << keys;
    EXPECT_TRUE(Pc().front.tones().empty()) << keys;
  }
}

TEST_F(MainMenuTest, LettersWithoutReservationsShowTheNotice) {
  AddAddress();
  ASSERT_TRUE(RunMenu("3").waiting);
  EXPECT_EQ(Row(5).substr(11, 43), "\xC9" + Times(41, '\xCD') + "\xBB");
  EXPECT_EQ(Row(6).substr(11, 43), "\xBA" "Es sind keine Reservierungen vorhanden,  \xBA");
  EXPECT_EQ(Row(7).substr(12, 41), "daher ist dieser Bereich z.Zt. gesperrt !");
  EXPECT_EQ(Row(8).substr(12, 24), "W\x84hlen Sie den Men\x81punkt");
  EXPECT_EQ(Row(10).substr(12, 26), "      \"Reservierungsdaten\"");
  EXPECT_EQ(Row(12).substr(12, 35), "um neue Reservierungen einzugeben !");
  // White on red, and one column further right than the notice about missing addresses, which is
  // white on blue.
  EXPECT_EQ(Attr(11, 5), 0x4F);
  EXPECT_EQ(Attr(12, 6), 0x4F);
  EXPECT_EQ(Pc().front.tones().size(), 1u);

  // Closed by a key, the menu is back in its colours.
  pc_.reset();
  // The blank closes the notice of 3, then 2 opens the table and Esc leaves it. One tone for the
  // whole run shows that 2 was not refused.
  ASSERT_TRUE(RunMenu("3| 2|\x1B").waiting);
  ExpectWholeMenu();
  EXPECT_EQ(Pc().front.tones().size(), 1u) << "2 works once there are addresses: the table, left with Esc";
}

TEST_F(MainMenuTest, LettersWithReservationsOpenTheLettersMenu) {
  AddAddress();
  // Both files are needed: without an address 3 stops at the first notice, without a stay at the
  // second.
  AddReservation();
  ASSERT_TRUE(RunMenu("3").waiting);
  EXPECT_NE(Row(10).find("Bitte geben Sie die Kundennummer ein (B f\x81r Serienbrief):"), std::string::npos);
  pc_.reset();
  ASSERT_TRUE(RunMenu("3|\x1B").waiting);
  ExpectWholeMenu();
  EXPECT_TRUE(Pc().front.tones().empty());
}

TEST_F(MainMenuTest, EditorWithoutExportedLettersShowsTheNotice) {
  AddAddress();
  // The address lets 6 pass the first refusal, so the missing print jobs are what is reported.
  // Unlike the other two notices, this one makes no sound.
  ASSERT_TRUE(RunMenu("6").waiting);
  EXPECT_EQ(Row(11).substr(11, 44), "\xC9" + Times(42, '\xCD') + "\xBB");
  EXPECT_EQ(Row(12).substr(11, 44), "\xBA" "Es liegen keine Druckauftr\x84ge vor." + Times(8, ' ') + "\xBA");
  EXPECT_EQ(Row(13).substr(11, 44), "\xBA" "Bitte w\x84hlen Sie zuerst das Men\x81 \"Briefe\".\xBA");
  EXPECT_EQ(Row(14).substr(11, 44), "\xC8" + Times(42, '\xCD') + "\xBC");
  EXPECT_EQ(Attr(11, 11), kWhiteOnBlue);
  EXPECT_TRUE(Pc().front.tones().empty());
}

TEST_F(MainMenuTest, ExitAsksAndOnlyJEnds) {
  // Covers both ways into the question, 0 and Esc, and the three keys that decline it. Afterwards
  // row 24 must be blank again.
  for (std::string keys : {"0n", "0N", "0\x1B", "\x1Bn"}) {
    pc_.reset();
    ASSERT_TRUE(RunMenu(keys).waiting) << keys;
    ExpectWholeMenu();
    EXPECT_EQ(Row(24), Times(80, ' ')) << keys;
  }
  pc_.reset();
  ASSERT_TRUE(RunMenu("0").waiting);
  EXPECT_EQ(Row(24), RowOf({{1, "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"}}));
  EXPECT_EQ(Attr(1, 24), kWhiteOnBlue);
  // The question ends at column 49; the cursor waits after one blank.
  EXPECT_EQ(Pc().CursorX(), 51);
  EXPECT_EQ(Pc().CursorY(), 24);
  // The j and the n of "(j/n)" answer to a click.
  for (auto [x, ends] : {std::pair{44, true}, {46, false}, {45, false}}) {
    pc_.reset();
    StartMenu();
    Pc().Key('0');
    Pc().Click(x, 24);
    Outcome outcome = Run();
    EXPECT_EQ(outcome.waiting, !ends) << x;
  }
}

TEST_F(MainMenuTest, OrderlyEndSavesTheListAndResetsTheScreen) {
  for (std::string keys : {"0j", "\x1BJ"}) {
    pc_.reset();
    // Removed first so that its presence afterwards proves that the end wrote it, even though the
    // list is empty.
    std::filesystem::remove(Path("LISTE.DAT"));
    WriteConfigurationFile(House());
    Pc().Key(13);
    Pc().Type(keys);
    // Taken before the run, because the program puts its printer dialog on this interrupt and has
    // to give the old vector back at the end.
    pc::FarPtr before = Pc().machine.memory().Vector(0x78);
    Outcome outcome = Run();
    // Neither waiting nor stopped with an exit code: the program has simply returned.
    EXPECT_FALSE(outcome.waiting);
    EXPECT_FALSE(outcome.exit);
    EXPECT_TRUE(std::filesystem::exists(Path("LISTE.DAT")));
    EXPECT_FALSE(std::filesystem::exists(Path("LISTEN.DAT")));
    // Byte 66 is the marker of how the last run ended: 0 after an orderly end, 255 when the run
    // was cut off during the save.
    EXPECT_EQ(uint8_t(ReadFile("DOBRANA.KNF")[66]), 0);
    EXPECT_EQ(Pc().machine.ActivePage(), 0);
    EXPECT_EQ(Row(0), Times(80, ' '));
    EXPECT_EQ(Row(24), Times(80, ' '));
    EXPECT_EQ(Attr(0, 0), 0x07);
    EXPECT_EQ(Pc().machine.BorderColour(), 0);
    EXPECT_EQ(Pc().machine.memory().Vector(0x78), before);
  }
}

TEST_F(MainMenuTest, ProtectedSetIsSavedToItsOwnFile) {
  AddReservation();
  WriteConfigurationFile(House());
  // "Geheim" opens the protected set, whose list is LISTEN.DAT. An empty list is saved as a file
  // of 0 bytes.
  Pc().Type("Geheim\r0j");
  Outcome outcome = Run();
  ASSERT_FALSE(outcome.waiting);
  EXPECT_TRUE(std::filesystem::exists(Path("LISTEN.DAT")));
  EXPECT_EQ(std::filesystem::file_size(Path("LISTEN.DAT")), 0u);
  EXPECT_EQ(std::filesystem::file_size(Path("LISTE.DAT")), 78u) << "the public set is not touched";
}

TEST_F(MainMenuTest, DataFilesCopiedInLowerCaseAreFoundAndKept) {
  AddAddress();
  AddReservation();
  WriteConfigurationFile(House());
  for (std::string name : {"DOBRANA.KNF", "ADRESSE.DAT", "LISTE.DAT"}) {
    std::string lower = name;
    // The cast keeps a character above 127 from reaching tolower as a negative number, which it
    // does not accept.
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    std::filesystem::rename(Path(name), Path(lower));
  }
  Pc().Type("\r0j");
  Outcome outcome = Run();
  ASSERT_FALSE(outcome.waiting);
  ASSERT_FALSE(outcome.exit);
  EXPECT_EQ(std::filesystem::file_size(Path("liste.dat")), 78u);
  EXPECT_EQ(uint8_t(ReadFile("dobrana.knf")[66]), 0);
  // Needs a disk that tells upper from lower case; otherwise both spellings name the same file and
  // this would find it.
  for (std::string name : {"DOBRANA.KNF", "ADRESSE.DAT", "LISTE.DAT"})
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name << " beside its lower-case copy";
}

TEST_F(MainMenuTest, FailingSaveAtTheEndAsksToRetryAndLeavesTheMarkerTrue) {
  AddAddress();
  AddReservation();
  const std::string before = ReadFile("LISTE.DAT");

  // An orderly end ends in six writes: marker and flush, the list and flush, marker and flush.
  WriteConfigurationFile(House());
  Pc().Type("\r0j");
  // The difference counts the writes of this run, whatever was written before it.
  int start = disk_.Writes();
  ASSERT_FALSE(Run().waiting);
  // Fixes the numbering the faults rely on: write 3 is the list itself, here and in the test of
  // the save that is cut off. If the end gains or loses a write, those numbers have to follow.
  ASSERT_EQ(disk_.Writes() - start, 6);

  struct Case {
    std::string answer;  // empty: look at the window
    bool saved;
  };
  for (const Case& c : {Case{"", false}, Case{"\r", true}, Case{"\x1B", false}}) {
    pc_.reset();
    // The case answered with Return leaves two stays in the file, so each case starts again from
    // the old list.
    WriteFile("LISTE.DAT", before);
    WriteConfigurationFile(House());
    dobrana::Dobrana d(Pc().machine);
    Pc().Key(13);
    ASSERT_TRUE(RunToTheMainMenu(d));
    // A stay entered in this run and not saved yet.
    auto record = std::make_unique<reservations::ReservationRecord>();
    record->flat = '2';
    record->arrival = toolkit::DateRecord{1, 8, 0, 1997};
    record->departure = toolkit::DateRecord{8, 8, 0, 1997};
    // Arrives in August, after the stay of July, so it is sorted behind it and the first 78 bytes
    // of a saved list stay as they were.
    reservations::InsertSorted(d.reservations, std::move(record), 1997);
    // Set once the menu is reached, so it counts the writes of the end: marker, flush, then the
    // list, which fails as on a full disk. It fails once, and the retry after Return goes through.
    disk_.FailWrite(3, ENOSPC);
    if (!c.answer.empty()) {
      Pc().Later();
      Pc().Type(c.answer);
    }
    // True when the program stops for input, false when EndProgram has returned.
    bool waiting = Pc().RunUntilInputWait([&] { EndProgram(d); });
    if (c.answer.empty()) {
      ASSERT_TRUE(waiting) << "the window waits for the answer";
      auto at = [&](int row, std::string_view text) { return Row(row).substr(9, text.size()) == text; };
      EXPECT_TRUE(at(8, "Die Reservierungsdaten konnten nicht gespeichert werden !")) << Row(8);
      EXPECT_TRUE(at(9, "Fehler 101 beim Schreiben von")) << Row(9);
      EXPECT_NE(Row(10).find("LISTE.DAT"), std::string::npos) << Row(10);
      EXPECT_TRUE(at(14, "<< RETURN >>  noch einmal speichern")) << Row(14);
      EXPECT_EQ(ReadFile("LISTE.DAT"), before) << "the old list is whole";
      continue;
    }
    ASSERT_FALSE(waiting) << c.answer;
    const std::string after = ReadFile("LISTE.DAT");
    // Two records of 78 bytes after the retry; after Esc the new stay is given up and the one old
    // record remains.
    EXPECT_EQ(after.size(), c.saved ? 156u : 78u);
    EXPECT_EQ(after.substr(0, 78), before);
    EXPECT_EQ(uint8_t(ReadFile("DOBRANA.KNF")[66]), 0) << "the files on the disk are whole";
    // Searches within the name, so a temporary with something added after .NEW is found too.
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      EXPECT_EQ(entry.path().filename().string().find("LISTE.DAT.NEW"), std::string::npos) << "a temporary left";
  }
}

TEST_F(MainMenuTest, SaveCutOffLeavesTheMarkerForTheNextStart) {
  AddAddress();
  AddReservation();
  WriteConfigurationFile(House());
  const std::string before = ReadFile("LISTE.DAT");
  Pc().Type("\r0j");
  // The writes before it are the marker, its flush and the list. The marker is not cleared until
  // write 5, so it still reads 255 below.
  disk_.KillAtWrite(4);  // the flush of the new list
  EXPECT_THROW(Run(), pc::testing::Killed);
  EXPECT_EQ(ReadFile("LISTE.DAT"), before) << "the old list survives";
  EXPECT_EQ(uint8_t(ReadFile("DOBRANA.KNF")[66]), 255);

  // A fresh machine on the same files is the next start. The x answers its warning, and the
  // program ends with code 3.
  pc_.reset();
  Pc().Key('x');
  Outcome next = Run();
  EXPECT_NE(next.standardOutput.find("ERROR 3:"), std::string::npos);
  ASSERT_TRUE(next.exit);
  EXPECT_EQ(next.exit->code, 3);
}

TEST_F(MainMenuTest, PrinterNotReadyDialogIsOnInterrupt78DuringTheRun) {
  AddAddress();
  WriteConfigurationFile(House());
  Pc().Key(13);
  dobrana::Dobrana d(Pc().machine);
  // The steps of the start are run one by one so that the interrupt can be called with the menu on
  // the screen. The last call finds no key, and that wait is what makes this return true.
  ASSERT_TRUE(Pc().RunUntilInputWait([&] {
    StartUp(d);
    WelcomeScreen(d.tk, d.programSettings(), d.session());
    OpenDataFiles(d);
    DrawMainMenu(d.tk, d.programSettings());
    // Kept to show that the dialog puts back every row it covered.
    std::vector<std::string> menu;
    for (int y = 0; y < 25; ++y) menu.push_back(Row(y));
    uint8_t attribute = toolkit::GetAttribute(d.tk);
    // Esc gives the printout up and sets status 1; another key sets 2. The key is queued before
    // the interrupt because the dialog reads it inside the call.
    for (auto [key, status] : {std::pair{uint8_t(27), uint8_t(1)}, {uint8_t('x'), uint8_t(2)}}) {
      Pc().Key(key);
      pc::Registers regs;
      Pc().machine.Interrupt(0x78, regs);
      EXPECT_EQ(toolkit::PrinterStatus(d.tk), status);
      for (int y = 0; y < 25; ++y) EXPECT_EQ(Row(y), menu[size_t(y)]) << "row " << y;
      EXPECT_EQ(toolkit::GetAttribute(d.tk), attribute);
    }
    // An extended key is read whole: nothing of it is left for the menu.
    Pc().Extended(0x3B);
    pc::Registers regs;
    Pc().machine.Interrupt(0x78, regs);
    EXPECT_EQ(toolkit::PrinterStatus(d.tk), 2);
    // An extended key arrives as two bytes, 0 and then 0x3B. If the dialog read just the first,
    // the second would still be waiting here.
    EXPECT_FALSE(toolkit::KeyPressed(d.tk));
    Pc().machine.Interrupt(0x78, regs);  // and now it waits
  }));
  // The dialog as it waits.
  EXPECT_EQ(Row(9).substr(26, 29), "\xC9" + Times(27, '\xCD') + "\xBB");
  EXPECT_EQ(Row(11).substr(26, 29), "\xBA" + Times(2, ' ') + "Drucker nicht bereit !" + Times(3, ' ') + "\xBA");
  EXPECT_EQ(Row(13).substr(26, 29), "\xBA" " Abbruch mit  << Esc >>  ! \xBA");
  EXPECT_EQ(Row(15).substr(26, 29), "\xC8" + Times(27, '\xCD') + "\xBC");
  EXPECT_EQ(Attr(30, 11), kWhiteOnBlue);
  EXPECT_EQ(Attr(28, 13), kLightRedOnBlue);
}

// A command that takes the whole list and fails only then, and one that never ends: either is the
// printer not being ready at the end of the list, and Esc gives the printout up.
TEST_F(MainMenuTest, AnAddressListThatDidNotReachThePrinterAsksAsANotReadyPrinter) {
  {
    // The braces end this object before the program opens the same file.
    addresses::AddressFile file(Files(), "ADRESSE.DAT");
    ASSERT_TRUE(file.Init());
    addresses::AddressRecord customer;
    customer.surname = "Mustermann";
    addresses::FileEntry entry;
    // Packs a whole customer record, not just a name, since the list is to be printed from it.
    ASSERT_TRUE(addresses::PackAddress(customer, entry));
    ASSERT_TRUE(file.AddEntry(entry));
  }
  // Kept to fractions of a second so that the command that sleeps for 100 seconds is given up
  // quickly.
  host_.printerTimeLimits = {std::chrono::milliseconds(50), std::chrono::milliseconds(50), std::chrono::milliseconds(200)};
  const std::string pidFile = Path("pid");
  // The first command reads all its input and then fails with code 3. In the second, exec replaces
  // the shell by sleep, so the number written to the file is that of the sleeping process itself.
  for (const std::string& destination : {std::string("|cat >/dev/null; exit 3"), "|echo $$ > '" + pidFile + "'; exec sleep 100"}) {
    SCOPED_TRACE(destination);
    pc_.reset();
    profile_.printers = {pc::PrinterPort{destination}};
    StartMenu();
    for (char c : std::string_view("1|d|j")) c == '|' ? Pc().Later() : Pc().Key(uint8_t(c));
    std::vector<std::string> dialog;
    // Reads the dialog while it is up; the Esc queued after it takes the dialog off the screen
    // before Run() returns.
    Pc().LaterDo([&] { dialog = {Row(11), Row(13)}; });
    Pc().Key(27);
    ASSERT_TRUE(Run().waiting);
    ASSERT_EQ(dialog.size(), 2u);
    EXPECT_EQ(dialog[0].substr(26, 29), "\xBA" + Times(2, ' ') + "Drucker nicht bereit !" + Times(3, ' ') + "\xBA");
    EXPECT_EQ(dialog[1].substr(26, 29), "\xBA" " Abbruch mit  << Esc >>  ! \xBA");
    EXPECT_EQ(Row(11).find("Drucker nicht bereit"), std::string::npos) << "asked once";
  }
  long pid = 0;
  std::ifstream(pidFile) >> pid;
  // Rules out a missing or empty file. A 0 would also be wrong for kill, which takes it as the
  // test's own process group.
  ASSERT_GT(pid, 0);
  // Signal 0 sends nothing and just asks whether the process exists. A stopped child that nobody
  // has waited for still counts as existing, so the command must also have been reaped.
  EXPECT_NE(::kill(pid_t(pid), 0), 0) << "the command that never ended is stopped";
}

}  // namespace
}  // namespace dobrana::testing
