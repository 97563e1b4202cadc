// A small data directory for the calendar tool's tests: the configuration, stays and addresses
// written in their stored formats, and the reading of a calendar by Python's icalendar.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/reservation_format.h"

namespace kalender_testing {

class HouseDirectory {
 public:
  HouseDirectory();
  ~HouseDirectory();
  HouseDirectory(const HouseDirectory&) = delete;
  HouseDirectory& operator=(const HouseDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Read(const std::string& name) const;  // empty when missing
  void Write(const std::string& name, const std::string& bytes) const;
  bool Exists(const std::string& name) const;

  // DOBRANA.KNF with this house name, number of flats and the euro bit.
  void WriteConfiguration(int flats, bool euro, const std::string& houseName = "Haus Seeblick") const;
  void WriteStays(const std::vector<formats::ReservationRecord>& stays) const;
  // ADRESSEN.DAT with these entry texts (customer number -> packed text).
  void WriteAddresses(const std::map<int32_t, std::string>& entries) const;

 private:
  std::string path_;
};

// A stay of customer `number` (its surname as given) in `flat` from the arrival to the departure.
formats::ReservationRecord Stay(const std::string& number, const std::string& surname, int flat,
                                formats::DateRecord arrival, formats::DateRecord departure, uint16_t price = 0,
                                char persons = '0', uint16_t extra = 0);
inline formats::DateRecord Date(int day, int month, int year) {
  return formats::DateRecord{uint8_t(day), uint8_t(month), 0, uint16_t(year)};
}
// The packed entry text of an address: surname, first name, street, town, telephone, then empty.
std::string AddressText(const std::string& surname, const std::string& firstName, const std::string& telephone,
                        char salutation = '1');

// One event as Python's icalendar reads it.
struct ReadEvent {
  std::string uid, start, end, summary, description, classification;
};
// The events of the calendar file, read by tests/tools/kalender/read_calendar.py; the test fails
// (and the list is empty) when the reader refuses the file or its raw form (CR LF, folding, UTF-8).
std::vector<ReadEvent> ReadByPython(const std::string& file);

// The reservation file's records, decoded.
std::vector<formats::ReservationRecord> StaysIn(const std::string& bytes);

}  // namespace kalender_testing
