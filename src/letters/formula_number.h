// The arithmetic of formula values, with the formula language in the formats folder.
#pragma once

#include "formats/formula_number.h"
#include "letters/formula.h"

namespace letters {

using formats::ApplyOperator;
using formats::ApproxEqual;
using formats::ExactValue;
using formats::InfiniteValue;
using formats::IsFailed;
using formats::kFormulaTolerance;
using formats::RealValue;
using formats::ToReal;
using formats::Truncate32;
using formats::UndefinedValue;

}  // namespace letters
