// The customer search, the confirmation of a chosen customer and the report of an unreadable one,
// on the scripted PC.
#include "addresses/customer_search.h"

#include "address_screen_fixture.h"

namespace addresses::testing {
namespace {

using toolkit::key::kEnter;
using toolkit::key::kEsc;

// Plays SearchCustomer and ConfirmCustomer through on a scripted screen and compares whole rows
// with ones built from the frame helpers. A test loads its customers, queues keys, clicks and Then
// blocks, and after that starts the dialog; the blocks check the screen between the inputs and
// queue the next ones. What a caller relies on afterwards is checked too: the answer, the cleared
// windows, the cursor, colour, hotspots and file position. CustomerNumberOf is tested directly,
// without a screen.
std::string Single(int width) { return "\xDA" + std::string(size_t(width), '\xC4') + "\xBF"; }
std::string SingleBottom(int width) { return "\xC0" + std::string(size_t(width), '\xC4') + "\xD9"; }
std::string Double(int width) { return "\xC9" + std::string(size_t(width), '\xCD') + "\xBB"; }
std::string DoubleBottom(int width) { return "\xC8" + std::string(size_t(width), '\xCD') + "\xBC"; }

class CustomerSearchTest : public AddressScreenFixture {
 protected:
  // The customers are numbered in this order from 1. "Me" finds the first two and "Mi" only the
  // third. Meier has just a private telephone and Meyer just work numbers, so their windows differ
  // in the telephone and fax rows.
  void UseMeierMeyerMiller() {
    AddressRecord meier = Customer("Hans", "Meier", "Hauptstr. 1", "30159 Hannover");
    meier.telephonePrivate = "0511/123";
    AddressRecord meyer = Customer("Eva", "Meyer", "Ring 2", "10115 Berlin");
    meyer.telephoneWork = "030/55";
    meyer.faxWork = "030/56";
    UseCustomers({meier, meyer, Customer("Otto", "Miller", "Weg 3", "Kiel")});
  }
  // The rows 14 to 19 of the window that shows one match.
  static std::vector<std::string> MatchWindow(std::vector<std::pair<int, std::string>> row15,
                                              std::vector<std::pair<int, std::string>> row16,
                                              std::vector<std::pair<int, std::string>> row17,
                                              std::vector<std::pair<int, std::string>> row18, bool back,
                                              bool forward) {
    auto framed = [](std::vector<std::pair<int, std::string>> pieces) {
      std::string row = RowOf({{6, "\xB3"}, {69, "\xB3"}});
      // A piece overwrites as many characters as it is long, so the row keeps its length: "  1.
      // Fund: " at 7 covers 7 to 17 and the name follows at 18.
      for (const auto& [column, text] : pieces) row.replace(size_t(column), text.size(), text);
      return row;
    };
    std::string bottom = RowOf({{6, SingleBottom(62)}});
    // The arrows stand on columns 62 to 63 and 66 to 67, each only when there is a match on that
    // side.
    if (back) bottom.replace(62, 2, "<<");
    if (forward) bottom.replace(66, 2, ">>");
    return {RowOf({{6, Single(62)}, {8, "[\xFE]"}}), framed(row15), framed(row16), framed(row17), framed(row18),
            bottom};
  }
  void Search() {
    EXPECT_FALSE(Run([&] { SearchCustomer(tk, *file); })) << "waited for more input";
  }
};

TEST_F(CustomerSearchTest, TheStartOfTheSurnameFindsEveryMatchInTurn) {
  UseMeierMeyerMiller();
  FileEntry read;
  // One entry is read beforehand, so that the search has a file position to keep; the last check
  // reads the entry after it.
  file->Rewind();
  ASSERT_TRUE(file->NextEntry(read));
  toolkit::GotoXY(tk, 5, 3);
  const uint8_t attribute = toolkit::GetAttribute(tk);
  const std::vector<std::string> meier =
      MatchWindow({{7, "  1. Fund: "}, {18, "Hans Meier"}, {54, "Kundennummer:1"}},
                  {{18, "Hauptstr. 1  ;  30159 Hannover"}}, {{13, "Tel."}, {18, "privat: 0511/123"}}, {}, false, true);
  const std::vector<std::string> meyer =
      MatchWindow({{7, "  2. Fund: "}, {18, "Eva Meyer"}, {54, "Kundennummer:2"}}, {{18, "Ring 2  ;  10115 Berlin"}},
                  {{13, "Tel."}, {41, "dienstlich: 030/55"}}, {{13, "Fax"}, {41, "dienstlich: 030/56"}}, true, false);

  Type("Me");
  Then([&] {
    EXPECT_EQ(pc.Row(9), RowOf({{8, Double(56)}, {10, "[\xFE]"}}));
    EXPECT_EQ(pc.Row(10), RowOf({{8, "\xBA" "Geben Sie den Nachnamen(s-Anfang), zu dem Kunden gesucht" "\xBA"}}));
    EXPECT_EQ(pc.Row(11), RowOf({{8, "\xBA" "werden sollen, ein:"}, {29, "Me"}, {65, "\xBA"}}));
    Key(kEnter);
  });
  Then([&] {
    EXPECT_EQ(Rows(14, 19), meier);
    EXPECT_EQ(pc.Row(9), std::string(80, ' '));  // the key window is closed
    EXPECT_EQ(pc.Attr(7, 15), 0x1A);   // light green number
    EXPECT_EQ(pc.Attr(18, 15), 0x1F);  // white name
    EXPECT_EQ(pc.Attr(54, 15), 0x1A);
    EXPECT_EQ(pc.Attr(67, 15), 0x1F);
    Extended(toolkit::key::kLeft);  // not offered on the first match
    Extended(toolkit::key::kDown);
  });
  Then([&] {
    EXPECT_EQ(Rows(14, 19), meyer);
    Extended(toolkit::key::kRight);  // Miller does not begin with the key
    // Had the ignored key moved on to Miller, this one would lead back to Meyer and not to Meier.
    Extended(toolkit::key::kUp);
  });
  Then([&] {
    EXPECT_EQ(Rows(14, 19), meier);
    Key(kEsc);
  });
  Search();
  for (int y = 0; y < 25; ++y) EXPECT_EQ(pc.Row(y), std::string(80, ' ')) << "row " << y;
  EXPECT_EQ(toolkit::GetAttribute(tk), attribute);
  EXPECT_EQ(pc.CursorX(), 5);
  EXPECT_EQ(pc.CursorY(), 3);
  // The search read elsewhere in the file; the caller's next entry is still the one after Meier.
  ASSERT_TRUE(file->NextEntry(read));
  EXPECT_EQ(read.identifier, 2);
}

TEST_F(CustomerSearchTest, AnEmptyKeyShowsEveryCustomer) {
  UseMeierMeyerMiller();
  // Every surname begins with an empty key, so all three are found.
  Key(kEnter);
  Then([&] {
    EXPECT_EQ(pc.Row(15).substr(7, 21), "  1. Fund: Hans Meier");
    EXPECT_EQ(pc.Row(19).substr(62, 6), "\xC4\xC4\xC4\xC4>>");
    // Two steps without a look at the second match: the next block sees the third, with only the
    // way back offered.
    Extended(toolkit::key::kRight);
    Extended(toolkit::key::kRight);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(15).substr(7, 22), "  3. Fund: Otto Miller");
    EXPECT_EQ(pc.Row(19).substr(62, 6), "<<\xC4\xC4\xC4\xC4");
    Key(kEsc);
  });
  Search();
}

TEST_F(CustomerSearchTest, AKeyWithoutMatchIsReported) {
  UseMeierMeyerMiller();
  Type("me\r");  // case counts: no surname begins with a small letter
  Then([&] {
    EXPECT_EQ(pc.Row(14), RowOf({{15, Single(49)}}));
    for (int y : {15, 16, 18, 19}) EXPECT_EQ(pc.Row(y), RowOf({{15, "\xB3"}, {65, "\xB3"}}));
    EXPECT_EQ(pc.Row(17), RowOf({{15, "\xB3"}, {18, "Es gibt zu diesem Suchbegriff keinen Kunden !"}, {65, "\xB3"}}));
    EXPECT_EQ(pc.Row(20), RowOf({{15, SingleBottom(49)}}));
    EXPECT_EQ(pc.front.tones().size(), 1u);
    Key('x');
  });
  Search();
  EXPECT_EQ(pc.Row(17), std::string(80, ' '));
}

TEST_F(CustomerSearchTest, AnEmptyFileHasNobodyToSearch) {
  UseCustomers({});
  // The first screen seen is already the message: no key is asked for when the file is empty.
  Then([&] {
    EXPECT_EQ(pc.Row(14), RowOf({{20, Double(39)}}));
    EXPECT_EQ(pc.Row(16), RowOf({{20, "\xBA"}, {26, "Die Adressen-Datei ist leer,"}, {60, "\xBA"}}));
    EXPECT_EQ(pc.Row(18), RowOf({{20, "\xBA"}, {23, "es kann kein Kunde gesucht werden !"}, {60, "\xBA"}}));
    EXPECT_EQ(pc.Row(20), RowOf({{20, DoubleBottom(39)}}));
    EXPECT_EQ(pc.Attr(20, 14), 0x1C);  // light red frame
    EXPECT_EQ(pc.Attr(26, 16), 0x1F);  // white text
    EXPECT_EQ(pc.front.tones().size(), 1u);
    Key(kEnter);
  });
  Search();
  EXPECT_EQ(pc.Row(16), std::string(80, ' '));
}

TEST_F(CustomerSearchTest, TheCloseBoxesEndTheSearch) {
  UseMeierMeyerMiller();
  toolkit::ClearHotspots(tk);
  // One area over both dialogs: a point gives 'q' again afterwards only if a dialog takes away its
  // own hotspots and leaves the ones below.
  toolkit::SetHotspot(tk, 0, 9, 79, 19, 'q');  // the caller's hotspots under the dialogs' own
  HeldClick(11, 9);
  Search();
  EXPECT_EQ(pc.Row(9), std::string(80, ' '));

  Type("Mi\r");
  Then([&] {
    EXPECT_EQ(pc.Row(15).substr(7, 22), "  1. Fund: Otto Miller");
    HeldClick(9, 14);
  });
  Search();
  EXPECT_EQ(pc.Row(14), std::string(80, ' '));
  // The outer columns of both close boxes and of the arrows; a hotspot left behind would answer
  // with another key than 'q'.
  for (auto [x, y] : {std::pair{10, 9}, {12, 9}, {8, 14}, {10, 14}, {62, 19}, {67, 19}})
    EXPECT_EQ(toolkit::HotspotAt(tk, uint8_t(x), uint8_t(y)), (toolkit::Key{'q', 0})) << x << ", " << y;
}

TEST_F(CustomerSearchTest, CtrlAAndTheRightButtonOpenItFromAPrompt) {
  UseMeierMeyerMiller();
  tk.customerSearch = [&](toolkit::Toolkit& t) { SearchCustomer(t, *file); };
  Key(toolkit::key::kCtrlA);
  Then([&] {
    EXPECT_EQ(pc.Row(11).substr(9, 19), "werden sollen, ein:");
    Key(kEsc);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(11), std::string(80, ' '));
    // The right button is down for two reports and then let go; the search opens once for the
    // whole click.
    pc.MoveMouse(40, 20, 2);
    pc.MoveMouse(40, 20, 2);
    pc.MoveMouse(40, 20, 0);
  });
  Then([&] {
    EXPECT_EQ(pc.Row(11).substr(9, 19), "werden sollen, ein:");
    // Esc ends the search only; the prompt is still waiting and takes the j.
    Key(kEsc);
    Key('j');
  });
  uint8_t answer = 0;
  // Both searches run inside this one call, and neither their keys nor Ctrl-A come back as its
  // answer.
  EXPECT_FALSE(Run([&] { answer = toolkit::ReadAllowedKey(tk, toolkit::Characters("j")); }));
  EXPECT_EQ(answer, 'j');
}

class ConfirmCustomerTest : public AddressScreenFixture {
 protected:
  void SetUp() override {
    AddressScreenFixture::SetUp();
    UseCustomers({Customer("Hans", "Meier", "Hauptstr. 1", "30159 Hannover")});
  }
  char Confirm(std::string_view heading) {
    // Stays 0 if no answer comes, which is neither 'j' nor 'n'.
    char answer = 0;
    EXPECT_FALSE(Run([&] { answer = ConfirmCustomer(tk, *file, "1", heading); })) << "waited for more input";
    return answer;
  }
};

// "Sie haben Nummer 1 gewählt, d.h.:" is 33 characters: the windows frame columns 23 to 57.
TEST_F(ConfirmCustomerTest, ShowsTheCustomerUnderTheHeading) {
  Then([&] {
    EXPECT_EQ(pc.Row(2), RowOf({{23, Double(33)}}));
    // Centred: 33 less the 7 letters leaves 26, so 13 blanks follow the frame at 23 and the
    // heading begins at 37.
    EXPECT_EQ(pc.Row(3), RowOf({{23, "\xBA"}, {37, "Eingabe"}, {57, "\xBA"}}));
    EXPECT_EQ(pc.Row(4), RowOf({{23, DoubleBottom(33)}}));
    EXPECT_EQ(pc.Attr(37, 3), 0x1C);
    EXPECT_EQ(pc.Row(5), RowOf({{23, Single(33)}, {25, "[\xFE]"}}));
    EXPECT_EQ(pc.Row(6), RowOf({{23, "\xB3" "Sie haben Nummer 1 gew\x84hlt, d.h.:" "\xB3"}}));
    EXPECT_EQ(pc.Row(7), RowOf({{23, "\xB3"}, {57, "\xB3"}}));
    EXPECT_EQ(pc.Row(8), RowOf({{23, "\xB3" "Hans Meier"}, {57, "\xB3"}}));
    EXPECT_EQ(pc.Row(9), RowOf({{23, "\xB3" "Hauptstr. 1"}, {57, "\xB3"}}));
    EXPECT_EQ(pc.Row(10), RowOf({{23, "\xB3" "30159 Hannover"}, {57, "\xB3"}}));
    EXPECT_EQ(pc.Row(12), RowOf({{23, "\xB3" "Ist die Wahl korrekt (j/n) ?"}, {57, "\xB3"}}));
    EXPECT_EQ(pc.Row(13), RowOf({{23, SingleBottom(33)}}));
    EXPECT_EQ(pc.CursorX(), 54);
    EXPECT_EQ(pc.CursorY(), 12);
    Key('j');
  });
  EXPECT_EQ(Confirm("Eingabe"), 'j');
  for (int y = 2; y <= 13; ++y) EXPECT_EQ(pc.Row(y), std::string(80, ' ')) << "row " << y;
}

TEST_F(ConfirmCustomerTest, WithoutHeadingOnlyTheCustomerWindowOpens) {
  Then([&] {
    EXPECT_EQ(pc.Row(3), std::string(80, ' '));
    EXPECT_EQ(pc.Row(5), RowOf({{23, Single(33)}, {25, "[\xFE]"}}));
    Key('n');
  });
  EXPECT_EQ(Confirm(""), 'n');
}

TEST_F(ConfirmCustomerTest, KeysAndClicksGiveTheAnswer) {
  struct Case {
    std::function<void()> input;
    char answer;
  };
  const Case cases[] = {
      {[&] { Type("xJ"); }, 'j'},
      {[&] { Key('N'); }, 'n'},
      {[&] { Key(kEsc); }, 'n'},
      {[&] { HeldClick(46, 12); }, 'j'},  // the "j" of "(j/n)"
      {[&] { HeldClick(48, 12); }, 'n'},
      {[&] { HeldClick(26, 5); }, 'n'},   // the close box
  };
  for (const Case& c : cases) {
    c.input();
    EXPECT_EQ(Confirm("!!! Vorsicht L\x94schen !!!"), c.answer);
    EXPECT_EQ(toolkit::HotspotAt(tk, 46, 12), (toolkit::Key{0, 0}));  // the caller sets its own again
  }
}

TEST_F(ConfirmCustomerTest, ANumberTheFileDoesNotKnowEndsTheProgram) {
  toolkit::GotoXY(tk, 0, 0);
  std::optional<pc::ProgramExit> exit;
  // The file holds customer 1 only. The exception leaves Run(), so a copy is kept for the checks
  // after the block; if none came, the assertion stops the test before the copy is read.
  try {
    Run([&] { ConfirmCustomer(tk, *file, "7", ""); });
  } catch (const pc::ProgramExit& e) {
    exit = e;
  }
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 1);
  const std::string second = "Intenal error in \"wahlc\": LoadDynamic (sdfa) returned false";
  // The message goes to standard output and to the screen, where it ends up on rows 22 and 23
  // although the cursor was put in the top left corner.
  EXPECT_EQ(pc.machine.TakeStandardOutput(), "## (7)\r\n" + second + "\r\n");
  EXPECT_EQ(pc.Row(22), RowOf({{0, "## (7)"}}));
  EXPECT_EQ(pc.Row(23), RowOf({{0, second}}));
}

TEST(CustomerNumberOf, DigitsOnly) {
  EXPECT_EQ(CustomerNumberOf("17"), 17);
  EXPECT_EQ(CustomerNumberOf(""), 0);
  // One character that is no digit voids the whole text: the leading 1 is not kept.
  EXPECT_EQ(CustomerNumberOf("1a"), 0);
  EXPECT_EQ(CustomerNumberOf("XXX"), 0);
}

}  // namespace
}  // namespace addresses::testing
