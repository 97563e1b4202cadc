// Small builders for the tests of the reservation list.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "reservations/reservation_list.h"
#include "toolkit/dates.h"

namespace reservations::fixtures {

inline DateRecord Date(std::string_view text) { return toolkit::ParseDate(text); }

// A stay in a flat from "d.m.yyyy" to "d.m.yyyy".
inline std::unique_ptr<ReservationRecord> Stay(int flat, std::string_view arrival, std::string_view departure,
                                               std::string customer = "1") {
  auto r = std::make_unique<ReservationRecord>();
  r->customerNumber = std::move(customer);
  r->surname = "Gast " + r->customerNumber;
  r->arrival = Date(arrival);
  r->departure = Date(departure);
  r->flat = FlatCharacter(flat);
  return r;
}

}  // namespace reservations::fixtures
