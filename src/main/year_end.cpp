/*
 * Turns stays into year-end records and, once a year is over, prints their statement and closes
 * that year. A stay is split into records by amount, and only those the year-end file does not
 * hold yet are handed back for appending. The closing reads the file, parts the records due from
 * those of later years, prints the due ones, and only then rewrites the file and moves the
 * accounting year on by one. That order matters: an aborted printout leaves file and year as they
 * were.
 */
#include "main/year_end.h"

#include <algorithm>

#include "pc/dos_files.h"
#include "toolkit/dates.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace dobrana {
namespace {

using namespace toolkit;

constexpr uint32_t kLargestAmount = 0xFFFF;
constexpr char kBar = '\xB3', kCross = '\xD8', kDouble = '\xCD';

// No result of PrintLine is looked at here; an abort shows only in the printer status, so it is
// asked for after printing.
bool Aborted(Toolkit& tk) { return PrinterStatus(tk) == kPrinterAborted; }

void NewYearScreen(Toolkit& tk) {
  UseBackgroundColour(tk, kLightRed);
  ClearInColour(tk, kWhite);
  WriteCentred(tk, 40, 3, "P R O S I T   N E U J A H R   !");
  WriteCentred(tk, 40, 7, "A L L E S   G U T E   und   V I E L   E R F O L G");
  WriteAt(tk, 54, 22, "w\x81nscht Ihnen Varnik");
  UseColour(tk, kLightGrey);
  WriteAt(tk, 1, 24, "Weiter durch  << RETURN >>  !");
  ReadAllowedKey(tk, Characters("\r"));
  // The background colour outlasts this screen, so it goes back to the blue set at the start.
  UseBackgroundColour(tk, kBlue);
}

struct Statement {
  std::vector<formats::YearEndRecord> due;  // the stays of the accounting year, in file order
  std::string kept;                         // the records of later years, as stored
};

Statement ReadYearEndFile(pc::DosFiles& files, const std::string& path, uint16_t accountingYear) {
  const std::string bytes = files.Read(path);
  Statement statement;
  // A piece at the end shorter than a record is no stay.
  for (size_t at = 0; at + formats::kYearEndRecordSize <= bytes.size(); at += formats::kYearEndRecordSize) {
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    formats::YearEndRecord record = formats::DecodeYearEnd(std::span<const uint8_t, formats::kYearEndRecordSize>(raw, formats::kYearEndRecordSize));
    record.arrival = ConvertOlderDate(record.arrival);
    record.departure = ConvertOlderDate(record.departure);
    // Dates are converted first, because the year is taken from the record. Earlier years are due
    // too: with accounting year 1995, stays of 1994 and 1995 are printed and one of 1996 is kept,
    // byte for byte and with its dates unconverted.
    if (AccountingYearOf(record) > accountingYear)
      statement.kept.append(bytes, at, formats::kYearEndRecordSize);
    else
      statement.due.push_back(std::move(record));
  }
  return statement;
}

// The statement to the printer; false when the user aborted it.
bool PrintStatement(Toolkit& tk, const Statement& statement, uint16_t year, std::string_view currency) {
  PrintLine(tk, "Jahres-Endabrechnung " + NumberToText(year, 4) + " :", true);
  if (Aborted(tk)) return false;
  PrintLine(tk, "", true);
  PrintLine(tk, "Name und Nummer des Kunden    \xB3" "Anreise   \xB3" "Abreise   \xB3" "App.Nr.\xB3" "Betrag", true);
  PrintLine(tk, std::string(30, kDouble) + kCross + std::string(10, kDouble) + kCross + std::string(10, kDouble) +
                    kCross + std::string(7, kDouble) + kCross + std::string(10, kDouble),
            true);
  int32_t total = 0;
  for (const formats::YearEndRecord& record : statement.due) {
    total += record.amount;
    PrintLine(tk, YearEndLine(record, currency), true);
    if (Aborted(tk)) return false;
  }
  PrintLine(tk, "", true);
  PrintLine(tk, std::string(37, ' '), false);
  PrintLine(tk, "Brutto-Gesamteinnahmen: " + NumberToText(total, 5) + ",- " + std::string(currency), true);
  PrintLine(tk, "", true);
  PrintLine(tk, "", true);
  PrintLine(tk, "                                 *  *  *", true);
  return !Aborted(tk);
}

}  // namespace

// A day of 0 beside a month that is set marks the older layout, whose first two values sit one
// field further on, in month and unused. A date with both at 0 is returned as it is.
formats::DateRecord ConvertOlderDate(const formats::DateRecord& stored) {
  if (stored.day != 0 || stored.month == 0) return stored;
  return formats::DateRecord{stored.month, stored.unused, 0, stored.year};
}

// An amount holds 16 bits, so larger takings spread over several records: 100 nights at 700 make
// 70000, stored as 65535 and 4465. The loop runs at least once, so a stay without takings still
// gets its record. Negative nights count as 0, since the unsigned product would otherwise be huge.
std::vector<formats::YearEndRecord> YearEndRecordsOf(const reservations::ReservationRecord& stay) {
  const int32_t nights = std::max<int32_t>(0, DaysBetween(stay.arrival, stay.departure));
  uint64_t takings = uint64_t(stay.price) * uint64_t(nights) + stay.extraAmount;
  std::vector<formats::YearEndRecord> records;
  do {
    formats::YearEndRecord record;
    record.arrival = stay.arrival;
    record.departure = stay.departure;
    record.customerNumber = stay.customerNumber;
    record.surname = stay.surname;
    record.flat = stay.flat;
    record.amount = uint16_t(std::min<uint64_t>(takings, kLargestAmount));
    takings -= record.amount;
    records.push_back(std::move(record));
  } while (takings > 0);
  return records;
}

// Makes a repeated append harmless: if two records are due and the file already holds one, only
// the second is returned; if it holds both, nothing is.
std::string YearEndBytesToAppend(std::string_view yearEndFile, const reservations::ReservationRecord& stay) {
  constexpr size_t kSize = formats::kYearEndRecordSize;
  constexpr size_t kDates = 10, kFlatAt = 52;
  std::string bytes;
  for (const formats::YearEndRecord& record : YearEndRecordsOf(stay)) {
    const formats::YearEndBytes encoded = formats::EncodeYearEnd(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  // Records split from one stay share dates and flat and differ in amount, so each of them found
  // in the file counts.
  const auto sameStay = [&](size_t at) {
    return yearEndFile.compare(at, kDates, bytes, 0, kDates) == 0 && yearEndFile[at + kFlatAt] == bytes[kFlatAt];
  };
  size_t held = 0;
  for (size_t at = 0; at + kSize <= yearEndFile.size(); at += kSize) held += sameStay(at) ? 1u : 0u;
  // The limit keeps substr within the string when the file holds more matches than the stay has
  // records.
  return bytes.substr(std::min(bytes.size(), held * kSize));
}

std::string YearEndLine(const formats::YearEndRecord& record, std::string_view currencyText) {
  std::string name = "(" + std::string(record.customerNumber.size() < 3 ? 3 - record.customerNumber.size() : 0, ' ') +
                     record.customerNumber + ")  " + record.surname;
  name.resize(30, ' ');
  return name + kBar + FormatDate(record.arrival, 4) + kBar + FormatDate(record.departure, 4) + kBar + "      " +
         record.flat + kBar + NumberToText(record.amount, 5) + ",- " + std::string(currencyText);
}

void YearEndAccounting(Toolkit& tk, ProgramSettings& settings, DataFiles& data) {
  if (!data.yearEndFilePresent) return;
  pc::DosFiles& files = tk.machine.files();
  const uint16_t year = settings.configuration.accountingYear;
  NewYearScreen(tk);
  const Statement statement = ReadYearEndFile(files, data.files.yearEndFile, year);
  // Only a statement that reached the printer whole closes the year.
  if (!PrintWhole(tk, [&] { return PrintStatement(tk, statement, year, settings.currencyText); },
                  "Jahresabschluss " + std::to_string(year)))
    return;
  const uint16_t next = uint16_t(year + 1);
  const uint8_t nextBytes[2] = {uint8_t(next & 0xFF), uint8_t(next >> 8)};
  // Both writes belong together: with only the file replaced, the old year would be closed again
  // without its stays.
  RunCriticalSection(files, settings.configurationPath, [&] {
    files.Replace(data.files.yearEndFile, statement.kept);
    WriteConfigurationField(files, settings.configurationPath, knf::kAccountingYearOffset, nextBytes);
  });
  settings.configuration.accountingYear = next;
  data.yearEndFilePresent = !statement.kept.empty();
}

}  // namespace dobrana
