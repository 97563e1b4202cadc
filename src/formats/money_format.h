// Whole amounts of money and their conversion at the official rate of 1.95583 DM per euro. Every
// stored amount (price and extra amount of a stay, the deposit, a year-end record's takings) is a
// 16-bit number of whole units of the house's currency: DM, or euro when flag 0x40 of DOBRANA.KNF
// is set. The screens, the letters and the conversion of a DM house to euro all reckon here.
//
// Invariants:
//   1. A conversion goes to the nearest whole amount, halves upward: the whole part of
//      (amount / 1.95583 + 0.5) or (amount * 1.95583 + 0.5), in extended precision.
//   2. An amount in the currency it is stored in is returned unchanged.
#pragma once

#include <cstdint>
#include <string_view>

namespace formats {

// The currency of every stored amount: "EU" when the configuration flag 0x40 is set, else "DM".
inline constexpr std::string_view kCurrencyDM = "DM";
inline constexpr std::string_view kCurrencyEuro = "EU";
inline constexpr uint8_t kEuroCurrencyFlag = 0x40;

std::string_view CurrencyText(uint8_t configurationFlags);

// The stored amount in euros (amounts stored in DM are converted, halves rounded up).
uint16_t AmountInEuro(uint16_t stored, std::string_view currencyText);
// The stored amount in DM. Stored euros above 33507 come to more than 16 bits of DM; the result
// is wide enough to give them right instead of wrapping.
uint32_t AmountInDM(uint16_t stored, std::string_view currencyText);
// The same for a sum of amounts (a stay's total, a rest after the down payment), which can pass
// 16 bits or fall below 0: converted whole, never wrapped; halves away from 0.
int64_t SumInEuro(int64_t stored, std::string_view currencyText);
int64_t SumInDM(int64_t stored, std::string_view currencyText);
// An amount the user typed in euros, as it is stored. The entry field takes four digits, so the
// DM figure always fits; a larger amount is held at the largest storable one, never wrapped.
uint16_t EuroToStored(uint16_t euro, std::string_view currencyText);

}  // namespace formats
