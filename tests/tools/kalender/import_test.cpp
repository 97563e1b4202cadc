// The import of portal calendars shipped in calendars/: the report with the conflicts first, the
// stays entered byte for byte, a second import entering nothing, cancellations, refused calendars,
// the house lock, and a kill at every write.
#include "tools/kalender/import.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <sstream>

#include "formats/address_format.h"
#include "house/house_lock.h"
#include "house_fixture.h"
#include "tools/kalender/command.h"
#include "tools/kalender/house.h"

namespace {

using kalender_testing::Date;
using kalender_testing::Stay;

std::string Calendar(const std::string& name) { return std::string(KALENDER_TEST_DIR) + "/calendars/" + name; }

// Encodes the stays end to end as WriteStays does, so comparing the result with LISTEN.DAT checks
// the order of the records and every stored byte, including fields a test never mentions.
std::string Bytes(const std::vector<formats::ReservationRecord>& stays) {
  std::string bytes;
  for (const formats::ReservationRecord& stay : stays) {
    formats::ReservationBytes record = formats::EncodeReservation(stay);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

// A stay as an import enters it: the portal's customer, no price, nothing printed, not arrived.
formats::ReservationRecord PortalStay(const std::string& number, const std::string& portal, int flat,
                                      formats::DateRecord arrival, formats::DateRecord departure) {
  // Price, persons and extra amount stay at the defaults of Stay (0, '0', 0), and fields that Stay
  // does not set keep the record's own defaults. An import that filled in something else would
  // fail the byte comparison.
  return Stay(number, portal, flat, arrival, departure);
}

// Runs the tool inside the test process on a fresh house with two flats, four stays and four
// addresses. stays_ and addresses_ keep what was written, as the material for expected file
// contents. out_ and err_ hold the output of the latest completed run, so they have to be checked
// before the next one.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bookings' UTC times count by the local date of the house.
    const char* zone = std::getenv("TZ");
    // The value is copied before setenv, which may invalidate the pointer from getenv. nullopt
    // means TZ was unset, which TearDown must tell apart from an empty value.
    oldZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    house_.WriteConfiguration(2, /*euro=*/true);
    // Ordered by arrival, as the expected files are. In flat 1 the first two stays meet on 19
    // July, the nights from 26 July to 2 August are free, and flat 2 has one stay across the year
    // end. The surname is split after \x84 because a hex escape takes in all hex digits that
    // follow and would swallow the "fe" of "fer".
    stays_ = {Stay("1", "Albrecht", 1, Date(12, 7, 2027), Date(19, 7, 2027), 55, '2'),
              Stay("2", "Brandt", 1, Date(19, 7, 2027), Date(26, 7, 2027), 60, '1'),
              Stay("3", "Lehmann", 1, Date(2, 8, 2027), Date(9, 8, 2027), 55, '2'),
              Stay("4",
                   "Sch\x84"
                   "fer",
                   2, Date(30, 12, 2027), Date(3, 1, 2028), 70, '4')};
    house_.WriteStays(stays_);
    addresses_ = {{1, kalender_testing::AddressText("Albrecht", "Hans", "089/1234567")},
                  {2, kalender_testing::AddressText("Brandt", "Erika", "040/7654321", '2')},
                  {3, kalender_testing::AddressText("Lehmann", "Ute", "0221/998877")},
                  {4, kalender_testing::AddressText("Sch\x84"
                                                    "fer",
                                                    "", "0711/445566", '4')}};
    house_.WriteAddresses(addresses_);
  }
  void TearDown() override {
    // TZ belongs to the whole process, so later tests would otherwise run in the zone of this one.
    // The tzset below makes the C library take up the restored value.
    if (oldZone_)
      ::setenv("TZ", oldZone_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

  // Calls RunKalender directly with string streams in place of the console and returns its exit
  // code. The fixed `now` keeps results independent of the day the tests run. A null `files` is
  // handed on as it is; the kill test passes an object of its own.
  int Run(std::vector<std::string> arguments, kalender::FileOps* files = nullptr) {
    std::ostringstream out, err;
    kalender::Environment environment;
    environment.now = 1800000000;
    environment.files = files;
    int code = kalender::RunKalender(arguments, out, err, environment);
    // Reached only when the run returns. If a KillingFileOps throws out of RunKalender, out_ and
    // err_ still hold the texts of the run before.
    out_ = out.str();
    err_ = err.str();
    return code;
  }
  int Import(int flat, const std::string& calendar, std::vector<std::string> more = {},
             kalender::FileOps* files = nullptr) {
    // Builds import, house, --wohnung, flat and calendar, with the further options behind them.
    // The calendar name is looked up among the shipped ones, so a test with a calendar file of its
    // own calls Run with the full path.
    std::vector<std::string> arguments = {"import", house_.path(), "--wohnung", std::to_string(flat),
                                          Calendar(calendar)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Run(arguments, files);
  }
  // Splits the output of the last run. The newline at its end yields no extra empty entry, so the
  // size is the number of report lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // After all_day.ics with --eintragen: the portal is customer 5, its three new stays linked in by arrival.
  std::string AfterFerienportal() const {
    // Position counts as well as content: the stay from 26 July sits between Brandt (19 July) and
    // Lehmann (2 August). The conflicting bookings a4 and a6, and a2, whose nights are already
    // taken by stays 1 and 2, add no record.
    return Bytes({PortalStay("5", "Ferienportal", 1, Date(10, 7, 2027), Date(12, 7, 2027)), stays_[0], stays_[1],
                  PortalStay("5", "Ferienportal", 1, Date(26, 7, 2027), Date(2, 8, 2027)), stays_[2],
                  PortalStay("5", "Ferienportal", 1, Date(20, 8, 2027), Date(27, 8, 2027)), stays_[3]});
  }

  kalender_testing::HouseDirectory house_;
  std::vector<formats::ReservationRecord> stays_;
  std::map<int32_t, std::string> addresses_;
  std::optional<std::string> oldZone_;
  std::string out_, err_;
};

TEST_F(ImportTest, ReportsConflictsFirstAndNamesTheStaysInTheWay) {
  std::string before = house_.Read("LISTEN.DAT");
  EXPECT_EQ(Import(1, "all_day.ics"), kalender::kExitConflict) << err_;
  std::vector<std::string> lines = Lines();
  // Two conflicts, three new bookings, one already in the house and the summary make seven. ASSERT
  // stops the test here, because the checks below index into the list.
  ASSERT_EQ(lines.size(), 7u) << out_;
  // Lehmann leaves on 9 August and the booking begins on the 8th, so they share one night, which
  // is enough for a conflict.
  EXPECT_EQ(
      lines[0],
      "Konflikt: 08.08.2027 – 11.08.2027 \"Reserved\" (UID a4-1418fb94e984@ferienportal.example, Zeile 27) mit Kunde 3 "
      "Lehmann, 02.08.2027 – 09.08.2027");
  // Two bookings of the calendar itself overlap: the later one conflicts with the first.
  EXPECT_EQ(
      lines[1],
      "Konflikt: 22.08.2027 – 24.08.2027 \"Reserved\" (UID a6-1418fb94e984@ferienportal.example, Zeile 43) mit der "
      "Buchung 20.08.2027 – 27.08.2027 dieses Kalenders");
  // Ending on an arrival and beginning on a departure are change-over days, no conflict.
  EXPECT_EQ(lines[2].rfind("Neu: 10.07.2027 – 12.07.2027 ", 0), 0u) << lines[2];
  // This booking fills the gap exactly, from Brandt's departure to Lehmann's arrival.
  // rfind(prefix, 0) == 0 means "starts with"; the rest of the line is left unchecked.
  EXPECT_EQ(lines[3].rfind("Neu: 26.07.2027 – 02.08.2027 ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("Neu: 20.08.2027 – 27.08.2027 ", 0), 0u) << lines[4];
  // The portal shows two stays that follow each other as one block of the same nights.
  EXPECT_EQ(lines[5],
            "Bereits im Haus: 12.07.2027 – 26.07.2027 \"Ferienportal (Not available)\" (UID "
            "a2-1418fb94e984@ferienportal.example, "
            "Zeile 13) als Kunde 1 Albrecht, 12.07.2027 – 19.07.2027; Kunde 2 Brandt, 19.07.2027 – 26.07.2027");
  // The counts add up to the bookings in the calendar: 2 + 0 + 3 + 1 + 0 = 6.
  EXPECT_EQ(
      lines[6],
      "Wohnung 1, Ferienportal: 6 Buchungen - Konflikt 2, zu entscheiden 0, neu 3, bereits im Haus 1, storniert 0.");
  // Without --eintragen nothing is written.
  EXPECT_EQ(house_.Read("LISTEN.DAT"), before);
  EXPECT_FALSE(house_.Exists("KALENDER.IMP"));
}

TEST_F(ImportTest, EntersTheNewBookingsByteForByteAndASecondImportEntersNothing) {
  // The exit code still says conflict although three bookings are entered: the two conflicting
  // ones remain open, and they do not keep the others out.
  EXPECT_EQ(Import(1, "all_day.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  EXPECT_EQ(house_.Read("LISTEN.DAT"), AfterFerienportal());
  EXPECT_NE(out_.find("Eingetragen: 10.07.2027 – 12.07.2027"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Neuer Kunde 5 \"Ferienportal\" steht für das Portal."), std::string::npos) << out_;
  // The portal's customer is an address like any other, beside the old ones.
  std::map<int32_t, std::string> addresses = addresses_;
  // The fixture's customers end at 4, so the portal becomes 5. Its name stands in the surname
  // field, "Buchungsportal" in the eleventh field and '4' in the twelfth, where AddressText puts
  // the salutation.
  addresses[5] = "Ferienportal, , , , , , , , , , Buchungsportal, 4, ";
  EXPECT_EQ(house_.Read("ADRESSEN.DAT"), formats::EncodeAddressFile(addresses));
  // One tab-separated line for each booking this import entered. The conflicts a4 and a6 and the
  // already present a2 leave no line, which is how a stay of the owner's stays distinguishable
  // from an imported one.
  EXPECT_EQ(house_.Read("KALENDER.IMP"),
            "# dobrana-kalender: die von Portalen eingetragenen Buchungen\n"
            "# Wohnung, Anreise, Abreise, Kundennummer, UID\n"
            "1\t2027-07-10\t2027-07-12\t5\ta1-1418fb94e984@ferienportal.example\n"
            "1\t2027-07-26\t2027-08-02\t5\ta3-1418fb94e984@ferienportal.example\n"
            "1\t2027-08-20\t2027-08-27\t5\ta5-1418fb94e984@ferienportal.example\n");

  // Equal bytes alone would not show a needless rewrite. Files are replaced by renaming a new one
  // over the old, which changes the inode, so an unchanged inode shows that the file was left
  // alone.
  struct stat first {};
  ::stat(house_.File("LISTEN.DAT").c_str(), &first);
  EXPECT_EQ(Import(1, "all_day.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  EXPECT_EQ(house_.Read("LISTEN.DAT"), AfterFerienportal());
  struct stat second {};
  ::stat(house_.File("LISTEN.DAT").c_str(), &second);
  EXPECT_EQ(first.st_ino, second.st_ino) << "the reservation file was written again";
  // The three bookings entered by the first run now count as present together with a2: 3 + 1 = 4.
  EXPECT_NE(out_.find("eingetragen 0, bereits im Haus 4"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Bereits eingetragen: 10.07.2027 – 12.07.2027"), std::string::npos) << out_;
  // The same portal is the same customer; a second portal gets one of its own.
  EXPECT_EQ(Import(2, "year_end.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  EXPECT_NE(out_.find("Neuer Kunde 6 \"Fewo\""), std::string::npos) << out_;
  // Another calendar and another flat, yet customer 5 again: the customer belongs to the portal,
  // not to the flat or the calendar file.
  EXPECT_EQ(Import(2, "duplicate_uid.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  EXPECT_NE(out_.find("Eingetragen: 10.10.2027 – 13.10.2027 \"Reserved\" (UID d1@ferienportal.example, Zeile 4) für "
                      "Kunde 5 Ferienportal"),
            std::string::npos)
      << out_;
}

// Plays through changes made by the owner between imports. What the owner moved or deleted must
// stay that way, and a booking moved by the portal is reported without touching the stay.
TEST_F(ImportTest, WhatTheOwnerChangedSinceIsNotEnteredAgainAndAMovedBookingIsForTheOwner) {
  ASSERT_EQ(Import(1, "all_day.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  // The owner moves the guests of a1 to flat 2 and deletes the stay of a3.
  std::vector<formats::ReservationRecord> stays = kalender_testing::StaysIn(house_.Read("LISTEN.DAT"));
  // Four old stays and three imported ones; the indexes below rely on this number and on the order
  // given by AfterFerienportal.
  ASSERT_EQ(stays.size(), 7u);
  // Index 0 is a1 and index 3 is a3. Changing the flat shifts nothing, so index 3 still holds when
  // it is erased next.
  stays[0].flat = '2';
  stays.erase(stays.begin() + 3);
  house_.WriteStays(stays);
  // The state the owner left is the reference from here on, and both following imports with
  // --eintragen must leave it byte for byte.
  const std::string owners = house_.Read("LISTEN.DAT");
  EXPECT_EQ(Import(1, "all_day.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  EXPECT_EQ(house_.Read("LISTEN.DAT"), owners);
  // "Früher eingetragen" differs from "Bereits eingetragen": the booking was entered once, but its
  // stay is no longer found in this flat. For the deleted a3 the line in KALENDER.IMP is what the
  // house still has of it; without that memory the free nights would make it look new again.
  EXPECT_NE(out_.find("Früher eingetragen: 10.07.2027 – 12.07.2027"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Früher eingetragen: 26.07.2027 – 02.08.2027"), std::string::npos) << out_;
  EXPECT_NE(out_.find("eingetragen 0,"), std::string::npos) << out_;

  // The portal moves a5 by two days: for the owner; once the owner has moved the stay too, it is
  // the booking's again.
  std::string calendar =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ferienportal Inc//Hosting Calendar 0.8.8//EN\r\n"
      "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270822\r\nDTEND;VALUE=DATE:20270829\r\n"
      "UID:a5-1418fb94e984@ferienportal.example\r\nSUMMARY:Reserved\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // The same UID as a5 with other dates, 22 to 29 August where 20 to 27 August was entered. It is
  // the sole booking of this calendar, so the exit codes below depend on it alone.
  house_.Write("moved.ics", calendar);
  std::vector<std::string> arguments = {"import",     house_.path(), "--wohnung", "1", house_.File("moved.ics"),
                                        "--eintragen"};
  EXPECT_EQ(Run(arguments), kalender::kExitConflict) << err_;
  // The new dates overlap the stay entered for the same UID from 22 to 27 August. That has to be
  // reported as a change with the old stay named, not as a booking in conflict with itself.
  EXPECT_NE(out_.find("Geändert: 22.08.2027 – 29.08.2027"), std::string::npos) << out_;
  EXPECT_NE(out_.find("eingetragen ist Kunde 5 Ferienportal, 20.08.2027 – 27.08.2027: bitte selbst anpassen"),
            std::string::npos)
      << out_;
  EXPECT_EQ(house_.Read("LISTEN.DAT"), owners);
  // Finds a5 by its arrival on 20 August, since the erase above shifted the positions. No other
  // stay arrives on that date.
  for (formats::ReservationRecord& stay : stays)
    if (stay.arrival.day == 20 && stay.arrival.month == 8) {
      stay.arrival = Date(22, 8, 2027);
      stay.departure = Date(29, 8, 2027);
    }
  house_.WriteStays(stays);
  // With the owner's stay on the new dates nothing is left to decide, hence kExitOk and no longer
  // a conflict.
  EXPECT_EQ(Run(arguments), kalender::kExitOk) << err_;
  EXPECT_NE(out_.find("Bereits eingetragen: 22.08.2027 – 29.08.2027"), std::string::npos) << out_;
  // The remembered dates in KALENDER.IMP have moved along with the stay. The UID is checked only
  // up to "a5-".
  EXPECT_NE(house_.Read("KALENDER.IMP").find("1\t2027-08-22\t2027-08-29\t5\ta5-"), std::string::npos)
      << house_.Read("KALENDER.IMP");
}

TEST_F(ImportTest, TimedBookingsCountByTheirDatesInTheHouse) {
  // --kunde 4 books the stays on the existing customer Schäfer. Berlin is two hours ahead of UTC
  // in September, so 23:00Z on the 14th is 01:00 on the 15th; two days more give the departure on
  // the 17th expected below. Reading the UTC date instead would put that stay a day early.
  EXPECT_EQ(Import(2, "timed.ics", {"--eintragen", "--kunde", "4"}), kalender::kExitOk) << err_;
  // 15:00 to 10:00 in Europe/Berlin; 13:00Z to 09:00Z; 23:00Z is already the next day in the
  // house, and lasts two days (DURATION); an all-day block.
  EXPECT_EQ(house_.Read("LISTEN.DAT"), Bytes({stays_[0], stays_[1], stays_[2],
                                              PortalStay("4",
                                                         "Sch\x84"
                                                         "fer",
                                                         2, Date(1, 9, 2027), Date(5, 9, 2027)),
                                              PortalStay("4",
                                                         "Sch\x84"
                                                         "fer",
                                                         2, Date(9, 9, 2027), Date(12, 9, 2027)),
                                              PortalStay("4",
                                                         "Sch\x84"
                                                         "fer",
                                                         2, Date(15, 9, 2027), Date(17, 9, 2027)),
                                              PortalStay("4",
                                                         "Sch\x84"
                                                         "fer",
                                                         2, Date(20, 9, 2027), Date(22, 9, 2027)),
                                              stays_[3]}));
  EXPECT_EQ(house_.Read("ADRESSEN.DAT"), formats::EncodeAddressFile(addresses_)) << "--kunde makes no customer";
}

TEST_F(ImportTest, BookingsAcrossTheYearEndMeetTheStayOfTheOldYear) {
  // Without --eintragen, so this checks the report alone: one conflict, two new bookings and the
  // summary.
  EXPECT_EQ(Import(2, "year_end.ics"), kalender::kExitConflict) << err_;
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u) << out_;
  // Schäfer's stay began in December 2027 but lasts until 3 January, so the night of 2 January is
  // taken. A search limited to stays arriving in the booking's own year would miss it.
  EXPECT_EQ(lines[0].rfind("Konflikt: 02.01.2028 – 05.01.2028 ", 0), 0u) << lines[0];
  // The surname is stored with the single byte \x84 and has to appear in the report as a UTF-8
  // "ä".
  EXPECT_NE(lines[0].find("mit Kunde 4 Schäfer, 30.12.2027 – 03.01.2028"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("Neu: 27.12.2027 – 30.12.2027 ", 0), 0u) << lines[1];
  // It begins on Schäfer's departure. It also overlaps the booking from 2 to 5 January, but that
  // one is itself in conflict and so does not stand in the way of later bookings.
  EXPECT_EQ(lines[2].rfind("Neu: 03.01.2028 – 06.01.2028 ", 0), 0u) << lines[2];
}

// Four cancellations meet four situations: a stay made by the owner, an imported one with a
// printed letter, an untouched imported one, and a booking the house never had. The third alone
// may lead to a removal.
TEST_F(ImportTest, ACancelledBookingRemovesOnlyAStayItsImportEnteredWithNothingPrinted) {
  ASSERT_EQ(Import(1, "all_day.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  // Since then the owner printed the reservation letter for the stay of a3.
  std::vector<formats::ReservationRecord> stays = kalender_testing::StaysIn(house_.Read("LISTEN.DAT"));
  ASSERT_EQ(stays.size(), 7u);
  // Index 3 is a3 in the order of AfterFerienportal. The letter date alone turns its cancellation
  // into a decision for the owner.
  stays[3].reservationLetterDate = Date(6, 1, 2027);
  house_.WriteStays(stays);

  EXPECT_EQ(Import(1, "cancelled.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 5u) << out_;
  // For the owner first (a stay the owner made, one with a letter), by arrival.
  EXPECT_NE(lines[0].find("Storniert: 12.07.2027 – 19.07.2027"), std::string::npos) << lines[0];
  // The dates match a stay in the flat, but no import entered it, so it is reported and kept.
  EXPECT_NE(lines[0].find("Kunde 1 Albrecht, 12.07.2027 – 19.07.2027 wurde nicht durch einen Import eingetragen"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("Storniert: 26.07.2027 – 02.08.2027"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("wurden schon Briefe gedruckt oder die Gäste sind angereist: bitte selbst entscheiden"),
            std::string::npos)
      << lines[1];
  // a1 was entered by the import and nothing has been printed for it. It arrives earliest of the
  // four, yet it comes third, because cases that need the owner precede those already settled.
  EXPECT_NE(lines[2].find("Storniert: 10.07.2027 – 12.07.2027"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("der Aufenthalt (Kunde 5 Ferienportal, 10.07.2027 – 12.07.2027) ist entfernt"),
            std::string::npos)
      << lines[2];
  // There is nothing to remove for these dates; the cancellation is reported and changes no file.
  EXPECT_NE(lines[3].find("Storniert: 01.10.2027 – 04.10.2027"), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("nicht im Haus"), std::string::npos) << lines[3];
  // The expected file lacks just a1, at index 0. a3 must remain with its letter date, which the
  // byte comparison covers.
  stays.erase(stays.begin());
  EXPECT_EQ(house_.Read("LISTEN.DAT"), Bytes(stays));
  // The memory of a1 goes together with its stay, so KALENDER.IMP does not keep a line for
  // something removed.
  EXPECT_EQ(house_.Read("KALENDER.IMP").find("a1-"), std::string::npos) << house_.Read("KALENDER.IMP");
  // Once more: the removed one is gone for good, the others still for the owner.
  EXPECT_EQ(Import(1, "cancelled.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  // The exit code above is a conflict again because the owner's two cases are still open, but a
  // repeated cancellation removes nothing further.
  EXPECT_EQ(house_.Read("LISTEN.DAT"), Bytes(stays));
}

TEST_F(ImportTest, ARefusedCalendarNamesItsLineAndEntersNothing) {
  // `message` is searched for as a part of the error output. Line numbers in it count from 1
  // through the calendar text: RRULE is the eighth line of its case. In "ends before" both dates
  // are 1 October, so the refusal comes from the times, 15:00 to 10:00. The row "shipped" has no
  // text because it uses malformed.ics.
  struct Case {
    std::string name, text, message;
  } cases[] = {
      {"shipped", "", "Zeile 14 ist keine erlaubte Kalenderzeile: \"Reserved for guests from abroad\""},
      {"html", "<!DOCTYPE html>\r\n<html><body>Zu viele Anfragen</body></html>\r\n",
       "Die Datei ist kein Kalender: Zeile 1 ist \"<!DOCTYPE html>\""},
      {"empty", "\r\n", "Die Datei ist leer"},
      {"rrule",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:r\r\nDTSTART;VALUE=DATE:20271001\r\n"
       "DTEND;VALUE=DATE:20271002\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "Zeile 8: ein wiederkehrender Termin (RRULE)"},
      {"no end",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:e\r\nDTSTART;VALUE=DATE:20271001\r\n"
       "END:VEVENT\r\nEND:VCALENDAR\r\n",
       "Zeile 4: der Termin (UID e) hat kein Ende (DTEND)"},
      {"ends before",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART:20271001T150000Z\r\n"
       "DTEND:20271001T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "Zeile 7: der Termin (UID b) endet am 01.10.2027, vor seinem Beginn am 01.10.2027"},
      {"bad date",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:d\r\nDTSTART;VALUE=DATE:20270230\r\n"
       "DTEND;VALUE=DATE:20270302\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "Zeile 6: der Beginn ist kein gültiges Datum"},
      {"bad value",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:v\r\nDTSTART;VALUE=DATE:20271001\r\n"
       "DTEND;VALUE=DATE:2027100\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "Zeile 7 ist keine erlaubte Kalenderzeile: \"DTEND;VALUE=DATE:2027100\""},
      {"no uid",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20271001\r\n"
       "DTEND;VALUE=DATE:20271003\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "Zeile 4: der Termin hat keine UID"},
      {"cut off", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:c\r\n",
       "Der Kalender endet ohne END:VEVENT (nach Zeile 4)"},
      {"wrong end", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:c\r\nEND:VCALENDAR\r\n",
       "Zeile 4: \"END:VCALENDAR\" beendet nicht das offene BEGIN:VEVENT"},
      {"behind", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\nUID:x\r\n",
       "Zeile 4 steht hinter dem Ende des Kalenders"},
  };
  // Read once before the loop and compared after it, so a single case that entered something would
  // show at the end.
  std::string before = house_.Read("LISTEN.DAT");
  for (const Case& c : cases) {
    std::string file = Calendar("malformed.ics");
    if (c.name != "shipped") {
      // Each case replaces portal.ics, so no text of an earlier case is left in it.
      house_.Write("portal.ics", c.text);
      file = house_.File("portal.ics");
    }
    // Entering is asked for on purpose: the files must stay unchanged because the calendar is
    // refused, not because the run merely looked.
    EXPECT_EQ(Run({"import", house_.path(), "--wohnung", "1", file, "--eintragen"}), kalender::kExitFailed) << c.name;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.name << ": " << err_;
    EXPECT_NE(err_.find("Nichts wurde eingetragen."), std::string::npos) << c.name;
    // A refusal gives no partial report, even when valid lines precede the bad one.
    EXPECT_EQ(out_, "") << c.name;
  }
  EXPECT_EQ(house_.Read("LISTEN.DAT"), before);
  EXPECT_FALSE(house_.Exists("KALENDER.IMP"));
}

// The test itself holds the house lock under the name DOBRANA while the import runs in the same
// process, then releases it and imports again.
TEST_F(ImportTest, TheLockRefusesEnteringWhileDobranaRuns) {
  house::HouseLock dobrana = house::HouseLock::Take(house_.path(), "DOBRANA");
  // Without a held lock the refusal below would prove nothing, so the test stops here if taking it
  // failed.
  ASSERT_EQ(dobrana.outcome(), house::HouseLock::Outcome::Held);
  std::string before = house_.Read("LISTEN.DAT");
  EXPECT_EQ(Import(1, "all_day.ics", {"--eintragen"}), house::kExitHouseInUse);
  // The error names the holder of the lock, using the name given to Take above.
  EXPECT_NE(err_.find("DOBRANA"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Nichts wurde eingetragen."), std::string::npos) << err_;
  EXPECT_EQ(house_.Read("LISTEN.DAT"), before);
  // Only looking is allowed meanwhile.
  EXPECT_EQ(Import(1, "all_day.ics"), kalender::kExitConflict) << err_;
  // The lock has to be given up before the next run, which would otherwise be refused like the
  // first. That run then gives the ordinary result, so the refused one left nothing behind that
  // disturbs it.
  dobrana.Release();
  EXPECT_EQ(Import(1, "all_day.ics", {"--eintragen"}), kalender::kExitConflict) << err_;
  EXPECT_EQ(house_.Read("LISTEN.DAT"), AfterFerienportal());
}

TEST_F(ImportTest, WrongCustomerAndCommandLinesAreRefused) {
  // The exit codes separate two kinds of mistake: an unknown but well-formed customer number is a
  // failure, while a malformed number or a flat beyond the two configured ones is wrong usage.
  struct Case {
    std::vector<std::string> more;
    int flat, code;
    std::string message;
  } cases[] = {
      {{"--eintragen", "--kunde", "9"}, 1, kalender::kExitFailed, "Einen Kunden mit der Nummer 9 gibt es"},
      {{"--kunde", "x"}, 1, kalender::kExitUsage, "--kunde erwartet eine Kundennummer"},
      {{}, 3, kalender::kExitUsage, "Wohnung 3 gibt es nicht"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Import(c.flat, "all_day.ics", c.more), c.code);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  // Without --wohnung the command line is incomplete, which is wrong usage; a calendar file that
  // does not exist is a failure of the run.
  EXPECT_EQ(Run({"import", house_.path(), Calendar("all_day.ics")}), kalender::kExitUsage);
  EXPECT_EQ(Run({"import", house_.path(), "--wohnung", "1", house_.File("fehlt.ics")}), kalender::kExitFailed);
  EXPECT_NE(err_.find("gibt es nicht"), std::string::npos) << err_;
}

// Not derived from std::exception, so a handler for std::exception on the way out cannot take the
// simulated kill for an ordinary error.
struct Killed {};
// Simulates the process dying at a chosen file operation. Writes, syncs and renames share one
// counter, and the throw comes before the real operation, so the struck call has no effect while
// the earlier ones are complete. The other calls go through to FileOps and return its result.
class KillingFileOps : public kalender::FileOps {
 public:
  explicit KillingFileOps(int at) : at_(at) {}
  bool Write(int fd, std::string_view bytes) override { return Step() && FileOps::Write(fd, bytes); }
  bool Sync(int fd) override { return Step() && FileOps::Sync(fd); }
  bool Rename(const std::string& from, const std::string& to) override { return Step() && FileOps::Rename(from, to); }

 private:
  // Counts from 1: with at_ = 1 the very first operation is struck. With at_ beyond the number of
  // operations it never throws, which is how the kill test notices that it has tried them all.
  bool Step() {
    if (++steps_ == at_) throw Killed{};
    return true;
  }
  int at_, steps_ = 0;
};

TEST_F(ImportTest, AKillAtEveryWriteLeavesOldOrNewFilesAndTheNextImportFinishesTheJob) {
  const std::string oldStays = house_.Read("LISTEN.DAT"), oldAddresses = house_.Read("ADRESSEN.DAT");
  // Declared outside the loop because its final value is checked after it.
  int at = 1;
  for (;; ++at) {
    // Every round starts from the same three files, whatever the round before left. Removing
    // KALENDER.IMP is no error in the first round, when it does not exist yet.
    house_.WriteStays(stays_);
    house_.WriteAddresses(addresses_);
    std::filesystem::remove(house_.File("KALENDER.IMP"));
    KillingFileOps ops(at);
    bool killed = false;
    try {
      Import(1, "all_day.ics", {"--eintragen"}, &ops);
    } catch (const Killed&) {
      killed = true;
    }
    std::string stays = house_.Read("LISTEN.DAT"), addresses = house_.Read("ADRESSEN.DAT");
    // The stays must be wholly old or wholly new. A file with one or two of the three new stays,
    // or one cut short, equals neither.
    EXPECT_TRUE(stays == oldStays || stays == AfterFerienportal()) << "killed at write " << at;
    // Looser than the check of the stays: any address file other than the old one passes if it
    // decodes without a defect.
    EXPECT_TRUE(addresses == oldAddresses ||
                formats::DecodeAddressFile(addresses).defect == formats::AddressIndex::Defect::kNone)
        << at;
    // Leaves the loop only after the checks above, so they also cover the run that finished
    // without a kill.
    if (!killed) break;
    // The next run, undisturbed, ends where one run without a kill ends.
    EXPECT_EQ(Import(1, "all_day.ics", {"--eintragen"}), kalender::kExitConflict) << "after a kill at " << at << err_;
    // Whatever had been done before the kill, the stays end up entered once: neither missing nor
    // doubled.
    EXPECT_EQ(house_.Read("LISTEN.DAT"), AfterFerienportal()) << "after a kill at " << at;
    EXPECT_NE(house_.Read("KALENDER.IMP").find("a5-"), std::string::npos) << "after a kill at " << at;
    // Counts the directory entries to catch temporary files that a killed run left and the next
    // run did not clear away.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(house_.path())) ++files;
    EXPECT_EQ(files, 4u) << "leftovers after a kill at " << at;  // DOBRANA.KNF, LISTEN.DAT, ADRESSEN.DAT, KALENDER.IMP
  }
  // Three files with three operations each make nine places to be killed, so round 10 is the first
  // to finish undisturbed. A change in the number of files or steps shows up here.
  EXPECT_EQ(at, 10) << "three files of a write, a flush and a rename each";
}

}  // namespace
