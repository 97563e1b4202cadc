/*
 * Creates a throwaway directory under /tmp, fills it with encoded data files and reads calendars
 * back through an external Python script. The constructor makes the directory, the file methods
 * reach into it through File(), and the destructor removes it with its contents. The three typed
 * writers encode their data and hand the bytes to Write, which replaces the file. The free
 * functions build records and address texts for those writers, and StaysIn turns written
 * reservation bytes back into records.
 */
#include "house_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/address_format.h"
#include "formats/configuration_format.h"

namespace kalender_testing {

HouseDirectory::HouseDirectory() {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array, and path_
  // can take its value only after the call.
  char pattern[] = "/tmp/kalender-test-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
  path_ = pattern;
}

HouseDirectory::~HouseDirectory() {
  // The error_code overload keeps a failed removal from throwing; an exception leaving a
  // destructor would end the whole test program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string HouseDirectory::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::stringstream bytes;
  // From a file that did not open this inserts nothing and merely sets failbit on the
  // stringstream, so a missing and an empty file both give "". Exists() tells them apart.
  bytes << in.rdbuf();
  return bytes.str();
}

void HouseDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool HouseDirectory::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

void HouseDirectory::WriteConfiguration(int flats, bool euro, const std::string& houseName) const {
  formats::ConfigurationRecord configuration;
  configuration.codeword = formats::ScrambleCodeword("geheim", "");
  configuration.houseName = houseName;
  configuration.accountingYear = 2027;
  configuration.numberOfFlats = uint8_t(flats);
  configuration.flags = uint8_t(formats::knf::flag::kPrintIntern | (euro ? formats::knf::flag::kEuro : 0));
  formats::ConfigurationBytes bytes = formats::EncodeConfiguration(configuration);
  Write("DOBRANA.KNF", std::string(bytes.begin(), bytes.end()));
}

void HouseDirectory::WriteStays(const std::vector<formats::ReservationRecord>& stays) const {
  // Records lie end to end with no header or separator, in the order given; nothing is sorted
  // here, so the caller supplies the order by arrival.
  std::string bytes;
  for (const formats::ReservationRecord& stay : stays) {
    formats::ReservationBytes record = formats::EncodeReservation(stay);
    bytes.append(record.begin(), record.end());
  }
  Write("LISTEN.DAT", bytes);
}

void HouseDirectory::WriteAddresses(const std::map<int32_t, std::string>& entries) const {
  Write("ADRESSEN.DAT", formats::EncodeAddressFile(entries));
}

formats::ReservationRecord Stay(const std::string& number, const std::string& surname, int flat,
                                formats::DateRecord arrival, formats::DateRecord departure, uint16_t price,
                                char persons, uint16_t extra) {
  formats::ReservationRecord stay;
  stay.customerNumber = number;
  stay.surname = surname;
  // The flat is stored as a digit character: 2 becomes '2'. Only 0 to 9 give a digit.
  stay.flat = char('0' + flat);
  stay.arrival = arrival;
  stay.departure = departure;
  stay.price = price;
  stay.p = persons;
  stay.extraAmount = extra;
  return stay;
}

std::string AddressText(const std::string& surname, const std::string& firstName, const std::string& telephone,
                        char salutation) {
  // Seven separators after the telephone leave six empty fields, which makes the salutation the
  // twelfth field.
  return surname + ", " + firstName + ", Weg 1, 12345 Ort, " + telephone + ", , , , , , , " + salutation + ", ";
}

std::vector<ReadEvent> ReadByPython(const std::string& file) {
  std::vector<ReadEvent> events;
  std::string command = std::string(KALENDER_PYTHON) + " " + KALENDER_TEST_DIR + "/read_calendar.py '" + file + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return events;
  }
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The output is read to its end first, so the script cannot block on a full pipe while pclose
  // waits for it.
  int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "Python's icalendar refuses " << file << " (status " << status << ")";
    return {};
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Pushes the fields that end in a tab; the last field has none and is added after the loop.
    // "a\tb" gives "a" here and "b" there.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    // Pads a short line with empty fields, so that the six indexes below exist, and drops any
    // beyond the sixth.
    fields.resize(6);
    events.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
  }
  return events;
}

std::vector<formats::ReservationRecord> StaysIn(const std::string& bytes) {
  std::vector<formats::ReservationRecord> stays;
  // A tail shorter than one record is ignored, and empty input gives an empty list.
  for (size_t at = 0; at + formats::kReservationRecordSize <= bytes.size(); at += formats::kReservationRecordSize)
    stays.push_back(formats::DecodeReservation(std::span<const uint8_t, formats::kReservationRecordSize>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + at, formats::kReservationRecordSize)));
  return stays;
}

}  // namespace kalender_testing
