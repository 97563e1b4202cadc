/*
 * Reads a house's configuration, stays and addresses from a data directory and replaces single
 * files there whole. LoadHouse fetches its three files in turn through ReadWholeFile and stops
 * with a German message at the first that is unreadable or malformed. It fills the decoded stays
 * and their raw bytes in step, so that ReservationFileBytes can later write untouched records back
 * unchanged. ReplaceFile sends its writing, flushing and renaming through a FileOps object, and
 * RemoveReplaceLeftovers deletes the temporary files a killed run left. The date and address
 * helpers convert between stored fields and the values that comparisons and messages use.
 */
#include "tools/kalender/house.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "formats/address_format.h"
#include "formats/temporary_name_format.h"

namespace kalender {
namespace {

std::string Errno(int error) { return std::strerror(error); }

constexpr std::string_view kSeparator = ", ";

}  // namespace

std::optional<Day> DayOf(const formats::DateRecord& date) {
  if (date.day == 0) return std::nullopt;
  // year_month_day accepts impossible numbers such as 30.02., so ok() has to be asked before the
  // conversion to days, which would otherwise yield some different day.
  std::chrono::year_month_day ymd{std::chrono::year(date.year), std::chrono::month(date.month),
                                  std::chrono::day(date.day)};
  if (!ymd.ok()) return std::nullopt;
  return Day(ymd);
}

formats::DateRecord RecordOf(Day day) {
  std::chrono::year_month_day ymd(day);
  return formats::DateRecord{uint8_t(unsigned(ymd.day())), uint8_t(unsigned(ymd.month())), 0,
                             uint16_t(int(ymd.year()))};
}

std::string IsoDate(Day day) {
  std::chrono::year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  return text;
}

std::string GermanDate(Day day) {
  std::chrono::year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()));
  return text;
}

// For 12.07.2027 the key is 2027 × 372 + 7 × 31 + 12 = 754273. Keys are for comparing only: 30.04.
// and 01.05. lie two apart although one night separates them, so a difference of keys is no number
// of nights.
int32_t DayKey(const formats::DateRecord& date) {
  return int32_t(date.year) * 372 + int32_t(date.month) * 31 + int32_t(date.day);
}

// The order of the field list is the format and must match the one in PackAddress. For "Meier,
// Anna, ..." the first separator is found at 5, the surname is "Meier", and the search goes on at
// 7.
std::optional<Address> UnpackAddress(std::string_view text) {
  Address a;
  std::string* fields[] = {&a.surname,       &a.firstName,  &a.street,  &a.postcodeAndTown, &a.telephonePrivate,
                           &a.telephoneWork, &a.faxPrivate, &a.faxWork, &a.email,           &a.www,
                           &a.comments};
  size_t position = 0;
  for (std::string* field : fields) {
    size_t end = text.find(kSeparator, position);
    if (end == std::string_view::npos) return std::nullopt;
    *field = std::string(text.substr(position, end - position));
    position = end + kSeparator.size();
  }
  // The eleven separators are followed by the salutation code, a single character. What comes
  // after it, such as the closing separator PackAddress writes, is not examined.
  if (position >= text.size()) return std::nullopt;
  a.salutationCode = text[position];
  return a;
}

std::string PackAddress(const Address& a) {
  std::string text;
  for (const std::string* field : {&a.surname, &a.firstName, &a.street, &a.postcodeAndTown, &a.telephonePrivate,
                                   &a.telephoneWork, &a.faxPrivate, &a.faxWork, &a.email, &a.www, &a.comments}) {
    text += *field;
    text += kSeparator;
  }
  text += a.salutationCode;
  text += kSeparator;
  return text;
}

std::optional<Address> House::AddressOf(std::string_view customerNumber) const {
  // Nine digits give at most 999999999, so the sum below cannot overflow int32_t. Leading zeros do
  // not matter: "007" looks up customer 7. An entry that cannot be split gives none, like an
  // unknown number.
  if (customerNumber.empty() || customerNumber.size() > 9) return std::nullopt;
  int32_t number = 0;
  for (char c : customerNumber) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  auto entry = addressEntries.find(number);
  if (entry == addressEntries.end()) return std::nullopt;
  return UnpackAddress(entry->second);
}

// A file that does not exist is a success with present false and no bytes, so each caller decides
// whether it is required. After a read error present is already true and bytes may hold a part,
// which is of use only when the result is true.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool& present, std::string& error) {
  bytes.clear();
  present = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = "Die Datei \"" + path + "\" kann nicht gelesen werden: " + Errno(errno);
    return false;
  }
  present = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal may interrupt the read before any byte arrives; that is no error, and the read is
      // tried again.
      if (errno == EINTR) continue;
      error = "Die Datei \"" + path + "\" kann nicht gelesen werden: " + Errno(errno);
      ::close(fd);
      return false;
    }
    bytes.append(buffer, size_t(n));
  }
  ::close(fd);
  return true;
}

// The house is emptied first and filled as the files are read, so after a false result it may be
// half filled and must not be used.
bool LoadHouse(const std::string& directory, House& house, std::string& error) {
  house = House{};
  house.directory = directory;
  std::string bytes;
  bool present = false;
  if (!ReadWholeFile(house.Path(kConfigurationFile), bytes, present, error)) return false;
  if (!present) {
    error = "\"" + directory + "\" ist kein Datenverzeichnis von Dobrana: " + kConfigurationFile + " fehlt.";
    return false;
  }
  // A longer file is accepted; only its first kFileSize bytes are decoded.
  if (bytes.size() < formats::knf::kFileSize) {
    error = "Die Datei \"" + house.Path(kConfigurationFile) + "\" ist zu kurz (" + std::to_string(bytes.size()) +
            " statt " + std::to_string(formats::knf::kFileSize) + " Bytes).";
    return false;
  }
  house.configuration = formats::DecodeConfiguration(std::span<const uint8_t, formats::knf::kFileSize>(
      reinterpret_cast<const uint8_t*>(bytes.data()), formats::knf::kFileSize));
  if (house.configuration.numberOfFlats < 1 || house.configuration.numberOfFlats > 9) {
    error = "Die Datei \"" + house.Path(kConfigurationFile) + "\" nennt " +
            std::to_string(house.configuration.numberOfFlats) + " Wohnungen (erlaubt sind 1 bis 9).";
    return false;
  }

  if (!ReadWholeFile(house.Path(kReservationFile), bytes, present, error)) return false;
  // With whole records only, the loop below can copy a full record at every step. A missing file
  // leaves zero bytes, which passes and gives no stays.
  if (bytes.size() % formats::kReservationRecordSize != 0) {
    error = "Die Reservierungsdatei \"" + house.Path(kReservationFile) +
            "\" ist beschädigt: " + std::to_string(bytes.size()) + " Bytes sind keine ganze Zahl von Sätzen zu " +
            std::to_string(formats::kReservationRecordSize) + " Bytes.";
    return false;
  }
  for (size_t at = 0; at < bytes.size(); at += formats::kReservationRecordSize) {
    formats::ReservationBytes record;
    std::memcpy(record.data(), bytes.data() + at, record.size());
    // Both lists grow together: the same index means the same stay in each, and the import relies
    // on that when it removes or merges stays.
    house.stayBytes.push_back(record);
    house.stays.push_back(formats::DecodeReservation(record));
  }

  if (!ReadWholeFile(house.Path(kAddressFile), bytes, house.addressFilePresent, error)) return false;
  if (house.addressFilePresent && !bytes.empty()) {
    formats::AddressIndex index = formats::DecodeAddressFile(bytes);
    if (index.defect != formats::AddressIndex::Defect::kNone) {
      error =
          "Die Adressdatei \"" + house.Path(kAddressFile) + "\" ist beschädigt" +
          (index.defect == formats::AddressIndex::Defect::kMarked ? std::string(" (eine Änderung wurde unterbrochen)")
                                                                  : std::string()) +
          "; bitte zuerst DOBRANA starten oder eine Sicherungskopie zurückholen.";
      return false;
    }
    // Lines that cannot be read or split into number and text are passed over. If a number occurs
    // twice, the later line in the index replaces the earlier one.
    for (int32_t start : index.lineStarts) {
      std::optional<formats::address::EntryLine> line = formats::address::LineAt(bytes, start);
      if (!line) continue;
      formats::address::SplitLine split = formats::address::SplitIdentifier(line->text);
      if (split.status != formats::address::SplitLine::Status::kSplit) continue;
      house.addressEntries[split.identifier] = std::string(split.text);
    }
  }
  return true;
}

std::string ReservationFileBytes(const std::vector<formats::ReservationBytes>& records) {
  std::string bytes;
  bytes.reserve(records.size() * formats::kReservationRecordSize);
  for (const formats::ReservationBytes& record : records)
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
  return bytes;
}

// One write call may take fewer bytes than offered, so the view is shortened by what was taken
// until nothing is left. An empty view succeeds without a call.
bool FileOps::Write(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool FileOps::Sync(int fd) { return ::fsync(fd) == 0; }

bool FileOps::Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

FileOps& SystemFileOps() {
  static FileOps ops;
  return ops;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, FileOps& ops, std::string& error) {
  size_t slash = path.rfind('/');
  // The new file must lie in the target's own directory, because a rename works only within one
  // file system. "LISTEN.DAT" gives ".", "/LISTEN.DAT" gives "/", and "/haus/LISTEN.DAT" gives
  // "/haus".
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The system's name for a replacement's new file ("LISTEN.DAT.NEW-k3F9qZ"), so every program of
  // the house knows what a killed run left.
  std::random_device random;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temporary = directory + "/" + formats::TemporaryNameBeside(name, (uint64_t(random()) << 32) | random());
    // O_EXCL makes the call fail if the name exists, even as a link, so no other file is ever
    // written into. Mode 0600 keeps the contents from other users until the final permissions are
    // set.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Only a name already in use is worth another attempt; a missing directory or a full disk
    // would fail the same way again.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "Im Verzeichnis \"" + directory + "\" kann keine neue Datei angelegt werden: " + Errno(errno);
    return false;
  }
  // The new file gets the old one's permissions, or those of a file made new.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so the second call puts the old one back. A mask of
    // 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool done = ::fchmod(fd, mode) == 0;
  // Written in pieces, so a failure (or a kill) can come between any two of them.
  constexpr size_t kPiece = 1 << 16;
  for (size_t at = 0; done && at < bytes.size(); at += kPiece) done = ops.Write(fd, bytes.substr(at, kPiece));
  // The contents must be on the disk before the rename; otherwise a power failure could leave the
  // final name on a file without its data.
  if (done) done = ops.Sync(fd);
  // Kept at once, because close and unlink may overwrite errno. A failing close counts only if all
  // went well before, so the message names the first cause.
  int failure = errno;
  if (::close(fd) != 0 && done) {
    done = false;
    failure = errno;
  }
  if (done && !ops.Rename(temporary, path)) {
    done = false;
    failure = errno;
  }
  if (!done) {
    ::unlink(temporary.c_str());
    error = "Die Datei \"" + path + "\" kann nicht geschrieben werden: " + Errno(failure) + "; sie ist unverändert.";
    return false;
  }
  // The rename itself reaches the disk with the directory.
  int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The file has already been replaced by now, so a failure here does not change the result.
  if (directoryFd >= 0) {
    ::fsync(directoryFd);
    ::close(directoryFd);
  }
  return true;
}

void RemoveReplaceLeftovers(const std::string& directory, std::string_view name) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  // The names are gathered before anything is deleted, since removing entries while readdir runs
  // may change what it still returns.
  std::vector<std::string> leftovers;
  while (dirent* entry = ::readdir(dir))
    if (formats::IsLeftoverTemporary(entry->d_name, name)) leftovers.push_back(entry->d_name);
  for (const std::string& leftover : leftovers) ::unlinkat(::dirfd(dir), leftover.c_str(), 0);
  ::closedir(dir);
}

}  // namespace kalender
