// The conversion of a DM house's stored amounts to euro, on the bytes of its files: each amount
// goes through AmountInEuro; every other byte stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace euro {

// What a file's amounts come to before and after.
struct AmountTotal {
  uint64_t dm = 0;
  uint64_t euro = 0;  // the sum of the amounts each converted on its own, as they are stored
};

struct ConvertedFile {
  std::string bytes;
  size_t records = 0;
  AmountTotal prices;   // a reservation file: prices per night; the year-end file: the takings
  AmountTotal extras;   // a reservation file: the extra amounts
};

// A reservation file (LISTEN.DAT, LISTE.DAT): price and extra amount of every record. None when
// its size is no whole number of records.
std::optional<ConvertedFile> ConvertReservations(std::string_view bytes);
// The year-end file JEAR.DAT: the amount of every record. None as above.
std::optional<ConvertedFile> ConvertYearEnd(std::string_view bytes);
// DOBRANA.KNF: the deposit converted, the euro flag set. Its size must be the file's.
ConvertedFile ConvertConfiguration(std::string_view bytes);
// The same configuration with the termination code of a run that ended inside a critical section:
// what DOBRANA finds while a conversion is being put in place.
std::string MarkedConfiguration(std::string_view bytes);

// The journal of a conversion being put in place: one step per line, each the name of a new file
// beside the data, the file it replaces, that new file's size and check value, and the check value
// the file it replaces has just before, in the order they are renamed. Written whole before the
// first rename; while it exists the conversion is decided and the next run finishes it.
struct JournalStep {
  std::string staged;
  std::string target;
  uint64_t size = 0;
  uint32_t check = 0;
  uint32_t targetBefore = 0;
};
std::string EncodeJournal(const std::vector<JournalStep>& steps);
// None for a text that is no journal of ours.
std::optional<std::vector<JournalStep>> DecodeJournal(std::string_view text);
uint32_t CheckValue(std::string_view bytes);

// A whole number in German writing: 1.234.567.
std::string GermanNumber(uint64_t value);

}  // namespace euro
