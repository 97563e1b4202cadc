// The reminders at the start: which guests are asked about, in which order, what "j" and "n" do to
// the list, the invoice of the guests just confirmed, and the year-end record of a departure.
#include <algorithm>

#include "dobrana_fixture.h"
#include "formats/export_format.h"
#include "main/demo_data.h"
#include "reservations/reservation_list.h"

namespace dobrana::testing {
namespace {

std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row.empty() ? row : row.substr(row.find_first_not_of(' '));
}

class RemindersTest : public DobranaTest {
 protected:
  // The demo's stays of 1997 in the protected set: Schäfer 20.6.-4.7. (the head), Albrecht
  // 12.7.-26.7., Brandt 1.8.-15.8., Lehmann 2.8.-9.8., Öztürk 5.9.-19.9.; none arrived or invoiced.
  void SetUp() override {
    DobranaTest::SetUp();
    ASSERT_TRUE(WriteDemoData(Files(), 1997));
    Configuration c = House();
    c.flags = flag::kPrintViaWord;  // the invoice goes into the export file, where it can be read
    WriteConfigurationFile(c);
  }
  // Each answer is typed once the program waits; what the screen asked is noted first.
  Outcome Answer(std::string_view answers) {
    Pc().Type("Geheim");
    Pc().Key(13);
    for (char answer : answers) {
      Pc().LaterDo([this] {
        std::string asked = Trimmed(Row(1));
        if (std::string line = Trimmed(Row(4)); !line.empty()) asked += " | " + line;
        asked_.push_back(asked);
      });
      Pc().Key(uint8_t(answer));
    }
    return Run();
  }
  std::vector<std::string> Surnames() {
    std::vector<std::string> names;
    for (const auto& stay : reservations::LoadReservations(Files(), "LISTEN.DAT")) names.push_back(stay.surname + stay.arrived);
    return names;
  }
  // How often Schäfer's stay is in the year-end file, whole records only; -1 when the file does not
  // end on a whole record.
  int SchaeferCounted() {
    if (!std::filesystem::exists(Path("JEAR.DAT"))) return 0;
    const std::string bytes = ReadFile("JEAR.DAT");
    if (bytes.size() % 55 != 0) return -1;
    int n = 0;
    for (size_t at = 0; at < bytes.size(); at += 55) n += bytes.compare(at, 55, SchaeferRecord()) == 0 ? 1 : 0;
    return n;
  }
  bool SchaeferInTheList() {
    const std::vector<std::string> stays = Surnames();
    return std::any_of(stays.begin(), stays.end(), [](const std::string& s) { return s.rfind("Sch\x84" "fer", 0) == 0; });
  }
  uint8_t Marker() { return uint8_t(ReadFile("DOBRANA.KNF")[knf::kTerminationCodeOffset]); }
  // The demo's Schäfer: customer 4, flat 3, 14 nights at 70 and 50 extra = 1030.
  static std::string SchaeferRecord() {
    std::string record = std::string("\x14\x06\x00\xCD\x07", 5) + std::string("\x04\x07\x00\xCD\x07", 5);
    std::string number(21, '\0'), surname(21, '\0');
    number.replace(0, 2, "\x01" "4");
    surname.replace(0, 8, "\x07Sch\x84" "fer");
    return record + number + surname + "3" + std::string("\x06\x04", 2);
  }
  std::vector<std::string> asked_;
};

TEST_F(RemindersTest, ArrivalsInListOrderThenDeparturesWithTheHeadLast) {
  today_ = {1997, 8, 9};  // Lehmann's departure day; Brandt leaves on the 15th
  // Arrivals: Schäfer j, Albrecht j, Brandt n (+ a key for the notice), Lehmann J.
  // Departures: Albrecht j (invoice n), Lehmann N (+ key), Schäfer j (invoice n).
  const Outcome outcome = Answer("jjn Jjnn jn");
  ASSERT_TRUE(outcome.waiting);
  const std::string invoice = " | F\x81r diese G\x84ste wurde noch keine Rechnung gedruckt !";
  const std::vector<std::string> expected = {
      "Sch\x84" "fers sollten am 20. 6.1997 ankommen.",
      "Albrechts sollten am 12. 7.1997 ankommen.",
      "Brandts sollten am  1. 8.1997 ankommen.",
      "Brandts sollten am  1. 8.1997 ankommen. | Bitte \x84ndern Sie das Anreise-Datum dieser G\x84ste !",
      "Lehmanns sollten am  2. 8.1997 ankommen.",
      "Albrechts sollten am 26. 7.1997 abreisen.",
      "Albrechts sollten am 26. 7.1997 abreisen." + invoice,
      "Lehmanns sollten am  9. 8.1997 abreisen.",
      "Lehmanns sollten am  9. 8.1997 abreisen. | Bitte \x84ndern Sie das Abreise-Datum dieser G\x84ste !",
      "Sch\x84" "fers sollten am  4. 7.1997 abreisen.",
      "Sch\x84" "fers sollten am  4. 7.1997 abreisen." + invoice,
  };
  EXPECT_EQ(asked_, expected);
  EXPECT_EQ(Row(11).find("V E R W A L T U N G") != std::string::npos, true);
  // The departed left the saved list; "n" kept Lehmann, arrived, and Brandt, not arrived.
  EXPECT_EQ(Surnames(), (std::vector<std::string>{"BrandtN", "Lehmannj", "\x99zt\x81rkN"}));
}

TEST_F(RemindersTest, DepartureDueTodayButNotTomorrowAndAnEarlierYearAlways) {
  // On 25.7.1998 all 1997 stays are of an earlier year; Schäfer's stay is moved to tomorrow.
  reservations::ReservationList list = reservations::LoadReservations(Files(), "LISTEN.DAT");
  for (auto& stay : list) {
    stay.arrived = 'j';
    stay.invoiceDate = toolkit::DateRecord{1, 8, 0, 1997};
    if (stay.surname == "Albrecht") stay.departure = toolkit::DateRecord{25, 7, 0, 1998};
    if (stay.surname == "Sch\x84" "fer") stay.departure = toolkit::DateRecord{26, 7, 0, 1998};
  }
  reservations::SaveReservations(Files(), list, "LISTEN.DAT");
  today_ = {1998, 7, 25};
  const Outcome outcome = Answer("jjjj");
  ASSERT_TRUE(outcome.waiting);
  // With an invoice there is no invoice question; the head (Schäfer, tomorrow) is not asked.
  EXPECT_EQ(asked_, (std::vector<std::string>{"Albrechts sollten am 25. 7.1998 abreisen.",
                                              "Brandts sollten am 15. 8.1997 abreisen.",
                                              "Lehmanns sollten am  9. 8.1997 abreisen.",
                                              "\x99zt\x81rks sollten am 19. 9.1997 abreisen."}));
  EXPECT_EQ(Surnames(), (std::vector<std::string>{"Sch\x84" "ferj"}));
}

TEST_F(RemindersTest, TheInvoiceIsOfTheGuestsJustConfirmedAndTheirTakingsGoIntoTheYearEndFile) {
  today_ = {1997, 7, 4};  // only Schäfer, the head and the only due stay, is asked
  const Outcome outcome = Answer("jjj");
  ASSERT_TRUE(outcome.waiting);
  ASSERT_EQ(asked_.size(), 3u);
  const std::string exported = ReadFile(formats::LetterExportFileName(3));
  EXPECT_NE(exported.find("Sch\xE4" "fer"), std::string::npos);  // the export is in Windows characters
  EXPECT_EQ(exported.find("Albrecht"), std::string::npos);
  EXPECT_EQ(ReadFile("JEAR.DAT"), SchaeferRecord());
  EXPECT_EQ(ReadFile("DOBRANA.KNF")[knf::kTerminationCodeOffset], '\0');
  EXPECT_EQ(Surnames().size(), 4u);
}

TEST_F(RemindersTest, AKillDuringADepartureNeverCountsTheStayTwiceOrLosesItUnnoticed) {
  today_ = {1997, 7, 4};
  const std::string list = ReadFile("LISTEN.DAT"), knfBefore = ReadFile("DOBRANA.KNF");
  bool completed = false;
  for (int write = 1; !completed; ++write) {
    WriteFile("LISTEN.DAT", list);
    WriteFile("DOBRANA.KNF", knfBefore);
    std::filesystem::remove(Path("JEAR.DAT"));
    Pc().Type("Geheim");
    Pc().Key(13);
    Pc().Later();
    Pc().Key('j');
    Pc().Later();
    Pc().Key('j');
    Pc().LaterDo([this, write] { disk_.KillAtWrite(write); });
    Pc().Key('n');
    try {
      completed = Run().waiting;
    } catch (const pc::testing::Killed&) {
    }
    disk_.NoFault();
    pc_.reset();
    const std::vector<std::string> stays = Surnames();
    const bool inList = std::find(stays.begin(), stays.end(), "Sch\x84" "ferN") != stays.end() ||
                        std::find(stays.begin(), stays.end(), "Sch\x84" "ferj") != stays.end();
    const bool counted = std::filesystem::exists(Path("JEAR.DAT")) && !ReadFile("JEAR.DAT").empty();
    const bool marked = ReadFile("DOBRANA.KNF")[knf::kTerminationCodeOffset] == char(kEndedInCriticalSection);
    // Either the stay is in exactly one of the two files, or the next start warns.
    EXPECT_TRUE(marked || inList != counted) << "killed at write " << write;
    if (completed) {
      EXPECT_TRUE(counted && !inList && !marked);
    }
    ASSERT_LT(write, 20);
  }
}

// A kill at any write of a departure, and the next start (the warning, "c", the reminder asked
// again where the stay is still in the list): the stay is counted exactly once and has left.
TEST_F(RemindersTest, AKillAtEveryWriteOfADepartureAndTheNextStartCountTheStayOnce) {
  today_ = {1997, 7, 4};
  const std::string list = ReadFile("LISTEN.DAT"), knfBefore = ReadFile("DOBRANA.KNF");
  bool completed = false;
  for (int write = 1; !completed; ++write) {
    SCOPED_TRACE("killed at write " + std::to_string(write));
    WriteFile("LISTEN.DAT", list);
    WriteFile("DOBRANA.KNF", knfBefore);
    std::filesystem::remove(Path("JEAR.DAT"));
    Pc().Type("Geheim");
    Pc().Key(13);
    Pc().Later();
    Pc().Key('j');
    Pc().Later();
    Pc().Key('j');
    Pc().LaterDo([this, write] { disk_.KillAtWrite(write); });
    Pc().Key('n');
    try {
      completed = Run().waiting;
    } catch (const pc::testing::Killed&) {
    }
    disk_.NoFault();
    pc_.reset();
    if (!completed) {
      // The next start: the warning first when the kill came inside the critical section.
      if (Marker() == kEndedInCriticalSection) Pc().Key('c');
      Pc().Type("Geheim");
      Pc().Key(13);
      if (SchaeferInTheList()) {
        const bool arrived = Surnames().front() == "Sch\x84" "ferj";
        for (char answer : std::string(arrived ? "" : "j") + "jn") {
          Pc().Later();
          Pc().Key(uint8_t(answer));
        }
      }
      // To the main menu, and the end of the program.
      Pc().Later();
      Pc().Key('0');
      Pc().Later();
      Pc().Key('j');
      const Outcome next = Run();
      EXPECT_FALSE(next.waiting || next.exit) << (next.exit ? next.exit->message : "still waiting");
      pc_.reset();
    }
    EXPECT_EQ(SchaeferCounted(), 1);
    EXPECT_FALSE(SchaeferInTheList());
    EXPECT_EQ(Marker(), kEndedNormally);
    ASSERT_LT(write, 30);
  }
}

// A full disk at any write of a departure: the year-end file never holds a piece of a record. At
// the year-end record the user gets the window of a failed save, for this file: Return tries again,
// Esc leaves the stay in the list for the next start.
TEST_F(RemindersTest, AFullDiskAtTheDepartureLeavesNoPieceOfARecordAndOffersTheRetry) {
  today_ = {1997, 7, 4};
  const std::string list = ReadFile("LISTEN.DAT"), knfBefore = ReadFile("DOBRANA.KNF");
  bool sawTheYearEndWindow = false;
  for (char answer : {'\r', '\x1B'}) {
    bool completed = false;
    for (int write = 1; !completed; ++write) {
      SCOPED_TRACE("full at write " + std::to_string(write) + (answer == '\r' ? ", Return" : ", Esc"));
      WriteFile("LISTEN.DAT", list);
      WriteFile("DOBRANA.KNF", knfBefore);
      std::filesystem::remove(Path("JEAR.DAT"));
      Pc().Type("Geheim");
      Pc().Key(13);
      Pc().Later();
      Pc().Key('j');
      Pc().Later();
      Pc().Key('j');
      Pc().LaterDo([this, write] { disk_.FailWrite(write, ENOSPC); });
      Pc().Key('n');
      bool yearEndWindow = false;
      int countedAtTheWindow = 0;
      std::string escapeLine;
      Pc().LaterDo([&] {
        yearEndWindow = Row(8).find("Die Daten der Jahresendabrechnung konnten nicht gespeichert werden !") !=
                        std::string::npos;
        escapeLine = Row(15);
        countedAtTheWindow = SchaeferCounted();
      });
      Pc().Key(uint8_t(answer));
      const Outcome outcome = Run();
      disk_.NoFault();
      EXPECT_GE(SchaeferCounted(), 0) << "a piece of a record";
      if (yearEndWindow) {
        sawTheYearEndWindow = true;
        ASSERT_TRUE(outcome.waiting);
        EXPECT_EQ(countedAtTheWindow, 0) << "cut back to the old length";
        // Whole on its line: the window fits the screen.
        EXPECT_NE(escapeLine.find("<< ESC >>     nicht speichern (Abreise beim n\x84" "chsten Start erfragen)"),
                  std::string::npos)
            << escapeLine;
        EXPECT_EQ(SchaeferCounted(), answer == '\r' ? 1 : 0);
        EXPECT_EQ(SchaeferInTheList(), answer != '\r');
        EXPECT_EQ(Marker(), kEndedNormally);
      }
      completed = outcome.waiting && !yearEndWindow && Row(8).find("gespeichert") == std::string::npos &&
                  SchaeferCounted() == 1 && !SchaeferInTheList();
      pc_.reset();
      ASSERT_LT(write, 30);
    }
  }
  EXPECT_TRUE(sawTheYearEndWindow);
}

// A year-end file that does not end on a whole record (a crash in the middle of a write): the start
// keeps the file as it is beside it, says so, and cuts the piece off, so the next record is whole.
TEST_F(RemindersTest, AYearEndFileWithAPieceOfARecordIsKeptReportedAndCut) {
  std::string earlier = SchaeferRecord();
  earlier[0] = '\x01';  // an earlier stay of the flat
  const std::string damaged = earlier + earlier.substr(0, 26);
  WriteFile("JEAR.DAT", damaged);
  today_ = {1997, 7, 4};
  Pc().Type("Geheim");
  Pc().Key(13);
  std::vector<std::string> window;
  std::string atTheWindow;
  Pc().LaterDo([&] {
    for (int y = 9; y <= 15; ++y) window.push_back(Row(y));
    atTheWindow = ReadFile("JEAR.DAT");
  });
  for (char answer : std::string(" jjn")) {
    Pc().Key(uint8_t(answer));
    Pc().Later();
  }
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(atTheWindow, damaged) << "untouched while the user reads";
  EXPECT_EQ(ReadFile("JEAR.DEF"), damaged);
  const std::vector<std::string> expected = {
      "Die Jahresabrechnungsdatei JEAR.DAT ist besch\x84" "digt: ihre",
      "L\x84nge (81 Bytes) ist kein Vielfaches von 55.",
      "Die letzten 26 Bytes sind keine ganze Buchung und",
      "fallen jetzt weg. Die unver\x84nderte",
      "Datei bleibt als JEAR.DEF erhalten.",
      "",
      "Weiter mit beliebiger Taste !",
  };
  ASSERT_EQ(window.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(window[i].substr(12, expected[i].size()), expected[i]) << window[i];
  EXPECT_EQ(ReadFile("JEAR.DAT"), earlier + SchaeferRecord()) << "the piece is gone, the departure's record whole";
}

TEST_F(RemindersTest, ConfirmingTheOnlyStayEmptiesTheListAndThePublicSetKeepsNoYearEndFile) {
  reservations::ReservationList list = reservations::LoadReservations(Files(), "LISTE.DAT");
  while (list.head->next.owned) reservations::UnlinkRecord(list, *list.head->next.owned);
  list.head->arrived = 'j';
  reservations::SaveReservations(Files(), list, "LISTE.DAT");
  today_ = {1997, 7, 4};
  Pc().Type("falsch");
  Pc().Key(13);
  Pc().Later();
  Pc().Key('J');
  Pc().Later();
  Pc().Key('n');
  Pc().Later();
  Pc().Key('0');
  Pc().Later();
  Pc().Key('j');
  const Outcome outcome = Run();
  ASSERT_FALSE(outcome.exit.has_value());
  EXPECT_EQ(ReadFile("LISTE.DAT"), "");
  EXPECT_FALSE(std::filesystem::exists(Path("JEAR.DAT")));
}

}  // namespace
}  // namespace dobrana::testing
