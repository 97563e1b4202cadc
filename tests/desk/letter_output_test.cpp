// The dispatcher of the letters: print mode, letter dates, the already-printed question, the
// export files, and the messages when a printout is aborted or an export file is locked.
#include "desk/letter_output.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "letter_fixture.h"
#include "desk/word_export.h"
#include "formats/invoice_journal_format.h"

namespace letters {
namespace {

constexpr toolkit::DateRecord kToday{5, 3, 0, 1997};

class LetterOutputTest : public testing::LetterTest {
 protected:
  void SetUp() override {
    LetterTest::SetUp();
    WriteFiles();
    pc.front.onAnswer = [this] {
      std::string screen;
      for (int y = 0; y < 25; ++y) screen += pc.Row(y) + "\n";
      shown.push_back(screen);
    };
  }

  LetterDesk Desk(uint8_t mode) {
    return LetterDesk{tk, *addressFile, kToday, mode, 200, "DM", started,
                      [this](std::string_view stem, const reservations::ReservationRecord& r, int index,
                             const printing::LetterExtras& extras) {
                        printedLetters.push_back(std::string(stem) + " " + std::to_string(index) + " " + r.customerNumber);
                        if (!extras.invoiceNumber.empty()) printedNumbers.push_back(extras.invoiceNumber);
                        printedDates.push_back(extras.date ? toolkit::FormatDate(*extras.date, 4) : "heute");
                        deposits.push_back(extras.deposit);
                        return printing::Printout{printerWorks, printFailure};
                      },
                      pc::EndWith};
  }

  static std::string Lines(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Shown(std::string_view text) const {
    for (const std::string& s : shown)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  ExportStartedFlags started{};
  bool printerWorks = true;
  std::optional<pc::Failure> printFailure;  // the printout's own failure (its template, letterhead, driver)
  std::vector<std::string> printedLetters;
  std::vector<std::string> printedNumbers;
  std::vector<std::string> printedDates;  // the date a letter carries when it is not today's
  std::vector<uint16_t> deposits;
  std::vector<std::string> shown;
};

TEST_F(LetterOutputTest, PrintModeDecidesAndTheFirstSuccessSetsTheDate) {
  struct Case {
    uint8_t mode;
    bool printerWorks, exportLocked;
    bool dated, exported, printed;
    std::vector<std::string_view> messages;
  } cases[] = {
      {1, true, false, true, false, true, {}},
      {1, false, false, false, false, true, {"Ausdruck abgebrochen !"}},
      {2, true, false, true, true, false, {}},
      {2, true, true, false, false, false, {"Dateizugriff verweigert!"}},
      {3, false, false, true, true, true, {"Ausdruck abgebrochen !"}},  // the export dated it
      {3, true, true, true, false, true, {"Dateizugriff verweigert!"}},  // the printout dated it
      {3, false, true, false, false, true, {"Dateizugriff verweigert!", "Ausdruck abgebrochen !"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("RECHNU2W.TXT");
    if (c.exportLocked) std::filesystem::create_directory("RECHNU2W.TXT");  // a directory in its place
    printerWorks = c.printerWorks;
    printedLetters.clear();
    shown.clear();
    reservations::ReservationRecord s = stay;
    for (size_t i = 0; i < c.messages.size(); ++i) pc.front.Answer(' ');
    LetterDesk desk = Desk(c.mode);
    EXPECT_FALSE(pc.RunUntilInputWait([&] { PrintOrExportLetter(desk, s, kInvoice, false); }));
    EXPECT_EQ(s.invoiceDate.day != 0, c.dated) << int(c.mode) << c.printerWorks << c.exportLocked;
    if (c.dated) {
      EXPECT_TRUE(toolkit::DatesEqual(s.invoiceDate, kToday));
    }
    EXPECT_EQ(std::filesystem::is_regular_file("RECHNU2W.TXT"), c.exported);
    EXPECT_EQ(printedLetters, c.printed ? std::vector<std::string>{"RECHNUNG 2 " + stay.customerNumber}
                                        : std::vector<std::string>{});
    ASSERT_EQ(shown.size(), c.messages.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_NE(shown[i].find(c.messages[i]), std::string::npos) << c.messages[i];
    EXPECT_EQ(s.reservationLetterDate.day, 0);
    EXPECT_EQ(s.confirmationLetterDate.day, 0);
  }
}

// The journal's numbers: consecutive, the same for the same stay, kept by a printout that failed,
// and neither lost nor given twice by a run cut off before or after the journal's flush.
// An export that fails (here DRUCKER.KNF cut short) is handed to the desk's handler, which the
// program makes the end of the run; the letter is neither dated nor printed.
TEST_F(LetterOutputTest, AFailedExportGoesToTheHandlerAndProducesNothing) {
  Write("DRUCKER.KNF", "short");
  for (uint8_t mode : {uint8_t(2), uint8_t(3)}) {
    printedLetters.clear();
    std::vector<pc::Failure> failures;
    LetterDesk desk = Desk(mode);
    desk.onFailure = [&](const pc::Failure& failure) { failures.push_back(failure); };
    reservations::ReservationRecord s = stay;
    EXPECT_FALSE(PrintOrExportLetter(desk, s, kConfirmation, false));
    ASSERT_EQ(failures.size(), 1u) << int(mode);
    EXPECT_EQ(failures[0].operation, "read");
    EXPECT_EQ(s.confirmationLetterDate.day, 0);
    EXPECT_TRUE(printedLetters.empty());
    desk.onFailure = pc::EndWith;
    std::optional<pc::ProgramExit> exit = Run([&] { PrintOrExportLetter(desk, s, kConfirmation, false); });
    ASSERT_TRUE(exit) << int(mode);
    EXPECT_EQ(exit->code, pc::kDiskReadError);
  }
}

// A printout that fails is no abort: the desk's handler is told, no date is set, no abort shown;
// an export made before it stays made.
TEST_F(LetterOutputTest, AFailedPrintoutGoesToTheHandler) {
  printFailure = pc::Failure::InternalError(3, "Error: Printer type is set to 9: unknown type !\r\n");
  for (uint8_t mode : {uint8_t(1), uint8_t(3)}) {
    SCOPED_TRACE(int(mode));
    shown.clear();
    std::vector<pc::Failure> failures;
    LetterDesk desk = Desk(mode);
    desk.onFailure = [&](const pc::Failure& failure) { failures.push_back(failure); };
    reservations::ReservationRecord s = stay;
    EXPECT_EQ(PrintOrExportLetter(desk, s, kConfirmation, false), mode == 3) << "the export was written";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], *printFailure);
    EXPECT_EQ(s.confirmationLetterDate.day, mode == 3 ? kToday.day : 0);
    EXPECT_FALSE(Shown("Ausdruck abgebrochen"));
    desk.onFailure = pc::EndWith;
    std::optional<pc::ProgramExit> exit = Run([&] { PrintOrExportLetter(desk, s, kConfirmation, false); });
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 3);
    EXPECT_EQ(exit->message, printFailure->message);
  }
}

TEST_F(LetterOutputTest, InvoiceNumbersRunWithoutGapsAndAreGivenOnce) {
  auto stayOf = [&](uint8_t arrivalDay) {
    reservations::ReservationRecord s = stay;
    s.arrival.day = arrivalDay;
    s.departure.day = uint8_t(arrivalDay + 3);
    return s;
  };
  auto journal = [] { return formats::DecodeInvoiceJournal(Lines("RECHNUNG.JNL")).entries; };
  LetterDesk desk = Desk(1);
  reservations::ReservationRecord first = stayOf(1), second = stayOf(10), third = stayOf(20), fourth = stayOf(24);
  ProduceLetter(desk, first, kInvoice);
  ProduceLetter(desk, second, kInvoice);
  pc.front.Answer('j');  // a reprint after the already-printed question
  ProduceChosenLetters(desk, {false, false, true}, first);
  EXPECT_EQ(printedNumbers, (std::vector<std::string>{"1997-0001", "1997-0002", "1997-0001"}));
  // The reprint is dated as the invoice was.
  EXPECT_EQ(printedDates, (std::vector<std::string>{"heute", "heute", " 5. 3.1997"}));
  ASSERT_EQ(journal().size(), 2u);
  formats::InvoiceEntry expected{"1997-0001", kToday, "1", "Anna Berg", '3', first.arrival, first.departure,
                                 3, 3 * stay.price + stay.extraAmount, "DM"};
  EXPECT_EQ(journal()[0], expected);

  // The printer not ready, the printout given up: the number stays the stay's for the next try.
  printerWorks = false;
  pc.front.Answer(' ');
  ProduceLetter(desk, third, kInvoice);
  EXPECT_EQ(third.invoiceDate.day, 0);
  printerWorks = true;
  ProduceLetter(desk, third, kInvoice);
  EXPECT_EQ(printedNumbers.back(), "1997-0003");
  EXPECT_EQ(printedNumbers[printedNumbers.size() - 2], "1997-0003");
  EXPECT_EQ(journal().size(), 3u);

  // Cut off while it wrote the fourth line, before the flush: nothing of it counts, and the next
  // invoice takes its number and its place.
  const std::string whole = Lines("RECHNUNG.JNL");
  std::ofstream("RECHNUNG.JNL", std::ios::binary | std::ios::app) << "1997-0004\t05.03.19";
  ProduceLetter(desk, fourth, kInvoice);
  EXPECT_EQ(printedNumbers.back(), "1997-0004");
  EXPECT_EQ(Lines("RECHNUNG.JNL").substr(0, whole.size()), whole);
  ASSERT_EQ(journal().size(), 4u);
  EXPECT_EQ(Lines("RECHNUNG.JNL").size(), whole.size() + formats::EncodeInvoiceEntry(journal()[3]).size());
  // Cut off after the flush, before the printer got the letter: the line is there, the next
  // printout of that stay shows its number and writes no second one.
  reservations::ReservationRecord fifth = stayOf(27);
  formats::InvoiceEntry flushed = journal()[3];
  flushed.number = "1997-0005";
  flushed.arrival = fifth.arrival;
  flushed.departure = fifth.departure;
  std::ofstream("RECHNUNG.JNL", std::ios::binary | std::ios::app) << formats::EncodeInvoiceEntry(flushed);
  ProduceLetter(desk, fifth, kInvoice);
  EXPECT_EQ(printedNumbers.back(), "1997-0005");
  EXPECT_EQ(journal().size(), 5u);

  // The counter belongs to the invoice date's year.
  reservations::ReservationRecord late = stayOf(2);
  late.invoiceDate = {30, 12, 0, 1998};
  ProduceLetter(desk, late, kInvoice);
  EXPECT_EQ(printedNumbers.back(), "1998-0001");
  EXPECT_EQ(printedDates.back(), "30.12.1998");
  // Other letters carry no number; every letter the deposit the house asks for.
  ProduceLetter(desk, first, kConfirmation);
  EXPECT_EQ(printedNumbers.size(), 8u);
  EXPECT_EQ(deposits.back(), 200);
}

// A run killed while the printer has the invoice: the number was flushed before, so the next run
// prints the same number and gives the next stay the next one.
TEST_F(LetterOutputTest, AKillWhileTheInvoicePrintsKeepsItsNumber) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LetterDesk desk = Desk(1);
    desk.print = [](std::string_view, const reservations::ReservationRecord&, int, const printing::LetterExtras&) {
      raise(SIGKILL);
      return printing::Printout{true, std::nullopt};
    };
    reservations::ReservationRecord s = stay;
    ProduceLetter(desk, s, kInvoice);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(formats::DecodeInvoiceJournal(Lines("RECHNUNG.JNL")).entries.size(), 1u);
  LetterDesk desk = Desk(1);
  reservations::ReservationRecord again = stay, next = stay;
  next.arrival.day = 20;
  next.departure.day = 25;
  ProduceLetter(desk, again, kInvoice);
  ProduceLetter(desk, next, kInvoice);
  EXPECT_EQ(printedNumbers, (std::vector<std::string>{"1997-0001", "1997-0002"}));
  EXPECT_EQ(formats::DecodeInvoiceJournal(Lines("RECHNUNG.JNL")).entries.size(), 2u);
}

TEST_F(LetterOutputTest, AnInvoiceWhoseNumberCannotBeWrittenIsNotProduced) {
  std::filesystem::create_directory("RECHNUNG.JNL");  // a directory in its place
  pc.front.Answer(' ');
  LetterDesk desk = Desk(3);
  reservations::ReservationRecord s = stay;
  EXPECT_FALSE(pc.RunUntilInputWait([&] { ProduceLetter(desk, s, kInvoice); }));
  EXPECT_TRUE(printedLetters.empty());
  EXPECT_FALSE(std::filesystem::exists("RECHNU2W.TXT"));
  EXPECT_EQ(s.invoiceDate.day, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Die Rechnungsnummer kann nicht in RECHNUNG.JNL eingetragen werden !"), std::string::npos);
  std::filesystem::remove("RECHNUNG.JNL");
  // The export of the invoice has its number as one more field.
  ProduceLetter(desk, s, kInvoice);
  const std::string line = Lines("RECHNU2W.TXT");
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 26);
  EXPECT_NE(line.find("\t1997-0001\r\n"), std::string::npos) << line;
}

TEST_F(LetterOutputTest, TheLetterOfEachKindGoesToItsFileAndTemplate) {
  for (LetterKind kind : kLetterKinds) {
    LetterDesk desk = Desk(3);
    ProduceLetter(desk, stay, kind);
    EXPECT_TRUE(toolkit::DatesEqual(LetterDate(stay, kind), kToday));
    EXPECT_TRUE(started[size_t(kind - 1)]);
    EXPECT_FALSE(Lines(formats::LetterExportFileName(kind)).empty());
  }
  EXPECT_EQ(printedLetters, (std::vector<std::string>{"RESERV 0 1", "RESBEST 1 1", "RECHNUNG 2 1"}));
}

TEST_F(LetterOutputTest, AnExportIsAppendedOnceStartedAndNeverWithoutIt) {
  LetterDesk desk = Desk(2);
  ProduceLetter(desk, stay, kReservationLetter);
  const std::string first = Lines("RESERV2W.TXT");
  ProduceLetter(desk, stay, kReservationLetter);
  EXPECT_EQ(Lines("RESERV2W.TXT"), first + first);
  started = {};  // the word processor was started with the documents
  ProduceLetter(desk, stay, kReservationLetter);
  EXPECT_EQ(Lines("RESERV2W.TXT"), first);
  // Printed only, nothing was exported: the next export begins the file anew.
  started = {};
  LetterDesk printing = Desk(1);
  ProduceLetter(printing, stay, kConfirmation);
  EXPECT_FALSE(started[1]);
}

TEST_F(LetterOutputTest, AnEarlierDateIsKeptAndTheQuestionComesFirst) {
  stay.confirmationLetterDate = {1, 2, 0, 1997};
  pc.front.Answer('n');
  LetterDesk desk = Desk(1);
  ProduceChosenLetters(desk, {true, true, false}, stay);
  EXPECT_EQ(printedLetters, (std::vector<std::string>{"RESERV 0 1"}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Entschuldigung, aber ich m\x94" "chte Sie darauf aufmerksam machen, da\xE1 diese"),
            std::string::npos);
  EXPECT_NE(shown[0].find("Reservierungs-Best\x84tigung am  1. 2.1997 bereits einmal ausgedruckt wurde !"),
            std::string::npos);
  EXPECT_NE(shown[0].find("Soll sie trotzdem ausgedruckt werden (j/n) ?"), std::string::npos);

  pc.front.Answer('J');
  ProduceChosenLetters(desk, {false, true, false}, stay);
  EXPECT_EQ(printedLetters.back(), "RESBEST 1 1");
  EXPECT_TRUE(toolkit::DatesEqual(stay.confirmationLetterDate, {1, 2, 0, 1997}));
  EXPECT_TRUE(toolkit::DatesEqual(stay.reservationLetterDate, kToday));
}

}  // namespace
}  // namespace letters

namespace letters {
namespace {

TEST_F(LetterOutputTest, TheLetterQuestionKeepsClearOfTheRow) {
  struct Case {
    uint8_t screenRow;
    int questionRow;
  } cases[] = {{4, 14}, {8, 14}, {9, 7}, {21, 7}};
  for (const Case& c : cases) {
    shown.clear();
    pc.front.Answer('x');  // no answer: Esc and other keys are not taken
    pc.front.Answer('\x1B');
    pc.front.Answer('n');
    LetterDesk desk = Desk(1);
    EXPECT_FALSE(pc.RunUntilInputWait([&] { AskForLetters(desk, stay, c.screenRow); }));
    ASSERT_EQ(shown.size(), 3u);
    const std::string row = shown[0].substr(size_t(c.questionRow) * 81, 80);
    EXPECT_NE(row.find("Sollen f\x81r diesen Gast Reservierung o.\x84. gedruckt werden (j/n) ?"), std::string::npos)
        << int(c.screenRow);
    EXPECT_EQ(pc.machine.Screen().cells[(c.screenRow * 80 + 5) * 2 + 1] >> 4, 1) << "painted back";
    EXPECT_TRUE(printedLetters.empty());
  }
  // "j": the letters are chosen.
  shown.clear();
  for (char answer : {'j', 'j', 'n', 'n'}) pc.front.Answer(uint8_t(answer));
  LetterDesk desk = Desk(1);
  EXPECT_FALSE(pc.RunUntilInputWait([&] { AskForLetters(desk, stay, 12); }));
  EXPECT_EQ(printedLetters, (std::vector<std::string>{"RESERV 0 1"}));
  EXPECT_NE(shown[1].find("Was soll f\x81r diesen Gast ausgedruckt werden (j/n) ?"), std::string::npos);
}

}  // namespace
}  // namespace letters
