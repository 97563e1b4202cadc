#include "formats/money_format.h"

#include <algorithm>

namespace formats {
namespace {

constexpr long double kDMPerEuro = 1.95583L;
constexpr long double kHalf = 0.5L;

bool IsEuro(std::string_view currencyText) { return currencyText == kCurrencyEuro; }

// Whole part of value + 0.5: to the nearest whole amount, halves upward.
uint32_t Rounded(long double value) { return uint32_t(value + kHalf); }

// The same for either sign: a rest below 0 is the amount rounded, with its minus.
int64_t SignedRounded(long double value) {
  return value < 0 ? -int64_t(value * -1 + kHalf) : int64_t(value + kHalf);
}

}  // namespace

std::string_view CurrencyText(uint8_t configurationFlags) {
  return (configurationFlags & kEuroCurrencyFlag) ? kCurrencyEuro : kCurrencyDM;
}

uint16_t AmountInEuro(uint16_t stored, std::string_view currencyText) {
  return uint16_t(SumInEuro(stored, currencyText));
}

uint32_t AmountInDM(uint16_t stored, std::string_view currencyText) { return uint32_t(SumInDM(stored, currencyText)); }

int64_t SumInEuro(int64_t stored, std::string_view currencyText) {
  if (IsEuro(currencyText)) return stored;
  return SignedRounded((long double)stored / kDMPerEuro);
}

int64_t SumInDM(int64_t stored, std::string_view currencyText) {
  if (!IsEuro(currencyText)) return stored;
  return SignedRounded((long double)stored * kDMPerEuro);
}

uint16_t EuroToStored(uint16_t euro, std::string_view currencyText) {
  if (IsEuro(currencyText)) return euro;
  return uint16_t(std::min<uint32_t>(Rounded((long double)euro * kDMPerEuro), UINT16_MAX));
}

}  // namespace formats
