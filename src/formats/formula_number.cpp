#include "formats/formula_number.h"

#include <cmath>
#include <limits>

namespace formats {
namespace {

// Wide enough that no product or sum of two 64-bit terms overflows; results are range-checked.
using Wide = __int128;

int Sign(long double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
int Sign(Wide x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

Wide Magnitude(Wide x) { return x < 0 ? -x : x; }

Wide Gcd(Wide a, Wide b) {
  a = Magnitude(a);
  b = Magnitude(b);
  while (b != 0) {
    Wide rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// The fraction n/d with a positive denominator, none when it does not fit 64 bits.
std::optional<NumberValue> Fraction(Wide n, Wide d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  constexpr Wide kMin = std::numeric_limits<int64_t>::min();
  constexpr Wide kMax = std::numeric_limits<int64_t>::max();
  if (n < kMin || n > kMax || d > kMax) return std::nullopt;
  return ExactValue(static_cast<int64_t>(n), static_cast<int64_t>(d));
}

bool IsPending(const NumberValue& v) { return v.exact && v.denominator == 0; }
bool IsInfinite(const NumberValue& v) { return !v.exact && v.undefined; }
bool IsUndefined(const NumberValue& v) { return IsInfinite(v) && ApproxEqual(v.real, 0); }

// A power of a negative base without a real value under an exact exponent: the exact value 0 that
// still carries both flags, so a value formula yields 0 while a condition on it fails.
NumberValue NoRealValue() {
  NumberValue v = ExactValue(0);
  v.noRealValue = true;
  v.undefined = true;
  return v;
}

// The same under a real exponent: a real without a value.
NumberValue NoRealReal() {
  NumberValue v = UndefinedValue();
  v.noRealValue = true;
  return v;
}

// Both operands exact with a denominator > 0. Sums keep the common denominator unreduced; products
// and quotients cancel crosswise first. None when the result would not fit 64 bits.
std::optional<NumberValue> ExactOperation(uint8_t op, const NumberValue& a, const NumberValue& b) {
  const Wide n1 = a.numerator, d1 = a.denominator, n2 = b.numerator, d2 = b.denominator;
  switch (op) {
    case '+':
    case '-': {
      const Wide common = d1 / Gcd(d1, d2) * d2;
      const Wide left = common / d1 * n1, right = common / d2 * n2;
      return Fraction(op == '+' ? left + right : left - right, common);
    }
    case '*': {
      const Wide g1 = Gcd(n1, d2), g2 = Gcd(d1, n2);
      return Fraction((n1 / g1) * (n2 / g2), (d1 / g2) * (d2 / g1));
    }
    case '/': {
      // Division by zero stays pending; its sign decides +∞, −∞ or (for 0/0) undefined.
      if (n2 == 0) return ExactValue(Sign(n1), 0);
      const Wide g1 = Gcd(n1, n2), g2 = Gcd(d1, d2);
      return Fraction((n1 / g1) * (d2 / g2), (d1 / g2) * (n2 / g1));
    }
  }
  return UndefinedValue();
}

NumberValue RealOperation(uint8_t op, const NumberValue& a, const NumberValue& b) {
  const bool infA = IsInfinite(a), infB = IsInfinite(b);
  const int signA = Sign(a.real), signB = Sign(b.real);
  switch (op) {
    case '+':
      if ((infA && infB && signA != signB) || IsUndefined(a) || IsUndefined(b)) return UndefinedValue();
      if (infA) return InfiniteValue(signA);
      if (infB) return InfiniteValue(signB);
      return RealValue(a.real + b.real);
    case '-':
      if ((infA && infB && signA == signB) || IsUndefined(a) || IsUndefined(b)) return UndefinedValue();
      if (infA) return InfiniteValue(signA);
      if (infB) return InfiniteValue(-signB);
      return RealValue(a.real - b.real);
    case '*':
      if (IsUndefined(a) || IsUndefined(b)) return UndefinedValue();
      if (infA && infB) return InfiniteValue(signA * signB);
      if (infA) return InfiniteValue(signA);
      if (infB) return InfiniteValue(signB);
      return RealValue(a.real * b.real);
    case '/':
      if (infA) {
        if (infB) return UndefinedValue();
        if (ApproxEqual(b.real, 0)) return InfiniteValue(signA);
        return InfiniteValue(signA * signB);
      }
      if (ApproxEqual(b.real, 0)) return InfiniteValue(signA);
      // A finite value over an infinite one came from a division by zero: report it, not 0.
      if (infB) return UndefinedValue();
      return RealValue(a.real / b.real);
  }
  return UndefinedValue();
}

NumberValue Arithmetic(uint8_t op, const NumberValue& a, const NumberValue& b) {
  if (a.exact && b.exact && !IsPending(a) && !IsPending(b)) {
    if (auto exact = ExactOperation(op, a, b)) {
      // A power without a real value taints what is computed from it.
      exact->noRealValue = a.noRealValue || b.noRealValue;
      exact->undefined = a.undefined || b.undefined;
      return *exact;
    }
    // The fraction outgrew 64 bits: go on with the reals rather than wrap.
  }
  return RealOperation(op, ToReal(a), ToReal(b));
}

// A power's real result that lies within the tolerance of a 32-bit integer is that integer, so
// 27^(1/3) is 3 and not a hair below it.
NumberValue ExactIfWhole(long double x) {
  NumberValue v = RealValue(x);
  if (v.undefined) return v;
  const auto whole = Truncate32(std::round(x));
  if (whole && ApproxEqual(x, *whole)) return ExactValue(*whole);
  return v;
}

NumberValue Power(const FormulaEvaluator& evaluator, const NumberValue& base, NumberValue exponent) {
  const auto beep = [&] {
    if (evaluator.beep) evaluator.beep();
  };
  if (!exponent.exact && !exponent.undefined) {
    if (auto whole = Truncate32(exponent.real); whole && *whole == exponent.real) exponent = ExactValue(*whole);
  }
  const NumberValue b = ToReal(base);
  // Powers of ±∞ or of an undefined value have no meaningful value; they fail like the division
  // that made them. An exponent p/0 still has a sign, and the power follows it: 2^(-1/0) is 0.
  // Only 0/0, which has none, fails.
  const bool signedPendingExponent = IsPending(exponent) && exponent.numerator != 0;
  if (IsFailed(b) || (IsFailed(exponent) && !signedPendingExponent)) return UndefinedValue();
  const long double x = b.real;

  if (exponent.exact) {
    const int64_t p = exponent.numerator, q = exponent.denominator;
    if (ApproxEqual(x, 0)) {
      if (p == 0) return UndefinedValue();
      return ExactValue(0);
    }
    if (p == 0) return ExactValue(1);
    if (q == 0) return p < 0 ? ExactValue(0) : InfiniteValue(x > 0 ? 1 : -1);
    const long double e = static_cast<long double>(p) / static_cast<long double>(q);
    if (x > 0) return ExactIfWhole(std::pow(x, e));
    // p and q as they stand: fractions from sums are not reduced.
    if (p % 2 == 0) return ExactIfWhole(std::pow(-x, e));
    if (q % 2 != 0) return ExactIfWhole(-std::pow(-x, e));
    beep();
    return NoRealValue();
  }

  if (ApproxEqual(x, 0)) return ExactValue(0);
  if (x > 0) return RealValue(std::pow(x, exponent.real));
  beep();
  if (auto whole = Truncate32(exponent.real); whole && ApproxEqual(exponent.real, *whole)) beep();
  return NoRealReal();
}

}  // namespace

bool ApproxEqual(long double a, long double b) { return std::fabs(a - b) < kFormulaTolerance; }

std::optional<int32_t> Truncate32(long double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const long double whole = std::trunc(x);
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(whole);
}

NumberValue ExactValue(int64_t numerator, int64_t denominator) {
  NumberValue v;
  v.numerator = numerator;
  v.denominator = denominator;
  return v;
}

NumberValue RealValue(long double x) {
  if (std::isnan(x)) return UndefinedValue();
  if (std::isinf(x)) return InfiniteValue(Sign(x));
  NumberValue v;
  v.exact = false;
  v.real = x;
  return v;
}

NumberValue InfiniteValue(int sign) {
  NumberValue v;
  v.exact = false;
  v.undefined = true;
  v.real = sign;
  return v;
}

NumberValue UndefinedValue() { return InfiniteValue(0); }

NumberValue ToReal(const NumberValue& value) {
  if (!value.exact) return value;
  NumberValue v = value.denominator > 0
                      ? RealValue(static_cast<long double>(value.numerator) /
                                  static_cast<long double>(value.denominator))
                      : InfiniteValue(value.numerator > 0 ? 1 : (value.numerator < 0 ? -1 : 0));
  v.noRealValue = value.noRealValue;
  v.undefined = v.undefined || value.undefined;
  return v;
}

bool IsFailed(const NumberValue& value) {
  return value.noRealValue || value.undefined || (value.exact && value.denominator <= 0);
}

NumberValue ApplyOperator(const FormulaEvaluator& evaluator, uint8_t op, const NumberValue& left,
                          const NumberValue& right) {
  switch (op) {
    case '+':
    case '-':
    case '*':
    case '/':
      return Arithmetic(op, left, right);
    case '^':
      return Power(evaluator, left, right);
  }
  return UndefinedValue();
}

}  // namespace formats
