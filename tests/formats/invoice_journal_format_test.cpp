/*
 * Encodes invoices as lines of tab-separated fields and decodes a whole journal back into entries.
 * Along with the entries comes the number of bytes up to the last complete line. The next invoice
 * number and the search for an existing invoice are worked out from the decoded entries.
 */
#include "formats/invoice_journal_format.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

// Entries differ in their number alone, which matters for the search further down.
InvoiceEntry Entry(std::string number) {
  return {std::move(number), {5, 1, 0, 2027}, "17", "Hans M\x81ller", '3', {28, 12, 0, 2026}, {4, 1, 0, 2027},
          7, 690, "EUR"};
}

TEST(InvoiceJournal, LinesAsTheTaxAdvisorReadsThem) {
  EXPECT_EQ(EncodeInvoiceEntry(Entry("2027-0001")),
            "2027-0001\t05.01.2027\t17\tHans M\x81ller\t3\t28.12.2026\t04.01.2027\t7\t690\tEUR\r\n");
  InvoiceEntry odd = Entry("2027-0002");
  odd.name = "Tab\there\r\nnot";  // nothing that would split the line
  const std::string bytes = EncodeInvoiceEntry(Entry("2027-0001")) + EncodeInvoiceEntry(odd);
  InvoiceJournal journal = DecodeInvoiceJournal(bytes);
  ASSERT_EQ(journal.entries.size(), 2u);
  EXPECT_EQ(journal.entries[0], Entry("2027-0001"));
  // Three separators became three blanks: one for the tab, two for the line end.
  EXPECT_EQ(journal.entries[1].name, "Tab here  not");
  EXPECT_EQ(journal.completeBytes, bytes.size());
}

TEST(InvoiceJournal, AnUnfinishedLastLineDoesNotCountAndDamagedLinesGiveNoEntry) {
  const std::string whole = EncodeInvoiceEntry(Entry("2027-0001"));
  InvoiceJournal cut = DecodeInvoiceJournal(whole + "2027-0002\t05.01.20");
  EXPECT_EQ(cut.entries.size(), 1u);
  EXPECT_EQ(cut.completeBytes, whole.size());
  // The cut line already carried 0002, but as it does not count, that number is given out again.
  EXPECT_EQ(NextInvoiceNumber(cut.entries, 2027), "2027-0002");
  // The last case swaps the first ten bytes, the number and its tab, for "x-1" and a tab, so the
  // number alone is damaged.
  for (const std::string& damaged :
       {std::string("rubbish\r\n"), std::string("2027-0009\t05.01.2027\r\n"), std::string("x-1\t") + whole.substr(10)}) {
    InvoiceJournal j = DecodeInvoiceJournal(whole + damaged);
    EXPECT_EQ(j.entries.size(), 1u) << damaged;
    // A damaged line that has its line end still counts as complete bytes, unlike the cut one
    // above.
    EXPECT_EQ(j.completeBytes, whole.size() + damaged.size());
  }
}

TEST(InvoiceJournal, TheCounterRunsPerYear) {
  std::vector<InvoiceEntry> entries;
  EXPECT_EQ(NextInvoiceNumber(entries, 2027), "2027-0001");
  entries = {Entry("2026-0041"), Entry("2027-0001"), Entry("2027-0002"), Entry("2026-0042")};
  EXPECT_EQ(NextInvoiceNumber(entries, 2027), "2027-0003");
  EXPECT_EQ(NextInvoiceNumber(entries, 2026), "2026-0043");
  EXPECT_EQ(NextInvoiceNumber(entries, 2028), "2028-0001");
  entries.push_back(Entry("2027-9999"));
  // Four digits are the least width, not a limit.
  EXPECT_EQ(NextInvoiceNumber(entries, 2027), "2027-10000");
  // All five entries match customer, flat and both dates, so the first one is returned.
  const InvoiceEntry* found = FindInvoice(entries, "17", '3', {28, 12, 0, 2026}, {4, 1, 0, 2027});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->number, "2026-0041");
  EXPECT_EQ(FindInvoice(entries, "17", '4', {28, 12, 0, 2026}, {4, 1, 0, 2027}), nullptr);
  EXPECT_EQ(FindInvoice(entries, "17", '3', {28, 12, 0, 2026}, {5, 1, 0, 2027}), nullptr);
}

}  // namespace
}  // namespace formats
