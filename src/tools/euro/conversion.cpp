/*
 * Rewrites the 16-bit amounts inside stored records from DM to euro, on byte strings in memory,
 * and turns the journal's steps into text and back. Both record files go through ConvertRecords,
 * which copies its input and has ConvertAt change the copy at fixed offsets while adding up old
 * and new amounts; the configuration holds one such amount and uses ConvertAt directly. Record
 * bytes carry no sign that they were converted, so a second pass would convert euro amounts again;
 * only the configuration gets a flag.
 */
#include "tools/euro/conversion.h"

#include <cctype>
#include <charconv>
#include <initializer_list>

#include "formats/configuration_format.h"
#include "formats/money_format.h"
#include "formats/reservation_format.h"
#include "formats/year_end_format.h"

namespace euro {
namespace {

// Where the amounts lie in a stored record.
constexpr size_t kReservationPriceAt = 54;
constexpr size_t kReservationExtraAt = 56;
constexpr size_t kYearEndAmountAt = 53;

constexpr std::string_view kJournalHeader = "dobrana-euro 1";

// Low byte first: 2C 01 reads as 300. Without the uint8_t casts a signed char of 0x80 or more
// would spread its sign over the high byte. The caller vouches that at + 1 lies inside the string.
uint16_t Get16(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}
void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = char(value & 0xFF);
  bytes[at + 1] = char(value >> 8);
}

// The amount at `at` in euro, in place, counted into `total`.
void ConvertAt(std::string& bytes, size_t at, AmountTotal& total) {
  uint16_t dm = Get16(bytes, at);
  uint16_t converted = formats::AmountInEuro(dm, formats::kCurrencyDM);
  Put16(bytes, at, converted);
  total.dm += dm;
  total.euro += converted;
}

std::optional<ConvertedFile> ConvertRecords(std::string_view bytes, size_t recordSize,
                                            std::initializer_list<size_t> priceAt, std::optional<size_t> extraAt) {
  // With records of 55 bytes, 110 bytes are two records and 111 are refused before anything is
  // converted. An empty file passes as zero records.
  if (bytes.size() % recordSize != 0) return std::nullopt;
  ConvertedFile file;
  file.bytes = std::string(bytes);
  file.records = bytes.size() / recordSize;
  for (size_t record = 0; record < file.records; ++record) {
    for (size_t at : priceAt) ConvertAt(file.bytes, record * recordSize + at, file.prices);
    if (extraAt) ConvertAt(file.bytes, record * recordSize + *extraAt, file.extras);
  }
  return file;
}

std::optional<uint64_t> Number(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character that is no digit, so the end must be compared
  // to refuse "12x". A sign, a leading blank or a value beyond 64 bits is refused as well.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A file name of the data directory as the journal may name it: no path, nothing a shell or a
// terminal would make more of.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  for (char c : name) {
    // Refusing the slash keeps a journal's renames inside the data directory. The cast matters
    // because isalnum is undefined for negative values.
    if (!(std::isalnum(uint8_t(c)) || c == '.' || c == '_' || c == '-')) return false;
  }
  return true;
}

}  // namespace

std::optional<ConvertedFile> ConvertReservations(std::string_view bytes) {
  return ConvertRecords(bytes, formats::kReservationRecordSize, {kReservationPriceAt}, kReservationExtraAt);
}

std::optional<ConvertedFile> ConvertYearEnd(std::string_view bytes) {
  return ConvertRecords(bytes, formats::kYearEndRecordSize, {kYearEndAmountAt}, std::nullopt);
}

ConvertedFile ConvertConfiguration(std::string_view bytes) {
  ConvertedFile file;
  file.bytes = std::string(bytes);
  file.records = 1;
  ConvertAt(file.bytes, formats::knf::kDepositAmountOffset, file.prices);
  // Or-ing sets the euro bit and leaves the other flags as they were.
  file.bytes[formats::knf::kFlagsOffset] =
      char(uint8_t(file.bytes[formats::knf::kFlagsOffset]) | formats::knf::flag::kEuro);
  return file;
}

std::string MarkedConfiguration(std::string_view bytes) {
  std::string marked(bytes);
  // Amount and euro flag stay untouched, so a marked DM configuration still counts as DM.
  marked[formats::knf::kTerminationCodeOffset] = char(formats::knf::kEndedInCriticalSection);
  return marked;
}

uint32_t CheckValue(std::string_view bytes) {
  uint32_t hash = 2166136261u;  // FNV-1a
  // The product wraps at 32 bits by design. These values are kept in journals, so another formula
  // would make a pending journal's files look changed.
  for (char c : bytes) hash = (hash ^ uint8_t(c)) * 16777619u;
  return hash;
}

std::string EncodeJournal(const std::vector<JournalStep>& steps) {
  std::string text = std::string(kJournalHeader) + "\n";
  for (const JournalStep& step : steps) {
    // Names are written unescaped with a blank between fields; one that contains a blank would
    // give a line DecodeJournal refuses.
    text += step.staged + " " + step.target + " " + std::to_string(step.size) + " " + std::to_string(step.check) + " " +
            std::to_string(step.targetBefore) + "\n";
  }
  return text + "ende\n";
}

std::optional<std::vector<JournalStep>> DecodeJournal(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends, the last one too
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // The size test also guards front() and back(). A header followed directly by "ende" is valid
  // and gives an empty list of steps.
  if (lines.size() < 2 || lines.front() != kJournalHeader || lines.back() != "ende") return std::nullopt;
  std::vector<JournalStep> steps;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string_view line = lines[i];
    constexpr size_t kFields = 5;
    std::string_view fields[kFields];
    for (size_t f = 0; f < kFields; ++f) {
      size_t blank = line.find(' ');
      // A blank must follow each of the first four fields and none the fifth: a line with four
      // fields fails at f = 3, one with six at f = 4.
      if ((blank == std::string_view::npos) != (f == kFields - 1)) return std::nullopt;
      fields[f] = line.substr(0, blank);
      line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    std::optional<uint64_t> size = Number(fields[2]), check = Number(fields[3]), before = Number(fields[4]);
    // The range tests come before the narrowing to 32 bits below, which would otherwise cut an
    // oversized number down to a different, valid-looking check value.
    if (!PlainName(fields[0]) || !PlainName(fields[1]) || !size || !check || *check > UINT32_MAX || !before ||
        *before > UINT32_MAX)
      return std::nullopt;
    steps.push_back({std::string(fields[0]), std::string(fields[1]), *size, uint32_t(*check), uint32_t(*before)});
  }
  return steps;
}

std::string GermanNumber(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A point goes in where the digits left are a multiple of three: 1234567 gets one at i = 1
    // (six left) and at i = 4 (three left). i > 0 keeps 123 from becoming .123.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += '.';
    text += digits[i];
  }
  return text;
}

}  // namespace euro
