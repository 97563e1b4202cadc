#include "formats/money_format.h"

#include <gtest/gtest.h>

#include <ostream>

namespace formats {
namespace {

TEST(CurrencyText, FollowsTheEuroFlag) {
  EXPECT_EQ(CurrencyText(0x00), "DM");
  EXPECT_EQ(CurrencyText(0xBF), "DM");
  EXPECT_EQ(CurrencyText(0x40), "EU");
  EXPECT_EQ(CurrencyText(0xFF), "EU");
}

struct Conversion {
  std::string_view currency;
  uint16_t value;
  uint16_t euro;     // AmountInEuro(value)
  uint32_t dm;       // AmountInDM(value)
  uint16_t stored;   // EuroToStored(value)
};

void PrintTo(const Conversion& c, std::ostream* out) { *out << c.value << " " << c.currency; }

class Conversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(Conversions, RoundToTheNearestWholeAmount) {
  const Conversion& c = GetParam();
  EXPECT_EQ(AmountInEuro(c.value, c.currency), c.euro);
  EXPECT_EQ(AmountInDM(c.value, c.currency), c.dm);
  EXPECT_EQ(EuroToStored(c.value, c.currency), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Money, Conversions,
    ::testing::Values(
        // Stored in DM: 50 EU typed are 97.79 DM, stored as 98, shown again as 50 EU (50.11).
        Conversion{"DM", 50, 26, 50, 98}, Conversion{"DM", 98, 50, 98, 192},
        // 51 EU typed are 99.75 DM, stored as 100, shown as 51 EU (51.13).
        Conversion{"DM", 51, 26, 51, 100}, Conversion{"DM", 100, 51, 100, 196},
        Conversion{"DM", 1, 1, 1, 2},  // 0.51 EU
        Conversion{"DM", 3, 2, 3, 6},  // 3 EU are 5.87 DM
        Conversion{"DM", 0, 0, 0, 0},
        // The largest typed amount: 9999 EU are 19556.34 DM.
        Conversion{"DM", 9999, 5112, 9999, 19556},
        Conversion{"DM", 65535, 33508, 65535, 65535},
        // The amounts whose euro value lies closest to a half, on either side of it (worked out in
        // exact fractions): 31040 DM are 15870.49999 EU, 13461 DM are 6882.50001 EU.
        Conversion{"DM", 31040, 15870, 31040, 60709}, Conversion{"DM", 13461, 6883, 13461, 26327},
        Conversion{"DM", 48619, 24858, 48619, 65535}, Conversion{"DM", 57962, 29636, 57962, 65535},
        Conversion{"DM", 4118, 2105, 4118, 8054}, Conversion{"DM", 40383, 20648, 40383, 65535},
        Conversion{"DM", 65534, 33507, 65534, 65535}, Conversion{"DM", 2, 1, 2, 4},
        // Stored in euros: the DM column is the only conversion.
        Conversion{"EU", 3, 3, 6, 3}, Conversion{"EU", 51, 51, 100, 51}, Conversion{"EU", 0, 0, 0, 0},
        Conversion{"EU", 9999, 9999, 19556, 9999},
        // Beyond 16 bits of DM: 65535 EU are 128175.32 DM, not a wrapped 62639.
        Conversion{"EU", 65535, 65535, 128175, 65535}));

}  // namespace
}  // namespace formats
