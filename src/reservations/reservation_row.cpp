// The row text of a stay, shared by the table and the flat overview printout.
#include <string>

#include "reservations/money.h"
#include "reservations/reservation_screen.h"
#include "toolkit/screen.h"

namespace reservations {
namespace {

constexpr char kBar = '\xB3';

// Right-aligned to `width` characters; a longer text is kept whole.
std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Amount(int64_t value) { return toolkit::NumberToText(int32_t(value), 3); }

}  // namespace

// With nine surname dashes the runs add up to 67 characters, and the twelve crossings between them
// bring the line to 79.
std::string TableSeparator(size_t surnameDashes) {
  std::string separator;
  for (size_t width : {size_t(4), surnameDashes, size_t(8), size_t(8), size_t(3), size_t(3), size_t(1), size_t(8),
                       size_t(8), size_t(8), size_t(3), size_t(3), size_t(1)}) {
    if (!separator.empty()) separator += '\xC5';
    separator.append(width, '\xC4');
  }
  return separator;
}

// The field widths fix the screen columns that the table's cell cursor uses: customer number at 0
// to 3, bar at 4, surname at 5 to 13, bar at 14, so the arrival date starts at 15. Changing a
// width means changing kColumnAt and TableSeparator too.
std::string ReservationRow(const ReservationRecord& record, std::string_view currencyText) {
  std::string surname = record.surname.substr(0, 9);
  // Short surnames are padded, as the bars behind them would otherwise shift.
  surname.resize(9, ' ');
  std::string row = RightAligned(record.customerNumber, 4);
  // The last field shows J for every state but kNotArrived, so an arrived stay with changed dates
  // also reads J.
  for (const std::string& field :
       {surname, toolkit::FormatDate(record.arrival, 2), toolkit::FormatDate(record.departure, 2),
        Amount(AmountInDM(record.price, currencyText)), Amount(AmountInEuro(record.price, currencyText)),
        std::string(1, record.p), toolkit::FormatDate(record.reservationLetterDate, 2),
        toolkit::FormatDate(record.confirmationLetterDate, 2), toolkit::FormatDate(record.invoiceDate, 2),
        Amount(AmountInDM(record.extraAmount, currencyText)), Amount(AmountInEuro(record.extraAmount, currencyText)),
        std::string(1, record.arrived == formats::kNotArrived ? 'N' : 'J')}) {
    row += kBar;
    row += field;
  }
  return row;
}

}  // namespace reservations
