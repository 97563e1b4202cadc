#include "main/customer_stays.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "formats/fields.h"
#include "formats/reservation_format.h"
#include "formats/year_end_format.h"
#include "main/configuration.h"
#include "pc/dos_files.h"
#include "reservations/reservation_list.h"

namespace dobrana {
namespace {

constexpr size_t kTextField = 21;  // a length byte and 20 characters
// The reservation record begins with the customer number, the surname follows it.
constexpr size_t kReservationSize = formats::kReservationRecordSize;
constexpr size_t kReservationNumberAt = 0, kReservationSurnameAt = formats::kCustomerNumberLength + 1;
constexpr size_t kYearEndSize = formats::kYearEndRecordSize;
constexpr size_t kYearEndNumberAt = formats::kYearEndCustomerNumberAt, kYearEndSurnameAt = formats::kYearEndSurnameAt;

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string TextAt(std::string_view record, size_t at) { return formats::GetText(Bytes(record.substr(at, kTextField))); }

// A data file whose records are to change (by DOS name), with its bytes after the change.
struct FileChange {
  std::string path;
  std::string bytes;
};

// The changed files, each written as a whole new file in place of the old, inside the crash
// marker's section: a kill leaves every file old or new, and the marker tells the next start.
void WriteChanges(Dobrana& d, const std::vector<FileChange>& changes) {
  if (changes.empty()) return;
  pc::DosFiles& files = d.machine.files();
  RunCriticalSection(files, d.configurationPath, [&] {
    for (const FileChange& change : changes) files.Replace(change.path, change.bytes);
  });
}

// The file with `replace` applied, when there is such a file and the change touches it.
template <typename Replace>
void CollectChange(pc::DosFiles& files, std::vector<FileChange>& changes, const std::string& path, Replace replace) {
  if (path.empty() || !files.Exists(path)) return;
  std::string bytes = files.Read(path);
  if (replace(bytes)) changes.push_back({path, std::move(bytes)});
}

bool YearEndFileInUse(const Dobrana& d) { return d.dataFileSet == DataFileSet::Protected; }

}  // namespace

bool ReplaceInRecords(std::string& bytes, size_t recordSize, size_t numberAt, size_t fieldAt,
                      std::string_view customerNumber, std::string_view text) {
  std::array<uint8_t, kTextField> field{};
  formats::PutText(field, text);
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
  const std::string stored(surname.substr(0, formats::kSurnameLength));
  for (reservations::ReservationRecord& r : d.reservations)
    if (r.customerNumber == customerNumber) r.surname = stored;
  std::vector<FileChange> changes;
  CollectChange(d.machine.files(), changes, d.files.reservationFile, [&](std::string& bytes) {
    return ReplaceInRecords(bytes, kReservationSize, kReservationNumberAt, kReservationSurnameAt, customerNumber, stored);
  });
  if (YearEndFileInUse(d))
    CollectChange(d.machine.files(), changes, d.files.yearEndFile, [&](std::string& bytes) {
      return ReplaceInRecords(bytes, kYearEndSize, kYearEndNumberAt, kYearEndSurnameAt, customerNumber, stored);
    });
  WriteChanges(d, changes);
}

void ForgetDeletedCustomer(Dobrana& d, std::string_view customerNumber) {
  if (!YearEndFileInUse(d)) return;
  std::vector<FileChange> changes;
  CollectChange(d.machine.files(), changes, d.files.yearEndFile, [&](std::string& bytes) {
    return ReplaceInRecords(bytes, kYearEndSize, kYearEndNumberAt, kYearEndNumberAt, customerNumber, formats::kDeletedCustomerNumber);
  });
  WriteChanges(d, changes);
}

addresses::CustomerStays CustomerStaysOf(Dobrana& d) {
  addresses::CustomerStays stays;
  stays.hasStay = [&d](std::string_view customerNumber) {
    for (const reservations::ReservationRecord& r : d.reservations)
      if (r.customerNumber == customerNumber) return true;
    if (!d.machine.files().Exists(d.files.reservationFile)) return false;
    const std::string bytes = d.machine.files().Read(d.files.reservationFile);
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
