// dobrana-euro on real directories: every amount of a DM house converted as the screens convert
// it, everything else byte for byte as it was, the refusals, and the conversion cut off at each of
// its writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "formats/configuration_format.h"
#include "formats/money_format.h"
#include "formats/reservation_format.h"
#include "formats/year_end_format.h"
#include "house/house_lock.h"
#include "test_support.h"
#include "tools/euro/conversion.h"
#include "tools/euro/disk.h"
#include "tools/euro/euro.h"

namespace {

using testing_support::TemporaryDirectory;

// The four files the conversion may change. `ExpectConverted` and `ExpectWhole` go through this
// list, so a further converted file has to be added here.
const std::string kFiles[] = {"DOBRANA.KNF", "LISTEN.DAT", "LISTE.DAT", "JEAR.DAT"};

// Views the fixed-size arrays of the encoders as raw bytes; the length comes from the array, so
// zero bytes are kept.
std::string Bytes(const auto& array) { return std::string(reinterpret_cast<const char*>(array.data()), array.size()); }

// Builds a stay from its number alone, so equal numbers give equal bytes. Days stay within 1 to
// 28, valid in every month, and the departure is a year after the arrival. Number 400, for
// example, arrives on day 9 of month 5 in 2028.
formats::ReservationRecord Stay(int n, uint16_t price, uint16_t extra) {
  formats::ReservationRecord r;
  r.customerNumber = std::to_string(1000 + n);
  r.surname = "Gast " + std::to_string(n);
  r.arrival = {uint8_t(1 + n % 28), uint8_t(1 + n % 12), 0, uint16_t(2027 + n / 400)};
  r.departure = {uint8_t(1 + n % 28), uint8_t(1 + n % 12), 0, uint16_t(2028 + n / 400)};
  r.p = char('1' + n % 9);
  r.flat = char('1' + n % 4);
  r.price = price;
  r.extraAmount = extra;
  r.arrived = n % 3 ? 'N' : 'J';
  return r;
}

// Bit 0x40 of the flags marks a house kept in euro; the callers leave it out to get a DM house. A
// termination code of 255 stands for a program that ended in the middle of writing.
std::string Configuration(uint8_t flags, uint16_t deposit, uint8_t termination = 0) {
  formats::ConfigurationRecord c;
  c.codeword = formats::ScrambleCodeword("geheim", "fuellzeichen");
  c.houseName = "Haus am M\x81hlbach";
  c.accountingYear = 2027;
  c.numberOfFlats = 4;
  c.flags = flags;
  c.depositAmount = deposit;
  c.terminationCode = termination;
  c.externalEditor = "/usr/bin/nano";
  return Bytes(formats::EncodeConfiguration(c));
}

std::string Stays(const std::vector<formats::ReservationRecord>& stays) {
  std::string bytes;
  for (const auto& s : stays) bytes += Bytes(formats::EncodeReservation(s));
  return bytes;
}

// Only number, name and amount differ between records, so a converted file can be compared record
// by record.
std::string YearEnd(const std::vector<uint16_t>& amounts) {
  std::string bytes;
  for (size_t i = 0; i < amounts.size(); ++i) {
    formats::YearEndRecord r;
    r.arrival = {3, 4, 0, 2026};
    r.departure = {10, 4, 0, 2026};
    r.customerNumber = std::to_string(i + 1);
    r.surname = "Jahr " + std::to_string(i);
    r.flat = '2';
    r.amount = amounts[i];
    bytes += Bytes(formats::EncodeYearEnd(r));
  }
  return bytes;
}

struct Result {
  int code;
  std::string out, error;
};

// Puts the directory behind the options, as on a command line, and feeds `answer` to the question.
// The disk comes from the caller so that a test can make its calls fail.
Result RunEuro(const std::string& directory, std::vector<std::string> extra, std::string answer, euro::Disk& disk) {
  extra.push_back(directory);
  std::istringstream in(answer);
  std::ostringstream out, error;
  int code = euro::RunEuro(extra, in, out, error, disk);
  return {code, out.str(), error.str()};
}
// The usual call: the real disk and "--ja", which converts without asking. Pass an empty list of
// options to get the question.
Result RunEuro(const std::string& directory, std::vector<std::string> extra = {"--ja"}, std::string answer = "") {
  euro::PosixDisk disk;
  return RunEuro(directory, std::move(extra), std::move(answer), disk);
}

// Names and contents of everything in the directory, journal, copies and lock file included, so
// that comparing two snapshots also finds files that were added or removed.
std::map<std::string, std::string> Snapshot(const TemporaryDirectory& dir) {
  std::map<std::string, std::string> files;
  euro::PosixDisk disk;
  std::vector<std::string> names = disk.Names(dir.path()).value();
  for (const std::string& name : names) files[name] = dir.Read(name);
  return files;
}

// Reads the low byte first: E7 03 is 999. The casts to `uint8_t` matter where `char` is signed,
// since a byte above 0x7F would otherwise set all the higher bits.
uint16_t Get16(const std::string& bytes, size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); }

// The amounts of the table, as exact fractions give them (amount / 1.95583, halves upward): 0,
// the smallest, the largest, and those whose euro value lies closest to a half on either side.
struct Amount {
  uint16_t dm, euro;
};
// The close cases catch a rounding that is slightly off: 4118 DM are 2105.49997 and go down to
// 2105, 13461 DM are 6882.50001 and go up to 6883. 65535 is the largest amount the 16-bit field
// holds.
constexpr Amount kAmounts[] = {{0, 0},         {1, 1},         {2, 1},         {3, 2},
                               {98, 50},       {100, 51},      {999, 511},     {4118, 2105},
                               {13461, 6883},  {21697, 11093}, {22804, 11660}, {31040, 15870},
                               {40383, 20648}, {48619, 24858}, {57962, 29636}, {65534, 33507},
                               {65535, 33508}};

TEST(EuroConversion, EveryAmountOfEveryFileGoesToTheNearestEuroAndNothingElseChanges) {
  std::vector<formats::ReservationRecord> stays;
  std::vector<uint16_t> takings;
  for (size_t i = 0; i < std::size(kAmounts); ++i) {
    // The extras run through the table backwards, so the two amounts of a record differ in all but
    // the middle one and a mix-up of the fields shows.
    stays.push_back(Stay(int(i), kAmounts[i].dm, kAmounts[std::size(kAmounts) - 1 - i].dm));
    takings.push_back(kAmounts[i].dm);
  }
  std::string reservations = Stays(stays);
  std::optional<euro::ConvertedFile> converted = euro::ConvertReservations(reservations);
  ASSERT_TRUE(converted);
  ASSERT_EQ(converted->bytes.size(), reservations.size());
  EXPECT_EQ(converted->records, std::size(kAmounts));
  for (size_t i = 0; i < std::size(kAmounts); ++i) {
    const size_t at = i * formats::kReservationRecordSize;
    // In a reservation of 78 bytes the price stands at byte 54 and the extra amount at 56, two
    // bytes each.
    EXPECT_EQ(Get16(converted->bytes, at + 54), kAmounts[i].euro) << kAmounts[i].dm;
    EXPECT_EQ(Get16(converted->bytes, at + 56), kAmounts[std::size(kAmounts) - 1 - i].euro);
    // The conversion of the screens gives the same.
    EXPECT_EQ(formats::AmountInEuro(kAmounts[i].dm, formats::kCurrencyDM), kAmounts[i].euro);
    std::string before = reservations.substr(at, 78), after = converted->bytes.substr(at, 78);
    // With the four bytes of the two amounts cut out, the remaining 74 must be the same before and
    // after.
    before.replace(54, 4, "");
    after.replace(54, 4, "");
    EXPECT_EQ(after, before) << "record " << i;
  }
  // The totals add up amounts that are already rounded, which is not the same as converting the
  // sum. They need more than 16 bits: the two largest prices alone exceed 65535. The extras hold
  // the same amounts in another order, so their total is equal.
  uint64_t dm = 0, eu = 0;
  for (const Amount& a : kAmounts) dm += a.dm, eu += a.euro;
  EXPECT_EQ(converted->prices.dm, dm);
  EXPECT_EQ(converted->prices.euro, eu);
  EXPECT_EQ(converted->extras.euro, eu);

  std::string yearEnd = YearEnd(takings);
  std::optional<euro::ConvertedFile> year = euro::ConvertYearEnd(yearEnd);
  ASSERT_TRUE(year);
  for (size_t i = 0; i < std::size(kAmounts); ++i) {
    const size_t at = i * formats::kYearEndRecordSize;
    // A year-end record is 55 bytes long with the amount in the last two, so the first 53 must not
    // change.
    EXPECT_EQ(Get16(year->bytes, at + 53), kAmounts[i].euro);
    EXPECT_EQ(year->bytes.substr(at, 53), yearEnd.substr(at, 53));
  }

  for (uint16_t deposit : {uint16_t(0), uint16_t(1), uint16_t(100), uint16_t(999)}) {
    std::string knf = Configuration(0x3B, deposit);
    euro::ConvertedFile c = euro::ConvertConfiguration(knf);
    std::string expected = knf;
    // 0x3B with the euro bit 0x40 gives 0x7B. The deposit follows at bytes 64 and 65, low byte
    // first, and the rest of the file is expected unchanged.
    expected[63] = char(0x7B);
    uint16_t eu16 = formats::AmountInEuro(deposit, "DM");
    expected[64] = char(eu16 & 0xFF);
    expected[65] = char(eu16 >> 8);
    EXPECT_EQ(c.bytes, expected) << deposit;
  }
  // Files that are no whole number of records are not guessed at.
  EXPECT_FALSE(euro::ConvertReservations(reservations.substr(1)));
  EXPECT_FALSE(euro::ConvertYearEnd(yearEnd + "x"));
  // An empty file is a whole number of records, namely none, and converts.
  EXPECT_TRUE(euro::ConvertReservations(""));
}

TEST(EuroJournal, ReadsBackWhatItWroteAndNothingElse) {
  // A step names the new file and the file it replaces, then gives the new file's size, its check
  // value and the check value of the file to be replaced. 4294967295 is the largest value of 32
  // bits.
  std::vector<euro::JournalStep> steps = {{"DOBRANA.UMS", "DOBRANA.KNF", 107, 12345, 7},
                                          {"LISTEN.EU", "listen.dat", 156, 4294967295u, 0}};
  std::string text = euro::EncodeJournal(steps);
  std::optional<std::vector<euro::JournalStep>> back = euro::DecodeJournal(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[1].target, "listen.dat");
  EXPECT_EQ((*back)[1].check, 4294967295u);
  EXPECT_EQ((*back)[0].targetBefore, 7u);
  // The first two are journals cut short, without the last line break and without the closing
  // line. The others are an empty text, a name that leads out of the directory, a field too few, a
  // field too many and a number beyond 32 bits. A journal torn while being written must not be
  // acted on.
  for (std::string bad : {text.substr(0, text.size() - 1), text.substr(0, text.size() - 5), std::string(""),
                          std::string("dobrana-euro 1\n../x DOBRANA.KNF 1 2 3\nende\n"),
                          std::string("dobrana-euro 1\nA B 1 2\nende\n"), std::string("dobrana-euro 1\nA B 1 2 3 4\nende\n"),
                          std::string("dobrana-euro 1\nA B 1 99999999999 3\nende\n")}) {
    EXPECT_FALSE(euro::DecodeJournal(bad)) << bad;
  }
}

class EuroHouse : public ::testing::Test {
 protected:
  // A small DM house with all three data files.
  static void WriteSmallHouse(const TemporaryDirectory& dir) {
    // 0x3B lacks the bit 0x40, so this house counts as kept in DM.
    dir.Write("DOBRANA.KNF", Configuration(0x3B, 100));
    dir.Write("LISTEN.DAT", Stays({Stay(1, 85, 50), Stay(2, 100, 0), Stay(3, 65535, 1)}));
    dir.Write("LISTE.DAT", Stays({Stay(4, 3, 2)}));
    dir.Write("JEAR.DAT", YearEnd({595, 1164}));
    // A file the conversion does not know; the snapshots prove that it comes through unchanged.
    dir.Write("ADRESSEN.DAT", "the addresses are no business of the conversion");
  }
  void WriteSmallHouse() { WriteSmallHouse(dir_); }
  // What the conversion makes of each file, worked out record by record here.
  std::map<std::string, std::string> Expected() const { return Expected(Snapshot(dir_)); }
  // Decodes, converts and encodes each record again instead of calling the conversion under test,
  // so the two can disagree. The map is a copy and may be changed. A missing data file is skipped,
  // but the configuration must be present under this spelling, since its bytes are indexed
  // directly.
  static std::map<std::string, std::string> Expected(std::map<std::string, std::string> files) {
    auto eu = [](uint16_t dm) { return formats::AmountInEuro(dm, "DM"); };
    for (const char* name : {"LISTEN.DAT", "LISTE.DAT"}) {
      if (!files.count(name)) continue;
      std::string& bytes = files[name];
      // Steps through whole records only; the callers' files are multiples of 78 bytes.
      for (size_t at = 0; at < bytes.size(); at += 78) {
        formats::ReservationRecord r = formats::DecodeReservation(
            std::span<const uint8_t, 78>(reinterpret_cast<const uint8_t*>(bytes.data() + at), 78));
        r.price = eu(r.price);
        r.extraAmount = eu(r.extraAmount);
        bytes.replace(at, 78, Bytes(formats::EncodeReservation(r)));
      }
    }
    if (files.count("JEAR.DAT")) {
      std::string& bytes = files["JEAR.DAT"];
      for (size_t at = 0; at < bytes.size(); at += 55) {
        formats::YearEndRecord r = formats::DecodeYearEnd(
            std::span<const uint8_t, 55>(reinterpret_cast<const uint8_t*>(bytes.data() + at), 55));
        r.amount = eu(r.amount);
        bytes.replace(at, 55, Bytes(formats::EncodeYearEnd(r)));
      }
    }
    std::string& knf = files["DOBRANA.KNF"];
    // The expected configuration is patched in place: the euro bit at byte 63 and the deposit at
    // 64 and 65.
    knf[63] = char(uint8_t(knf[63]) | 0x40);
    uint16_t deposit = eu(Get16(knf, 64));
    knf[64] = char(deposit & 0xFF);
    knf[65] = char(deposit >> 8);
    return files;
  }
  // The house after a finished conversion: the converted files, the copies of the DM ones, and
  // nothing else (no journal, no new file left over, no lock).
  void ExpectConverted(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& expected) {
    ExpectConverted(dir_, before, expected);
  }
  // Every file whose contents change must leave its DM version under the same stem with ".DM", as
  // LISTEN.DM for LISTEN.DAT. A file that comes out the same is expected to leave no copy.
  static void ExpectConverted(const TemporaryDirectory& dir, const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& expected) {
    std::map<std::string, std::string> now = Snapshot(dir);
    std::map<std::string, std::string> wanted = expected;
    for (const std::string& name : kFiles) {
      if (before.count(name) && before.at(name) != expected.at(name))
        wanted[name.substr(0, name.find('.')) + ".DM"] = before.at(name);
    }
    std::set<std::string> names, wantedNames;
    for (auto& [n, b] : now) names.insert(n);
    for (auto& [n, b] : wanted) wantedNames.insert(n);
    // The names are compared as sets first, so that a leftover or missing file is reported by
    // name; the contents follow.
    EXPECT_EQ(names, wantedNames);
    for (auto& [name, bytes] : wanted) EXPECT_TRUE(now[name] == bytes) << name;
  }

  TemporaryDirectory dir_;
};

TEST_F(EuroHouse, ShowsTheTotalsAsksAndConvertsOnYes) {
  WriteSmallHouse();
  const auto before = Snapshot(dir_);
  const auto expected = Expected();

  // A plain no, the end of the input and a longer word for no all decline, and declining must not
  // change a byte.
  for (const char* answer : {"n\n", "", "nein\n"}) {
    Result declined = RunEuro(dir_.path(), {}, answer);
    EXPECT_EQ(declined.code, euro::kExitDeclined) << answer;
    EXPECT_NE(declined.out.find("Nichts umgestellt."), std::string::npos);
    EXPECT_EQ(Snapshot(dir_), before);
  }
  Result r = RunEuro(dir_.path(), {}, "j\n");
  ASSERT_EQ(r.code, euro::kExitDone) << r.error;
  // Counts and totals before and after: 65535 + 100 + 85 DM of prices are 33508 + 51 + 43 EUR.
  EXPECT_NE(r.out.find("Das Haus \"Haus am Mühlbach\""), std::string::npos) << r.out;
  // The extras show that amounts are rounded one by one: 50, 0 and 1 DM become 26, 0 and 1,
  // together 27 EUR, while 51 DM in one go would be 26.
  EXPECT_NE(r.out.find("  LISTEN.DAT  geschützte Reservierungen: 3 Aufenthalte\n"
                       "      Preise je Nacht      65.720 DM  ->     33.602 EUR\n"
                       "      Zusatzbeträge            51 DM  ->         27 EUR\n"),
            std::string::npos)
      << r.out;
  // 595 and 1164 DM become 304 and 595 EUR, 899 together.
  EXPECT_NE(r.out.find("  JEAR.DAT    Jahresabschluss: 2 Aufenthalte\n"
                       "      Beträge               1.759 DM  ->        899 EUR\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("      Anzahlung               100 DM  ->         51 EUR\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Umstellen (j/n) ? "), std::string::npos);
  EXPECT_NE(r.out.find("Vorlagen in Euro liegen auf der Installations-Diskette"), std::string::npos);
  ExpectConverted(before, expected);

  // The bit set by the first run stops the second, so no amount is divided twice.
  Result again = RunEuro(dir_.path());
  EXPECT_EQ(again.code, euro::kExitAlreadyEuro);
  EXPECT_NE(again.error.find("rechnet schon in Euro"), std::string::npos);
  ExpectConverted(before, expected);
}

TEST_F(EuroHouse, TheDemoHouseInDM) {
  // The demo program fills the house; its path comes in as a macro when the test is built, and a
  // nonzero status ends the test here.
  ASSERT_EQ(std::system((std::string(DOBRANA_DEMO_BIN) + " " + dir_.path() + "/demo >/dev/null").c_str()), 0);
  TemporaryDirectory& d = dir_;
  std::string knf = d.Read("demo/DOBRANA.KNF");
  knf[63] = char(uint8_t(knf[63]) & ~0x40);  // the same house, kept in DM
  d.Write("demo/DOBRANA.KNF", knf);
  std::string listen = d.Read("demo/LISTEN.DAT"), liste = d.Read("demo/LISTE.DAT");
  // With empty files the loops below would compare nothing and pass.
  ASSERT_GT(listen.size(), 0u);
  ASSERT_GT(liste.size(), 0u);

  Result r = RunEuro(d.File("demo"));
  ASSERT_EQ(r.code, euro::kExitDone) << r.error;
  for (auto [name, old] : {std::pair{"LISTEN.DAT", listen}, std::pair{"LISTE.DAT", liste}}) {
    std::string now = d.Read(std::string("demo/") + name);
    ASSERT_EQ(now.size(), old.size());
    for (size_t at = 0; at < old.size(); at += 78) {
      for (size_t field : {size_t(54), size_t(56)})
        EXPECT_EQ(Get16(now, at + field), formats::AmountInEuro(Get16(old, at + field), "DM")) << name;
    }
    // The copy must hold the file exactly as it was before the run.
    EXPECT_EQ(d.Read(std::string("demo/") + std::string(name).substr(0, std::string(name).find('.')) + ".DM"), old);
  }
  std::string converted = d.Read("demo/DOBRANA.KNF");
  EXPECT_EQ(uint8_t(converted[63]), uint8_t(knf[63]) | 0x40);
  EXPECT_EQ(Get16(converted, 64), formats::AmountInEuro(Get16(knf, 64), "DM"));
}

TEST_F(EuroHouse, AGeneratedHouseOfTwoThousandStays) {
  // A fixed seed, and a generator whose sequence the C++ standard lays down, give the same house
  // on every run.
  std::mt19937 random(2027);
  std::vector<formats::ReservationRecord> stays;
  uint64_t dm = 0, eu = 0;
  for (int i = 0; i < 2000; ++i) {
    // Covers the full range of the 16-bit field, 0 to 65535.
    uint16_t price = uint16_t(random() % 65536);
    stays.push_back(Stay(i, price, uint16_t(random() % 200)));
    dm += price;
    // Adds the single rounded amounts, as the program's own total does.
    eu += formats::AmountInEuro(price, "DM");
  }
  dir_.Write("DOBRANA.KNF", Configuration(0x09, 250));
  dir_.Write("LISTEN.DAT", Stays(stays));
  std::vector<uint16_t> takings;
  for (int i = 0; i < 700; ++i) takings.push_back(uint16_t(random() % 65536));
  dir_.Write("JEAR.DAT", YearEnd(takings));
  const auto before = Snapshot(dir_);
  const auto expected = Expected();
  Result r = RunEuro(dir_.path());
  ASSERT_EQ(r.code, euro::kExitDone) << r.error;
  // The program groups thousands with a dot, so the 2000 stays appear as "2.000".
  EXPECT_NE(r.out.find("2.000 Aufenthalte"), std::string::npos);
  EXPECT_NE(r.out.find(euro::GermanNumber(dm) + " DM  ->  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(euro::GermanNumber(eu) + " EUR"), std::string::npos) << r.out;
  // A missing data file is reported and passed over; it does not stop the conversion.
  EXPECT_NE(r.out.find("LISTE.DAT   fehlt: nichts umzustellen"), std::string::npos) << r.out;
  ExpectConverted(before, expected);
}

TEST_F(EuroHouse, RefusalsHaveTheirOwnExitCodesAndTouchNothing) {
  // A refusal: how to fill an empty directory, and the exit code and part of the message it must
  // lead to.
  struct Case {
    const char* what;
    std::function<void(const TemporaryDirectory&)> prepare;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"already in euro", [](auto& d) { d.Write("DOBRANA.KNF", Configuration(0x49, 50)); }, euro::kExitAlreadyEuro,
       "rechnet schon in Euro"},
      {"no house", [](auto& d) { d.Write("LISTEN.DAT", Stays({Stay(1, 5, 5)})); }, euro::kExitNoHouse,
       "DOBRANA.KNF fehlt"},
      {"configuration of the wrong size", [](auto& d) { d.Write("DOBRANA.KNF", std::string(106, '\0')); },
       euro::kExitNoHouse, "hat 106 Bytes statt 107"},
      {"damaged reservations",
       [](auto& d) {
         d.Write("DOBRANA.KNF", Configuration(0x09, 50));
         // One record of 78 bytes and a stray one make 79, which is no whole number of records.
         d.Write("LISTE.DAT", Stays({Stay(1, 5, 5)}) + "x");
       },
       euro::kExitCheckFirst, "LISTE.DAT ist beschädigt: 79 Bytes"},
      {"DOBRANA ended inside a critical section", [](auto& d) { d.Write("DOBRANA.KNF", Configuration(0x09, 50, 255)); },
       euro::kExitCheckFirst, "mitten im Schreiben"},
  };
  for (const Case& c : cases) {
    // Each case gets a directory of its own, so no file of one case can decide the next.
    TemporaryDirectory d;
    c.prepare(d);
    const auto before = Snapshot(d);
    Result r = RunEuro(d.path());
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    // Equal snapshots mean that a refused run leaves neither a lock file nor a copy behind.
    EXPECT_EQ(Snapshot(d), before) << c.what;
  }
  EXPECT_EQ(RunEuro(dir_.path() + "/missing").code, euro::kExitNoHouse);
  EXPECT_EQ(RunEuro(dir_.path(), {}).code, euro::kExitNoHouse);  // an empty directory
  // These are errors in the call itself: no directory name, an unknown option, and three names
  // where one is expected.
  EXPECT_EQ(RunEuro("", {"--ja"}).code, euro::kExitUsage);
  EXPECT_EQ(RunEuro(dir_.path(), {"--nein"}).code, euro::kExitUsage);
  EXPECT_EQ(RunEuro(dir_.path(), {"a", "b"}).code, euro::kExitUsage);
  // Help succeeds although the directory holds no house, and it gives the usage in German and in
  // English.
  Result help = RunEuro(dir_.path(), {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Aufruf: dobrana-euro [--ja] VERZEICHNIS"), std::string::npos);
  EXPECT_NE(help.out.find("Usage: dobrana-euro [--ja] DIRECTORY"), std::string::npos);
}

TEST_F(EuroHouse, ARunningDobranaKeepsTheHouse) {
  WriteSmallHouse();
  const auto before = Snapshot(dir_);
  {
    // The test itself holds the lock under the name DOBRANA, so the message has to name this very
    // process.
    house::HouseLock dobrana = house::HouseLock::Take(dir_.path(), "DOBRANA");
    ASSERT_EQ(dobrana.outcome(), house::HouseLock::Outcome::Held);
    Result r = RunEuro(dir_.path());
    EXPECT_EQ(r.code, house::kExitHouseInUse);
    EXPECT_NE(r.error.find("wird gerade von DOBRANA benutzt (Prozess " + std::to_string(getpid())), std::string::npos)
        << r.error;
    EXPECT_EQ(Snapshot(dir_).size(), before.size() + 1);  // its lock file
  }
  // Giving up the lock at the end of the block also removes its file, and the next run can then
  // take the house.
  EXPECT_EQ(Snapshot(dir_), before);
  EXPECT_EQ(RunEuro(dir_.path()).code, euro::kExitDone);
}

// The host's disk, cut off at the n-th call that changes something.
class CutDisk : public euro::PosixDisk {
 public:
  // Where the cut strikes is a step number, counted from 1 over all the overridden calls together.
  enum class Cut {
    kKill,      // the process dies there (a write goes half way first)
    kFullDisk,  // from there on no new file and no byte more fit
    kFailure,   // that one call fails, the rest work
  };
  CutDisk(Cut cut, int at) : cut_(cut), at_(at) {}
  // After a run this tells how many steps it took. A cut placed beyond that number never struck,
  // which is how the loops find their end.
  int steps() const { return step_; }

  // Create returns a handle or a negative error number, so the error is negated here; the other
  // calls return it as a positive number.
  int Create(const std::string& path, unsigned mode) override {
    if (int e = Step()) return -e;
    return PosixDisk::Create(path, mode);
  }
  int Write(int handle, std::string_view bytes) override {
    // Counted here and not through `Step`, because a cut write first puts half of its bytes on the
    // disk. Of 107 bytes, 53 would arrive.
    if (Reached()) {
      std::string_view half = bytes.substr(0, bytes.size() / 2);
      if (cut_ == Cut::kKill) {
        PosixDisk::Write(handle, half);
        Die();
      }
      if (cut_ == Cut::kFullDisk) PosixDisk::Write(handle, half);
      // A full disk and a failing device are told apart by the error number, as a real system
      // would report them.
      return cut_ == Cut::kFullDisk ? ENOSPC : EIO;
    }
    return PosixDisk::Write(handle, bytes);
  }
  int Sync(int handle) override {
    if (int e = Step()) return e;
    return PosixDisk::Sync(handle);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (int e = Step()) return e;
    return PosixDisk::Rename(from, to);
  }
  int Remove(const std::string& path) override {
    if (int e = Step()) return e;
    return PosixDisk::Remove(path);
  }
  int SyncDirectory(const std::string& directory) override {
    if (int e = Step()) return e;
    return PosixDisk::SyncDirectory(directory);
  }

 private:
  // Counts a step; true when this one is cut off.
  bool Reached() {
    // Raises the count on every call, so each disk operation may ask only once; a second question
    // would shift all later steps.
    ++step_;
    // A full disk stays full from this step on, while the other two cuts strike just once.
    if (cut_ == Cut::kFullDisk) return step_ >= at_;
    return step_ == at_;
  }
  // The error a cut-off step other than a write gives; a full disk stops only what needs room.
  int Step() {
    bool reached = Reached();
    if (!reached) return 0;
    if (cut_ == Cut::kKill) Die();
    // With a full disk a rename, a removal or a flush still works, so the caller goes on.
    return cut_ == Cut::kFailure ? EIO : 0;
  }
  [[noreturn]] static void Die() {
    // SIGKILL cannot be caught, so no destructor or clean-up runs, as in a crash. The exit after
    // it is a fallback that keeps the promise of `[[noreturn]]`.
    raise(SIGKILL);
    _exit(99);
  }
  Cut cut_;
  int at_;
  int step_ = 0;
};

// Adds that no new file can be created once a write has run out of room. Up to that first failing
// write, creating files still works.
class FullDisk : public CutDisk {
 public:
  using CutDisk::CutDisk;
  int Create(const std::string& path, unsigned mode) override {
    int handle = CutDisk::Create(path, mode);
    // The file has already been made at this point, so it is closed and removed again. The base
    // class's Remove is called directly, which keeps this from counting as a step.
    return handle >= 0 && full_ ? (Close(handle), euro::PosixDisk::Remove(path), -ENOSPC) : handle;
  }
  int Write(int handle, std::string_view bytes) override {
    int e = CutDisk::Write(handle, bytes);
    if (e == ENOSPC) full_ = true;
    return e;
  }

 private:
  bool full_ = false;
};

// After a cut: the house is the DM one, untouched, or the conversion is decided (the journal is
// there) and DOBRANA, started on it, is warned by the configuration's termination code until the
// euro configuration is in place, or it is wholly converted.
void ExpectWhole(const std::map<std::string, std::string>& now, const std::map<std::string, std::string>& before,
                 const std::map<std::string, std::string>& expected, const std::string& what) {
  // True only if all four files are present and all of them are in that one state; a mixture makes
  // both false.
  bool dm = true, eu = true;
  for (const std::string& name : kFiles) {
    dm = dm && now.count(name) && now.at(name) == before.at(name);
    eu = eu && now.count(name) && now.at(name) == expected.at(name);
  }
  // A mixture is allowed only while the journal can still finish it and byte 66 of the
  // configuration, the termination code, holds 255. Without a journal there must be no mixture.
  if (now.count(euro::kJournalName)) {
    ASSERT_TRUE(now.count("DOBRANA.KNF")) << what;
    EXPECT_TRUE(dm || eu || uint8_t(now.at("DOBRANA.KNF")[66]) == 255) << what;
  } else {
    EXPECT_TRUE(dm || eu) << what;
  }
}

TEST_F(EuroHouse, CutOffAtAnyWriteTheHouseStaysWholeAndTheNextRunCompletes) {
  WriteSmallHouse();
  const auto before = Snapshot(dir_);
  const auto expected = Expected();
  const TemporaryDirectory original;
  for (auto& [name, bytes] : before) original.Write(name, bytes);

  // Deletes everything, including journal, copies and lock, before writing the DM files again, so
  // each step starts from the same house.
  auto restore = [&] {
    for (auto& [name, bytes] : Snapshot(dir_)) unlink(dir_.File(name).c_str());
    for (auto& [name, bytes] : before) dir_.Write(name, bytes);
  };

  // Killed at every step: a child process dies there, the parent looks at what it left.
  int kills = 0;
  // Has no upper limit: the loop ends with the first child that reaches the end of the conversion
  // without being killed.
  for (int at = 1;; ++at) {
    restore();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The cut has to happen in the child, since the signal ends the whole process.
      CutDisk disk(CutDisk::Cut::kKill, at);
      Result r = RunEuro(dir_.path(), {"--ja"}, "", disk);
      // 100 means converted and 101 any other result. `_exit` leaves without running the test
      // program's own clean-up a second time.
      _exit(r.code == 0 ? 100 : 101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 100) << "step " << at;
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++kills;
    const std::string what = "killed at step " + std::to_string(at);
    // Taken before the next run, because that run changes the directory.
    const auto now = Snapshot(dir_);
    ExpectWhole(now, before, expected, what);
    // Killed after the journal was gone: converted, and the next run says so.
    const bool finished = !now.count(euro::kJournalName) && now.at("DOBRANA.KNF") == expected.at("DOBRANA.KNF");
    // Runs on the unharmed disk in the parent. It must finish or repeat the conversion from
    // whatever the dead child left, without outside help.
    Result rerun = RunEuro(dir_.path());
    ASSERT_EQ(rerun.code, finished ? euro::kExitAlreadyEuro : euro::kExitDone) << what << ": " << rerun.error;
    ExpectConverted(before, expected);
    // Stops at the first bad step, so that the same mistake is not reported again for each later
    // one.
    if (HasFailure()) return;
  }
  // Copies, new files, journal (each: create, write, flush, rename, flush the directory), the
  // renames into place with theirs, and the journal's removal.
  EXPECT_GT(kills, 50);

  for (CutDisk::Cut cut : {CutDisk::Cut::kFullDisk, CutDisk::Cut::kFailure}) {
    for (int at = 1;; ++at) {
      restore();
      std::unique_ptr<CutDisk> disk = cut == CutDisk::Cut::kFullDisk ? std::make_unique<FullDisk>(cut, at)
                                                                       : std::make_unique<CutDisk>(cut, at);
      Result r = RunEuro(dir_.path(), {"--ja"}, "", *disk);
      const std::string what = std::string(cut == CutDisk::Cut::kFullDisk ? "full disk" : "failure") + " at step " +
                               std::to_string(at) + ": " + r.error;
      // The cut lay beyond the last step and never struck, so this run must succeed, and the loop
      // is over.
      if (at > disk->steps()) {
        ASSERT_EQ(r.code, euro::kExitDone) << what;
        break;
      }
      const auto now = Snapshot(dir_);
      ExpectWhole(now, before, expected, what);
      // The run may report success in spite of a cut, but then the house must be completely
      // converted.
      if (r.code == euro::kExitDone) {
        // Only a step whose failure does not matter: the last flush, or a leftover's removal.
        ExpectConverted(before, expected);
        continue;
      }
      // A run that fails must be in one of two states: without a journal the house is still in DM
      // and says so, with one the message asks for another run.
      EXPECT_EQ(r.code, euro::kExitFailed) << what;
      if (!now.count(euro::kJournalName)) {
        // Taken back: nothing of the conversion is left but complete copies of the DM files.
        for (auto& [name, bytes] : now) {
          // Only the DM copies may stay besides the original files; a new file in euro or a marked
          // configuration may not.
          bool copy = name.size() > 3 && name.substr(name.size() - 3) == ".DM";
          EXPECT_TRUE(before.count(name) || copy) << what << " left " << name;
        }
        EXPECT_NE(r.error.find("das Haus rechnet weiter in DM"), std::string::npos) << what;
      } else {
        EXPECT_NE(r.error.find("noch einmal auf"), std::string::npos) << what;
      }
      // With the disk in order again one more run is enough, from either of the two states.
      Result rerun = RunEuro(dir_.path());
      ASSERT_EQ(rerun.code, euro::kExitDone) << what << ": " << rerun.error;
      ExpectConverted(before, expected);
      if (HasFailure()) return;
    }
  }
}

TEST_F(EuroHouse, ADamagedJournalOrNewFileIsNotGuessedAt) {
  WriteSmallHouse();
  const auto before = Snapshot(dir_);
  // Breaks off in the middle of a step and lacks the closing line, so the run must refuse and not
  // act on the part it can read.
  dir_.Write(euro::kJournalName, "dobrana-euro 1\nLISTEN.EU LISTEN.DAT 10");
  Result r = RunEuro(dir_.path());
  EXPECT_EQ(r.code, euro::kExitFailed);
  EXPECT_NE(r.error.find("EURO.JNL ist beschädigt"), std::string::npos) << r.error;
  // A new file that is not what the journal says it wrote stays where it is.
  dir_.Write("LISTEN.EU", "not the converted file");
  // The journal itself is sound here. The 22 bytes given are the true length of the file's text
  // and the target's check value is right, so only the check value of the new file can give the
  // difference away.
  dir_.Write(euro::kJournalName,
             euro::EncodeJournal({{"LISTEN.EU", "LISTEN.DAT", 22, euro::CheckValue("something else"),
                                   euro::CheckValue(before.at("LISTEN.DAT"))}}));
  r = RunEuro(dir_.path());
  EXPECT_EQ(r.code, euro::kExitFailed);
  EXPECT_NE(r.error.find("LISTEN.EU ist nicht, was die Umstellung geschrieben hat"), std::string::npos) << r.error;
  auto now = Snapshot(dir_);
  // Neither the target nor the doubtful file may be touched, so that a person can still look at
  // both.
  EXPECT_EQ(now["LISTEN.DAT"], before.at("LISTEN.DAT"));
  EXPECT_EQ(now["LISTEN.EU"], "not the converted file");
}

// Fails the rename of one new file into its place; everything before it happened.
class StopBefore : public euro::PosixDisk {
 public:
  // Give the name with its leading slash; it is compared with the end of the full path, so the
  // slash ties it to a whole file name.
  explicit StopBefore(std::string staged) : staged_(std::move(staged)) {}
  int Rename(const std::string& from, const std::string& to) override {
    // The length is tested first, since for a shorter path the subtraction would wrap round and
    // `substr` would throw.
    if (from.size() >= staged_.size() && from.substr(from.size() - staged_.size()) == staged_) return EIO;
    return PosixDisk::Rename(from, to);
  }

 private:
  std::string staged_;
};

// A DOBRANA started on a house whose conversion was cut off and that writes DM data there: what it
// wrote is never overwritten by the new files of the old data.
TEST_F(EuroHouse, DataWrittenAfterTheCutAreNeverOverwritten) {
  // Cut off after the journal, before anything was put in place: the house is in DM, DOBRANA starts
  // without a warning and saves a new stay. The next run takes the old conversion back and converts
  // the data of now.
  WriteSmallHouse();
  {
    // The marked configuration is the first file to be moved into place, so stopping here leaves
    // the journal written and all the DM files as they were.
    StopBefore disk("/DOBRANA.UMS");
    Result cut = RunEuro(dir_.path(), {"--ja"}, "", disk);
    ASSERT_EQ(cut.code, euro::kExitFailed);
    ASSERT_TRUE(Snapshot(dir_).count(euro::kJournalName));
  }
  // Replaces stays 2 and 3 by a new stay 9, as DOBRANA would after a day's work. The staged
  // LISTEN.EU is now out of date.
  dir_.Write("LISTEN.DAT", Stays({Stay(1, 85, 50), Stay(9, 196, 0)}));
  auto before = Snapshot(dir_);
  // Removes what the broken run left from the snapshot, so that the expectation is worked out from
  // the DM data of now and not from the old conversion.
  for (const char* leftover : {euro::kJournalName, euro::kMarkedConfigurationName, "LISTEN.EU", "LISTE.EU", "JEAR.EU",
                               "DOBRANA.EU", "LISTEN.DM", "LISTE.DM", "JEAR.DM", "DOBRANA.DM"})
    before.erase(leftover);
  const auto expected = Expected(before);
  Result r = RunEuro(dir_.path());
  ASSERT_EQ(r.code, euro::kExitDone) << r.error;
  EXPECT_NE(r.out.find("zurückgenommen"), std::string::npos) << r.out;
  // The second record starts at byte 78 and its price is 54 further on; 196 / 1.95583 is 100.2, so
  // 100.
  EXPECT_EQ(Get16(Snapshot(dir_)["LISTEN.DAT"], 78 + 54), 100);  // the new stay's 196 DM
  ExpectConverted(before, expected);

  // Cut off after the first data file was put in place: DOBRANA warns (the termination code), the
  // owner goes on all the same and changes another file. The conversion is not finished over it.
  TemporaryDirectory other;
  WriteSmallHouse(other);
  {
    // Stops one file later: LISTEN.DAT is already in euro, LISTE.DAT still in DM, so the old
    // conversion can no longer be taken back as if nothing had happened.
    StopBefore disk("/LISTE.EU");
    ASSERT_EQ(RunEuro(other.path(), {"--ja"}, "", disk).code, euro::kExitFailed);
  }
  EXPECT_EQ(uint8_t(other.Read("DOBRANA.KNF")[66]), 255);
  // The file no longer matches the check value the journal keeps for it. Moving the staged file
  // over it would lose stay 5.
  other.Write("LISTE.DAT", Stays({Stay(4, 3, 2), Stay(5, 7, 7)}));
  const auto cut = Snapshot(other);
  r = RunEuro(other.path());
  EXPECT_EQ(r.code, euro::kExitCheckFirst);
  EXPECT_NE(r.error.find("LISTE.DAT ist geändert worden"), std::string::npos) << r.error;
  // The half-converted house, its journal included, stays as it was until somebody has looked at
  // it.
  EXPECT_EQ(Snapshot(other), cut);
}

TEST_F(EuroHouse, FilesInAnotherLetterCaseAreFoundAndKeepTheirNames) {
  dir_.Write("dobrana.knf", Configuration(0x09, 10));
  dir_.Write("Listen.dat", Stays({Stay(1, 200, 20)}));
  Result r = RunEuro(dir_.path());
  ASSERT_EQ(r.code, euro::kExitDone) << r.error;
  auto now = Snapshot(dir_);
  // 200 / 1.95583 is 102.3, so 102.
  EXPECT_EQ(Get16(now["Listen.dat"], 54), 102);
  EXPECT_EQ(uint8_t(now["dobrana.knf"][63]), 0x49);
  // The copy gets its name in capitals even where the data file is spelt differently, while the
  // data file keeps its own spelling.
  EXPECT_TRUE(now.count("LISTEN.DM"));
  EXPECT_FALSE(now.count("LISTEN.DAT"));
}

}  // namespace
