/*
 * Carries a customer's new surname or deletion into the stored stays and answers whether a
 * customer still has one. CustomerStaysOf wraps these as callbacks over the references in
 * StayFiles. A change goes through CollectChange, which reads a file and lets ReplaceInRecords
 * alter the bytes; WriteChanges then writes the altered files together. No file is written until
 * all those concerned have been read and changed in memory.
 */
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

// A view, not a copy: the characters behind `text` have to live as long as the result is used.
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
void WriteChanges(const StayFiles& parts, const std::vector<FileChange>& changes) {
  // With nothing to change, no critical section is entered.
  if (changes.empty()) return;
  pc::DosFiles& files = parts.files;
  RunCriticalSection(files, parts.settings.configurationPath, [&] {
    for (const FileChange& change : changes) files.Replace(change.path, change.bytes);
  });
}

// The file with `replace` applied, when there is such a file and the change touches it.
template <typename Replace>
void CollectChange(pc::DosFiles& files, std::vector<FileChange>& changes, const std::string& path, Replace replace) {
  if (path.empty() || !files.Exists(path)) return;
  std::string bytes = files.Read(path);
  // `replace` tells whether it altered a byte; a file it left alone is not rewritten.
  if (replace(bytes)) changes.push_back({path, std::move(bytes)});
}

bool YearEndFileInUse(const StayFiles& parts) { return parts.session.dataFileSet == DataFileSet::Protected; }

}  // namespace

// The text is put into its 21-byte form once, and that form is both compared and copied in. With
// records of 100 bytes in a file of 250, offsets 0 and 100 are visited and the last 50 bytes stay.
bool ReplaceInRecords(std::string& bytes, size_t recordSize, size_t numberAt, size_t fieldAt,
                      std::string_view customerNumber, std::string_view text) {
  std::array<uint8_t, kTextField> field{};
  formats::PutText(field, text);
  const std::string_view encoded(reinterpret_cast<const char*>(field.data()), field.size());
  bool changed = false;
  for (size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) {
    const std::string_view record = std::string_view(bytes).substr(at, recordSize);
    // A field that already holds the same 21 bytes is passed over, so repeating a change returns
    // false and causes no write.
    if (TextAt(record, numberAt) != customerNumber || record.substr(fieldAt, kTextField) == encoded) continue;
    // As many bytes go in as come out, so the offsets of the later records still hold.
    bytes.replace(at + fieldAt, kTextField, encoded);
    changed = true;
  }
  return changed;
}

void RenameCustomerStays(const StayFiles& parts, std::string_view customerNumber, std::string_view surname) {
  // Cut once here, so that the list and the files get the same surname.
  const std::string stored(surname.substr(0, formats::kSurnameLength));
  for (reservations::ReservationRecord& r : parts.data.reservations)
    if (r.customerNumber == customerNumber) r.surname = stored;
  std::vector<FileChange> changes;
  CollectChange(parts.files, changes, parts.data.files.reservationFile, [&](std::string& bytes) {
    return ReplaceInRecords(bytes, kReservationSize, kReservationNumberAt, kReservationSurnameAt, customerNumber, stored);
  });
  if (YearEndFileInUse(parts))
    CollectChange(parts.files, changes, parts.data.files.yearEndFile, [&](std::string& bytes) {
      return ReplaceInRecords(bytes, kYearEndSize, kYearEndNumberAt, kYearEndSurnameAt, customerNumber, stored);
    });
  WriteChanges(parts, changes);
}

// The field searched is also the field replaced: the records stay in the file but lose their link
// to the customer.
void ForgetDeletedCustomer(const StayFiles& parts, std::string_view customerNumber) {
  if (!YearEndFileInUse(parts)) return;
  std::vector<FileChange> changes;
  CollectChange(parts.files, changes, parts.data.files.yearEndFile, [&](std::string& bytes) {
    return ReplaceInRecords(bytes, kYearEndSize, kYearEndNumberAt, kYearEndNumberAt, customerNumber, formats::kDeletedCustomerNumber);
  });
  WriteChanges(parts, changes);
}

addresses::CustomerStays CustomerStaysOf(const StayFiles& parts) {
  addresses::CustomerStays stays;
  // `parts` is captured by value, which copies its references and not the objects behind them.
  stays.hasStay = [parts](std::string_view customerNumber) {
    for (const reservations::ReservationRecord& r : parts.data.reservations)
      if (r.customerNumber == customerNumber) return true;
    // The list has no stay of this customer, so the file is searched as well, as it may hold a
    // record the list does not. A missing file counts as no stay.
    if (!parts.files.Exists(parts.data.files.reservationFile)) return false;
    const std::string bytes = parts.files.Read(parts.data.files.reservationFile);
    for (size_t at = 0; at + kReservationSize <= bytes.size(); at += kReservationSize)
      if (TextAt(std::string_view(bytes).substr(at, kReservationSize), kReservationNumberAt) == customerNumber)
        return true;
    return false;
  };
  stays.surnameChanged = [parts](std::string_view customerNumber, std::string_view surname) {
    RenameCustomerStays(parts, customerNumber, surname);
  };
  stays.deleted = [parts](std::string_view customerNumber) { ForgetDeletedCustomer(parts, customerNumber); };
  return stays;
}

}  // namespace dobrana
