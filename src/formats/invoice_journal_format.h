// RECHNUNG.JNL, the house's invoice journal: one line for every invoice number given, in the order
// they were given, so that the numbers run without a gap and none is given twice. DOBRANA appends a
// line and flushes it before the invoice goes to the printer or the word processor; a reprint of
// the same stay's invoice finds its line and shows the same number.
//
// A line: code page 437, fields separated by one TAB, ending in CR LF.
//   #   field
//   1   number: the invoice year, "-", the counter of that year, at least 4 digits ("2027-0001")
//   2   invoice date "05.01.2027"
//   3   customer number
//   4   customer name (first name and surname)
//   5   flat: the reservation's flat character
//   6   arrival "12.07.2027"
//   7   departure
//   8   nights
//   9   amount: price per night x nights + extra amount, whole units of field 10
//   10  currency: "EUR" or "DM", the house's when the invoice was given
//
// Invariants:
//   1. A field holds no TAB, CR or LF (they become blanks).
//   2. Only complete lines count: a last line without its CR LF (a run cut off while it wrote) was
//      never flushed, so its number was never printed; the next append writes over it.
//   3. The counter of a year is one more than the largest counter of that year in the journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/date_format.h"

namespace formats {

inline constexpr std::string_view kInvoiceJournalFile = "RECHNUNG.JNL";

struct InvoiceEntry {
  std::string number;
  DateRecord date;
  std::string customerNumber;
  std::string name;
  char flat = '0';
  DateRecord arrival;
  DateRecord departure;
  int32_t nights = 0;
  int64_t amount = 0;
  std::string currency;  // "EUR" or "DM"
};
bool operator==(const InvoiceEntry& a, const InvoiceEntry& b);

std::string EncodeInvoiceEntry(const InvoiceEntry& entry);

struct InvoiceJournal {
  std::vector<InvoiceEntry> entries;  // the complete lines that read as entries
  size_t completeBytes = 0;           // where the complete lines end: the next line goes there
};
InvoiceJournal DecodeInvoiceJournal(std::string_view bytes);

// "2027-0001": the first free number of the year.
std::string NextInvoiceNumber(const std::vector<InvoiceEntry>& entries, uint16_t year);

// The entry given for this stay's invoice: the same customer, flat, arrival and departure.
const InvoiceEntry* FindInvoice(const std::vector<InvoiceEntry>& entries, std::string_view customerNumber, char flat,
                                const DateRecord& arrival, const DateRecord& departure);

// "05.01.2027"; none for a text that is no such date.
std::string JournalDate(const DateRecord& date);
std::optional<DateRecord> ReadJournalDate(std::string_view text);

}  // namespace formats
