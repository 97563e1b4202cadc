// The invoice journal as the tax advisor gets it: the built program's CSV, read back with Python's
// csv module.
#include "tools/rechnungen/rechnungen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "formats/invoice_journal_format.h"
#include "test_support.h"

namespace rechnungen {
namespace {

using testing_support::TemporaryDirectory;

// Collects standard output up to its end; what the command writes to standard error is not part of
// the result.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // Nonzero when the command fails. The Python script runs the program with check=True, so a
  // failing program ends the script with an error and shows up here as well.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// Filled by position, so the order must follow the fields of InvoiceEntry. Dates are written as
// day, month, 0, year: {5, 1, 0, 2027} comes out as 05.01.2027.
formats::InvoiceEntry Entry(std::string number, std::string name, int64_t amount) {
  return {std::move(number), {5, 1, 0, 2027}, "17", std::move(name), '3', {28, 12, 0, 2026}, {4, 1, 0, 2027},
          7, amount, "EUR"};
}

TEST(Rechnungen, TheJournalAsCsvReadsBackWithPythonsCsvModule) {
  TemporaryDirectory dir;
  // Names are stored in code page 437, where 81 is ü and E1 is ß; the CSV must give them back as
  // UTF-8.
  dir.Write("RECHNUNG.JNL", formats::EncodeInvoiceEntry(Entry("2026-0107", "Hans M\x81ller", 690)) +
                                formats::EncodeInvoiceEntry(Entry("2027-0001", "\"Zum Anker\"; Gro\xE1", 1164)) +
                                "2027-0002\t05.01");  // cut off while it was written: not an invoice
  const std::string script =
      "import csv, subprocess, sys\n"
      "out = subprocess.run([sys.argv[1], sys.argv[2]], capture_output=True, check=True).stdout.decode('utf-8')\n"
      "rows = list(csv.reader(out.splitlines(), delimiter=';'))\n"
      "print(len(rows))\n"
      "for r in rows: print('|'.join(r))\n";
  dir.Write("read.py", script);
  std::string printed =
      Shell("python3 " + dir.File("read.py") + " '" + std::string(DOBRANA_RECHNUNGEN_BIN) + "' '" + dir.path() + "'");
  EXPECT_EQ(printed,
            "3\n"
            "Rechnungsnummer|Rechnungsdatum|Kundennummer|Kunde|Appartement|Anreise|Abreise|Nächte|Betrag|Währung\n"
            "2026-0107|05.01.2027|17|Hans Müller|3|28.12.2026|04.01.2027|7|690|EUR\n"
            "2027-0001|05.01.2027|17|\"Zum Anker\"; Groß|3|28.12.2026|04.01.2027|7|1164|EUR\n");

  std::ostringstream out, error;
  // Both invoices are dated 05.01.2027, yet only 2027-0001 remains: the year is taken from the
  // invoice number and not from the date.
  std::vector<std::string> year = {"--jahr", "2027", dir.path()};
  ASSERT_EQ(RunRechnungen(year, out, error), kExitDone);
  // Skips the heading by its line end. The name holds quotes and a semicolon, so the field is
  // quoted and its inner quotes are doubled.
  EXPECT_EQ(out.str().substr(out.str().find("\r\n") + 2),
            "2027-0001;05.01.2027;17;\"\"\"Zum Anker\"\"; Groß\";3;28.12.2026;04.01.2027;7;1164;EUR\r\n");
}

TEST(Rechnungen, NoJournalAndWrongCalls) {
  TemporaryDirectory dir;
  std::ostringstream out, error;
  std::vector<std::string> args = {dir.path()};
  EXPECT_EQ(RunRechnungen(args, out, error), kExitNoInvoices);
  EXPECT_NE(error.str().find("noch kein Rechnungsjournal"), std::string::npos);
  dir.Write("rechnung.jnl", "");  // from a FAT medium: found in its letter case
  EXPECT_EQ(RunRechnungen(args, out, error), kExitDone);
  // In turn an option without its value, a year of two digits, an unknown option and one directory
  // too many.
  for (std::vector<std::string> wrong : {std::vector<std::string>{"--jahr"}, {"--jahr", "27"}, {"-x"}, {"a", "b"}})
    EXPECT_EQ(RunRechnungen(wrong, out, error), kExitUsage);
  std::vector<std::string> help = {"--help"};
  EXPECT_EQ(RunRechnungen(help, out, error), kExitDone);
  EXPECT_NE(out.str().find("Usage: dobrana-rechnungen"), std::string::npos);
}

}  // namespace
}  // namespace rechnungen
