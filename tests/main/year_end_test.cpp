// The year-end accounting at the first start in a later year: the New Year screen, the statement's
// bytes on the printer, the file emptied and the year advanced, and nothing changed after an abort.
#include <filesystem>

#include "dobrana_fixture.h"
#include "formats/year_end_format.h"
#include "main/year_end.h"

namespace dobrana::testing {
namespace {

using formats::YearEndRecord;

std::string Stored(const std::vector<YearEndRecord>& records) {
  std::string bytes;
  for (const YearEndRecord& record : records) {
    const formats::YearEndBytes encoded = formats::EncodeYearEnd(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return bytes;
}

// Three stays of 1997; the third's arrival is in the older date layout (2.8.).
const std::vector<YearEndRecord> kStays = {
    {{12, 7, 0, 1997}, {26, 7, 0, 1997}, "7", "Albrecht", '2', 770},
    {{1, 8, 0, 1997}, {15, 8, 0, 1997}, "1234567", "Brandt-Oberhausen-Me", '1', 65535},
    {{0, 2, 8, 1997}, {9, 8, 0, 1997}, "42", "Lehmann", '3', 65535},
};

const std::string kStatement =
    "Jahres-Endabrechnung 1997 :\r\n"
    "\r\n"
    "Name und Nummer des Kunden    \xB3" "Anreise   \xB3" "Abreise   \xB3" "App.Nr.\xB3" "Betrag\r\n" +
    Times(30, '\xCD') + "\xD8" + Times(10, '\xCD') + "\xD8" + Times(10, '\xCD') + "\xD8" + Times(7, '\xCD') + "\xD8" +
    Times(10, '\xCD') + "\r\n" +
    "(  7)  Albrecht               \xB3" "12. 7.1997\xB3" "26. 7.1997\xB3      2\xB3  770,- DM\r\n"
    "(1234567)  Brandt-Oberhausen-M\xB3 1. 8.1997\xB3" "15. 8.1997\xB3      1\xB3" "65535,- DM\r\n"
    "( 42)  Lehmann                \xB3 2. 8.1997\xB3 9. 8.1997\xB3      3\xB3" "65535,- DM\r\n"
    "\r\n" +
    Times(37, ' ') + "Brutto-Gesamteinnahmen: 131840,- DM\r\n"
    "\r\n"
    "\r\n"
    "                                 *  *  *\r\n";

class YearEndTest : public DobranaTest {
 protected:
  void SetUp() override {
    DobranaTest::SetUp();
    today_ = {1998, 1, 2};
    WriteConfigurationFile();
  }
  // Starts with the codeword; `enter` answers the New Year screen, whose rows are noted first.
  Outcome Start(std::string_view codeword = "Geheim", bool enter = true) {
    Pc().Type(codeword);
    Pc().Key(13);
    if (enter) {
      Pc().LaterDo([this] { for (int y = 0; y < 25; ++y) screen_.push_back(Row(y)); });
      Pc().Key(13);
    }
    return Run();
  }
  // A printer of the test's own: ready at once, failing on character number `failAt` (from 1).
  void PrinterFailingAt(int failAt) {
    pc::Machine& machine = Pc().machine;
    machine.memory().SetVector(0x17, machine.InstallHandler([this, failAt](pc::Registers& r) {
      if (r.ah() == 0x02) r.set_ah(0x90);
      if (r.ah() != 0x00) return;
      const bool fails = int(sent_.size()) + 1 == failAt;
      r.set_ah(fails ? 0x08 | 0x10 : 0x10 | 0x80);
      if (!fails) sent_ += char(r.al());
    }));
  }
  uint16_t AccountingYear() {
    const std::string knf = ReadFile("DOBRANA.KNF");
    return uint16_t(uint8_t(knf[60]) | uint8_t(knf[61]) << 8);
  }
  char Marker() { return ReadFile("DOBRANA.KNF")[knf::kTerminationCodeOffset]; }
  std::vector<std::string> screen_;
  std::string sent_;
};

TEST_F(YearEndTest, NewYearScreenThenTheStatementThenTheFileEmptiedAndTheYearAdvanced) {
  WriteFile("JEAR.DAT", Stored(kStays));
  ASSERT_TRUE(Start().waiting);
  ASSERT_EQ(screen_.size(), 25u);
  EXPECT_EQ(screen_[3], RowOf({{25, "P R O S I T   N E U J A H R   !"}}));
  EXPECT_EQ(screen_[7], RowOf({{16, "A L L E S   G U T E   und   V I E L   E R F O L G"}}));
  EXPECT_EQ(screen_[22], RowOf({{54, "w\x81nscht Ihnen Varnik"}}));
  EXPECT_EQ(screen_[24], RowOf({{1, "Weiter durch  << RETURN >>  !"}}));
  EXPECT_EQ(Pc().Printed(), kStatement);
  EXPECT_EQ(ReadFile("JEAR.DAT"), "");
  EXPECT_EQ(AccountingYear(), 1998);
  EXPECT_EQ(Marker(), '\0');
  EXPECT_NE(Row(11).find("V E R W A L T U N G"), std::string::npos);

  // In the same year it does not run again.
  pc_.reset();
  ASSERT_TRUE(Start("Geheim", false).waiting);
  EXPECT_EQ(AccountingYear(), 1998);
}

TEST_F(YearEndTest, AnEmptyFileAndThePublicSetRunNothing) {
  for (std::string_view codeword : {"Geheim", "falsch"}) {
    WriteFile("JEAR.DAT", codeword == "Geheim" ? "" : Stored(kStays));
    ASSERT_TRUE(Start(codeword, false).waiting) << codeword;
    EXPECT_NE(Row(11).find("V E R W A L T U N G"), std::string::npos) << codeword;
    EXPECT_EQ(Pc().Printed(), "") << codeword;
    EXPECT_EQ(AccountingYear(), 1997) << codeword;
    pc_.reset();
  }
}

TEST_F(YearEndTest, AnAbortAtTheTitleOrAtARecordChangesNeither) {
  const size_t firstRecord = kStatement.find("(  7)");
  for (int failAt : {1, int(firstRecord + 10), int(kStatement.size())}) {
    WriteFile("JEAR.DAT", Stored(kStays));
    PrinterFailingAt(failAt);
    ASSERT_TRUE(Start().waiting) << failAt;
    EXPECT_EQ(sent_, kStatement.substr(0, size_t(failAt - 1))) << failAt;
    EXPECT_EQ(ReadFile("JEAR.DAT"), Stored(kStays)) << failAt;
    EXPECT_EQ(AccountingYear(), 1997) << failAt;
    EXPECT_EQ(Marker(), '\0') << failAt;
    pc_.reset();
    sent_.clear();
  }
}

// The command fails at the end of its first statement; the answer to the not-ready question gives
// the statement up (Esc) or prints it once more, which reaches the printer.
TEST_F(YearEndTest, AStatementThatDidNotReachThePrinterKeepsTheFileAndTheYearUnlessPrintedAgain) {
  host_.printerTimeLimits = {std::chrono::milliseconds(50), std::chrono::milliseconds(50)};
  const std::string flag = Path("failed-once"), out = Path("printed");
  profile_.printers = {pc::PrinterPort{"|if [ -e '" + flag + "' ]; then cat > '" + out + "'; else touch '" + flag +
                                       "'; cat > /dev/null; exit 3; fi"}};
  for (uint8_t answer : {uint8_t(27), uint8_t('x')}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove(flag);
    pc_.reset();
    WriteFile("JEAR.DAT", Stored(kStays));
    Pc().Type("Geheim");
    Pc().Key(13);
    Pc().Later();
    Pc().Key(13);  // the New Year screen
    std::string asked;
    Pc().LaterDo([&] { asked = Row(11); });
    Pc().Key(answer);
    ASSERT_TRUE(Run().waiting);
    EXPECT_NE(asked.find("Drucker nicht bereit !"), std::string::npos);
    EXPECT_NE(Row(11).find("V E R W A L T U N G"), std::string::npos);
    if (answer == 27) {
      EXPECT_EQ(ReadFile("JEAR.DAT"), Stored(kStays));
      EXPECT_EQ(AccountingYear(), 1997);
    } else {
      EXPECT_EQ(ReadFile("printed"), kStatement);
      EXPECT_EQ(ReadFile("JEAR.DAT"), "");
      EXPECT_EQ(AccountingYear(), 1998);
    }
  }
}

TEST_F(YearEndTest, StaysDepartingInTheNewYearStayForItsStatement) {
  const YearEndRecord newYear{{28, 12, 0, 1997}, {2, 1, 0, 1998}, "9", "Neumann", '4', 500};
  WriteFile("JEAR.DAT", Stored({kStays[0], newYear}));
  ASSERT_TRUE(Start().waiting);
  EXPECT_EQ(Pc().Printed().find("Neumann"), std::string::npos);
  EXPECT_NE(Pc().Printed().find("Brutto-Gesamteinnahmen:   770,- DM"), std::string::npos);
  EXPECT_EQ(ReadFile("JEAR.DAT"), Stored({newYear}));
  EXPECT_EQ(AccountingYear(), 1998);
}

TEST(YearEndRecords, TakingsOfAStayAndTheLineInEuro) {
  reservations::ReservationRecord stay;
  stay.customerNumber = "12";
  stay.surname = "Ostermann";
  stay.arrival = {1, 3, 0, 1997};
  stay.departure = {8, 3, 0, 1997};
  stay.flat = '2';
  stay.price = 60;
  stay.extraAmount = 25;
  std::vector<YearEndRecord> records = YearEndRecordsOf(stay);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].amount, 7 * 60 + 25);
  EXPECT_EQ(YearEndLine(records[0], "EU"), "( 12)  Ostermann              \xB3 1. 3.1997\xB3 8. 3.1997\xB3      2\xB3  445,- EU");
  // Above 65,535 the takings go on in further records of the same stay: 7 × 20000 + 5.
  stay.price = 20000;
  stay.extraAmount = 5;
  records = YearEndRecordsOf(stay);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].amount, 65535);
  EXPECT_EQ(records[1].amount, 65535);
  EXPECT_EQ(records[2].amount, 140005 - 2 * 65535);
  EXPECT_EQ(records[2].surname, "Ostermann");
}

// What a departure appends: the stay's records the file does not hold yet. A stay is its flat and
// its dates; other stays, of other flats or dates, and a piece at the end do not count.
TEST(YearEndRecords, TheRecordsOfAStayAreAppendedOnce) {
  reservations::ReservationRecord stay;
  stay.customerNumber = "12";
  stay.surname = "Ostermann";
  stay.arrival = {1, 3, 0, 1997};
  stay.departure = {8, 3, 0, 1997};
  stay.flat = '2';
  stay.price = 20000;  // three records: 65535, 65535, 8935
  stay.extraAmount = 5;
  const std::string all = YearEndBytesToAppend("", stay);
  ASSERT_EQ(all.size(), 3 * formats::kYearEndRecordSize);
  const auto record = [&](size_t n) { return all.substr(n * formats::kYearEndRecordSize, formats::kYearEndRecordSize); };
  reservations::ReservationRecord otherFlat = stay, otherDeparture = stay;
  otherFlat.flat = '3';
  otherDeparture.departure = {9, 3, 0, 1997};
  const std::string other = YearEndBytesToAppend("", otherFlat) + YearEndBytesToAppend("", otherDeparture);
  struct Case {
    const char* what;
    std::string held;
    std::string appended;
  } cases[] = {
      {"none yet", other, all},
      {"all", record(0) + other + record(1) + record(2), ""},
      {"the first of three", other + record(0), record(1) + record(2)},
      {"a piece of the first", record(0).substr(0, 30), all},
      {"with a changed customer number", [&] {
         std::string renamed = all;
         for (size_t n = 0; n < 3; ++n) renamed.replace(n * 55 + 10, 4, "\x03XXX");
         return renamed;
       }(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(YearEndBytesToAppend(c.held, stay), c.appended) << c.what;
}

}  // namespace
}  // namespace dobrana::testing
