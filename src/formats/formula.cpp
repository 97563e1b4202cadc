#include "formats/formula.h"

#include <charconv>
#include <string>
#include <vector>

#include "formats/formula_number.h"

namespace formats {
namespace {

// Every split makes the text shorter, so a text of 255 characters never comes near this; it only
// keeps longer input from nesting without bound.
constexpr int kMaxFormulaDepth = 256;

constexpr uint8_t kComparisons[] = {'=', '#', '<', kLessOrEqual, '>', kGreaterOrEqual};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNumberCharacter(char c) { return IsDigit(c) || c == '.' || c == 'E' || c == 'e'; }

// The text without blanks; none when a blank stands inside a number ("12 50" is no 1250).
std::optional<std::string> WithoutBlanks(std::string_view text) {
  std::string result;
  bool afterBlank = false;
  for (char c : text) {
    if (c == ' ') {
      afterBlank = true;
      continue;
    }
    if (afterBlank && !result.empty() && IsNumberCharacter(result.back()) && IsNumberCharacter(c)) {
      return std::nullopt;
    }
    result += c;
    afterBlank = false;
  }
  return result;
}

bool ParenthesesBalance(std::string_view text) {
  int open = 0;
  for (char c : text) {
    if (c == '(') ++open;
    if (c == ')' && --open < 0) return false;
  }
  return open == 0;
}

// The position of the ")" that closes the "(" at `open`; the text is balanced.
size_t ClosingParenthesis(std::string_view text, size_t open) {
  int nesting = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++nesting;
    if (text[i] == ')' && --nesting == 0) return i;
  }
  return text.size();
}

// "((1+2))" is "1+2"; "(1)+(2)" stays as it is.
std::string_view WithoutEnclosingParentheses(std::string_view text) {
  // The ")" of every "(" at once, so that long runs of parentheses cost one pass.
  std::vector<size_t> closing(text.size()), open;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') open.push_back(i);
    if (text[i] == ')') {
      closing[open.back()] = i;
      open.pop_back();
    }
  }
  size_t first = 0, last = text.size();
  while (first < last && text[first] == '(' && closing[first] == last - 1) {
    ++first;
    --last;
  }
  return text.substr(first, last - first);
}

// Digits, optionally "." and fraction digits, optionally an exponent letter and digits.
std::optional<long double> ReadNumber(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > start;
  };
  if (!digits()) return std::nullopt;
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e') && (++i, !digits())) return std::nullopt;
  if (i != text.size()) return std::nullopt;
  long double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Written numbers that are whole 32-bit values are exact; 3.50 stays a real.
NumberValue ConstantOf(long double number) {
  if (auto whole = Truncate32(number); whole && *whole == number) return ExactValue(*whole);
  return RealValue(number);
}

std::unique_ptr<ExpressionNode> CompileText(std::string_view text, const VariableCodeSet& variables,
                                            int depth);

// A variable, a number or (when allowed) a sub-expression; false when the side is none of them.
bool CompileSide(std::string_view side, bool mayBeExpression, const VariableCodeSet& variables, int depth,
                 Operand& operand) {
  if (side.size() == 1 && variables[static_cast<uint8_t>(side[0])]) {
    operand.variable = static_cast<uint8_t>(side[0]);
    return true;
  }
  if (auto number = ReadNumber(side)) {
    operand.constant = ConstantOf(*number);
    return true;
  }
  if (!mayBeExpression) return false;
  operand.expression = CompileText(side, variables, depth + 1);
  return operand.expression != nullptr;
}

// The position of the operator that binds weakest, the rightmost of its kind (all operators are
// left-associative); none when the text has no operator outside parentheses. A leading sign binds
// like "*" so that -2*3 is (-2)*3 but -2^2 is -(2^2). The last character is never an operator.
std::optional<size_t> SplitPosition(std::string_view text) {
  int weakest = 3;
  std::optional<size_t> split;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      i = ClosingParenthesis(text, i);
    } else if (c == '^' && weakest > 1) {
      weakest = 2;
      split = i;
    } else if ((c == '*' || c == '/') && weakest > 0) {
      weakest = 1;
      split = i;
    } else if (c == '+' || c == '-') {
      weakest = i == 0 ? 1 : 0;
      split = i;
    }
  }
  return split;
}

std::unique_ptr<ExpressionNode> CompileText(std::string_view text, const VariableCodeSet& variables,
                                            int depth) {
  if (depth > kMaxFormulaDepth) return nullptr;
  text = WithoutEnclosingParentheses(text);
  if (text.empty()) return nullptr;

  auto node = std::make_unique<ExpressionNode>();
  const auto split = SplitPosition(text);
  if (split) {
    const std::string_view left = *split == 0 ? std::string_view("0") : text.substr(0, *split);
    node->op = static_cast<uint8_t>(text[*split]);
    if (!CompileSide(left, true, variables, depth, node->left) ||
        !CompileSide(text.substr(*split + 1), true, variables, depth, node->right)) {
      return nullptr;
    }
    return node;
  }
  // No operator: the text must be a single number or variable, else it cannot be decomposed.
  node->op = '+';
  node->right.constant = ExactValue(0);
  if (!CompileSide(text, false, variables, depth, node->left)) return nullptr;
  return node;
}

NumberValue VariableValue(long double x) {
  if (auto whole = Truncate32(x); whole && ApproxEqual(x, *whole)) return ExactValue(*whole);
  return RealValue(x);
}

NumberValue OperandValue(const FormulaEvaluator& evaluator, const Operand& operand,
                         const FormulaVariables& variables) {
  if (operand.expression) return EvaluateExpression(evaluator, operand.expression.get(), variables);
  if (operand.variable != 0) {
    if (operand.variable > kFormulaVariableCount) return UndefinedValue();
    return VariableValue(variables[operand.variable]);
  }
  if (operand.constant) return *operand.constant;
  return UndefinedValue();
}

VariableCodeSet CodesOf(std::initializer_list<std::pair<int, int>> ranges) {
  VariableCodeSet codes;
  for (auto [first, last] : ranges) {
    for (int code = first; code <= last; ++code) codes.set(size_t(code));
  }
  return codes;
}

}  // namespace

VariableCodeSet ValueFormulaVariableCodes() { return CodesOf({{1, 26}}); }

VariableCodeSet ConditionVariableCodes() { return CodesOf({{10, 21}, {24, 26}}); }

std::unique_ptr<ExpressionNode> CompileFormula(std::string_view text, const VariableCodeSet& variables) {
  const auto compact = WithoutBlanks(text);
  if (!compact || compact->empty() || !ParenthesesBalance(*compact)) return nullptr;
  // Only codes that have a variable can be variables; code 0 means "no variable" in a node.
  VariableCodeSet usable = variables;
  usable.reset(0);
  for (int code = kFormulaVariableCount + 1; code < 256; ++code) usable.reset(size_t(code));
  return CompileText(*compact, usable, 0);
}

std::unique_ptr<ExpressionNode> CompileCondition(std::string_view text, const VariableCodeSet& variables) {
  for (uint8_t comparison : kComparisons) {
    const size_t at = text.find(static_cast<char>(comparison));
    if (at == std::string_view::npos) continue;
    auto left = CompileFormula(text.substr(0, at), variables);
    auto right = CompileFormula(text.substr(at + 1), variables);
    if (!left || !right) return nullptr;
    auto node = std::make_unique<ExpressionNode>();
    node->op = comparison;
    node->left.expression = std::move(left);
    node->right.expression = std::move(right);
    return node;
  }
  return nullptr;
}

NumberValue EvaluateExpression(const FormulaEvaluator& evaluator, const ExpressionNode* node,
                               const FormulaVariables& variables) {
  if (!node) return UndefinedValue();
  const NumberValue left = OperandValue(evaluator, node->left, variables);
  const NumberValue right = OperandValue(evaluator, node->right, variables);
  return ApplyOperator(evaluator, node->op, left, right);
}

FormulaResult EvaluateFormula(const FormulaEvaluator& evaluator, const ExpressionNode* root,
                              const FormulaVariables& variables) {
  const NumberValue result = EvaluateExpression(evaluator, root, variables);
  // An exact result counts by its denominator alone, the flags of a power without a real value
  // notwithstanding.
  if (result.exact) {
    if (result.denominator <= 0) return {};
    return {static_cast<long double>(result.numerator) / static_cast<long double>(result.denominator), true};
  }
  if (IsFailed(result)) return {};
  return {result.real, true};
}

ConditionResult EvaluateCondition(const FormulaEvaluator& evaluator, const ExpressionNode* condition,
                                  const FormulaVariables& variables) {
  if (!condition) return {};
  const auto side = [&](const Operand& operand) {
    return ToReal(EvaluateExpression(evaluator, operand.expression.get(), variables));
  };
  // The right side is not evaluated (and does not beep) once the left one has failed.
  const NumberValue left = side(condition->left);
  if (IsFailed(left)) return {};
  const NumberValue right = side(condition->right);
  if (IsFailed(right)) return {};
  const long double a = left.real, b = right.real;
  switch (condition->op) {
    case '#': return {!ApproxEqual(a, b), true};
    case '<': return {a < b, true};
    case '=': return {ApproxEqual(a, b), true};
    case '>': return {a > b, true};
    case kGreaterOrEqual: return {!(a < b), true};
    case kLessOrEqual: return {a <= b, true};
  }
  return {};
}

}  // namespace formats
