// The dispatcher of the letters: print mode, letter dates, the already-printed question, the
// export files, and the messages when a printout is aborted or an export file is locked.
#include "desk/letter_output.h"

#include <filesystem>

#include "letter_fixture.h"
#include "desk/word_export.h"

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
                             const printing::LetterExtras&) {
                        printedLetters.push_back(std::string(stem) + " " + std::to_string(index) + " " + r.customerNumber);
                        return printerWorks;
                      }};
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
  std::vector<std::string> printedLetters;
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
