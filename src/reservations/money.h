// Whole amounts of money in the configured currency and their conversion at the official rate; the
// computation lives with the stored formats, where the host tools reach it too.
#pragma once

#include "formats/money_format.h"

namespace reservations {

using formats::AmountInDM;
using formats::AmountInEuro;
using formats::CurrencyText;
using formats::EuroToStored;
using formats::kCurrencyDM;
using formats::kCurrencyEuro;
using formats::kEuroCurrencyFlag;
using formats::SumInDM;
using formats::SumInEuro;

}  // namespace reservations
