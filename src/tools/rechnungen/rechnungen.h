// dobrana-rechnungen: the house's invoice journal as a CSV file for the tax advisor.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace rechnungen {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;     // the journal or the output could not be read or written
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoInvoices = 3;  // the house has no invoice journal yet

// The journal's bytes as CSV: UTF-8, fields separated by ";" and quoted where they need it, a
// header line first, CR LF line ends. `year` 0: every invoice, else those numbered in that year.
std::string JournalCsv(std::string_view journalBytes, unsigned year = 0);

int RunRechnungen(std::span<const std::string> arguments, std::ostream& out, std::ostream& error);

}  // namespace rechnungen
