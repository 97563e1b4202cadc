// The renderer on its own: template bytes, a stay, a customer and a profile in, the printer's steps
// out, with no PC underneath.
#include "letters/template_letter.h"
#include "letter_sample.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace letters {
namespace {

using formats::FormulaDefinition;

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() {
    testing::FillSampleLetter(customer, stay, printers);
    stay.customerNumber = "1";
  }

  formats::PrinterProfile& Profile() { return printers.profiles[0]; }
  void Page(uint8_t margin, uint8_t width, uint8_t length) {
    Profile().margin = margin;
    Profile().width = width;
    Profile().pageLength = length;
  }

  // A template whose body starts with `lines` (the others empty), with the formula lines given.
  static std::string TemplateBytes(std::initializer_list<std::string> lines,
                                   std::vector<FormulaDefinition> formulas = {}) {
    formats::LetterTemplate t;
    size_t i = 0;
    for (const std::string& line : lines) t.body[i++] = line;
    t.formulaCountLine = std::to_string(formulas.size());
    for (const FormulaDefinition& f : formulas) t.formulaLines.push_back(formats::EncodeFormulaDefinition(f));
    return formats::EncodeTemplate(t);
  }

  RenderedLetter Render(const FilledTemplate& letterTemplate, const addresses::AddressRecord* who) {
    return RenderLetter({letterTemplate, stay, who, Profile(), printers.phones, today, invoiceNumber, deposit});
  }
  RenderedLetter Render(const std::string& templateBytes) {
    TemplateReading reading = ReadTemplate(templateBytes, Profile().width);
    EXPECT_EQ(reading.failure, TemplateFailure::kNone);
    return Render(reading.letter, &customer);
  }
  // The bytes a printer that takes everything gets.
  std::string Printed(const std::string& templateBytes) { return Render(templateBytes).PrintedText(); }

  addresses::AddressRecord customer;
  formats::ReservationRecord stay;
  formats::PrinterConfiguration printers;
  formats::DateRecord today{5, 3, 0, 1997};
  std::string invoiceNumber;
  uint16_t deposit = 0;
};

TEST_F(RendererTest, EveryPlaceholderPrintsItsTextOrNumber) {
  struct Case {
    std::string line, printed;
  } cases[] = {
      {"\x01", "Frau"}, {"\x02", "Sehr geehrte Frau Berg !"}, {"\x03", "Anna"}, {"\x04", "Berg"},
      {"\x05", "Hauptstr. 1"}, {"\x06", "12345 Dorf"}, {"\x07", "030/1"}, {"\x09", "030/2"},
      {"\x0A.\x0B.\x0C", "5.3.1997"}, {"\x0E.\x0F.\x10", "12.3.1997"}, {"\x11", "7"},
      {"\x12", "85"}, {"\x13", "40000"},  // amounts are unsigned
      {"\x14", "4"}, {"\x15", "3"}, {"\x16", "anna@berg.de"}, {"\x17", "0123/456"},
      {"\x18.\x19.\x1A", "5.3.1997"},  // today as given
      {"H\x08M\x0D", "HM0"},  // the invoice number (none in this letter) and the deposit
      {"a\xB1" "b\xFE" "c", "a bc"},
  };
  for (const Case& c : cases) {
    Page(2, uint8_t(c.line.size()), 1);
    EXPECT_EQ(Printed(TemplateBytes({c.line})), "  " + c.printed + "\r\n") << c.printed;
  }
  // An invoice's number is a text, the deposit a number that formulas reckon with.
  invoiceNumber = "2027-0012";
  deposit = 150;
  const std::string line = "Nr. \x08, Anzahlung \x0D, Rest \xE2";
  Page(2, uint8_t(line.size()), 1);
  EXPECT_EQ(Printed(TemplateBytes({line}, {{6, 0, std::string("\x11*\x12+\x13-\x0D")}})),
            "  Nr. 2027-0012, Anzahlung 150, Rest  40445\r\n");
  Page(2, 4, 1);
  EXPECT_EQ(Printed(TemplateBytes({"\xE2[\x08]"}, {{0, 0, std::string("\x0D>100")}})), "  [2027-0012]\r\n");
  EXPECT_EQ(Printed(TemplateBytes({"\xE2[\x08]", "b"}, {{0, 0, std::string("\x0D>150")}})), "  b   \r\n");
}

TEST_F(RendererTest, MarginWidthAndTheFill) {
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
    EXPECT_EQ(Printed(TemplateBytes({c.line})), c.printed + "\r\n") << c.line;
  }
}

TEST_F(RendererTest, ConditionLines) {
  Page(0, 2, 3);
  auto body = [&](const std::string& condition) {
    return TemplateBytes({"L1", "\xE2X", "L3", "L4", "L5"}, {FormulaDefinition{0, 0, condition}});
  };
  EXPECT_EQ(Printed(body("\x0A=6")), "L1\r\nL3\r\nL4\r\n");  // false: one more line at the end
  EXPECT_EQ(Printed(body("\x0A=5")), "L1\r\nX\r\nL3\r\n");  // the code itself prints nothing
  // A condition that cannot be evaluated ends the letter where it stands.
  RenderedLetter failed = Render(body("\x0A+1"));
  EXPECT_EQ(failed.steps, (std::vector<LetterStep>{LetterStep::Line("L1"), LetterStep::ConditionFailed()}));
  EXPECT_TRUE(failed.Ended());
}

TEST_F(RendererTest, CoupleGetsBothOpeningsAndThePageKeepsItsLength) {
  customer.salutationCode = '3';
  Page(2, 2, 3);
  RenderedLetter letter = Render(TemplateBytes({"\x02", "L2", "L3"}));
  EXPECT_EQ(letter.PrintedText(), "  Sehr geehrter Herr Berg !\r\n  Sehr geehrte Frau Berg ! \r\n  L2\r\n");
  // The extra line goes out as pieces: the margin, then the opening, after which an abort stops.
  ASSERT_GE(letter.steps.size(), 3u);
  EXPECT_EQ(letter.steps[0], LetterStep::Piece(" ", false, false));
  EXPECT_EQ(letter.steps[2], LetterStep::Piece("Sehr geehrter Herr Berg !", true, true));
}

TEST_F(RendererTest, FormulasWithWidthAndMaximum) {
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
      // To the cent: halves away from zero, a comma, at least one digit before it.
      {{8, 0, "535/1.07", ' ', true}, "[  500,00]"},
      {{8, 0, "385-385/1.07", ' ', true}, "[   25,19]"},  // 25.1869
      {{6, 0, "1.005", ' ', true}, "[  1,01]"},           // the half, though 1.005 is not exact in binary
      {{6, 0, "0-1.005", ' ', true}, "[ -1,01]"},
      {{6, 0, "0.125", ' ', true}, "[  0,13]"},
      {{6, 0, "0.124", ' ', true}, "[  0,12]"},
      {{6, 0, "0-0.004", ' ', true}, "[  0,00]"},         // no minus before a zero
      {{0, 0, "0-0.5", ' ', true}, "[-0,50]"},
      {{0, 0, "1.5*\x14*\x11", ' ', true}, "[42,00]"},   // 1,50 per person and night: 4 × 7
      {{0, 0, "\x12*\x11+\x13", ' ', true}, "[40595,00]"},
      {{6, 7, "1234.5", ' ', true}, "[1234,50]"},          // the maximum counts the comma and cents
      {{6, 6, "1234.5", ' ', true}, "[******]"},
      {{0, 0, "10^12", ' ', true}, "[*************]"},
  };
  for (const Case& c : cases) {
    Page(0, 3, 1);
    EXPECT_EQ(Printed(TemplateBytes({"[\xE2]"}, {c.formula})), c.printed + "\r\n") << c.printed;
  }
}

TEST_F(RendererTest, FailingFormulaAsksForTheDialogBeforeItsLineAndPrints32767) {
  Page(0, 3, 1);
  RenderedLetter letter =
      Render(TemplateBytes({"[\xE3]"}, {FormulaDefinition{0, 0, "1"}, FormulaDefinition{6, 0, "1/0"}}));
  EXPECT_EQ(letter.steps, (std::vector<LetterStep>{LetterStep::FormulaDialog(2), LetterStep::Line("[ 32767]")}));
  EXPECT_FALSE(letter.Ended());

  // A value to the cent shows the same 32767, with its cents.
  FormulaDefinition cents{9, 0, "1/0", ' ', true};
  letter = Render(TemplateBytes({"[\xE3]"}, {FormulaDefinition{0, 0, "1"}, cents}));
  EXPECT_EQ(letter.steps, (std::vector<LetterStep>{LetterStep::FormulaDialog(2), LetterStep::Line("[ 32767,00]")}));
}

TEST_F(RendererTest, TwoFontCodesAllowTwentyMoreColumns) {
  Profile().fonts[0].command.Set("ABCDEFGHIJ");
  Profile().fonts[1].command.Set("KLMNOPQRST");
  Page(5, 80, 1);
  std::string line = "\x9C" + std::string(75, 'x') + "\x9D" + "yyy";
  std::string expected = std::string(5, ' ') + "ABCDEFGHIJ" + std::string(75, 'x') + "KLMNOPQRST" + "yyy";
  EXPECT_EQ(Printed(TemplateBytes({line})), expected.substr(0, 99) + "\r\n");
}

TEST_F(RendererTest, WithoutTemplateTheFillPrintsBlankLines) {
  Page(2, 60, 3);
  std::string line = std::string(72, ' ') + "\r\n";
  EXPECT_EQ(Render(EmptyTemplate(), &customer).PrintedText(), line + line + line);
}

TEST_F(RendererTest, PageLongerThanTheBodyEndsWithItsLastLine) {
  Page(0, 1, 200);
  EXPECT_EQ(Printed(TemplateBytes({"a"})).size(), 99u * 3);
}

TEST_F(RendererTest, DamagedAndTruncatedTemplatesAreTold) {
  std::string whole = TemplateBytes({"A"}, {FormulaDefinition{1, 0, "1"}});
  EXPECT_EQ(ReadTemplate(whole.substr(0, 3), 10).failure, TemplateFailure::kUnreadable);  // no CR LF
  size_t formulaLine = 1 + formats::EncodeFormulaDefinition(FormulaDefinition{1, 0, "1"}).size() + 2;
  EXPECT_EQ(ReadTemplate(whole.substr(0, whole.size() - formulaLine), 10).failure, TemplateFailure::kEndsEarly);
  EXPECT_EQ(ReadTemplate(whole, 10).failure, TemplateFailure::kNone);
}

TEST_F(RendererTest, AMissingCustomerEndsTheLetterAtTheFirstPlaceholderOnly) {
  Page(0, 2, 3);
  TemplateReading numbers = ReadTemplate(TemplateBytes({"L1", "\x11", "L3"}), 2);
  // A number of the stay needs the customer too: the letter goes as far as the line before.
  EXPECT_EQ(Render(numbers.letter, nullptr).steps,
            (std::vector<LetterStep>{LetterStep::Line("L1"), LetterStep::CustomerMissing()}));
  // A letter without placeholders needs no customer.
  TemplateReading plain = ReadTemplate(TemplateBytes({"L1", "L2"}), 2);
  RenderedLetter letter = Render(plain.letter, nullptr);
  EXPECT_FALSE(letter.Ended());
  EXPECT_EQ(letter.PrintedText(), "L1\r\nL2\r\n  \r\n");
}

TEST_F(RendererTest, TheVariablesOfTheStayAndToday) {
  FormulaVariables v = LetterVariables(stay, {24, 12, 0, 2026});
  namespace code = formats::placeholder;
  EXPECT_EQ(v[code::kNights], 7);
  EXPECT_EQ(v[code::kPersons], 4);
  EXPECT_EQ(v[code::kFlat], 3);
  EXPECT_EQ(v[code::kTodayDay], 24);
  EXPECT_EQ(v[code::kTodayYear], 2026);
  EXPECT_EQ(v[code::kExtraAmount], 40000);
}

}  // namespace
}  // namespace letters
