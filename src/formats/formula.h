// The formulas of the letter templates: arithmetic over the numbers of a stay, printed as a number,
// and comparisons that decide whether a template line is printed. A text is compiled once into a
// tree and evaluated against the variables of one letter. Values stay exact fractions while they
// can and become extended reals for powers, mixed operands and fractions that would overflow.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace formats {

inline constexpr int kFormulaVariableCount = 150;

// The variables of one letter, indexed 1..150 by placeholder code; index 0 is not used.
using FormulaVariables = std::array<long double, kFormulaVariableCount + 1>;

// The byte codes that stand for variables in a formula text.
using VariableCodeSet = std::bitset<256>;

// The placeholder codes a value formula may use (every placeholder, text ones included).
VariableCodeSet ValueFormulaVariableCodes();
// The placeholder codes a condition may use (the numeric placeholders only).
VariableCodeSet ConditionVariableCodes();

// The comparison characters of a condition.
inline constexpr uint8_t kLessOrEqual = 0xF3;     // "≤"
inline constexpr uint8_t kGreaterOrEqual = 0xF2;  // "≥"

// One value of an evaluation. Kinds:
//   exact fraction            exact, numerator / denominator, denominator > 0
//   pending division by zero  exact, denominator 0 (the numerator's sign tells +∞, −∞ or 0/0)
//   real                      not exact, not undefined, the value in `real`
//   +∞ / −∞ / undefined       not exact, undefined, `real` +1 / −1 / 0
// A power of a negative base without a real value keeps noRealValue and undefined set: under an
// exact exponent on the exact value 0 (and exact arithmetic on it keeps them), else on a real.
struct NumberValue {
  bool noRealValue = false;
  bool exact = true;
  bool undefined = false;
  int64_t numerator = 0;
  int64_t denominator = 1;
  long double real = 0;
};

struct ExpressionNode;

// An operand is the sub-expression when there is one, else the variable when its code is not 0,
// else the constant.
struct Operand {
  uint8_t variable = 0;
  std::optional<NumberValue> constant;
  std::unique_ptr<ExpressionNode> expression;
};

// "+", "-", "*", "/", "^" over two operands, or a comparison over two sub-expressions.
struct ExpressionNode {
  uint8_t op = '+';
  Operand left;
  Operand right;
};

// Sounds the beep of a power that has no real value; the program wires it to the speaker.
struct FormulaEvaluator {
  std::function<void()> beep;
};

struct FormulaResult {
  long double value = 0;  // 0 when not ok
  bool ok = false;
};

struct ConditionResult {
  bool value = false;  // false when not ok
  bool ok = false;
};

// The tree of a formula text, or none for an empty text and for a text that does not decompose
// into numbers, variables and operators (evaluating none fails, so a broken formula is reported).
std::unique_ptr<ExpressionNode> CompileFormula(std::string_view text, const VariableCodeSet& variables);

// The tree of a condition: the first comparison character, in the order "=", "#", "<", "≤", ">",
// "≥", splits the text; none when there is none or either side does not compile.
std::unique_ptr<ExpressionNode> CompileCondition(std::string_view text, const VariableCodeSet& variables);

// The value of a tree as it stands (none gives undefined).
NumberValue EvaluateExpression(const FormulaEvaluator& evaluator, const ExpressionNode* node,
                               const FormulaVariables& variables);

// The real result of a formula; not ok after a division by zero, an infinite or undefined
// result or a power without real value under a real exponent. An exact result is ok whenever its
// denominator is above 0, so a power without real value under an exact exponent yields 0.
FormulaResult EvaluateFormula(const FormulaEvaluator& evaluator, const ExpressionNode* root,
                              const FormulaVariables& variables);

// The result of a condition; not ok when there is no condition or a side cannot be evaluated.
ConditionResult EvaluateCondition(const FormulaEvaluator& evaluator, const ExpressionNode* condition,
                                  const FormulaVariables& variables);

}  // namespace formats
