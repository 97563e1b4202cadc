// The formula language of the letter templates is part of the template format, so that the template
// tool checks formulas with the same compiler; the letters use it under their own names.
#pragma once

#include "formats/formula.h"

namespace letters {

using formats::ConditionResult;
using formats::ConditionVariableCodes;
using formats::CompileCondition;
using formats::CompileFormula;
using formats::EvaluateCondition;
using formats::EvaluateExpression;
using formats::EvaluateFormula;
using formats::ExpressionNode;
using formats::FormulaEvaluator;
using formats::FormulaResult;
using formats::FormulaVariables;
using formats::kFormulaVariableCount;
using formats::kGreaterOrEqual;
using formats::kLessOrEqual;
using formats::NumberValue;
using formats::Operand;
using formats::ValueFormulaVariableCodes;
using formats::VariableCodeSet;

}  // namespace letters
