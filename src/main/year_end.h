// The year-end file JEAR.DAT: the finished stays of the accounting year, appended when a departure
// is confirmed and printed as the year-end statement at the first start in a later year.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/year_end_format.h"
#include "main/dobrana.h"
#include "reservations/reservation_record.h"

namespace dobrana {

// The year-end records of a stay that has left: its takings, price × nights + extra amount. A
// record holds at most 65,535; larger takings are split over several records of the same stay, so
// the statement's total stays right.
std::vector<formats::YearEndRecord> YearEndRecordsOf(const reservations::ReservationRecord& stay);

// The bytes of the stay's year-end records that the whole records of `yearEndFile` do not hold yet.
// A stay is known by its flat and its two dates (no two stays of a flat overlap), so a run that
// was stopped after the records were appended and before the stay left the saved list books it
// once when the departure is confirmed again.
std::string YearEndBytesToAppend(std::string_view yearEndFile, const reservations::ReservationRecord& stay);

// The accounting year a stay belongs to: the year of its departure.
inline uint16_t AccountingYearOf(const formats::YearEndRecord& record) { return record.departure.year; }

// One line of the statement (without line end), dates already converted.
std::string YearEndLine(const formats::YearEndRecord& record, std::string_view currencyText);

// A date of the older layout (first byte 0, day and month one byte later) as a date.
formats::DateRecord ConvertOlderDate(const formats::DateRecord& stored);

// At the first start in a later year: the New Year screen, the statement of the accounting year
// and, once it was printed in full, the file emptied of that year's stays and the year + 1, both in
// one critical section. An abort at the printer leaves file and year as they were.
void YearEndAccounting(toolkit::Toolkit& tk, ProgramSettings& settings, DataFiles& data);

}  // namespace dobrana
