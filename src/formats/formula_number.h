// Arithmetic on the values of a formula: exact fractions of 64-bit integers, extended reals,
// infinities after a division by zero, undefined results and powers without a real value.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/formula.h"

namespace formats {

// Reals closer than this are equal.
inline constexpr long double kFormulaTolerance = 1e-17L;

bool ApproxEqual(long double a, long double b);

// The 32-bit integer that `x` truncates to, none when it lies outside that range or is not finite.
std::optional<int32_t> Truncate32(long double x);

NumberValue ExactValue(int64_t numerator, int64_t denominator = 1);
// A real; an overflowed or meaningless host result becomes ±∞ or undefined.
NumberValue RealValue(long double x);
// ±∞ for sign ±1, undefined for sign 0.
NumberValue InfiniteValue(int sign);
NumberValue UndefinedValue();

// The value as a real (flags kept): a pending division by zero becomes ±∞ or undefined.
NumberValue ToReal(const NumberValue& value);

// Infinite or undefined (for a real) or a pending division by zero (for a fraction).
bool IsFailed(const NumberValue& value);

// "+", "-", "*", "/" or "^" of two values; any other operator gives undefined. A power without
// real value sounds the evaluator's beep.
NumberValue ApplyOperator(const FormulaEvaluator& evaluator, uint8_t op, const NumberValue& left,
                          const NumberValue& right);

}  // namespace formats
