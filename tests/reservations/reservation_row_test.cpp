// The row text of a stay in both currencies.
#include <gtest/gtest.h>

#include "reservation_testing.h"
#include "reservations/reservation_screen.h"

namespace reservations {
namespace {

// The row shows each amount twice, first in DM and then in EU, whichever currency it is given in:
// a price of 100 comes out as 100 and 51 for DM but as 196 and 100 for EU.
TEST(ReservationRow, FieldsInBothCurrencies) {
  ReservationRecord r(*fixtures::Stay(1, "1.7.1997", "8.7.1997", "12"));
  // The surname column takes nine characters, so the row ends with the d after \x81. The literal
  // is split there because the hex escape would otherwise take in the d and e as further digits.
  r.surname = "Meier-L\x81" "denscheid";
  r.price = 100;
  r.extraAmount = 20;
  r.p = '3';
  r.reservationLetterDate = fixtures::Date("2.3.1997");
  r.invoiceDate = fixtures::Date("9.7.2001");
  struct Case {
    const char* currency;
    char arrived;
    std::string row;
  };
  const Case cases[] = {
      {"DM", 'N', "  12\xB3Meier-L\x81" "d\xB3 1. 7.97\xB3 8. 7.97\xB3" "100\xB3 51\xB3" "3\xB3 2. 3.97\xB3 0. 0.00\xB3 9. 7.01\xB3 20\xB3 10\xB3N"},
      {"EU", 'j', "  12\xB3Meier-L\x81" "d\xB3 1. 7.97\xB3 8. 7.97\xB3" "196\xB3" "100\xB3" "3\xB3 2. 3.97\xB3 0. 0.00\xB3 9. 7.01\xB3 39\xB3 20\xB3J"},
      {"DM", '\x84', "  12\xB3Meier-L\x81" "d\xB3 1. 7.97\xB3 8. 7.97\xB3" "100\xB3 51\xB3" "3\xB3 2. 3.97\xB3 0. 0.00\xB3 9. 7.01\xB3 20\xB3 10\xB3J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.currency) + " " + c.arrived);
    // Both j and \x84 come out as J in the last column.
    r.arrived = c.arrived;
    EXPECT_EQ(ReservationRow(r, c.currency), c.row);
    EXPECT_EQ(ReservationRow(r, c.currency).size(), 79u);
  }
}

TEST(ReservationRow, HeaderAndSeparatorsFitTheRows) {
  EXPECT_EQ(kTableHeader.size(), 79u);
  // The surname column has nine dashes on screen and ten in print, hence the one character more.
  const std::string screen = TableSeparator(kScreenSurnameDashes), printed = TableSeparator(kPrintedSurnameDashes);
  EXPECT_EQ(screen.size(), 79u);
  EXPECT_EQ(printed.size(), 80u);
  EXPECT_EQ(screen.substr(0, 16), "\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4");
  EXPECT_EQ(printed.substr(4, 12), "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5");
  // Every bar of the header meets a cross of the screen's separator.
  for (size_t i = 0; i < kTableHeader.size(); ++i) EXPECT_EQ(kTableHeader[i] == '\xB3', screen[i] == '\xC5') << i;
}

}  // namespace
}  // namespace reservations
