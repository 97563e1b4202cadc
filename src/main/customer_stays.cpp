#include "main/customer_stays.h"

#include <optional>

#include "main/configuration.h"
#include "pc/files.h"
#include "reservations/reservation_list.h"

namespace dobrana {
namespace {

constexpr size_t kTextField = 21;  // a length byte and 20 characters
constexpr size_t kReservationSize = reservations::kReservationRecordSize;
constexpr size_t kReservationNumberAt = 0, kReservationSurnameAt = 21;
constexpr size_t kYearEndSize = 55;
constexpr size_t kYearEndNumberAt = 10, kYearEndSurnameAt = 31;
constexpr std::string_view kDeletedCustomer = "XXX";

std::string ReadWholeFile(const std::string& path) {
  pc::File file;
  if (!file.Open(path, pc::File::Mode::Read)) pc::RuntimeError(file.error(), "open", path);
  std::optional<uint64_t> size = file.Size();
  if (!size) pc::RuntimeError(file.error(), "read", path);
  std::string bytes(size_t(*size), '\0');
  if (!file.ReadExactAt(0, bytes.data(), bytes.size())) pc::RuntimeError(file.error(), "read", path);
  return bytes;
}

std::string_view TextAt(std::string_view record, size_t at) {
  const std::string_view field = record.substr(at, kTextField);
  return field.substr(1, std::min<size_t>(uint8_t(field[0]), kTextField - 1));
}

// A data file whose records are to change, with its bytes before and after.
struct FileChange {
  std::string path;
  std::string bytes;
};

// The changed files, each written as a whole new file in place of the old, inside the crash
// marker's section: a kill leaves every file old or new, and the marker tells the next start.
void WriteChanges(Dobrana& d, const std::vector<FileChange>& changes) {
  if (changes.empty()) return;
  RunCriticalSection(d.configurationPath, [&] {
    for (const FileChange& change : changes) {
      int error = 0;
      if (!pc::ReplaceFileContents(change.path, change.bytes, &error)) pc::RuntimeError(error, "write", change.path);
    }
  });
}

// The file with `replace` applied, when there is such a file and the change touches it.
template <typename Replace>
void CollectChange(std::vector<FileChange>& changes, const std::string& path, Replace replace) {
  if (path.empty() || !pc::FileExists(path)) return;
  std::string bytes = ReadWholeFile(path);
  if (replace(bytes)) changes.push_back({path, std::move(bytes)});
}

bool YearEndFileInUse(const Dobrana& d) { return d.dataFileSet == DataFileSet::Protected; }

}  // namespace

bool ReplaceInRecords(std::string& bytes, size_t recordSize, size_t numberAt, size_t fieldAt,
                      std::string_view customerNumber, std::string_view text) {
  const std::vector<uint8_t> field = EncodeTextField(text, kTextField);
  const std::string_view encoded(reinterpret_cast<const char*>(field.data()), field.size());
  bool changed = false;
  for (size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) {
    const std::string_view record = std::string_view(bytes).substr(at, recordSize);
    if (TextAt(record, numberAt) != customerNumber || record.substr(fieldAt, kTextField) == encoded) continue;
    bytes.replace(at + fieldAt, kTextField, encoded);
    changed = true;
  }
  return changed;
}

void RenameCustomerStays(Dobrana& d, std::string_view customerNumber, std::string_view surname) {
  const std::string stored(surname.substr(0, reservations::kSurnameLength));
  for (reservations::ReservationRecord& r : d.reservations)
    if (r.customerNumber == customerNumber) r.surname = stored;
  std::vector<FileChange> changes;
  CollectChange(changes, d.files.reservationFile, [&](std::string& bytes) {
    return ReplaceInRecords(bytes, kReservationSize, kReservationNumberAt, kReservationSurnameAt, customerNumber, stored);
  });
  if (YearEndFileInUse(d))
    CollectChange(changes, d.files.yearEndFile, [&](std::string& bytes) {
      return ReplaceInRecords(bytes, kYearEndSize, kYearEndNumberAt, kYearEndSurnameAt, customerNumber, stored);
    });
  WriteChanges(d, changes);
}

void ForgetDeletedCustomer(Dobrana& d, std::string_view customerNumber) {
  if (!YearEndFileInUse(d)) return;
  std::vector<FileChange> changes;
  CollectChange(changes, d.files.yearEndFile, [&](std::string& bytes) {
    return ReplaceInRecords(bytes, kYearEndSize, kYearEndNumberAt, kYearEndNumberAt, customerNumber, kDeletedCustomer);
  });
  WriteChanges(d, changes);
}

addresses::CustomerStays CustomerStaysOf(Dobrana& d) {
  addresses::CustomerStays stays;
  stays.hasStay = [&d](std::string_view customerNumber) {
    for (const reservations::ReservationRecord& r : d.reservations)
      if (r.customerNumber == customerNumber) return true;
    if (!pc::FileExists(d.files.reservationFile)) return false;
    const std::string bytes = ReadWholeFile(d.files.reservationFile);
    for (size_t at = 0; at + kReservationSize <= bytes.size(); at += kReservationSize)
      if (TextAt(std::string_view(bytes).substr(at, kReservationSize), kReservationNumberAt) == customerNumber)
        return true;
    return false;
  };
  stays.surnameChanged = [&d](std::string_view customerNumber, std::string_view surname) {
    RenameCustomerStays(d, customerNumber, surname);
  };
  stays.deleted = [&d](std::string_view customerNumber) { ForgetDeletedCustomer(d, customerNumber); };
  return stays;
}

}  // namespace dobrana
