// The reservation table on the scripted PC: the address screens' fixture with a few customers, a
// reservation list of the test's stays and the desk the main program would hand over.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "address_screen_fixture.h"
#include "reservation_testing.h"
#include "reservations/money.h"
#include "reservations/reservation_screen.h"

namespace reservations::testing {

using addresses::testing::Customer;
using addresses::testing::RowOf;

inline constexpr uint16_t kBaseYear = 1997;
inline constexpr uint8_t kTableAttribute = 0x1F;  // white on blue

class TableFixture : public addresses::testing::AddressScreenFixture {
 protected:
  void SetUp() override {
    AddressScreenFixture::SetUp();
    UseCustomers({Customer("Hans", "Meier", "Hauptstr. 1", "30159 Hannover"), Customer("Eva", "Schmidt"),
                  Customer("Otto", "Wagner")});
  }

  // A stay of 1997 ("d.m." each) in a flat.
  ReservationRecord& Add(int flat, std::string_view arrival, std::string_view departure, std::string customer = "1",
                         uint16_t price = 0) {
    auto stay = fixtures::Stay(flat, std::string(arrival) + "1997", std::string(departure) + "1997", customer);
    stay->surname = customer == "1" ? "Meier" : customer == "2" ? "Schmidt" : "Wagner";
    stay->price = price;
    return InsertSorted(list, std::move(stay), kBaseYear);
  }

  // Runs the table on a fresh desk until it waits (true) or ends with Esc (false).
  bool RunTable(std::string currency = "DM") {
    desk.emplace(ReservationDesk{list, toolkit::DateRecord{5, 3, 0, 1997}, kBaseYear, 4, std::move(currency),
                                 askLetters, *file, [this] { ++saves; }, plugs, pc::EndWith});
    return RunSteps([&] { ReservationScreen(tk, *desk); });
  }

  // Runs `body` until it waits (true) or returns (false); every step of the test must have run.
  template <typename Body>
  bool RunSteps(Body body) {
    bool waited = Run(body);
    EXPECT_EQ(stepsDone_, stepsQueued_) << "the screen ended before every step of the test ran";
    stepsDone_ = stepsQueued_ = 0;
    return waited;
  }

  // What the test types once the screen waits for the keys typed so far.
  void Then(std::function<void()> step) {
    ++stepsQueued_;
    AddressScreenFixture::Then([this, step = std::move(step)] {
      ++stepsDone_;
      step();
    });
  }

  std::string TableRow(const ReservationRecord& r, std::string_view currency = "DM") const {
    return ReservationRow(r, currency) + " ";
  }
  size_t Count() const {
    size_t n = 0;
    for ([[maybe_unused]] const ReservationRecord& r : list) ++n;
    return n;
  }

  ReservationList list;
  std::optional<ReservationDesk> desk;
  TablePlugs plugs;
  bool askLetters = false;
  int saves = 0;

 private:
  int stepsQueued_ = 0, stepsDone_ = 0;
};

}  // namespace reservations::testing
