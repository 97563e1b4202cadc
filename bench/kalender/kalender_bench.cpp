// dobrana-kalender on a large house: the export of 10,000 stays and the import of 1,000 bookings,
// each as the command runs it (read, compute, replace the files), beside the floor of reading and
// writing the same files with nothing in between.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/address_format.h"
#include "formats/configuration_format.h"
#include "formats/reservation_format.h"
#include "tools/kalender/command.h"
#include "tools/kalender/house.h"

namespace {

// Times the calendar command's export and import on one generated house, beside floors that read
// the same files and replace files with the same contents. All the benchmarks share the house that
// House() builds on first use: its constructor writes the files to a temporary directory and keeps
// the stays and addresses in memory, from which Reset() restores them. An import changes those
// files, so each one follows a Reset() outside the timing; the export benchmarks do no Reset() and
// are registered ahead of the import. Each floor first runs the real command once, untimed, to get
// the bytes it will write.
constexpr int kStays = 10000;
constexpr int kCustomers = 2000;
constexpr int kBookings = 1000;

// Binary mode keeps the CRLF line ends and record bytes as they are; a file that cannot be opened
// gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
// The temporary stream truncates the file and closes it at the end of the statement, so the next
// step finds the bytes written.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A house of nine flats with 10,000 stays of a week each, back to back, from 2027 on, 2,000
// customers; and a portal calendar of 1,000 new bookings of flat 1 after its last stay.
struct BigHouse {
  std::string dir, calendar;
  // Contents of LISTEN.DAT and ADRESSEN.DAT, not paths, unlike the two strings above.
  std::string stays, addresses;
  BigHouse() {
    // mkdtemp writes the chosen name into this array, so it must be a modifiable copy and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kalender-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    formats::ConfigurationRecord configuration;
    configuration.houseName = "Haus Seeblick";
    configuration.numberOfFlats = 9;
    configuration.flags = formats::knf::flag::kEuro;
    formats::ConfigurationBytes knf = formats::EncodeConfiguration(configuration);
    Put(dir + "/DOBRANA.KNF", std::string(knf.begin(), knf.end()));
    std::map<int32_t, std::string> entries;
    for (int32_t c = 1; c <= kCustomers; ++c)
      entries[c] = "Gast" + std::string(1, char('a' + c % 26)) + ", Vorname, Weg 1, 12345 Ort, 0511/" +
                   std::to_string(100000 + c) + ", , , , , , , 1, ";
    addresses = formats::EncodeAddressFile(entries);
    Put(dir + "/ADRESSEN.DAT", addresses);
    kalender::Day start = kalender::Day(std::chrono::year(2027) / 1 / 1);
    for (int i = 0; i < kStays; ++i) {
      // Nine stays fill a week, one per flat: i = 0 to 8 are flats 1 to 9 in week 0, and i = 9 is
      // flat 1 again, arriving on 8 January, the day stay 0 departs.
      int flat = 1 + i % 9;
      kalender::Day arrival = start + std::chrono::days(7 * (i / 9));
      formats::ReservationRecord stay;
      // Wraps at the number of customers, so the numbers run from 1 to 2000, each has an address
      // entry above and each gets five stays.
      stay.customerNumber = std::to_string(1 + i % kCustomers);
      stay.surname = "Gast";
      // One character holds the flat, so this works for flats 1 to 9 only.
      stay.flat = char('0' + flat);
      stay.arrival = kalender::RecordOf(arrival);
      stay.departure = kalender::RecordOf(arrival + std::chrono::days(7));
      stay.price = 60;
      stay.p = '2';
      formats::ReservationBytes bytes = formats::EncodeReservation(stay);
      stays.append(bytes.begin(), bytes.end());
    }
    Put(dir + "/LISTEN.DAT", stays);
    std::string ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ferienportal Inc//Hosting Calendar "
        "0.8.8//EN\r\nCALSCALE:GREGORIAN\r\n";
    // 10000 / 9 is 1111, and the one stay left over (i = 9999) puts flat 1 in week 1111 too. It
    // departs 7 * 1112 days after the start, which is the first day free for a booking.
    kalender::Day after = start + std::chrono::days(7 * (kStays / 9 + 1));
    for (int b = 0; b < kBookings; ++b) {
      // Three nights every four days: booking 0 takes days 0 to 3 and booking 1 starts on day 4,
      // so no two overlap.
      kalender::Day arrival = after + std::chrono::days(4 * b);
      // Drops the separators from the ISO date, 2027-01-08 becoming 20270108, the form a DATE
      // value has in iCalendar.
      auto date = [](kalender::Day day) {
        std::string iso = kalender::IsoDate(day);
        return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
      };
      // DTEND is the day of departure and not a night of the stay. The line break followed by a
      // space inside the description is iCalendar folding, which a reader must undo to join the
      // two halves.
      ics += "BEGIN:VEVENT\r\nDTEND;VALUE=DATE:" + date(arrival + std::chrono::days(3)) +
             "\r\nDTSTART;VALUE=DATE:" + date(arrival) + "\r\nUID:" + std::to_string(b) +
             "-1418fb94e984-4a1f@ferienportal.example\r\nDESCRIPTION:Reservation URL: "
             "https://ferienportal.example/hosting/reservat\r\n"
             " ions/details/HM" +
             std::to_string(b) +
             "\\nPhone Number (Last 4 Digits): 1234\r\nSUMMARY:Reserved\r\n"
             "END:VEVENT\r\n";
    }
    ics += "END:VCALENDAR\r\n";
    calendar = dir + "/all_day.ics";
    Put(calendar, ics);
  }
  ~BigHouse() { std::filesystem::remove_all(dir); }
  void Reset() const {
    Put(dir + "/LISTEN.DAT", stays);
    Put(dir + "/ADRESSEN.DAT", addresses);
    // The constructor does not make this file; removing one that is absent is no error, so Reset()
    // also works before the first import.
    std::filesystem::remove(dir + "/KALENDER.IMP");
  }
};

const BigHouse& House() {
  static BigHouse house;
  return house;
}

// The command's output goes to string streams, which keeps the terminal out of the timing, and the
// fixed time gives every run the same input.
int Run(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  kalender::Environment environment;
  environment.now = 1800000000;
  return kalender::RunKalender(arguments, out, err, environment);
}

// Argument 1: --intern (names, telephone, amounts), 0: the public form.
std::vector<std::string> ExportCommand(const BigHouse& house, bool intern) {
  std::vector<std::string> command = {"export", house.dir, "--out", house.dir + "/out.ics"};
  if (intern) command.push_back("--intern");
  return command;
}

void BM_Export10000Stays(benchmark::State& state) {
  const BigHouse& house = House();
  const std::vector<std::string> command = ExportCommand(house, state.range(0) != 0);
  for (auto _ : state)
    if (Run(command) != 0) state.SkipWithError("export");
  state.counters["stays"] = kStays;
}
BENCHMARK(BM_Export10000Stays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: reading the three files the export reads and replacing a file of its output's size.
void BM_ExportFloor(benchmark::State& state) {
  const BigHouse& house = House();
  // Makes the output in the form the argument selects, so this floor does not depend on the export
  // benchmark having run.
  Run(ExportCommand(house, state.range(0) != 0));
  const std::string output = Slurp(house.dir + "/out.ics");
  for (auto _ : state) {
    std::string bytes, error;
    bool present = false;
    for (const char* name : {"DOBRANA.KNF", "LISTEN.DAT", "ADRESSEN.DAT"})
      kalender::ReadWholeFile(house.dir + "/" + name, bytes, present, error);
    kalender::ReplaceFile(house.dir + "/floor.ics", output, kalender::SystemFileOps(), error);
  }
}
BENCHMARK(BM_ExportFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Import1000Bookings(benchmark::State& state) {
  const BigHouse& house = House();
  for (auto _ : state) {
    // Without the restored files, every iteration after the first would import bookings that had
    // been imported already.
    state.PauseTiming();
    house.Reset();
    state.ResumeTiming();
    if (Run({"import", house.dir, "--wohnung", "1", house.calendar, "--eintragen"}) != 0) state.SkipWithError("import");
  }
  state.counters["bookings"] = kBookings;
}
BENCHMARK(BM_Import1000Bookings)->Unit(benchmark::kMillisecond);

// The floor: reading the calendar and the house's files, replacing the three files the import
// writes with their new contents.
void BM_ImportFloor(benchmark::State& state) {
  const BigHouse& house = House();
  house.Reset();
  Run({"import", house.dir, "--wohnung", "1", house.calendar, "--eintragen"});
  // Must be read before the loop, whose Reset() puts back the old contents and removes
  // KALENDER.IMP.
  const std::string stays = Slurp(house.dir + "/LISTEN.DAT"), addresses = Slurp(house.dir + "/ADRESSEN.DAT"),
                    imported = Slurp(house.dir + "/KALENDER.IMP");
  for (auto _ : state) {
    state.PauseTiming();
    // As in the timed import, KALENDER.IMP is absent at the start, so the floor also looks for it
    // in vain and then creates it.
    house.Reset();
    state.ResumeTiming();
    std::string bytes, error;
    bool present = false;
    for (std::string name : {"DOBRANA.KNF", "LISTEN.DAT", "ADRESSEN.DAT", "KALENDER.IMP", "all_day.ics"})
      kalender::ReadWholeFile(house.dir + "/" + name, bytes, present, error);
    kalender::ReplaceFile(house.dir + "/ADRESSEN.DAT", addresses, kalender::SystemFileOps(), error);
    kalender::ReplaceFile(house.dir + "/LISTEN.DAT", stays, kalender::SystemFileOps(), error);
    kalender::ReplaceFile(house.dir + "/KALENDER.IMP", imported, kalender::SystemFileOps(), error);
  }
}
BENCHMARK(BM_ImportFloor)->Unit(benchmark::kMillisecond);

}  // namespace
