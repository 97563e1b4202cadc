// The sample letters of the diskette printed for a demo stay through PrintLetter to a file port,
// the amounts checked against a hand computation, for a house in euro and one in DM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "letter_fixture.h"
#include "printing/print_letter.h"
#include "tools/vorlage/vorlage.h"
#include "printing/xms.h"
#include "toolkit/keyboard.h"
#include "toolkit/start.h"

namespace {

namespace fs = std::filesystem;

std::string MakeDirectory() {
  std::string pattern = (fs::temp_directory_path() / "dobrana-samples-XXXXXX").string();
  return mkdtemp(pattern.data());
}

pc::HardwareProfile FilePort(const std::string& directory) {
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.printers = {pc::PrinterPort{directory + "/LPT1.PRN"}};
  return profile;
}

class SampleLetterTest : public ::testing::Test {
 protected:
  SampleLetterTest() : directory_(MakeDirectory()), pc_(FilePort(directory_)) {
    previous_ = fs::current_path();
    fs::current_path(directory_);
    EXPECT_EQ(pc_.machine.files().ChangeDirectory(directory_), 0);
    toolkit::InitialiseToolkit(tk_);
  }
  ~SampleLetterTest() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  // The demo house's printer settings and the invoice of `set` ("" for euro, "DM/"), a guest and
  // the stay of 12 to 26 July 1997 (14 nights); the printed lines without the blanks at their ends.
  // `settings`: lines for dobrana-vorlage absender ("Kurtaxe: 1,50"), none: the letter as it comes.
  std::vector<std::string> PrintInvoice(const std::string& set, uint16_t price, uint16_t extra,
                                        const printing::LetterExtras& extras = {}, const std::string& settings = "") {
    fs::copy_file(fs::path(DOBRANA_DIST_DIR) / "DRUCKER.KNF", "DRUCKER.KNF", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(DOBRANA_DIST_DIR) / (set + "RECHNUNG.APT"), "RECHNUNG.APT",
                  fs::copy_options::overwrite_existing);
    if (!settings.empty()) {
      std::ofstream("werte.txt") << settings;
      std::ostringstream out, error;
      std::vector<std::string> arguments = {"absender", directory_, "werte.txt"};
      std::istringstream none;
      EXPECT_EQ(vorlage::RunVorlage(arguments, none, out, error), 0) << error.str();
    }
    fs::remove("LPT1.PRN");
    addresses::AddressFile addressFile(pc_.machine.files(), "ADRESSEN.DAT");
    EXPECT_TRUE(addressFile.Init());
    addresses::AddressRecord guest;
    guest.firstName = "Hans";
    guest.surname = "Albrecht";
    guest.salutationCode = '1';
    guest.street = "Lindenweg 4";
    guest.postcodeAndTown = "80331 M\x81nchen";
    addresses::FileEntry entry;
    EXPECT_TRUE(addresses::PackAddress(guest, entry));
    EXPECT_TRUE(addressFile.AddEntry(entry));
    reservations::ReservationRecord stay;
    stay.customerNumber = std::to_string(entry.identifier);
    stay.surname = guest.surname;
    stay.arrival = {12, 7, 0, 1997};
    stay.departure = {26, 7, 0, 1997};
    stay.p = '2';
    stay.flat = '3';
    stay.price = price;
    stay.extraAmount = extra;

    printing::XmsAccess xms = printing::XmsInit(pc_.machine);
    printing::PrinterDriverLayer drivers;
    printing::GraphicsPrinter g{tk_, xms, drivers};
    EXPECT_TRUE(printing::PrintLetter(g, addressFile, "RECHNUNG", stay, 2, extras));
    // The job is written out when the program waits for a key.
    EXPECT_TRUE(pc_.RunUntilInputWait([&] { toolkit::WaitForKey(tk_); }));

    std::ifstream in("LPT1.PRN", std::ios::binary);
    std::string printed((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> lines;
    for (size_t start = 0; start < printed.size();) {
      size_t end = printed.find("\r\n", start);
      if (end == std::string::npos) end = printed.size();
      std::string line = printed.substr(start, end - start);
      // A line beyond the 80 columns of the sheet, blanks and all, makes the printer wrap it: the
      // page would run over onto a second sheet.
      std::string shown = line;
      for (std::string_view font : {"\x1B\x45", "\x1B\x46"})
        for (size_t at; (at = shown.find(font)) != std::string::npos;) shown.erase(at, font.size());
      EXPECT_LE(shown.size(), 80u) << line;
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
      start = end + 2;
    }
    return lines;
  }

  static void ExpectLines(const std::vector<std::string>& printed, const std::vector<std::string>& expected) {

    for (const std::string& line : expected) {
      EXPECT_NE(std::find(printed.begin(), printed.end(), line), printed.end()) << "missing: " << line;
    }
  }

  std::string directory_;
  fs::path previous_;
  letters::testing::LetterPc pc_;
  toolkit::Toolkit tk_{pc_.machine};
};

const std::string kMargin(10, ' ');

// A line of the amounts table: the label, then the amounts right-aligned in 8 columns each, the
// first ending in column 52 of the template.
std::string Amounts(const std::string& label, int first, int second = -1) {
  auto column = [](int amount) {
    std::string digits = std::to_string(amount);
    return std::string(8 - digits.size(), ' ') + digits;
  };
  std::string line = kMargin + "  " + label + std::string(42 - label.size(), ' ') + column(first);
  return second < 0 ? line : line + "    " + column(second);
}

// A line of the euro invoice's one column: the amount to the cent, right-aligned in 8 columns.
std::string Euros(const std::string& label, const std::string& amount) {
  return kMargin + "  " + label + std::string(42 - label.size(), ' ') + std::string(8 - amount.size(), ' ') + amount;
}

TEST_F(SampleLetterTest, InvoiceOfAHouseInEuro) {
  // 14 nights at 55 EUR are 770 EUR, the cleaning 45 EUR, 815 EUR in all; the deposit the house
  // asks for, 200 EUR, leaves 615. Amounts to the cent, in euro alone.
  std::vector<std::string> printed = PrintInvoice("", 55, 45, {"2027-0042", 200, std::nullopt});
  ExpectLines(printed, {
                           kMargin + "[Haus]",
                           kMargin + "[Stra\xE1" "e]",
                           kMargin + "Herrn",
                           kMargin + "Hans Albrecht",
                           kMargin + "80331 M\x81nchen",
                           kMargin + "\x1B\x45Rechnung Nr. 2027-0042\x1B\x46",
                           kMargin + "Sehr geehrter Herr Albrecht !",
                           kMargin + "Ihnen die Unterkunft im Appartement Nr. 3 f\x81r 2 Personen,",
                           kMargin + "Leistungszeitraum 12.7.1997 bis 26.7.1997:",
                           kMargin + std::string(49, ' ') + "EUR",
                           Euros("14 N\x84"
                                 "chte zu je   55 EUR",
                                 "770,00"),
                           Euros("Endreinigung", "45,00"),
                           Euros("Gesamtbetrag", "815,00"),
                           Euros("abz\x81glich der erbetenen Anzahlung", "200,00"),
                           Euros("noch zu zahlen", "615,00"),
                           kMargin + "Als Kleinunternehmer im Sinne von Paragraph 19 des Umsatzsteuer-",
                           kMargin + "[Bankverbindung]",
                       });
  auto count = [](const std::vector<std::string>& lines, std::string_view text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count(printed, "Kurtaxe"), 0);  // none set
  EXPECT_EQ(count(printed, "7 % Umsatzsteuer"), 0);
  EXPECT_EQ(count(printed, "DM"), 0);
  EXPECT_EQ(printed.size(), 67u);  // the page length of the demo printer: a sheet of the PDF printer

  // The owner charges VAT and a tourist tax of 2.35 EUR: 2 persons x 14 nights are 65.80 EUR,
  // 880.80 EUR in all; the 815 EUR of the flat hold 761.6822 net and 53.3178 of VAT.
  printed = PrintInvoice("", 55, 45, {"2027-0043", 0, std::nullopt}, "Umsatzsteuer: 7 %\nKurtaxe: 2,35\n");
  ExpectLines(printed, {
                           Euros("Kurtaxe 2 Pers. x 14 N\x84" "chte x 2,35 EUR", "65,80"),
                           Euros("Gesamtbetrag", "880,80"),
                           Euros("darin Unterkunft netto", "761,68"),
                           Euros("darin 7 % Umsatzsteuer", "53,32"),
                           Euros("noch zu zahlen", "880,80"),
                           kMargin + "Die Kurtaxe erheben wir f\x81r die Gemeinde, ohne Umsatzsteuer.",
                       });
  EXPECT_EQ(count(printed, "Kleinunternehmer"), 0);
  EXPECT_EQ(count(printed, "Anzahlung"), 0);  // the house asks for none
  EXPECT_EQ(printed.size(), 67u);

  // Without a cleaning its line is left out, and the page prints one more line at its end.
  std::vector<std::string> withoutCleaning = PrintInvoice("", 55, 0, {"2027-0044", 200, std::nullopt});
  EXPECT_EQ(count(withoutCleaning, "Endreinigung"), 0);
  ExpectLines(withoutCleaning, {Euros("Gesamtbetrag", "770,00"), Euros("noch zu zahlen", "570,00")});
  EXPECT_EQ(withoutCleaning.size(), 67u);
}

TEST_F(SampleLetterTest, InvoiceOfAHouseInDM) {
  // 14 nights at 110 DM are 1540 DM = 787.39 EUR; the cleaning 85 DM = 43.46 EUR; 1625 DM in all
  // = 830.85 EUR; a deposit of 400 DM leaves 1225. The tourist tax is set in euros: 2 x 14 x 1.50
  // EUR are 42 EUR, 82.14 DM.
  ExpectLines(PrintInvoice("DM/", 110, 85, {"1999-0001", 400, std::nullopt}),
              {
                  kMargin + std::string(50, ' ') + "DM" + std::string(9, ' ') + "EUR",
                  Amounts("14 N\x84"
                          "chte zu je  110 DM",
                          1540, 787),
                  Amounts("Endreinigung", 85, 43),
                  Amounts("Gesamtbetrag", 1625, 831),
                  Amounts("abz\x81glich der erbetenen Anzahlung", 400),
                  Amounts("noch zu zahlen", 1225),
              });
  ExpectLines(PrintInvoice("DM/", 110, 85, {"1999-0002", 0, std::nullopt}, "Kurtaxe: 1.5\n"),
              {Amounts("Kurtaxe 2 Pers. x 14 N\x84" "chte", 82, 42), Amounts("Gesamtbetrag", 1707, 873)});
}

}  // namespace
