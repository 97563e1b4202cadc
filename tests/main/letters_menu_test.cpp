// Menu entry 3 as the program runs it: the customer by number, the stay chosen by the arrows, the
// letters chosen and produced with the program's printer, "B" for the form letter with its list.
#include <cerrno>
#include <filesystem>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "dobrana_fixture.h"
#include "formats/printer_configuration_format.h"
#include "reservations/reservation_list.h"

namespace dobrana::testing {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kUp = 0x48, kDown = 0x50;

class LettersMenuTest : public DobranaTest {
 protected:
  void SetUp() override {
    DobranaTest::SetUp();
    WriteConfigurationFile();
  }
  // Customers "Kunde 1" .. "Kunde n" in towns "1000 Ort 1" ..; the first has the stays.
  void AddCustomers(int n) {
    addresses::AddressFile file(Files(), "ADRESSE.DAT");
    ASSERT_TRUE(file.Init());
    for (int i = 1; i <= n; ++i) {
      addresses::AddressRecord customer;
      customer.firstName = i == 1 ? "Hans" : "";
      customer.surname = "Kunde " + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
      customer.postcodeAndTown = "1000 Ort " + std::to_string(i);
      addresses::FileEntry entry;
      ASSERT_TRUE(addresses::PackAddress(customer, entry));
      ASSERT_TRUE(file.AddEntry(entry));
    }
  }
  // Three stays of customer 1 in flats 1, 2, 3.
  void AddStays() {
    reservations::ReservationList list;
    struct Stay {
      char flat;
      uint8_t day, month;
    } stays[] = {{'1', 1, 7}, {'2', 10, 7}, {'3', 1, 8}};
    for (const Stay& s : stays) {
      auto r = std::make_unique<reservations::ReservationRecord>();
      r->customerNumber = "1";
      r->surname = "Kunde 001";
      r->flat = s.flat;
      r->arrival = {s.day, s.month, 0, 1997};
      r->departure = {uint8_t(s.day + 4), s.month, 0, 1997};
      r->price = 50;
      reservations::InsertSorted(list, std::move(r), 1997);
    }
    reservations::SaveReservations(Files(), list, "LISTE.DAT");
  }
  // Runs the program with the keys; "|" waits for the screen before the rest is typed.
  Outcome RunKeys(std::string_view keys) {
    pc_.reset();
    Pc().MoveMouse(79, 0);
    Pc().Key(kEnter);
    Pc().Later();
    for (char c : keys) {
      if (c == '|') Pc().Later();
      else if (c == '^') Pc().Extended(kUp);
      else if (c == 'v') Pc().Extended(kDown);
      else Pc().Key(uint8_t(c));
    }
    return Run();
  }
  std::string Records() { return ReadFile("LISTE.DAT"); }
  bool Shows(std::string_view text) {
    for (int y = 0; y < 25; ++y)
      if (Row(y).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(LettersMenuTest, ANumberWithoutStaysGivesTheNotice) {
  AddCustomers(2);
  AddStays();
  ASSERT_TRUE(RunKeys("3|2\r").waiting);
  EXPECT_NE(Row(10).find("\x9A" "ber diesen Gast liegen noch keine Reservierungsdaten vor, daher kann auch"),
            std::string::npos);
  EXPECT_NE(Row(11).find("nichts ausgedruckt werden."), std::string::npos);
  EXPECT_NE(Row(12).find("Zum Eingeben bitte das entsprechende Men\x81 im Bereich \"Verwaltung\" w\x84hlen !"),
            std::string::npos);
  EXPECT_EQ(Pc().front.tones().size(), 1u);
  // Esc in the number and Esc at the first key leave without anything.
  for (std::string_view keys : {"3|\x1B", "3|12\x1B"}) {
    ASSERT_TRUE(RunKeys(keys).waiting);
    EXPECT_FALSE(Shows("Kundennummer")) << keys;
  }
}

TEST_F(LettersMenuTest, TheArrowsChooseAmongTheStaysAndWrapBothWays) {
  AddCustomers(1);
  AddStays();
  struct Case {
    std::string_view keys, shown;
  } cases[] = {
      {"3|1\r|j|", " 1.     1 1. 7.1997  5. 7.1997"},
      {"3|1\r|j|^", " 3.     3 1. 8.1997  5. 8.1997"},   // before the first: the last
      {"3|1\r|j|^v", " 1.     1 1. 7.1997  5. 7.1997"},  // after the last: the first
      {"3|1\r|j|vv", " 3.     3 1. 8.1997  5. 8.1997"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(RunKeys(c.keys).waiting) << c.keys;
    EXPECT_TRUE(Shows("Dieser Gast steht bereits mehrfach in meiner Liste !")) << c.keys;
    EXPECT_TRUE(Shows("App.Nr.  Ankunft    Abfahrt")) << c.keys;
    EXPECT_NE(Row(16).find(c.shown), std::string::npos) << c.keys << ": " << Row(16);
  }
}

TEST_F(LettersMenuTest, TheChosenStaysLettersArePrintedAndDated) {
  AddCustomers(1);
  AddStays();
  const std::string before = Records();
  // All three answered "n": nothing printed, nothing changed.
  EXPECT_FALSE(RunKeys("3|1\r|j|v\r|n|n|n|0j").waiting);
  EXPECT_EQ(Records(), before);
  EXPECT_TRUE(Pc().machine.printerJobs().Capture(0).empty());
  // The reservation letter of the second stay (flat 2), print mode 1: printed, dated today.
  EXPECT_FALSE(RunKeys("3|1\r|j|v\r|j|n|n|0j").waiting);
  EXPECT_FALSE(Pc().machine.printerJobs().Capture(0).empty());
  const std::string after = Records();
  ASSERT_EQ(after.size(), 3u * 78);
  EXPECT_EQ(after.substr(58, 5), std::string(5, '\0'));
  EXPECT_EQ(after.substr(78 + 58, 5), std::string("\x05\x03\x00\xCD\x07", 5));
  EXPECT_EQ(after.substr(78 + 63, 10), std::string(10, '\0'));
}

TEST_F(LettersMenuTest, ALetterThatDidNotReachThePrinterIsAbortedAndNotDated) {
  host_.printerTimeLimits = {std::chrono::milliseconds(50), std::chrono::milliseconds(50)};
  profile_.printers = {pc::PrinterPort{"|cat > /dev/null; exit 3"}};
  AddCustomers(1);
  AddStays();
  const std::string before = Records();
  pc_.reset();
  Pc().MoveMouse(79, 0);
  Pc().Key(kEnter);
  for (std::string_view stage : {"3", "1\r", "j", "\r", "j", "n", "n"}) {
    Pc().Later();
    for (char c : stage) Pc().Key(uint8_t(c));
  }
  bool asked = false, aborted = false;
  Pc().LaterDo([&] { asked = Shows("Drucker nicht bereit !") && Shows("Abbruch mit  << Esc >>  !"); });
  Pc().Key(kEsc);
  Pc().LaterDo([&] { aborted = Shows("Ausdruck abgebrochen !"); });
  Pc().Key('x');
  Pc().Later();
  Pc().Key('0');
  Pc().Key('j');
  EXPECT_FALSE(Run().waiting);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(Records(), before) << "the letter date stays unset";
}

TEST_F(LettersMenuTest, FormLetterByKeyAndByClick) {
  AddCustomers(3);
  AddStays();
  ASSERT_TRUE(RunKeys("3|b").waiting);
  EXPECT_NE(Row(6).find("Bitte w\x84hlen Sie die anzuschreibenden Kunden aus."), std::string::npos);
  EXPECT_EQ(Row(8).substr(11, 49), "  1: Hans Kunde 001, Ort 1" + Times(22, ' ') + "N");
  EXPECT_EQ(Row(9).substr(11, 49), "  2: Kunde 002, Ort 2" + Times(27, ' ') + "N");
  // The "B" of the prompt is a hotspot.
  pc_.reset();
  Pc().MoveMouse(79, 0);
  Pc().Key(kEnter);
  Pc().Later();
  Pc().Key('3');
  Pc().Later();
  const int b = 39 - 62 / 2 + 1 + int(std::string_view("Bitte geben Sie die Kundennummer ein (B f\x81r Serienbrief):").rfind('B'));
  Pc().Click(b, 10);
  ASSERT_TRUE(Run().waiting);
  EXPECT_NE(Row(6).find("Bitte w\x84hlen Sie die anzuschreibenden Kunden aus."), std::string::npos);
}

TEST_F(LettersMenuTest, FormLetterMarksAndWritesTheMarkedCustomers) {
  AddCustomers(3);
  AddStays();
  // j marks 1, n leaves 2 unmarked, space marks 3 and takes it back, a click marks 3 again.
  auto markAndConfirm = [&] {
    pc_.reset();
    Pc().MoveMouse(79, 0);
    Pc().Key(kEnter);
    Pc().Later();
    Pc().Key('3');
    Pc().Later();
    Pc().Key('B');
    Pc().Later();
    Pc().Key('j');
    Pc().Extended(kDown);
    Pc().Key('n');
    Pc().Extended(kDown);
    Pc().Key(' ');
    Pc().Key(' ');
    Pc().Later();
    Pc().Click(30, 10);
    Pc().Later();
    Pc().Key(kEnter);
  };
  markAndConfirm();
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(Row(8)[59], 'J');
  EXPECT_EQ(Row(9)[59], 'N');
  EXPECT_EQ(Row(10)[59], 'J');
  EXPECT_NE(Row(15).find("Haben Sie alle anzuschreibenden Kunden gew\x84hlt (j/n) ?"), std::string::npos);
  EXPECT_EQ(uint8_t(Row(9)[60]), 0xDB);  // with 15 customers or fewer the thumb stays on top
  EXPECT_FALSE(std::filesystem::exists(Path("ADR2W.TXT")));
  // "j": the marked customers in ascending number, then the word processor on KdAn.DOC.
  markAndConfirm();
  Pc().Later();
  Pc().Key('j');
  Run();
  const std::string lines = ReadFile("ADR2W.TXT");
  EXPECT_EQ(lines.substr(0, lines.find("\r\n")), "Herrn\tSehr geehrter Herr Kunde 001!\tHans\tKunde 001\t\t1000 Ort 1\t\t\t\t");
  EXPECT_NE(lines.find("\r\nHerrn\tSehr geehrter Herr Kunde 003!"), std::string::npos);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  EXPECT_EQ(Pc().front.suspensions(), 1);
}

TEST_F(LettersMenuTest, TheThumbFollowsTheListOfAHundredCustomers) {
  AddCustomers(100);
  AddStays();
  struct Case {
    int downs;
    int top;        // the customer on the first row
    int thumbRow;
  } cases[] = {{0, 1, 9}, {14, 1, 9}, {15, 2, 9}, {22, 9, 10}, {99, 86, 21}};
  for (const Case& c : cases) {
    std::string keys = "3|B|" + std::string(size_t(c.downs), 'v');
    ASSERT_TRUE(RunKeys(keys).waiting) << c.downs;
    const std::string number = std::string(c.top < 10 ? "  " : c.top < 100 ? " " : "") + std::to_string(c.top);
    EXPECT_EQ(Row(8).substr(11, 3), number) << c.downs;
    for (int y = 9; y <= 21; ++y) EXPECT_EQ(uint8_t(Row(y)[60]), y == c.thumbRow ? 0xDB : 0xBA) << c.downs << " row " << y;
  }
}

TEST_F(LettersMenuTest, AnExportCutOffByAFullDiskLeavesNoHalfLine) {
  Configuration house = House();
  house.flags = flag::kPrintViaWord;
  WriteConfigurationFile(house);
  AddCustomers(1);
  AddStays();
  pc_.reset();
  Pc().MoveMouse(79, 0);
  Pc().Key(kEnter);
  Pc().Later();
  // The invoice of the first stay, then the same again, asked first as it was produced already.
  for (char c : std::string_view("3|1\r|j|\r|n|n|j|3|1\r|j|\r|n|n|j")) c == '|' ? Pc().Later() : Pc().Key(uint8_t(c));
  Pc().LaterDo([&] { disk_.FailWrite(1, ENOSPC); });
  Pc().Key('j');
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exit->code, 101);
  const std::string lines = ReadFile("RECHNU2W.TXT");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
  EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
}

// An error that ends the program in the middle of a printout (a damaged letterhead, driver or
// template, a printer type the program does not know, a disk full when the printer settings are
// made) keeps its message and exit code, but the list is saved first, the marker cleared after it:
// here the date of the letter printed just before. An error inside a change of several files (the
// crash marker set) leaves the list to that change and the marker to the next start.
TEST_F(LettersMenuTest, AnErrorThatEndsThePrintoutSavesTheListFirst) {
  struct Case {
    const char* what;
    uint8_t graphicsType;  // of DRUCKER.KNF; 255: no DRUCKER.KNF, and the disk full when it is made
    std::string invoiceTemplate;
    int code;
    std::string message;
    bool insideChange = false;
  } cases[] = {
      {"unknown printer type", 7, "", 3, "Error: Printer type is set to 7: unknown type !\r\n"},
      {"no driver", 2, "", 4, "Error: Printer-driver 2 (\"EPSON24.DRV\") not detected !\r\n"},
      {"damaged template", 0, std::string(40, '\xFF'), 1, "Error reading text file \"RECHNUNG\" !\r\n"},
      {"full disk", 255, "", 101, ""},
      {"inside a change", 7, "", 3, "Error: Printer type is set to 7: unknown type !\r\n", true},
  };
  AddCustomers(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfigurationFile();
    AddStays();
    std::filesystem::remove(Path("DRUCKER.KNF"));
    std::filesystem::remove(Path("RECHNUNG.APT"));
    if (c.graphicsType != 255) {
      formats::PrinterConfiguration printers = formats::DefaultPrinterConfiguration();
      printers.profiles[0].graphicsType = c.graphicsType;
      WriteFile("DRUCKER.KNF", formats::EncodePrinterConfiguration(printers));
    }
    WriteFile("RECHNUNG.TIF", "II*\0 no letterhead of any kind");
    if (!c.invoiceTemplate.empty()) WriteFile("RECHNUNG.APT", c.invoiceTemplate);
    pc_.reset();
    Pc().MoveMouse(79, 0);
    Pc().Key(kEnter);
    Pc().Later();
    // The reservation letter of the first stay, dated in the list; then its invoice.
    for (char ch : std::string_view("3|1\r|j|\r|j|n|n|3|1\r|j|\r|n|n")) ch == '|' ? Pc().Later() : Pc().Key(uint8_t(ch));
    if (c.insideChange) {
      Pc().LaterDo([&] {
        std::string knf = ReadFile("DOBRANA.KNF");
        knf[66] = char(kEndedInCriticalSection);
        WriteFile("DOBRANA.KNF", knf);
      });
    } else if (c.graphicsType == 255) {
      Pc().LaterDo([&] {
        std::filesystem::remove(Path("DRUCKER.KNF"));  // the first letter made it
        disk_.FailWrite(1, ENOSPC);
      });
    }
    else Pc().Later();
    Pc().Key('j');
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.exit);
    EXPECT_EQ(outcome.exit->code, c.code);
    if (c.graphicsType == 255)
      EXPECT_EQ(outcome.exit->message.rfind("Runtime error 101 during write of ", 0), 0u) << outcome.exit->message;
    else
      EXPECT_EQ(outcome.exit->message, c.message);
    EXPECT_EQ(Records().substr(58, 5), c.insideChange ? std::string(5, '\0') : std::string("\x05\x03\x00\xCD\x07", 5));
    EXPECT_EQ(uint8_t(ReadFile("DOBRANA.KNF")[66]), c.insideChange ? kEndedInCriticalSection : kEndedNormally);
  }
}

}  // namespace
}  // namespace dobrana::testing
