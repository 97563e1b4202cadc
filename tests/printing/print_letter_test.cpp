#include "printing/print_letter.h"

#include "letter_fixture.h"
#include "pc/keys.h"
#include "settings/printer_settings.h"
#include "toolkit/start.h"

namespace printing {
namespace {

using formats::FormulaDefinition;

class TemplateLetterTest : public letters::testing::LetterTest {
 protected:
  // The letter's text as the printout prints it, with the settings of DRUCKER.KNF; a failure ends
  // the run as the program's handler does.
  bool FillAndPrintTemplate(toolkit::Toolkit& on, addresses::AddressFile& file, std::string_view stem,
                            const reservations::ReservationRecord& reservation) {
    formats::PrinterConfiguration settings =
        settings::ValueOrRuntimeError(settings::ReadPrinterSettings(on.machine.files()));
    Printout printout = PrintLetterText(on, file, stem, reservation, settings);
    if (printout.failure) pc::EndWith(*printout.failure);
    return bool(printout);
  }
  // Prints RESERV with the profile as set; the bytes sent.
  std::string PrintLetter(const std::string& templateBytes) {
    WriteFiles();
    Write("RESERV.APT", templateBytes);
    size_t before = Printed().size();
    EXPECT_TRUE(FillAndPrintTemplate(tk, *addressFile, "RESERV", stay));
    return Printed().substr(before);
  }
  void Page(uint8_t margin, uint8_t width, uint8_t length) {
    Profile().margin = margin;
    Profile().width = width;
    Profile().pageLength = length;
  }
};

TEST_F(TemplateLetterTest, EveryPlaceholderPrintsItsTextOrNumber) {
  struct Case {
    std::string line, printed;
  } cases[] = {
      {"\x01", "Frau"}, {"\x02", "Sehr geehrte Frau Berg !"}, {"\x03", "Anna"}, {"\x04", "Berg"},
      {"\x05", "Hauptstr. 1"}, {"\x06", "12345 Dorf"}, {"\x07", "030/1"}, {"\x09", "030/2"},
      {"\x0A.\x0B.\x0C", "5.3.1997"}, {"\x0E.\x0F.\x10", "12.3.1997"}, {"\x11", "7"},
      {"\x12", "85"}, {"\x13", "40000"},  // amounts are unsigned
      {"\x14", "4"}, {"\x15", "3"}, {"\x16", "anna@berg.de"}, {"\x17", "0123/456"},
      {"\x18.\x19.\x1A", "5.3.1997"},  // today on the test PC
      {"H\x08M\x0D", "HM0"},  // no invoice number in this letter; no deposit given
      {"a\xB1" "b\xFE" "c", "a bc"},
  };
  for (const Case& c : cases) {
    Page(2, uint8_t(c.line.size()), 1);
    EXPECT_EQ(PrintLetter(TemplateBytes({c.line})), "  " + c.printed + "\r\n") << c.printed;
  }
}

TEST_F(TemplateLetterTest, MarginWidthAndTheFill) {
  struct Case {
    uint8_t margin, width;
    std::string line, printed;
  } cases[] = {
      {3, 4, "abcdefghij", "   abcd"},
      {0, 6, "ab", "ab    "},                        // the fill of 0xB1 prints as blanks
      {0, 75, "x", "x" + std::string(74, ' ')},      // beyond column 70 blanks
      {10, 80, std::string(80, 'y'), std::string(10, ' ') + std::string(69, 'y')},  // 79 columns
      {1, 8, std::string(3, '\x04'), " BergBergBerg     "},  // placeholders take no room of the width
  };
  for (const Case& c : cases) {
    Page(c.margin, c.width, 1);
    EXPECT_EQ(PrintLetter(TemplateBytes({c.line})), c.printed + "\r\n") << c.line;
  }
}

TEST_F(TemplateLetterTest, ConditionLines) {
  Page(0, 2, 3);
  auto body = [&](const std::string& condition) {
    return TemplateBytes({"L1", "\xE2X", "L3", "L4", "L5"}, {FormulaDefinition{0, 0, condition}});
  };
  EXPECT_EQ(PrintLetter(body("\x0A=6")), "L1\r\nL3\r\nL4\r\n");  // false: one more line at the end
  EXPECT_EQ(PrintLetter(body("\x0A=5")), "L1\r\nX\r\nL3\r\n");  // the code itself prints nothing
  std::optional<pc::ProgramExit> exit = Run([&] { PrintLetter(body("\x0A+1")); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 1);
  EXPECT_EQ(exit->message, "Internal Error no. 1\r\n");
}

TEST_F(TemplateLetterTest, CoupleGetsBothOpeningsAndThePageKeepsItsLength) {
  customer.salutationCode = '3';
  Page(2, 2, 3);
  EXPECT_EQ(PrintLetter(TemplateBytes({"\x02", "L2", "L3"})),
            "  Sehr geehrter Herr Berg !\r\n  Sehr geehrte Frau Berg ! \r\n  L2\r\n");
}

TEST_F(TemplateLetterTest, FormulasWithWidthAndMaximum) {
  struct Case {
    FormulaDefinition formula;
    std::string printed;
  } cases[] = {
      {{8, 3, "\x04"}, "[Ber     ]"},         // a text formula: cut to 3, padded to 8
      {{5, 3, "12345"}, "[***]"},              // longer than the maximum
      {{3, 0, "79/10"}, "[  7]"},              // toward zero
      {{3, 0, "0-79/10"}, "[ -7]"},
      {{0, 0, "\x12*\x11+\x13"}, "[40595]"},   // 85 × 7 + 40000: beyond 16 bits, still the sum
      {{2, 0, "\x14*2"}, "[ 8]"},
      // Stated results, not failures: no dialog, no 32767.
      {{3, 0, "0^(-1)"}, "[  0]"},
      {{3, 0, "(-8)^(1/2)"}, "[  0]"},
  };
  for (const Case& c : cases) {
    Page(0, 3, 1);
    EXPECT_EQ(PrintLetter(TemplateBytes({"[\xE2]"}, {c.formula})), c.printed + "\r\n") << c.printed;
  }
}

TEST_F(TemplateLetterTest, FailingFormulaShowsTheDialogAndPrints32767) {
  Page(0, 3, 1);
  std::string bytes = TemplateBytes({"[\xE3]"}, {FormulaDefinition{0, 0, "1"}, FormulaDefinition{6, 0, "1/0"}});
  pc.front.Answer(' ');
  EXPECT_EQ(PrintLetter(bytes), "[ 32767]\r\n");
  EXPECT_EQ(pc.Row(10).find("Kritischer"), std::string::npos);  // closed again

  // Without a key the dialog stays on the screen.
  EXPECT_TRUE(pc.RunUntilInputWait([&] { FillAndPrintTemplate(tk, *addressFile, "RESERV", stay); }));
  EXPECT_NE(pc.Row(10).find("Kritischer Fehler beim Berechnen von Formel 2"), std::string::npos) << pc.Row(10);
  EXPECT_NE(pc.Row(12).find("Bitte setzen Sie den Ausdruck durch Bet\x84tigen einer beliebigen Taste fort,"),
            std::string::npos);
  EXPECT_NE(pc.Row(13).find("dann verwenden Sie den EDITOR um die fehlerhafte Formel zu korrigieren !"),
            std::string::npos);
}

TEST_F(TemplateLetterTest, TwoFontCodesAllowTwentyMoreColumns) {
  Profile().fonts[0].command.Set("ABCDEFGHIJ");
  Profile().fonts[1].command.Set("KLMNOPQRST");
  Page(5, 80, 1);
  std::string line = "\x9C" + std::string(75, 'x') + "\x9D" + "yyy";
  std::string expected = std::string(5, ' ') + "ABCDEFGHIJ" + std::string(75, 'x') + "KLMNOPQRST" + "yyy";
  EXPECT_EQ(PrintLetter(TemplateBytes({line})), expected.substr(0, 99) + "\r\n");
}

TEST_F(TemplateLetterTest, MissingTemplatePrintsBlankLines) {
  Page(2, 60, 3);
  WriteFiles();
  EXPECT_TRUE(FillAndPrintTemplate(tk, *addressFile, "RESERV", stay));
  std::string line = std::string(72, ' ') + "\r\n";
  EXPECT_EQ(Printed(), line + line + line);
}

TEST_F(TemplateLetterTest, PageLongerThanTheBodyEndsWithItsLastLine) {
  Page(0, 1, 200);
  std::string printed = PrintLetter(TemplateBytes({"a"}));
  EXPECT_EQ(printed.size(), 99u * 3);
}

TEST_F(TemplateLetterTest, DamagedAndTruncatedTemplatesEndWithTheirMessages) {
  std::string whole = TemplateBytes({"A"}, {FormulaDefinition{1, 0, "1"}});
  WriteFiles();
  Write("RESERV.APT", whole.substr(0, 3));  // length byte and character, no CR LF
  std::optional<pc::ProgramExit> exit = Run([&] { FillAndPrintTemplate(tk, *addressFile, "RESERV", stay); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 1);
  EXPECT_EQ(exit->message, "Error reading text file \"RESERV\" !\r\n");

  size_t formulaLine = 1 + formats::EncodeFormulaDefinition(FormulaDefinition{1, 0, "1"}).size() + 2;
  Write("RESERV.APT", whole.substr(0, whole.size() - formulaLine));  // ends before its formula line
  exit = Run([&] { FillAndPrintTemplate(tk, *addressFile, "RESERV", stay); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, pc::kDiskReadError);
  EXPECT_NE(exit->message.find("RESERV.APT"), std::string::npos) << exit->message;
}

TEST_F(TemplateLetterTest, UnknownCustomerEndsTheProgram) {
  Page(0, 1, 1);
  WriteFiles();
  stay.customerNumber = "77";
  Write("RESERV.APT", TemplateBytes({"\x11"}));  // a number of the stay needs the customer too
  std::optional<pc::ProgramExit> exit = Run([&] { FillAndPrintTemplate(tk, *addressFile, "RESERV", stay); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 1);
  EXPECT_NE(pc.machine.TakeStandardOutput().find("Intenal error in \"TexteAuslesen\": LoadDynamic (sdfa) returned false"),
            std::string::npos);
}

TEST_F(TemplateLetterTest, AbortInTheNotReadyDialogStopsAfterTheLine) {
  Page(0, 2, 3);
  WriteFiles();
  Write("RESERV.APT", TemplateBytes({"L1", "L2"}));
  // A destination that cannot be opened is a printer that is not ready.
  letters::testing::LetterPc offline([] {
    pc::HardwareProfile p = pc::testing::TestProfile();
    p.printers = {pc::PrinterPort{"/nonexistent/dir/LPT1"}};
    return p;
  }());
  toolkit::Toolkit offlineTk(offline.machine);
  toolkit::InitialiseToolkit(offlineTk);
  offline.front.Answer(pc::keys::kEscape);
  EXPECT_FALSE(FillAndPrintTemplate(offlineTk, *addressFile, "RESERV", stay));
  EXPECT_EQ(offline.front.tones().size(), 1u + 3u);  // the dialog's beep, then Beep, LowBeep, Beep
}

}  // namespace
}  // namespace printing
