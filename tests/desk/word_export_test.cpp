// The export files as written for a stay of the address file, with the amounts in both currencies.
#include "desk/word_export.h"

#include "letter_fixture.h"

namespace letters {
namespace {

class WordExportTest : public testing::LetterTest {
 protected:
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(WordExportTest, AmountsInBothCurrenciesAndWholeSums) {
  struct Case {
    std::string_view currency;
    uint16_t price, extra, down;
    formats::ExportAmount perNight, total, extraAmount, downPayment, rest;
  } cases[] = {
      {"DM", 85, 40, 200, {85, 43}, {635, 325}, {40, 20}, {200, 102}, {435, 222}},
      {"EU", 85, 40, 200, {166, 85}, {1242, 635}, {78, 40}, {391, 200}, {851, 435}},
      {"DM", 85, 0, 0, {85, 43}, {595, 304}, {0, 0}, {0, 0}, {595, 304}},
      // Above 16 bits the sum keeps its amount; a down payment above it leaves a rest below 0.
      {"DM", 9999, 40, 0, {9999, 5112}, {70033, 35807}, {40, 20}, {0, 0}, {70033, 35807}},
      {"DM", 10, 0, 100, {10, 5}, {70, 36}, {0, 0}, {100, 51}, {-30, -15}},
  };
  for (const Case& c : cases) {
    stay.price = c.price;
    stay.extraAmount = c.extra;
    formats::ExportStay e = ExportStayOf(stay, c.down, c.currency, "0123/456");
    EXPECT_EQ(e.nights, 7);
    EXPECT_EQ(e.pricePerNight, c.perNight) << c.currency << c.price;
    EXPECT_EQ(e.total, c.total) << c.currency << c.price;
    EXPECT_EQ(e.extraAmount, c.extraAmount) << c.currency << c.price;
    EXPECT_EQ(e.downPayment, c.downPayment) << c.currency << c.price;
    EXPECT_EQ(e.rest, c.rest) << c.currency << c.price;
  }
}

TEST_F(WordExportTest, TheLetterLineOfAStayWithItsFlatTelephone) {
  stay.extraAmount = 0;
  WriteFiles();
  ASSERT_TRUE(ExportLetter(tk, *addressFile, stay, 2, 0, "DM", false));
  EXPECT_EQ(Read("RESBES2W.TXT"),
            "Frau\tSehr geehrte Frau Berg!\tAnna\tBerg\tHauptstr. 1\t12345 Dorf\t030/1\t\t030/2\t\t"
            " 5. 3.1997\t12. 3.1997\t3\t0123/456\t4\t85\t43\t7\t595\t304\t\t\t\t\t595\t304\r\n");
}

TEST_F(WordExportTest, TheAddressFileInAscendingNumbers) {
  WriteFiles();
  addresses::AddressRecord other = customer;
  other.surname = "Adler";  // before Berg in the file's order, but a higher number
  other.salutationCode = '3';
  addresses::FileEntry entry;
  ASSERT_TRUE(addresses::PackAddress(other, entry));
  ASSERT_TRUE(addressFile->AddEntry(entry));
  ASSERT_TRUE(WriteAddressFile(tk, *addressFile, {entry.identifier, 1}));
  EXPECT_EQ(Read("ADR2W.TXT"),
            "Frau\tSehr geehrte Frau Berg!\tAnna\tBerg\tHauptstr. 1\t12345 Dorf\t030/1\t\t030/2\t\r\n"
            "Herrn und Frau\tSehr geehrte Frau Adler! Sehr geehrter Herr Adler!\tAnna\tAdler\tHauptstr. 1\t"
            "12345 Dorf\t030/1\t\t030/2\t\r\n");
}

TEST_F(WordExportTest, AFileThatCannotBeMadeIsReported) {
  WriteFiles();
  std::filesystem::create_directory("RECHNU2W.TXT");
  std::filesystem::create_directory("ADR2W.TXT");
  EXPECT_FALSE(ExportLetter(tk, *addressFile, stay, 3, 0, "DM", false));
  EXPECT_FALSE(ExportLetter(tk, *addressFile, stay, 3, 0, "DM", true));
  EXPECT_FALSE(WriteAddressFile(tk, *addressFile, {1}));
}

TEST_F(WordExportTest, AStayWithoutItsCustomerEndsTheProgram) {
  WriteFiles();
  stay.customerNumber = "77";
  // The export reports the failure, with its report on the screen; the program ends with it.
  std::optional<pc::ProgramExit> exit = Run([&] {
    const ExportResult result = ExportLetter(tk, *addressFile, stay, 1, 0, "DM", false);
    EXPECT_EQ(result.outcome, ExportResult::kFailed);
    pc::EndWith(result.failure);
  });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 1);
  EXPECT_NE(pc.machine.TakeStandardOutput().find("ExportForWin"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("RESERV2W.TXT"));
}

// Printer settings that cannot be read are answered as their run-time error, before the export
// file is touched.
TEST_F(WordExportTest, UnreadablePrinterSettingsAreTheFailureOfTheExport) {
  WriteFiles();
  Write("DRUCKER.KNF", "short");
  const ExportResult result = ExportLetter(tk, *addressFile, stay, 2, 0, "DM", false);
  EXPECT_EQ(result.outcome, ExportResult::kFailed);
  EXPECT_EQ(result.failure.code, pc::kDiskReadError);
  EXPECT_EQ(result.failure.operation, "read");
  EXPECT_FALSE(std::filesystem::exists("RESBES2W.TXT"));
}

}  // namespace
}  // namespace letters
