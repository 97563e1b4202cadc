/*
 * Turns invoice entries into tab-separated journal lines and back, and searches decoded entries
 * for a stay or for the next counter. Encoding blanks separators inside the text fields, so
 * decoding can split at TAB and CR LF without any escapes. Decoding tests each complete line and
 * leaves out one that does not parse, but still counts its bytes as complete. Field order is the
 * contract between the two directions: the encoder's array and the decoder's indices must change
 * together.
 */
#include "formats/invoice_journal_format.h"

#include <charconv>
#include <cstdio>

namespace formats {
namespace {

// Swaps byte for byte, so the length stays the same and a CR LF inside a name becomes two blanks.
std::string Clean(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

// The whole text must be the number: from_chars skips no leading blank and takes no plus sign,
// "12a" fails because it stops early, and "300" read as uint8_t fails as out of range.
template <typename Number>
std::optional<Number> ReadNumber(std::string_view text) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Adjacent TABs give an empty field and an empty line gives one empty field, so positions never
// shift. The views point into the caller's bytes.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Year and counter of a number "2027-0001".
std::optional<std::pair<uint16_t, uint32_t>> NumberParts(std::string_view number) {
  size_t dash = number.find('-');
  // Also rejects a text without a dash, and guarantees at least five characters, so substr(5) is
  // valid; an empty counter then fails in ReadNumber.
  if (dash != 4) return std::nullopt;
  std::optional<uint16_t> year = ReadNumber<uint16_t>(number.substr(0, 4));
  std::optional<uint32_t> counter = ReadNumber<uint32_t>(number.substr(5));
  if (!year || !counter) return std::nullopt;
  return std::pair{*year, *counter};
}

// Leaves out the DateRecord member that the journal does not store and ReadJournalDate sets to 0,
// so a date from elsewhere still matches.
bool SameDate(const DateRecord& a, const DateRecord& b) {
  return a.day == b.day && a.month == b.month && a.year == b.year;
}

}  // namespace

bool operator==(const InvoiceEntry& a, const InvoiceEntry& b) {
  return a.number == b.number && SameDate(a.date, b.date) && a.customerNumber == b.customerNumber &&
         a.name == b.name && a.flat == b.flat && SameDate(a.arrival, b.arrival) && SameDate(a.departure, b.departure) &&
         a.nights == b.nights && a.amount == b.amount && a.currency == b.currency;
}

std::string JournalDate(const DateRecord& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u.%02u.%04u", unsigned(date.day), unsigned(date.month), unsigned(date.year));
  return text;
}

std::optional<DateRecord> ReadJournalDate(std::string_view text) {
  // Size and dots come first, so the fixed positions below exist and the year has exactly four
  // characters.
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
  std::optional<uint8_t> day = ReadNumber<uint8_t>(text.substr(0, 2)), month = ReadNumber<uint8_t>(text.substr(3, 2));
  std::optional<uint16_t> year = ReadNumber<uint16_t>(text.substr(6));
  if (!day || !month || !year) return std::nullopt;
  return DateRecord{*day, *month, 0, *year};
}

std::string EncodeInvoiceEntry(const InvoiceEntry& e) {
  const std::string fields[] = {Clean(e.number),
                                JournalDate(e.date),
                                Clean(e.customerNumber),
                                Clean(e.name),
                                Clean(std::string(1, e.flat)),
                                JournalDate(e.arrival),
                                JournalDate(e.departure),
                                std::to_string(e.nights),
                                std::to_string(e.amount),
                                Clean(e.currency)};
  std::string line;
  // The TAB is left out while the line is still empty, so the number must not be empty: the date
  // would then follow without a TAB, leaving nine fields.
  for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
  return line + "\r\n";
}

InvoiceJournal DecodeInvoiceJournal(std::string_view bytes) {
  InvoiceJournal journal;
  size_t start = 0;
  for (;;) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) break;
    // Set before the line is tested, so a line skipped below is still kept in the file and not
    // written over.
    journal.completeBytes = end + 2;
    std::vector<std::string_view> f = Fields(bytes.substr(start, end - start));
    start = end + 2;
    if (f.size() != 10) continue;
    InvoiceEntry e;
    e.number = std::string(f[0]);
    std::optional<DateRecord> date = ReadJournalDate(f[1]), arrival = ReadJournalDate(f[5]),
                              departure = ReadJournalDate(f[6]);
    std::optional<int32_t> nights = ReadNumber<int32_t>(f[7]);
    std::optional<int64_t> amount = ReadNumber<int64_t>(f[8]);
    // The flat must be exactly one byte because f[4][0] is read below. Customer number, name and
    // currency are taken as they stand.
    if (!NumberParts(e.number) || !date || !arrival || !departure || !nights || !amount || f[4].size() != 1) continue;
    e.date = *date;
    e.customerNumber = std::string(f[2]);
    e.name = std::string(f[3]);
    e.flat = f[4][0];
    e.arrival = *arrival;
    e.departure = *departure;
    e.nights = *nights;
    e.amount = *amount;
    e.currency = std::string(f[9]);
    journal.entries.push_back(std::move(e));
  }
  return journal;
}

std::string NextInvoiceNumber(const std::vector<InvoiceEntry>& entries, uint16_t year) {
  // Starting at 0 gives a year without entries the counter 1. With 2026-0007 and 2027-0002, the
  // year 2027 gets 2027-0003; after 9999 the counter simply grows to five digits.
  uint32_t largest = 0;
  for (const InvoiceEntry& e : entries) {
    std::optional<std::pair<uint16_t, uint32_t>> parts = NumberParts(e.number);
    if (parts && parts->first == year && parts->second > largest) largest = parts->second;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%04u-%04u", unsigned(year), unsigned(largest + 1));
  return text;
}

// Name and amount are not compared, so a stay whose price has changed since still finds its entry.
// The first match wins, and the pointer leads into `entries`, so it holds only while that vector
// is unchanged.
const InvoiceEntry* FindInvoice(const std::vector<InvoiceEntry>& entries, std::string_view customerNumber, char flat,
                                const DateRecord& arrival, const DateRecord& departure) {
  for (const InvoiceEntry& e : entries) {
    if (e.customerNumber == customerNumber && e.flat == flat && SameDate(e.arrival, arrival) &&
        SameDate(e.departure, departure))
      return &e;
  }
  return nullptr;
}

}  // namespace formats
