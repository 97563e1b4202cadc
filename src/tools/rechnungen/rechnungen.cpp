/*
 * Turns the invoice journal of a data directory into CSV on an output stream and reports the
 * outcome as an exit code. RunRechnungen reads the arguments, has JournalIn find the file, loads
 * its bytes whole and hands them to JournalCsv, which decodes them and builds one string through
 * CsvLine and Quoted. Failure messages go to the error stream, so redirected CSV stays free of
 * them.
 */
#include "tools/rechnungen/rechnungen.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "formats/cp437.h"
#include "formats/invoice_journal_format.h"

namespace rechnungen {
namespace {

constexpr const char* kProgram = "dobrana-rechnungen";

constexpr const char* kHelp =
    "Aufruf: dobrana-rechnungen [--jahr JAHR] [VERZEICHNIS]\n"
    "\n"
    "Gibt das Rechnungsjournal RECHNUNG.JNL des Datenverzeichnisses (ohne Angabe:\n"
    "hier) als CSV-Datei für die Steuerberatung aus: UTF-8, Felder durch ;\n"
    "getrennt, eine Kopfzeile, je Rechnung eine Zeile mit Rechnungsnummer,\n"
    "Rechnungsdatum, Kundennummer, Kunde, Appartement, Anreise, Abreise, Nächte,\n"
    "Betrag und Währung. --jahr nimmt nur die Rechnungen dieses Jahres.\n"
    "\n"
    "Rückgabewert: 0 ausgegeben, 1 Datei nicht lesbar oder Ausgabe nicht\n"
    "schreibbar, 2 falscher Aufruf, 3 das Haus hat noch keine Rechnung.\n"
    "\n"
    "Usage: dobrana-rechnungen [--jahr YEAR] [DIRECTORY]\n"
    "Writes the house's invoice journal RECHNUNG.JNL as CSV (UTF-8, \";\"-separated,\n"
    "one header line, one line per invoice) to standard output; --jahr keeps the\n"
    "invoices of that year. Exit codes: 0 done, 1 unreadable or unwritable, 2\n"
    "usage, 3 no invoice yet. See dobrana-rechnungen(1).\n";

// The names stand in the order in which JournalCsv lists the fields of an entry; a column added or
// moved here must change there and in the help text too.
constexpr const char* kHeader[] = {"Rechnungsnummer", "Rechnungsdatum", "Kundennummer", "Kunde",  "Appartement",
                                   "Anreise",         "Abreise",        "Nächte",       "Betrag", "Währung"};

// Wraps the field in quotes when it holds a separator, a quote or a line break or begins with a
// blank, and doubles the quotes inside: Haus "Meer" becomes "Haus ""Meer""". Other fields, the
// empty one included, pass unchanged.
std::string Quoted(const std::string& field) {
  if (field.find_first_of(";\"\r\n") == std::string::npos && (field.empty() || field.front() != ' ')) return field;
  std::string out = "\"";
  for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string CsvLine(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& f : fields) line += (line.empty() ? "" : ";") + Quoted(f);
  return line + "\r\n";
}

// RECHNUNG.JNL in the directory, in whatever letter case a FAT medium left it.
std::optional<std::filesystem::path> JournalIn(const std::filesystem::path& directory) {
  std::error_code failed;
  std::filesystem::path exact = directory / formats::kInvoiceJournalFile;
  // With the error_code overload a missing file answers false instead of throwing, and the search
  // below goes on.
  if (std::filesystem::is_regular_file(exact, failed)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failed)) {
    std::string name = entry.path().filename().string();
    std::string upper = name;
    // toupper is undefined for negative values, which a plain char in a file name can have; the
    // cast keeps the argument in 0 to 255.
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    if (upper == formats::kInvoiceJournalFile && entry.is_regular_file()) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

std::string JournalCsv(std::string_view journalBytes, unsigned year) {
  std::string csv;
  for (const char* h : kHeader) csv += (csv.empty() ? "" : ";") + std::string(h);
  csv += "\r\n";
  for (const formats::InvoiceEntry& e : formats::DecodeInvoiceJournal(journalBytes).entries) {
    // The year is compared as text with the first four characters of the invoice number, not with
    // the invoice date.
    if (year != 0 && e.number.substr(0, 4) != std::to_string(year)) continue;
    csv += CsvLine({formats::Cp437ToUtf8(e.number), formats::JournalDate(e.date), formats::Cp437ToUtf8(e.customerNumber),
                    formats::Cp437ToUtf8(e.name), std::string(1, e.flat), formats::JournalDate(e.arrival),
                    formats::JournalDate(e.departure), std::to_string(e.nights), std::to_string(e.amount),
                    formats::Cp437ToUtf8(e.currency)});
  }
  return csv;
}

int RunRechnungen(std::span<const std::string> arguments, std::ostream& out, std::ostream& error) {
  auto usage = [&](const std::string& why) {
    error << kProgram << ": " << why << "\nHilfe mit: dobrana-rechnungen --help\n";
    return kExitUsage;
  };
  std::string directory = ".";
  bool directoryGiven = false;
  unsigned year = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Help wins over whatever follows it, but a wrong argument before it has already ended the
    // run.
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return kExitDone;
    }
    if (a == "--jahr") {
      if (i + 1 == arguments.size()) return usage("Nach --jahr folgt das Jahr.");
      // Moving i here keeps the loop from taking the year for a directory on its next turn.
      const std::string& text = arguments[++i];
      // from_chars stops at the first character that is no digit, so the end test catches "2027x".
      // The range keeps out 0, which JournalCsv takes as no filter, and guarantees the four digits
      // its comparison needs.
      auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), year);
      if (failed != std::errc() || end != text.data() + text.size() || year < 1000 || year > 9999)
        return usage("Das Jahr " + text + " ist keine Jahreszahl wie 2027.");
    } else if (!a.empty() && a[0] == '-') {
      return usage("Unbekannte Angabe " + a + ".");
    } else if (directoryGiven) {
      return usage("Nur ein Verzeichnis, bitte.");
    } else {
      directory = a;
      directoryGiven = true;
    }
  }
  std::optional<std::filesystem::path> journal = JournalIn(directory);
  if (!journal) {
    error << kProgram << ": In " << directory << " gibt es noch kein Rechnungsjournal (RECHNUNG.JNL): DOBRANA\n"
          << "legt es mit der ersten gedruckten oder exportierten Rechnung an.\n";
    return kExitNoInvoices;
  }
  std::ifstream in(*journal, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A file that could not be opened leaves the stream failed without end of file.
  if (!in && !in.eof()) {
    error << kProgram << ": " << journal->string() << " lässt sich nicht lesen.\n";
    return kExitFailed;
  }
  // Flushing before the test lets a write error still hidden in the buffer, such as a full disk,
  // reach the exit code.
  if (!(out << JournalCsv(bytes, year)).flush()) {
    error << kProgram << ": Die Ausgabe lässt sich nicht schreiben.\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace rechnungen
