// Formula and condition texts of up to 80 bytes, as a template line can hold them, against random
// variables: compiling and evaluating must end, free every node and keep the result's promises.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "letters/formula.h"

namespace {

// Values a letter's variables can take, and some no letter should hand over.
long double VariableValue(std::mt19937_64& random) {
  const long double kinds[] = {0, 1, -1, 7, 28, 1996, 65535, 0.5L, -2.25L, 1e-18L, 3 + 1e-19L,
                               2147483647, -2147483648.0L, 1e18L, 1e300L,
                               std::numeric_limits<long double>::max(),
                               std::numeric_limits<long double>::infinity(),
                               std::numeric_limits<long double>::quiet_NaN()};
  const uint64_t pick = random();
  if (pick % 4 == 0) return static_cast<long double>(static_cast<int64_t>(random())) / 1e6L;
  return kinds[(pick / 4) % std::size(kinds)];
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t seed = 0;
  std::memcpy(&seed, data, 8);
  const std::string text(reinterpret_cast<const char*>(data) + 8, std::min<size_t>(size - 8, 80));

  std::mt19937_64 random(seed);
  letters::FormulaVariables variables{};
  for (int code = 1; code <= letters::kFormulaVariableCount; ++code) variables[size_t(code)] = VariableValue(random);

  int beeps = 0;
  const letters::FormulaEvaluator evaluator{[&] { ++beeps; }};
  const long powers = std::count(text.begin(), text.end(), '^');

  const auto formula = letters::CompileFormula(text, letters::ValueFormulaVariableCodes());
  const letters::FormulaResult first = letters::EvaluateFormula(evaluator, formula.get(), variables);
  const letters::FormulaResult again = letters::EvaluateFormula(evaluator, formula.get(), variables);
  Check(first.ok ? std::isfinite(first.value) : first.value == 0);
  Check(first.ok == again.ok && (first.value == again.value));
  Check(beeps <= 2 * 2 * powers);

  beeps = 0;
  const auto condition = letters::CompileCondition(text, letters::ConditionVariableCodes());
  const letters::ConditionResult result = letters::EvaluateCondition(evaluator, condition.get(), variables);
  Check(result.ok || !result.value);
  Check(condition != nullptr || !result.ok);
  Check(beeps <= 2 * powers);
  return 0;
}
