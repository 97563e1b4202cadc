#include "letters/formula.h"

#include <gtest/gtest.h>

#include <string>

#include "letters/formula_number.h"

namespace letters {
namespace {

// Placeholder codes as bytes of a formula text.
#define ARRIVAL_DAY "\x0A"
#define ARRIVAL_MONTH "\x0B"
#define ARRIVAL_YEAR "\x0C"
#define DEPARTURE_YEAR "\x10"
#define NIGHTS "\x11"
#define PRICE "\x12"
#define EXTRA "\x13"
#define PERSONS "\x14"
#define TODAY_DAY "\x18"
#define TODAY_MONTH "\x19"

// NoReal: a power of a negative base without a real value under an exact exponent. It ends as an
// exact 0 (or what exact arithmetic makes of it) that still carries its flags: a value formula
// yields it with ok true, a condition on it fails.
enum class Kind { Exact, Real, NoReal, Failed };

struct FormulaFixture : ::testing::Test {
  int beeps = 0;
  FormulaEvaluator evaluator{[this] { ++beeps; }};
  FormulaVariables variables{};

  FormulaFixture() {
    variables[10] = 28;    // arrival 28.12.1996
    variables[11] = 12;
    variables[12] = 1996;
    variables[14] = 4;     // departure 4.1.1997
    variables[15] = 1;
    variables[16] = 1997;
    variables[17] = 7;     // nights
    variables[18] = 45;    // price per night
    variables[19] = 30;    // final cleaning
    variables[20] = 2;     // persons
    variables[21] = 3;     // apartment
    variables[24] = 15;    // today 15.11.1996
    variables[25] = 11;
    variables[26] = 1996;
  }

  FormulaResult Formula(const std::string& text) {
    auto tree = CompileFormula(text, ValueFormulaVariableCodes());
    return EvaluateFormula(evaluator, tree.get(), variables);
  }

  Kind KindOf(const std::string& text) {
    auto tree = CompileFormula(text, ValueFormulaVariableCodes());
    const NumberValue v = EvaluateExpression(evaluator, tree.get(), variables);
    if (v.exact && v.noRealValue && v.denominator > 0) return Kind::NoReal;
    if (IsFailed(v)) return Kind::Failed;
    return v.exact ? Kind::Exact : Kind::Real;
  }

  ConditionResult Condition(const std::string& text) {
    auto tree = CompileCondition(text, ConditionVariableCodes());
    return EvaluateCondition(evaluator, tree.get(), variables);
  }
};

struct FormulaCase {
  const char* text;
  Kind kind;
  long double value;  // for Failed: ignored, the result must be 0
  int beeps = 0;
};

TEST_F(FormulaFixture, ValueFormulas) {
  const FormulaCase cases[] = {
      {"1/3+1/3+1/3", Kind::Exact, 1},
      {"0.1+0.2", Kind::Real, 0.1L + 0.2L},
      {"-2^2", Kind::Exact, -4},
      {"2^3^2", Kind::Exact, 64},
      {"(2)", Kind::Exact, 2},
      {"((1+2))*3", Kind::Exact, 9},
      {"2*(-3)", Kind::Exact, -6},
      {"-2*3+1", Kind::Exact, -5},
      {"10-4-3", Kind::Exact, 3},
      {"12/4/3", Kind::Exact, 1},
      {"2/3*3", Kind::Exact, 2},
      {"+5", Kind::Exact, 5},
      {"350", Kind::Exact, 350},
      {"3.50", Kind::Real, 3.5L},
      {"3.00", Kind::Exact, 3},
      {"2E3", Kind::Exact, 2000},
      {"5000000000", Kind::Real, 5000000000.0L},
      {"7.9", Kind::Real, 7.9L},
      {" 1 + 2 ", Kind::Exact, 3},
      // Powers.
      {"4^(1/2)", Kind::Exact, 2},
      {"27^(1/3)", Kind::Exact, 3},
      {"(-8)^(1/3)", Kind::Exact, -2},
      {"(-2)^3", Kind::Exact, -8},
      {"2^(-2)", Kind::Real, 0.25L},
      {"2^0.5", Kind::Real, 1.41421356237309504880L},
      {"(-5)^0", Kind::Exact, 1},
      {"0^2", Kind::Exact, 0},
      {"0^0.5", Kind::Exact, 0},
      {"4^(0.25*2)", Kind::Real, 2},  // a real exponent gives a real
      {"2^(0.5*4)", Kind::Exact, 4},  // unless it is a whole number
      // The parity of the exponent is read off the unreduced sum 2/6, so the root is taken of 64.
      {"(-8)^(1/6+1/6)", Kind::Exact, 2},
      {"(-8)^(1/2)", Kind::NoReal, 0, 1},
      {"(-8)^(3/2)*2", Kind::NoReal, 0, 1},
      {"(-8)^(1/2)+1", Kind::NoReal, 1, 1},
      // Under a real exponent the same power fails.
      {"(-8)^0.5", Kind::Failed, 0, 1},
      {"(-8)^(2+0.000000000000000001)", Kind::Failed, 0, 2},
      {"(-8)^(1/2)+0.5", Kind::Failed, 0, 1},
      // Divisions by zero and what follows from them.
      {"1/0", Kind::Failed, 0},
      {"0/0", Kind::Failed, 0},
      {"0^0", Kind::Failed, 0},
      // A base of 0 gives 0 to any power but 0, negative ones included.
      {"0^(-1)", Kind::Exact, 0},
      {"0^(-1)+2", Kind::Exact, 2},
      {"0^(-0.5)", Kind::Exact, 0},
      {"1/0+1", Kind::Failed, 0},
      {"1/0-1/0", Kind::Failed, 0},
      {"1/0*0", Kind::Failed, 0},
      {"5/(1/0)", Kind::Failed, 0},
      {"(1/0)^0", Kind::Failed, 0},
      {"2^(1/0)", Kind::Failed, 0},  // +∞
      {"(-2)^(1/0)", Kind::Failed, 0},  // −∞
      // An exponent p/0 keeps its sign: a base to the power −∞ is 0.
      {"2^(-1/0)", Kind::Exact, 0},
      {"(-2)^(-1/0)", Kind::Exact, 0},
      {"0^(1/0)", Kind::Exact, 0},
      {"0^(-1/0)", Kind::Exact, 0},
      {"2^(0/0)", Kind::Failed, 0},
      // Undefined divided by a finite value stays undefined.
      {"0^0/2", Kind::Failed, 0},
      {"1/0.0000000000000000001", Kind::Failed, 0},
      {"1E4000*1E4000", Kind::Failed, 0},
      // Texts that do not decompose.
      {"2*-3", Kind::Failed, 0},
      {"3+", Kind::Failed, 0},
      {"a", Kind::Failed, 0},
      {"2a", Kind::Failed, 0},
      {"(1+2", Kind::Failed, 0},
      {"1+2)", Kind::Failed, 0},
      {")1+2(", Kind::Failed, 0},
      {"()", Kind::Failed, 0},
      {"1+()", Kind::Failed, 0},
      {"(1)(2)", Kind::Failed, 0},
      {"1.5.3", Kind::Failed, 0},
      {"1.", Kind::Failed, 0},
      {".5", Kind::Failed, 0},
      {"1E", Kind::Failed, 0},
      {"1E-5", Kind::Failed, 0},
      {"12 50", Kind::Failed, 0},
      {"1<2", Kind::Failed, 0},
      {"\x01", Kind::Exact, 0},    // a text placeholder is a variable of value 0
      {"\x08", Kind::Exact, 0},    // the invoice number: a text too
      {"\x1B", Kind::Failed, 0},   // above the placeholders: no variable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    beeps = 0;
    EXPECT_EQ(KindOf(c.text), c.kind);
    const FormulaResult result = Formula(c.text);
    EXPECT_EQ(result.ok, c.kind != Kind::Failed);
    if (c.kind == Kind::NoReal) {
      // A condition that uses it fails.
      EXPECT_FALSE(Condition(std::string(c.text) + "=" + std::string(c.text)).ok);
      beeps -= c.beeps;  // the right side is not evaluated
    }
    EXPECT_EQ(result.value, c.kind == Kind::Failed ? 0 : c.value);
    EXPECT_EQ(beeps, 2 * c.beeps);  // KindOf and Formula each evaluate once
  }
}

TEST_F(FormulaFixture, InvoiceFormulas) {
  EXPECT_EQ(Formula(PRICE "*" NIGHTS "+" EXTRA).value, 345);
  // The rest after a down payment of 30 per cent.
  const std::string total = "(" PRICE "*" NIGHTS "+" EXTRA ")";
  EXPECT_EQ(Formula(total + "-" + total + "*30/100").value, 241.5L);
  EXPECT_EQ(KindOf(total + "-" + total + "*30/100"), Kind::Exact);
  EXPECT_EQ(Formula("(" PRICE "+10*" PERSONS ")*" NIGHTS).value, 455);
  // A price with cents is a real variable; a whole one read back from a real is exact.
  variables[18] = 45.5L;
  EXPECT_EQ(KindOf(PRICE "*" NIGHTS), Kind::Real);
  EXPECT_EQ(Formula(PRICE "*" NIGHTS).value, 318.5L);
  variables[18] = 45 + 1e-19L;
  EXPECT_EQ(KindOf(PRICE), Kind::Exact);
  EXPECT_EQ(Formula(PRICE).value, 45);
}

TEST_F(FormulaFixture, ExactFractionsThatOutgrow64BitsGoOnAsReals) {
  const std::string product = "2147483647*2147483647*2147483647";
  EXPECT_EQ(KindOf(product), Kind::Real);
  EXPECT_EQ(Formula(product).value, 2147483647.0L * 2147483647.0L * 2147483647.0L);

  const std::string sum = "1/2147483647+1/2147483646+1/2147483645";
  EXPECT_EQ(KindOf(sum), Kind::Real);
  const long double expected = 1 / 2147483647.0L + 1 / 2147483646.0L + 1 / 2147483645.0L;
  EXPECT_NEAR(static_cast<double>(Formula(sum).value), static_cast<double>(expected), 1e-24);

  // Two factors still fit: the product stays exact.
  EXPECT_EQ(KindOf("2147483647*2147483647"), Kind::Exact);
  EXPECT_EQ(Formula("2147483647*2147483647/2147483647").value, 2147483647);
}

TEST_F(FormulaFixture, Conditions) {
  const struct {
    const char* text;
    bool value;
    bool ok;
    int beeps = 0;
  } cases[] = {
      {"1=1.000000000000000001", true, true},    // 1e-18 apart: equal
      {"1=1.0000000000000001", false, true},     // 1e-16 apart: not equal
      {"1#1.0000000000000001", true, true},
      {"1/3+1/3+1/3=1", true, true},
      {"2<2", false, true},
      {"1<2", true, true},
      {"2>1", true, true},
      {"2>2", false, true},
      {"2\xF2" "2", true, true},
      {"1\xF2" "2", false, true},
      {"2\xF3" "2", true, true},
      {"3\xF3" "2", false, true},
      {"(-8)^(1/2)>0", false, false, 1},
      {"0<(-8)^(1/2)", false, false, 1},
      {"(-8)^(1/2)+1>0", false, false, 1},
      {"0^(-1)=0", true, true},
      {"1/0>0", false, false},
      {"1/0=(-8)^(1/2)", false, false, 0},  // the right side is not evaluated
      {"2^(-1/0)=0", true, true},           // a condition on it can be decided
      {"0^(1/0)<1", true, true},
      // Dates: departure in the next year, arrival in December, today before the arrival day.
      {DEPARTURE_YEAR ">" ARRIVAL_YEAR, true, true},
      {ARRIVAL_MONTH "=12", true, true},
      {TODAY_MONTH "*31+" TODAY_DAY "<" ARRIVAL_MONTH "*31+" ARRIVAL_DAY, true, true},
      {PRICE "*" NIGHTS "\xF2" "300", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    beeps = 0;
    const ConditionResult result = Condition(c.text);
    EXPECT_EQ(result.value, c.value);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(beeps, c.beeps);
  }
}

TEST_F(FormulaFixture, ConditionsThatDoNotCompile) {
  const VariableCodeSet codes = ConditionVariableCodes();
  for (const char* text : {"", "1+2", "=1", "1=", "1<2=3", "\x01=0", "1=(2"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CompileCondition(text, codes), nullptr);
  }
  const ConditionResult none = EvaluateCondition(evaluator, nullptr, variables);
  EXPECT_FALSE(none.value);
  EXPECT_FALSE(none.ok);
  // The first character in the order = # < ≤ > ≥ splits, wherever it stands.
  auto tree = CompileCondition("1>2#3", codes);
  EXPECT_EQ(tree, nullptr);
  tree = CompileCondition("3>2", codes);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->op, '>');
}

TEST_F(FormulaFixture, TreeShape) {
  const VariableCodeSet codes = ValueFormulaVariableCodes();
  EXPECT_EQ(CompileFormula("", codes), nullptr);
  EXPECT_EQ(CompileFormula("   ", codes), nullptr);

  auto tree = CompileFormula(PRICE "*3.50", codes);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->op, '*');
  EXPECT_EQ(tree->left.variable, 18);
  ASSERT_TRUE(tree->right.constant);
  EXPECT_FALSE(tree->right.constant->exact);
  EXPECT_EQ(tree->right.constant->real, 3.5L);

  tree = CompileFormula("350", codes);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->op, '+');
  ASSERT_TRUE(tree->left.constant);
  EXPECT_TRUE(tree->left.constant->exact);
  EXPECT_EQ(tree->left.constant->numerator, 350);
  EXPECT_EQ(tree->left.constant->denominator, 1);

  // Left-associative: the rightmost weakest operator is the root.
  tree = CompileFormula("1-2+3*4", codes);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->op, '+');
  ASSERT_NE(tree->left.expression, nullptr);
  EXPECT_EQ(tree->left.expression->op, '-');
  ASSERT_NE(tree->right.expression, nullptr);
  EXPECT_EQ(tree->right.expression->op, '*');
}

TEST_F(FormulaFixture, DeepTextsEndWithoutRecursingWithoutBound) {
  const int n = 20000;
  // Parentheses around the whole text are removed without recursion.
  EXPECT_EQ(Formula(std::string(n, '(') + "7" + std::string(n, ')')).value, 7);
  // Nesting that needs a level per operator is bounded and fails.
  std::string nested;
  for (int i = 0; i < n; ++i) nested += "-(";
  nested += "1" + std::string(n, ')');
  EXPECT_EQ(CompileFormula(nested, ValueFormulaVariableCodes()), nullptr);
  std::string sum = "1";
  for (int i = 0; i < 2000; ++i) sum += "+1";
  EXPECT_FALSE(Formula(sum).ok);
  // Within a template line's length nesting always compiles.
  std::string line;
  for (int i = 0; i < 26; ++i) line += "-(";
  line += "1" + std::string(26, ')');
  EXPECT_EQ(Formula(line).value, 1);
}

TEST_F(FormulaFixture, WithoutBeepSeamAPowerWithoutRealValueIsTheSame) {
  const FormulaEvaluator silent;
  auto tree = CompileFormula("(-8)^(1/2)", ValueFormulaVariableCodes());
  const FormulaResult value = EvaluateFormula(silent, tree.get(), variables);
  EXPECT_TRUE(value.ok);
  EXPECT_EQ(value.value, 0);
  auto condition = CompileCondition("(-8)^(1/2)=0", ConditionVariableCodes());
  EXPECT_FALSE(EvaluateCondition(silent, condition.get(), variables).ok);
}

}  // namespace
}  // namespace letters
