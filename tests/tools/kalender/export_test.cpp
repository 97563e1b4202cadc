// The export, read back by Python's icalendar: one all-day event per stay with its dates and UID,
// the change-over day free, nothing personal without --intern, UIDs that survive other stays.
#include "tools/kalender/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "house_fixture.h"
#include "tools/kalender/command.h"

namespace {

using kalender_testing::Date;
using kalender_testing::ReadByPython;
using kalender_testing::ReadEvent;
using kalender_testing::Stay;

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    house_.WriteConfiguration(3, /*euro=*/true);
    // Flat 1: Albrecht leaves on the day Brandt arrives. Flat 2: a stay across the year end, its
    // guest with an umlaut (code page 437 0x84). One record without dates.
    stays_ = {Stay("1", "Albrecht", 1, Date(12, 7, 2027), Date(19, 7, 2027), 55, '2', 40),
              Stay("2", "Brandt", 1, Date(19, 7, 2027), Date(26, 7, 2027), 60, '1'),
              Stay("3",
                   "Sch\x84"
                   "fer",
                   2, Date(30, 12, 2027), Date(3, 1, 2028), 70, '4', 50),
              Stay("4", "Ohnedatum", 3, Date(0, 0, 0), Date(0, 0, 0))};
    house_.WriteStays(stays_);
    house_.WriteAddresses({{1, kalender_testing::AddressText("Albrecht", "Hans", "089/1234567")},
                           {2, kalender_testing::AddressText("Brandt", "Erika", "040/7654321", '2')},
                           {3, kalender_testing::AddressText("Sch\x84"
                                                             "fer",
                                                             "J\x81rgen", "0711/445566")}});
  }

  // Runs the program in this process; its messages are kept in err_.
  int Run(std::vector<std::string> arguments) {
    std::ostringstream out;
    err_.str("");
    kalender::Environment environment;
    environment.now = 1800000000;
    int code = kalender::RunKalender(arguments, out, err_, environment);
    out_ = out.str();
    return code;
  }

  std::vector<ReadEvent> Export(std::vector<std::string> options) {
    std::vector<std::string> arguments = {"export", house_.path(), "--out", house_.File("out.ics")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    EXPECT_EQ(Run(arguments), kalender::kExitOk) << err_.str();
    return ReadByPython(house_.File("out.ics"));
  }

  std::string UidOf(const formats::ReservationRecord& stay) {
    kalender::House house;
    std::string error;
    EXPECT_TRUE(kalender::LoadHouse(house_.path(), house, error)) << error;
    return kalender::StayUid(house, stay);
  }

  kalender_testing::HouseDirectory house_;
  std::vector<formats::ReservationRecord> stays_;
  std::string out_;
  std::ostringstream err_;
};

TEST_F(ExportTest, OneAllDayEventPerStayWithTheDepartureAsItsExclusiveEnd) {
  std::vector<ReadEvent> events = Export({});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].uid, UidOf(stays_[0]));
  EXPECT_EQ(events[0].start, "2027-07-12");
  EXPECT_EQ(events[0].end, "2027-07-19");
  EXPECT_EQ(events[1].uid, UidOf(stays_[1]));
  EXPECT_EQ(events[1].start, "2027-07-19");
  EXPECT_EQ(events[1].end, "2027-07-26");
  EXPECT_EQ(events[2].uid, UidOf(stays_[2]));
  EXPECT_EQ(events[2].start, "2027-12-30");
  EXPECT_EQ(events[2].end, "2028-01-03");
  // The change-over day: the first event's end is the second's start, so neither takes it twice.
  EXPECT_EQ(events[0].end, events[1].start);
  std::set<std::string> uids;
  for (const ReadEvent& event : events) uids.insert(event.uid);
  EXPECT_EQ(uids.size(), 3u);
  // The record without dates is named, not exported.
  EXPECT_NE(err_.str().find("Nr. 4 (Kunde 4, Wohnung 3)"), std::string::npos) << err_.str();
}

TEST_F(ExportTest, WithoutInternTheEventsSayOnlyBelegt) {
  std::vector<ReadEvent> events = Export({});
  ASSERT_EQ(events.size(), 3u);
  for (const ReadEvent& event : events) {
    EXPECT_EQ(event.summary, "belegt");
    EXPECT_EQ(event.description, "");
  }
  std::string raw = house_.Read("out.ics");
  for (std::string personal : {"Albrecht", "Brandt", "Sch", "Hans", "089", "040", "0711", "Kunde", "EUR", "55"})
    EXPECT_EQ(raw.find(personal), std::string::npos) << personal << " in\n" << raw;
}

TEST_F(ExportTest, InternCarriesNamePersonsTelephoneAndAmountsInTheHouseCurrency) {
  std::vector<ReadEvent> events = Export({"--intern"});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].summary, "Wohnung 1: Hans Albrecht");
  EXPECT_EQ(events[0].description,
            "Kunde 1: Hans Albrecht\\nPersonen: 2\\nTelefon: 089/1234567\\nPreis pro Nacht: 55 EUR\\n"
            "Nächte: 7\\nZusatzbetrag: 40 EUR\\nGesamt: 425 EUR");
  EXPECT_EQ(events[0].classification, "PRIVATE");
  EXPECT_EQ(events[2].summary, "Wohnung 2: Jürgen Schäfer");

  house_.WriteConfiguration(3, /*euro=*/false);
  events = Export({"--intern"});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_NE(events[1].description.find("Preis pro Nacht: 60 DM"), std::string::npos) << events[1].description;
}

TEST_F(ExportTest, LongTextsAreFoldedAndEscapedForTheReader) {
  // A name with the characters the format escapes (a comma without a blank is allowed in an
  // address), long enough to be folded inside umlauts.
  std::string name = "M\x81ller; Meier,\\ Sohn " + std::string(40, '\x84');
  house_.WriteAddresses({{1, kalender_testing::AddressText(name, "Hans", "089/1234567")}});
  house_.WriteConfiguration(3, true,
                            "Haus am See, S\x81"
                            "d");
  std::vector<ReadEvent> events = Export({"--intern", "--wohnung", "1"});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(
      events[0].summary, "Wohnung 1: Hans Müller; Meier,\\\\ Sohn " + [] {
        std::string a;
        for (int i = 0; i < 40; ++i) a += "ä";
        return a;
      }());
  std::string raw = house_.Read("out.ics");
  EXPECT_NE(raw.find("\r\n "), std::string::npos) << "nothing folded";
  EXPECT_NE(raw.find("M\xC3\xBCller\\; Meier\\,\\\\ Sohn"), std::string::npos) << raw;
  EXPECT_NE(raw.find("\r\nNAME:Haus am See\\, Süd – Wohnung 1\r\n"), std::string::npos) << raw;
}

TEST_F(ExportTest, UidsStayWhenStaysAreAddedBeforeThem) {
  std::vector<ReadEvent> first = Export({});
  // A new stay at the head of the list and one between: every record moves.
  std::vector<formats::ReservationRecord> more = stays_;
  more.insert(more.begin(), Stay("5", "Neu", 3, Date(1, 5, 2027), Date(8, 5, 2027)));
  more.insert(more.begin() + 2, Stay("6", "Neu", 2, Date(12, 7, 2027), Date(14, 7, 2027)));
  house_.WriteStays(more);
  std::vector<ReadEvent> second = Export({});
  ASSERT_EQ(second.size(), 5u);
  std::set<std::string> before, after;
  for (const ReadEvent& event : first) before.insert(event.uid);
  for (const ReadEvent& event : second) after.insert(event.uid);
  for (const std::string& uid : before) EXPECT_TRUE(after.count(uid)) << uid;
  // The new stay of flat 2 arrives on the day as Albrecht's in flat 1, and still has a UID of its own.
  EXPECT_EQ(after.size(), 5u);
  // A different customer on the same nights is another event; a changed departure is the same one.
  formats::ReservationRecord other = stays_[0];
  other.customerNumber = "9";
  EXPECT_NE(UidOf(other), UidOf(stays_[0]));
  formats::ReservationRecord longer = stays_[0];
  longer.departure = Date(20, 7, 2027);
  EXPECT_EQ(UidOf(longer), UidOf(stays_[0]));
}

TEST_F(ExportTest, OneCalendarPerFlatWithThePattern) {
  ASSERT_EQ(Run({"export", house_.path(), "--out", house_.File("wohnung-%n.ics")}), kalender::kExitOk) << err_.str();
  EXPECT_EQ(ReadByPython(house_.File("wohnung-1.ics")).size(), 2u);
  EXPECT_EQ(ReadByPython(house_.File("wohnung-2.ics")).size(), 1u);
  EXPECT_EQ(ReadByPython(house_.File("wohnung-3.ics")).size(), 0u);
  EXPECT_NE(house_.Read("wohnung-3.ics").find("BEGIN:VCALENDAR\r\n"), std::string::npos);

  // To standard output: only flat 2.
  ASSERT_EQ(Run({"export", house_.path(), "--wohnung", "2"}), kalender::kExitOk) << err_.str();
  house_.Write("stdout.ics", out_);
  std::vector<ReadEvent> events = ReadByPython(house_.File("stdout.ics"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].start, "2027-12-30");
}

TEST_F(ExportTest, RefusalsNameTheProblem) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string message;
  } cases[] = {
      {{"export"}, kalender::kExitUsage, "genau ein Datenverzeichnis"},
      {{"export", house_.path(), "--wohnung", "4"}, kalender::kExitUsage, "Wohnung 4 gibt es nicht"},
      {{"export", house_.path(), "--wohnung", "x"}, kalender::kExitUsage, "von 1 bis 9"},
      {{"export", house_.path(), "--bunt"}, kalender::kExitUsage, "Unbekannte Angabe \"--bunt\""},
      {{"export", house_.File("fehlt")}, kalender::kExitFailed, "DOBRANA.KNF fehlt"},
      {{"export", house_.path(), "--out", house_.File("fehlt/out.ics")},
       kalender::kExitFailed,
       "keine neue Datei angelegt"},
      {{"exportieren", house_.path()}, kalender::kExitUsage, "Unbekannter Befehl"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.arguments), c.code) << c.arguments.back();
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  house_.Write("LISTEN.DAT", std::string(77, 'x'));
  EXPECT_EQ(Run({"export", house_.path()}), kalender::kExitFailed);
  EXPECT_NE(err_.str().find("77 Bytes"), std::string::npos) << err_.str();
}

}  // namespace
