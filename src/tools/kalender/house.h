// The house as the calendar tool sees it: the configuration, the protected data set's stays and
// addresses read from a data directory, dates as days, and files replaced whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/configuration_format.h"
#include "formats/reservation_format.h"

namespace kalender {

inline constexpr const char* kConfigurationFile = "DOBRANA.KNF";
inline constexpr const char* kReservationFile = "LISTEN.DAT";
inline constexpr const char* kAddressFile = "ADRESSEN.DAT";
// The bookings the imports entered, beside the data (see import.h).
inline constexpr const char* kImportedFile = "KALENDER.IMP";

using Day = std::chrono::sys_days;

// The day of a date record; none for an empty or impossible date.
std::optional<Day> DayOf(const formats::DateRecord& date);
formats::DateRecord RecordOf(Day day);
std::string IsoDate(Day day);     // "2027-07-12"
std::string GermanDate(Day day);  // "12.07.2027"

// The ordering key of the reservation table: month × 31 + day, 372 to a year. Its comparisons are
// those of the table, also for records whose dates are no calendar dates.
int32_t DayKey(const formats::DateRecord& date);

// A customer's address, the fields of the address file's entry text.
struct Address {
  std::string surname, firstName, street, postcodeAndTown;
  std::string telephonePrivate, telephoneWork, faxPrivate, faxWork;
  std::string email, www, comments;
  char salutationCode = '1';
};
// The entry text's fields, each closed by ", "; none when the separators are too few.
std::optional<Address> UnpackAddress(std::string_view entryText);
std::string PackAddress(const Address& address);

struct House {
  std::string directory;
  formats::ConfigurationRecord configuration;
  // The stays in file order, each with the bytes it was read from (kept as they are when the file
  // is written again).
  std::vector<formats::ReservationBytes> stayBytes;
  std::vector<formats::ReservationRecord> stays;
  bool addressFilePresent = false;
  std::map<int32_t, std::string> addressEntries;  // customer number -> entry text

  int flats() const { return configuration.numberOfFlats; }
  bool euro() const { return (configuration.flags & formats::knf::flag::kEuro) != 0; }
  std::string currency() const { return euro() ? "EUR" : "DM"; }
  std::optional<Address> AddressOf(std::string_view customerNumber) const;
  std::string Path(std::string_view name) const { return directory + "/" + std::string(name); }
};

// Reads the configuration, the reservation file and the address file of the protected set. A missing
// reservation or address file is an empty one. False with a German message when something cannot be
// read or is not in its format.
bool LoadHouse(const std::string& directory, House& house, std::string& error);

// The reservation file's bytes for these records.
std::string ReservationFileBytes(const std::vector<formats::ReservationBytes>& records);

// What replacing a file does to the disk, so a test can stop it after any step.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // Writes all bytes; false with errno set.
  virtual bool Write(int fd, std::string_view bytes);
  virtual bool Sync(int fd);
  virtual bool Rename(const std::string& from, const std::string& to);
};
FileOps& SystemFileOps();

// Replaces `path` whole: the bytes go into a new file made exclusively beside it (an unguessable
// name), are written and flushed to the disk, and the new file is renamed over the old one; a
// reader sees the old file or the new one, never a part. False with a German message; the new file
// is then removed again.
bool ReplaceFile(const std::string& path, std::string_view bytes, FileOps& ops, std::string& error);
// Removes what replacing `name` in `directory` left when the process was killed on the way.
void RemoveReplaceLeftovers(const std::string& directory, std::string_view name);

bool ReadWholeFile(const std::string& path, std::string& bytes, bool& present, std::string& error);

}  // namespace kalender
