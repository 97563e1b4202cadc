// The address screen on the scripted PC: keys and clicks in, whole screen rows and the address
// file out.
#include "addresses/address_screen.h"

#include <map>
#include <set>

#include "address_screen_fixture.h"

namespace addresses::testing {
namespace {

using namespace toolkit;

// Text attributes hold the background in the high digit and the foreground in the low one: 0x1F is
// white (F) on blue (1), and 0x71 is blue on light grey for the current list row.
constexpr uint8_t kWhiteOnBlue = 0x1F, kGreenOnBlue = 0x1A, kLightRedOnBlue = 0x1C, kCurrentRow = 0x71;
constexpr uint8_t kMarker = 0x4C;  // the light red arrow on the red marker

// One corner piece and 58 line pieces fill columns 21 to 79, the whole width right of the list.
const std::string kRow22 = "\xC3" + std::string(58, '\xC4');
const std::string kRow23 = "\xB3 Seite:<Bild\x18/\x19>  Zeile:<\x18>/<\x19>   Feld:<Tab>   Suche:<F1>";
const std::string kCommands = " Neu:<Einfg>   L\x94schen:<Entf>   ResDaten:<R>  Drucken:<D>";

// A list row as the screen prints it: the number right-aligned in three columns, a space, then the
// surname, padded or cut to the 21 columns left of the scroll bar. Number 4 with "Dorn" gives "  4
// Dorn" and 13 spaces.
std::string ListText(int number, const std::string& surname) {
  std::string text = std::to_string(number);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  text += " " + surname;
  text.resize(21, ' ');
  return text;
}

// The whole screen for a current customer: the list texts of rows 0 to 24, the form, the focus.
std::vector<std::string> ScreenOf(std::vector<std::string> list, const AddressRecord& r, bool formFocus,
                                  bool commands) {
  // Tests pass just the rows that have customers; the rest of the 25 must be blank, so leftovers
  // of a longer list make the comparison fail.
  list.resize(25, std::string(21, ' '));
  // In code page 437 these are triangles: 0x10 points right to the form, 0x11 left to the list.
  // They fill column 21 on rows 1 to 21, while rows 0 and 24 carry the scroll arrows.
  const std::string arrow = formFocus ? "\x10" : "\x11";
  auto value = [](std::string text, size_t length) {
    text.resize(length, ' ');
    return text;
  };
  std::vector<std::string> rows(25);
  for (int y = 0; y < 25; ++y) rows[size_t(y)] = RowOf({{0, list[size_t(y)]}, {21, y >= 1 && y <= 21 ? arrow : ""}});
  auto put = [&](int y, int x, const std::string& text) { rows[size_t(y)].replace(size_t(x), text.size(), text); };
  put(0, 21, "\x1E");
  // Ten characters of label and the bracket put the code at column 34, which is where the cursor
  // stands in field 1.
  put(0, 23, "Anrede:   (" + std::string(1, r.salutationCode) + ") " + std::string(Salutation(r.salutationCode)));
  put(0, 65, "Kunde Nr. " + r.customerNumber);
  const std::pair<int, std::string> labels[] = {{1, "Vorname:"},      {2, "Nachname:"},     {3, "Stra\xE1" "e:"},
                                                {4, "PLZ,Wohnort:"},  {6, "Tel.(privat):"}, {7, "Tel.(arbeit):"},
                                                {8, "Fax (privat):"}, {9, "Fax (arbeit):"}, {11, "eMail:"},
                                                {12, "www:"},         {14, "Kommentare:"}};
  // Labels start at column 23 and are padded to 14, so they end right before the values at column
  // 37.
  for (const auto& [y, text] : labels) put(y, 23, value(text, 14));
  const std::pair<int, const std::string*> values[] = {
      {1, &r.firstName},        {2, &r.surname},        {3, &r.street},  {4, &r.postcodeAndTown},
      {6, &r.telephonePrivate}, {7, &r.telephoneWork},  {8, &r.faxPrivate}, {9, &r.faxWork},
      {11, &r.email},           {12, &r.www}};
  for (const auto& [y, text] : values) put(y, 37, *text);
  put(15, 23, r.comments);
  put(22, 21, kRow22);
  put(23, 21, kRow23);
  put(24, 21, "\x1F");
  if (commands) put(24, 22, kCommands);
  return rows;
}

class AddressScreenTest : public AddressScreenFixture {
 protected:
  // Needs the file opened by UseCustomers or by hand first, since it dereferences the optional.
  // The callbacks stand in for the reservation side: one answers from withStay, the others record
  // what the screen reports, for the test to compare afterwards.
  AddressScreenContext Context() {
    AddressScreenContext context{*file, addressesPresent, 4, {}};
    context.stays.hasStay = [this](std::string_view number) { return withStay.count(std::string(number)) > 0; };
    context.stays.surnameChanged = [this](std::string_view number, std::string_view surname) {
      renamed.emplace_back(number, surname);
    };
    context.stays.deleted = [this](std::string_view number) { deleted.emplace_back(number); };
    return context;
  }
  // Runs the screen to its end (false) or to a wait for more input (true).
  bool RunScreen() {
    // A new context for each run lets a test call this twice, while the records of renamed and
    // deleted customers carry on in the fixture.
    AddressScreenContext context = Context();
    return Run([&] { AddressScreen(tk, context); });
  }
  // Compares characters on all 25 rows but no colours; tests check those through Attr where they
  // matter. The expected rows must number at least 25, as ScreenOf delivers them.
  void ExpectScreen(const std::vector<std::string>& expected) {
    for (int y = 0; y < 25; ++y) EXPECT_EQ(pc.Row(y), expected[size_t(y)]) << "row " << y;
  }
  // Reads the bytes on the disk and not the open AddressFile, so a change that stayed in memory
  // would be noticed.
  std::map<CustomerNumber, std::string> Entries() { return EntriesOf(ReadBytes(AddressPath())); }
  // A number without an entry makes at() throw, which fails the test. The number is passed in
  // again as the identifier because the packed text doesn't contain it.
  AddressRecord Stored(CustomerNumber number) {
    FileEntry entry{Entries().at(number), number};
    AddressRecord r;
    EXPECT_TRUE(UnpackAddress(entry, r));
    return r;
  }
  // Customers "Name01" .. "NameNN" under the numbers 1..n in file order.
  void UseNumberedCustomers(int n) {
    std::vector<AddressRecord> customers;
    for (int i = 1; i <= n; ++i) {
      std::string name = "Name" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      customers.push_back(Customer("Vor", name));
    }
    UseCustomers(customers);
  }
  std::vector<std::string> NumberedList(int first, int last) {
    std::vector<std::string> list;
    for (int i = first; i <= last; ++i)
      list.push_back(ListText(i, "Name" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
    return list;
  }
  // The record as the form shows it. Customer() leaves the number empty, so it is filled in here
  // for the "Kunde Nr." text.
  static AddressRecord Numbered(int i) {
    AddressRecord r = Customer("Vor", "Name" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    r.customerNumber = std::to_string(i);
    return r;
  }
  // Finds the scroll marker by its red background (4 in the high digit, blink bit masked out) on
  // the rows between the two scroll arrows, or gives -1. The mouse cursor changes the colours
  // beneath it, so it must not rest on the marker.
  int MarkerRow() {
    for (int y = 1; y <= 23; ++y)
      if ((pc.Attr(21, y) & 0x70) == 0x40) return y;
    return -1;
  }

  // Handed to the screen through the context, which changes it: true once a first customer is
  // saved, false once the last is deleted.
  bool addressesPresent = true;
  std::set<std::string> withStay;
  // Customer number and new surname, in the order in which the screen reported them.
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<std::string> deleted;
};

TEST_F(AddressScreenTest, AnEmptyFileAsksForTheFirstCustomer) {
  UseCustomers({});
  const std::string before = ReadBytes(AddressPath());
  Then([&] {
    EXPECT_EQ(pc.Row(1), RowOf({{0, "Die Adressen-Datei ist leer !"}}));
    EXPECT_EQ(pc.Row(3), RowOf({{0, "Wollen Sie die Daten des ersten Kunden eingeben (j/n) ?"}}));
    // The question takes columns 0 to 54, then comes a blank; the answer is echoed at 56. The
    // ignored "x" leaves no trace there, as the "n" found after the run shows.
    EXPECT_EQ(pc.CursorX(), 56);
    EXPECT_EQ(pc.Attr(0, 1), kGreenOnBlue);
    Type("xn");  // only j and n answer
  });
  EXPECT_FALSE(RunScreen());
  EXPECT_EQ(pc.Row(3).substr(56, 1), "n");
  EXPECT_EQ(ReadBytes(AddressPath()), before);

  // Typed before the second run starts, so it already waits when the question is asked.
  Key('j');
  Then([&] {
    // The new-customer dialog opens at once over the empty form.
    EXPECT_EQ(pc.Row(4), RowOf({{10, "\xC9\xCD[\xFE]" + std::string(40, '\xCD') + "\xBB"}}));
    // The box spans columns 10 to 55: two border characters around 44 inside. Its left border is a
    // literal of its own because the "B" would count as another hex digit of \xBA.
    EXPECT_EQ(pc.Row(5).substr(10, 46), "\xBA" "Bitte geben Sie die Kundendaten ein:" + std::string(8, ' ') + "\xBA");
    EXPECT_EQ(pc.Row(8).substr(10, 46), "\xBA" "Vorname:" + std::string(36, ' ') + "\xBA");
    EXPECT_EQ(pc.Row(9).substr(10, 46), "\xBA" "Nachname:" + std::string(35, ' ') + "\xBA");
    EXPECT_EQ(pc.Row(11).substr(10, 46), "\xBA" "Welche Anrede w\x81nschen Sie ?" + std::string(16, ' ') + "\xBA");
    EXPECT_EQ(pc.Row(12).substr(10, 46), "\xBA" "Herrn  (1)       Herrn und Frau  (3)" + std::string(8, ' ') + "\xBA");
    EXPECT_EQ(pc.Row(13).substr(10, 46), "\xBA" "Frau   (2)       Familie         (4)" + std::string(8, ' ') + "\xBA");
    EXPECT_EQ(pc.Row(14).substr(10, 46), "\xC8" + std::string(44, '\xCD') + "\xBC");
    EXPECT_EQ(pc.CursorX(), 25);
    EXPECT_EQ(pc.CursorY(), 8);
    Key(key::kEsc);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(1), RowOf({{0, "Die Adressen-Datei ist leer !"}}));  // abandoned: asked again
    Key('n');
  });
  EXPECT_FALSE(RunScreen());
  EXPECT_TRUE(Entries().empty());
}

TEST_F(AddressScreenTest, ANewCustomerWithEachSalutation) {
  UseCustomers({});
  addressesPresent = false;
  const char* names[] = {"Adler", "Berg", "Christ", "Dorn"};
  Key('j');
  // The first customer comes through the question for an empty file, the other three through Ins.
  // Numbers are given out from 1 upwards, so customer number and salutation code agree, which the
  // check at the end relies on.
  for (char code = '1'; code <= '4'; ++code) {
    if (code > '1') {
      Then([&] {
        Extended(key::kUp);  // back to field 1, where Ins makes a new customer
        Extended(key::kUp);
        Extended(key::kUp);
        Extended(key::kInsert);
      });
    }
    // The code is captured by value because the step runs later, inside RunScreen, when the loop
    // variable no longer exists; the names array is still alive then.
    Then([&, code] {
      Type("Eva\r\r");  // an empty surname is asked for again
    });
    Then([&, code] {
      EXPECT_EQ(pc.CursorY(), 9);
      Type(std::string(names[code - '1']) + "\r");
    });
    Then([&, code] {
      EXPECT_EQ(pc.CursorX(), 40);
      EXPECT_EQ(pc.CursorY(), 11);
      // The 9 is no salutation and must be passed over; the digit after it answers.
      Type(std::string("9") + code);
    });
  }
  Then([&] {
    AddressRecord dorn = Customer("Eva", "Dorn", "", "", '4');
    dorn.customerNumber = "4";
    // The new customer on row 0, the rest of the list after it.
    ExpectScreen(ScreenOf({ListText(4, "Dorn")}, dorn, true, false));
    EXPECT_EQ(pc.CursorX(), 37);  // field 4, the street
    EXPECT_EQ(pc.CursorY(), 3);
    EXPECT_EQ(pc.Attr(0, 0), kCurrentRow);
    EXPECT_EQ(pc.Attr(0, 1), kWhiteOnBlue);
  });
  EXPECT_TRUE(RunScreen());
  EXPECT_TRUE(addressesPresent);
  for (char code = '1'; code <= '4'; ++code) {
    AddressRecord r = Stored(code - '0');
    EXPECT_EQ(r.salutationCode, code);
    EXPECT_EQ(r.surname, names[code - '1']);
    EXPECT_EQ(r.firstName, "Eva");
  }
}

TEST_F(AddressScreenTest, ASurnameTheFileCannotOrderIsAWarning) {
  UseCustomers({Customer("A", "Adam")});
  Extended(key::kInsert);
  Type("Eva\r1a\r2");  // a digit first: no block of the file takes it
  Then([&] {
    EXPECT_EQ(pc.Row(9).substr(4, 51), "\xBA" "Addressfile warning 101: Unable to save address !\xBA");
    // Any key closes the warning. The whole screen is compared next, so nothing of the box may
    // remain; the form keeps the focus although nothing was saved.
    Key('x');
  });
  Then([&] {
    AddressRecord adam = Customer("A", "Adam");
    adam.customerNumber = "1";
    ExpectScreen(ScreenOf({ListText(1, "Adam")}, adam, true, false));
  });
  EXPECT_TRUE(RunScreen());
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(AddressScreenTest, AnOverlongEntryOfAnOlderFileIsShownAsItIs) {
  AddressRecord r = Customer("A", "Adam");
  r.comments = std::string(55, 'k');
  r.www = r.email = std::string(40, 'w');
  r.faxPrivate = r.faxWork = r.telephoneWork = r.telephonePrivate = std::string(20, 't');
  r.street = std::string(6, 's');
  FileEntry packed;
  // Surname 4, first name 1, street 6, four numbers of 20, two addresses of 40 and comments of 55
  // make 226; separators and code add 25, giving 251. The packer refuses it but leaves the text in
  // the entry, so the file can be built from it directly, without Packed(), which expects success.
  EXPECT_FALSE(PackAddress(r, packed));  // one character more than the packer allows
  ASSERT_EQ(packed.text.size(), 251u);
  WriteBytes(AddressPath(), BuildAddressFile({packed.text}));
  file.emplace(pc.machine.files(), "ADRESSEN.DAT");
  ASSERT_TRUE(file->Init());
  const std::string before = ReadBytes(AddressPath());
  Key(key::kTab);
  Key(key::kTab);
  Then([&] { EXPECT_EQ(pc.Row(0).find("Error"), std::string::npos) << pc.Row(0); });
  EXPECT_TRUE(RunScreen());
  // Moving the focus without typing must not save anything, because saving would have to pack the
  // entry again and fail.
  EXPECT_EQ(ReadBytes(AddressPath()), before);
}

TEST_F(AddressScreenTest, TheFieldsOfTheForm) {
  UseCustomers({Customer("Hans", "Meier", "Hauptstr. 1", "30159 Hannover")});
  struct Cell {
    int x, y;
  };
  const Cell cells[] = {{34, 0}, {37, 1}, {37, 2},  {37, 3},  {37, 4},  {37, 6},
                        {37, 7}, {37, 8}, {37, 9}, {37, 11}, {37, 12}, {23, 15}};
  Key(key::kTab);
  // Thirteen steps for twelve fields: Down on field 12 wraps round to field 1, so the last check
  // uses the first cell again. Its own Down then leaves the cursor on field 2 for the typing that
  // follows.
  for (int field = 1; field <= 13; ++field) {
    Then([&, field] {
      const Cell& c = cells[(field - 1) % 12];
      EXPECT_EQ(pc.CursorX(), c.x) << "field " << field;
      EXPECT_EQ(pc.CursorY(), c.y) << "field " << field;
      const bool onFirst = field % 12 == 1;
      EXPECT_EQ(pc.Row(24), RowOf({{21, "\x1F"}, {22, onFirst ? kCommands : ""}})) << "field " << field;
      // Column 27 is the "<" of "<Einfg>". The command text and its clickable area must come and
      // go together, or a click on the blank row would still make a customer.
      EXPECT_EQ(HotspotAt(tk, 27, 24).extended, onFirst ? key::kInsert : 0) << "field " << field;
      Extended(key::kDown);
    });
  }
  // Field 2 again: of 35 letters 30 are taken.
  Then([&] { Type(std::string(35, 'x') + "\r"); });
  // The surname in light red; the telephone cleaned up.
  Then([&] {
    EXPECT_EQ(pc.Attr(37, 2), kLightRedOnBlue);
    // "Z" overwrites the first letter of Meier and keeps the rest. The three Enters lead from
    // field 3 past street and town to field 6, the private telephone.
    Type("Z\r\r\r030 12 3\r");
  });
  Then([&] {
    EXPECT_EQ(pc.Row(6).substr(37, 21), "030/123" + std::string(14, ' '));
    EXPECT_EQ(pc.Row(2).substr(37, 6), "Zeier ");
    EXPECT_EQ(pc.Row(0).substr(0, 21), ListText(1, "Zeier"));
  });
  EXPECT_TRUE(RunScreen());
  const AddressRecord r = Stored(1);
  EXPECT_EQ(r.firstName, std::string(30, 'x'));
  EXPECT_EQ(r.surname, "Zeier");
  EXPECT_EQ(r.telephonePrivate, "030/123");
  // First name and telephone changed as well, but a single report is expected: the reservation
  // side hears about surnames.
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0], (std::pair<std::string, std::string>{"1", "Zeier"}));
}

TEST_F(AddressScreenTest, MovingThroughTheListAtBothEnds) {
  UseNumberedCustomers(30);
  Extended(key::kUp);  // at the start of the file nothing moves
  Then([&] {
    ExpectScreen(ScreenOf(NumberedList(1, 25), Numbered(1), false, true));
    EXPECT_EQ(MarkerRow(), 1);
    // From row 0, 24 presses reach row 24 and the 25th scrolls, which leaves customer 26 current.
    for (int i = 0; i < 25; ++i) Extended(key::kDown);
  });
  Then([&] {
    // Down on row 24 scrolls the list by one.
    ExpectScreen(ScreenOf(NumberedList(2, 26), Numbered(26), false, true));
    EXPECT_EQ(pc.Attr(0, 24), kCurrentRow);
    EXPECT_EQ(pc.Attr(0, 23), kWhiteOnBlue);
    EXPECT_EQ(MarkerRow(), 5);  // 1 × 22 / 5 = 4.4, to 4, + 1
    Extended(key::kPageDown);
  });
  Then([&] {
    // On row 24 a page further down, as far as there are entries: the end of the file.
    ExpectScreen(ScreenOf(NumberedList(6, 30), Numbered(30), false, true));
    EXPECT_EQ(MarkerRow(), 23);
    // Down at the end of the file changes nothing. Page up then goes to row 0 without scrolling,
    // because the current row was not there yet.
    Extended(key::kDown);
    Extended(key::kPageUp);
  });
  Then([&] {
    ExpectScreen(ScreenOf(NumberedList(6, 30), Numbered(6), false, true));
    EXPECT_EQ(pc.Attr(0, 0), kCurrentRow);
    Extended(key::kUp);
  });
  Then([&] {
    // Up on row 0 scrolls the other way.
    ExpectScreen(ScreenOf(NumberedList(5, 29), Numbered(5), false, true));
    Extended(key::kPageUp);
  });
  Then([&] {
    ExpectScreen(ScreenOf(NumberedList(1, 25), Numbered(1), false, true));
    EXPECT_EQ(MarkerRow(), 1);
    Extended(key::kPageDown);
  });
  // The same rule downwards: from row 0 a page goes to row 24 of the same list, and the next one
  // would scroll.
  Then([&] { ExpectScreen(ScreenOf(NumberedList(1, 25), Numbered(25), false, true)); });
  EXPECT_TRUE(RunScreen());
}

TEST_F(AddressScreenTest, TheMarkerStaysWithTwentyFiveCustomers) {
  UseNumberedCustomers(25);
  Extended(key::kPageDown);
  Extended(key::kPageDown);
  // With 25 customers the whole list fits, so no entry lies outside the window. Neither the lower
  // arrow nor a click on the bar itself may move the list, the current row or the marker.
  HeldClick(21, 24);
  HeldClick(21, 15);
  Then([&] {
    ExpectScreen(ScreenOf(NumberedList(1, 25), Numbered(25), false, true));
    EXPECT_EQ(MarkerRow(), 1);
    EXPECT_EQ(pc.Attr(21, 1), kMarker);
  });
  EXPECT_TRUE(RunScreen());
}

TEST_F(AddressScreenTest, ClicksOnTheListTheFormAndTheScrollBar) {
  UseNumberedCustomers(50);
  // The screen row to click, and the cursor position of the field it should lead to. Row 10
  // belongs to no field and goes to field 9, whose cursor stands on row 9.
  struct RowField {
    int row, x, y;
  };
  // Rows 0-4 give fields 1-5, 5-9 fields 5-9, 10-12 fields 9-11, 14-19 field 12.
  static constexpr RowField kRows[] = {{2, 37, 2}, {5, 37, 4}, {9, 37, 9}, {10, 37, 9}, {12, 37, 12}, {19, 23, 15}};
  HeldClick(5, 3);
  Then([&] {
    ExpectScreen(ScreenOf(NumberedList(1, 25), Numbered(4), false, true));
    HeldClick(30, 13);  // the form's row 13 focuses it and keeps the field
  });
  Then([&] {
    EXPECT_EQ(pc.Row(5).substr(21, 1), "\x10");
    EXPECT_EQ(pc.CursorX(), 34);
    HeldClick(40, kRows[0].row);
  });
  // Each step checks the click made by the step before it and then makes the next; the first click
  // comes from the step above. The table is static, so the steps can use it without capturing it.
  for (size_t i = 0; i < std::size(kRows); ++i) {
    Then([this, i] {
      EXPECT_EQ(pc.CursorX(), kRows[i].x) << "row " << kRows[i].row;
      EXPECT_EQ(pc.CursorY(), kRows[i].y) << "row " << kRows[i].row;
      // Then the scroll bar: one down (marker 2 is top 1), the drag to the bottom, one up.
      i + 1 < std::size(kRows) ? HeldClick(40, kRows[i + 1].row) : HeldClick(21, 24);
    });
  }
  Then([&] {
    // Scrolling by the bar keeps the current screen row and changes the customer on it. Row 3 held
    // customer 4 and now holds 5; the same row gives 29 when the list starts at 26, and 28 when it
    // starts at 25.
    ExpectScreen(ScreenOf(NumberedList(2, 26), Numbered(5), true, false));
    EXPECT_EQ(MarkerRow(), 2);
    pc.MoveMouse(21, 10, 1);
    pc.MoveMouse(21, 10, 1);
    pc.MoveMouse(21, 23, 1);
    pc.MoveMouse(21, 23, 0);
    pc.MoveMouse(60, 24, 0);  // off the marker, whose colours the mouse cursor would change
  });
  Then([&] {
    ExpectScreen(ScreenOf(NumberedList(26, 50), Numbered(29), true, false));
    EXPECT_EQ(MarkerRow(), 23);
    HeldClick(21, 0);
  });
  Then([&] {
    // Marker 22: top round(21 × 25 / 22) = 24.
    ExpectScreen(ScreenOf(NumberedList(25, 49), Numbered(28), true, false));
    EXPECT_EQ(MarkerRow(), 22);
  });
  EXPECT_TRUE(RunScreen());
}

TEST_F(AddressScreenTest, TheSearchFindsByTheStartOfTheSurnameAndRepeatsWithF1) {
  UseCustomers({Customer("A", "Adam"), Customer("B", "Meier"), Customer("C", "Meyer"), Customer("D", "Miller"),
                Customer("E", "Zorn")});
  Extended(key::kDown);
  // F1 opens the search line over rows 20 and 21, and pressing it again looks for the next match.
  // The former list position has to be kept all the while, since Esc returns to it.
  Extended(key::kF1);
  Then([&] {
    EXPECT_EQ(pc.Row(20), RowOf({{21, kRow22}}));
    EXPECT_EQ(pc.Row(21), RowOf({{21, "\xB3"}, {23, "Suche (nach Nachname):"}}));
    Type("Me");
  });
  Then([&] {
    AddressRecord meier = Customer("B", "Meier");
    meier.customerNumber = "2";
    std::vector<std::string> rows = ScreenOf({ListText(2, "Meier"), ListText(3, "Meyer"), ListText(4, "Miller"),
                                              ListText(5, "Zorn")},
                                             meier, false, true);
    // The search covers just these two rows, and the list moves the match to row 0. The label ends
    // at column 44, so the typed text starts at 46.
    rows[20] = RowOf({{21, kRow22}});
    rows[21] = RowOf({{21, "\xB3"}, {23, "Suche (nach Nachname):"}, {46, "Me"}});
    ExpectScreen(rows);
    Extended(key::kF1);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(0).substr(0, 21), ListText(3, "Meyer"));
    EXPECT_TRUE(pc.front.tones().empty());
    Extended(key::kF1);  // no third match: a beep, Meyer stays
  });
  Then([&] {
    EXPECT_EQ(pc.Row(0).substr(0, 21), ListText(3, "Meyer"));
    EXPECT_EQ(pc.front.tones().size(), 1u);
    Key('x');  // nothing begins with "Mex": a beep, the letter goes again
  });
  Then([&] {
    EXPECT_EQ(pc.Row(21).substr(46, 4), "Me  ");
    EXPECT_EQ(pc.Row(0).substr(0, 21), ListText(3, "Meyer"));
    EXPECT_EQ(pc.front.tones().size(), 2u);
    Key(key::kEsc);  // the former entry again
  });
  Then([&] {
    EXPECT_EQ(pc.Row(0).substr(0, 21), ListText(1, "Adam"));
    EXPECT_EQ(pc.Row(1).substr(0, 21), ListText(2, "Meier"));
    // Esc restores the list as well as the current row: Meier is on row 1 again, where Down had
    // gone before the search.
    EXPECT_EQ(pc.Attr(0, 1), kCurrentRow);
    EXPECT_EQ(pc.Row(20), RowOf({{21, "\x11"}}));
    EXPECT_EQ(pc.Row(21), RowOf({{21, "\x11"}}));
    Extended(key::kF1);
    Type("Mi\r");
  });
  Then([&] {
    // Enter takes the found customer and asks about reservation data.
    EXPECT_EQ(pc.Row(0).substr(0, 21), ListText(4, "Miller"));
    EXPECT_EQ(pc.Row(17).substr(18, 45), "\xBA" "Sollen f\x81r den Kunden auch gleich Reservie-" "\xBA");
    EXPECT_EQ(pc.Row(18).substr(18, 45), "\xBA" "rungsdaten eingegeben werden (j/n) ?" + std::string(7, ' ') + "\xBA");
    Key('n');
  });
  Then([&] { EXPECT_EQ(pc.Row(17), RowOf({{21, "\x11"}})); });
  EXPECT_TRUE(RunScreen());
}

TEST_F(AddressScreenTest, AChangeThatMovesTheEntryRedrawsTheListFromRowZero) {
  UseCustomers({Customer("A", "Adam"), Customer("B", "Berg"), Customer("C", "Christ"), Customer("D", "Dorn")});
  Extended(key::kDown);
  Extended(key::kDown);
  Extended(key::kDown);
  Then([&] {
    Key(key::kEnter);  // field 2
    Key(key::kEnter);  // field 3, the surname
    // The two letters overwrite "Do". The file now orders Adam, Berg, Born, Christ, and the list
    // restarts with the changed customer on row 0, so Adam and Berg lie above the window.
    Type("Bo\r");       // Dorn becomes Born: past Christ, after Berg
  });
  Then([&] {
    AddressRecord born = Customer("D", "Born");
    born.customerNumber = "4";
    ExpectScreen(ScreenOf({ListText(4, "Born"), ListText(3, "Christ")}, born, false, false));
    EXPECT_EQ(pc.CursorY(), 3);  // field 4 after Enter
  });
  EXPECT_TRUE(RunScreen());
  // The entry changed its place in the file but kept its number, which the reservation side uses
  // to refer to the customer.
  EXPECT_EQ(Stored(4).surname, "Born");
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0].second, "Born");
}

TEST_F(AddressScreenTest, ACustomerWithAStayIsNotDeleted) {
  UseCustomers({Customer("A", "Adam"), Customer("B", "Berg")});
  withStay.insert("1");
  Extended(key::kDelete);
  Then([&] {
    EXPECT_EQ(pc.Row(3), RowOf({{4, "\xC9" + std::string(71, '\xCD') + "\xBB"}}));
    EXPECT_EQ(pc.Row(4), RowOf({{4, "\xBA"}, {27, "= = >   S T O P   !   < = ="}, {76, "\xBA"}}));
    EXPECT_EQ(pc.Row(5),
              RowOf({{4, "\xBA"}, {6, "F\x81r diesen Gast l\x84uft noch eine Reservierung! Ein Gast darf erst dann"}, {76, "\xBA"}}));
    EXPECT_EQ(pc.Row(6),
              RowOf({{4, "\xBA"}, {6, "aus der Adressen-Datei gel\x94scht werden, wenn sein Aufenthalt sowohl"}, {76, "\xBA"}}));
    EXPECT_EQ(pc.Row(7),
              RowOf({{4, "\xBA"}, {6, "auf der Diskette/Festplatte als auch im Arbeitsspeicher beendet ist."}, {76, "\xBA"}}));
    EXPECT_EQ(pc.Row(8), RowOf({{4, "\xC8" + std::string(71, '\xCD') + "\xBC"}}));
    EXPECT_EQ(pc.Attr(4, 3), kLightRedOnBlue);
    EXPECT_EQ(pc.Attr(27, 4), kLightRedOnBlue);
    EXPECT_EQ(pc.Attr(6, 5), kWhiteOnBlue);
    // The refusal comes with one beep and in place of the "Sind Sie sicher" question, so any key
    // just closes the box and no deletion is reported.
    EXPECT_EQ(pc.front.tones().size(), 1u);
    Key('x');
  });
  Then([&] { EXPECT_EQ(pc.Row(2).substr(21, 11), "\x11 Nachname:"); });
  EXPECT_TRUE(RunScreen());
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_TRUE(deleted.empty());
}

TEST_F(AddressScreenTest, DeletingTheLastAndTheOnlyCustomer) {
  UseCustomers({Customer("A", "Adam"), Customer("B", "Berg")});
  Extended(key::kDown);
  Extended(key::kDelete);
  Then([&] {
    EXPECT_EQ(pc.Row(11).substr(25, 27), "\xBA" "L\x94sche Kunde 2: Berg" + std::string(5, ' ') + "\xBA");
    EXPECT_EQ(pc.Row(12).substr(25, 27), "\xBA" "Sind Sie sicher (j/n) ?" + std::string(2, ' ') + "\xBA");
    // The question starts at column 26 and is 23 characters long; after a blank the answer goes to
    // column 50.
    EXPECT_EQ(pc.CursorX(), 50);
    Key('j');
  });
  Then([&] {
    // The one before moves up into the current row.
    AddressRecord adam = Customer("A", "Adam");
    adam.customerNumber = "1";
    ExpectScreen(ScreenOf({ListText(1, "Adam")}, adam, false, true));
    Extended(key::kDelete);
    Key('j');
  });
  Then([&] {
    EXPECT_EQ(pc.Row(1), RowOf({{0, "Die Adressen-Datei ist leer !"}}));
    EXPECT_FALSE(addressesPresent);
  });
  EXPECT_TRUE(RunScreen());
  // After the last deletion the file must equal a newly made one byte for byte, with no remains of
  // the deleted entries.
  EXPECT_EQ(ReadBytes(AddressPath()), NewAddressFileBytes());
  EXPECT_EQ(deleted, (std::vector<std::string>{"2", "1"}));
}

TEST_F(AddressScreenTest, TheEngineRefusingAChangeIsAWarning) {
  UseCustomers({Customer("A", "Adam")});
  // Each edit ends with Tab, which keeps the field; Up goes to the one before. Comments 55, www
  // and e-mail 40, the faxes and the work telephone 20 each are 225 characters packed; a street of
  // 30 more is beyond 250.
  Key(key::kTab);
  // Tab enters the form at field 1 and Up wraps to field 12, the comments. The lengths below then
  // fill fields 12 down to 7, and the loop ends on field 6.
  Extended(key::kUp);
  for (size_t length : {55u, 40u, 40u, 20u, 20u, 20u}) {
    Type(std::string(length, 'k') + "\t");
    Extended(key::kUp);
  }
  Extended(key::kUp);
  Extended(key::kUp);
  // Two more Ups lead to field 4, the street. 225 and 30 make 255, so this edit is the first to be
  // refused, while the six before it were saved.
  Type(std::string(30, 's') + "\t");
  Then([&] {
    EXPECT_EQ(pc.Row(9).substr(4, 53), "\xBA" "Addressfile warning 115: Unable to modify address !\xBA");
    EXPECT_EQ(pc.Attr(5, 9), 0x4F);
    Key('x');
  });
  Then([&] { EXPECT_EQ(pc.Row(4).substr(37, 30), std::string(30, ' ')); });  // the saved state again
  EXPECT_TRUE(RunScreen());
  EXPECT_TRUE(Stored(1).street.empty());
}

TEST_F(AddressScreenTest, RHandsTheCustomerToTheReservationTableWithKeys) {
  UseCustomers({Customer("A", "Adam"), Customer("B", "Berg")});
  Extended(key::kDown);
  Key('R');
  Then([&] {
    EXPECT_EQ(pc.Row(16).substr(18, 45), "\xC9" + std::string(43, '\xCD') + "\xBB");
    Key('j');
  });
  Then([&] {
    EXPECT_EQ(pc.Row(17).substr(24, 33), "\xBA In welches Appartement ziehen \xBA");
    EXPECT_EQ(pc.Row(18).substr(24, 33), "\xBA die G\x84ste (1 -> 4) ?" + std::string(10, ' ') + "\xBA");
    // The 5 is passed over and the 3 taken, which is why a 3 is found among the waiting keys.
    Type("53");  // flat 5 does not exist
  });
  // The screen ends by the Esc among the keys; the rest waits in the keyboard buffer.
  EXPECT_FALSE(RunScreen());
  std::string waiting;
  // Asking KeyPressed first keeps ReadKey from waiting on an empty buffer. A special key arrives
  // as 0 followed by its scan code and is written in angle brackets: 82 is Ins.
  while (KeyPressed(tk)) {
    uint8_t c = ReadKey(tk);
    waiting += c == 0 ? "<" + std::to_string(ReadKey(tk)) + ">" : std::string(1, char(c));
  }
  EXPECT_EQ(waiting, "2a3<82>2\rj3");
}

}  // namespace
}  // namespace addresses::testing
