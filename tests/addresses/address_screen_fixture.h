// A scripted PC with the toolkit set up as the address screens find it (light green on blue, a
// mouse), and an address file of the test's customers in a fresh directory.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "address_file_testing.h"
#include "test_support.h"
#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "pc/clock.h"
#include "pc/front/scripted.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/testing.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace addresses::testing {

// A screen row from pieces at their columns; the rest is spaces.
inline std::string RowOf(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  for (const auto& [column, text] : pieces) row.replace(size_t(column), text.size(), text);
  return row;
}

inline AddressRecord Customer(std::string firstName, std::string surname, std::string street = "",
                              std::string town = "", char salutation = '1') {
  AddressRecord r;
  r.firstName = std::move(firstName);
  r.surname = std::move(surname);
  r.street = std::move(street);
  r.postcodeAndTown = std::move(town);
  r.salutationCode = salutation;
  return r;
}

inline std::string Packed(const AddressRecord& record) {
  FileEntry entry;
  EXPECT_TRUE(PackAddress(record, entry));
  return entry.text;
}

// The scripted front with the rest of a dialogue: each step runs when the program waits for input
// with nothing left to read, looks at the screen and types what a user would type next.
class DialogueFront : public pc::ScriptedFront {
 public:
  explicit DialogueFront(pc::VirtualClock* clock) : ScriptedFront(clock) {}
  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
  size_t StepsLeft() const { return steps_.size(); }
  std::optional<pc::InputEvent> Poll(std::chrono::milliseconds timeout) override {
    if (Pending() == 0 && timeout >= kWaiting && !steps_.empty()) {
      std::function<void()> step = std::move(steps_.front());
      steps_.pop_front();
      step();
    }
    return ScriptedFront::Poll(timeout);
  }

 private:
  std::deque<std::function<void()>> steps_;
};

// The disk of the dialogue's PC, made before the PC that uses it.
struct DialogueDisk {
  testing_support::TestDisk disk;
};

struct DialoguePc : DialogueDisk, pc::testing::BasicScriptedPc<DialogueFront> {
  DialoguePc() : BasicScriptedPc(disk.Profile(), disk.host()) {}
};

class AddressScreenFixture : public ::testing::Test {
 protected:
  AddressScreenFixture() : tk(pc.machine) {}

  void SetUp() override {
    toolkit::InitialiseToolkit(tk);
    toolkit::MouseDetect(tk);
    toolkit::ShowMouse(tk);  // as the main menu leaves it
    toolkit::UseBackgroundColour(tk, toolkit::kBlue);
    toolkit::ClearInColour(tk, toolkit::kLightGreen);
    // The mouse rests where no window of the screens reaches.
    pc.MoveMouse(79, 24);
  }

  // The address file with these customers under the numbers 1, 2, ... in the order given.
  void UseCustomers(const std::vector<AddressRecord>& customers) {
    std::vector<std::string> texts;
    for (const AddressRecord& c : customers) texts.push_back(Packed(c));
    WriteBytes(AddressPath(), BuildAddressFile(texts));
    file.emplace(pc.machine.files(), "ADRESSEN.DAT");
    ASSERT_TRUE(file->Init());
  }
  std::string AddressPath() const { return pc.disk.HostPath("ADRESSEN.DAT"); }

  // A click that the key-or-click reader sees held for one reading, then the release.
  void HeldClick(int x, int y, uint8_t buttons = 1) {
    pc.MoveMouse(x, y, buttons);
    pc.MoveMouse(x, y, buttons);
    pc.MoveMouse(x, y, 0);
  }
  void Key(uint8_t character) { pc.Key(character); }
  void Extended(uint8_t scan) { pc.Extended(scan); }
  void Type(std::string_view cp437) { pc.Type(cp437); }
  // What happens once the program waits for the keys typed so far.
  void Then(std::function<void()> step) { pc.front.Then(std::move(step)); }

  // Runs `body` until it waits for input (true) or returns (false); every step of the dialogue
  // must have had its turn.
  template <typename Body>
  bool Run(Body body) {
    const bool waiting = pc.RunUntilInputWait(body);
    EXPECT_EQ(pc.front.StepsLeft(), 0u) << "the dialogue ended early";
    return waiting;
  }
  std::vector<std::string> Rows(int from, int to) const {
    std::vector<std::string> rows;
    for (int y = from; y <= to; ++y) rows.push_back(pc.Row(y));
    return rows;
  }

  DialoguePc pc;
  toolkit::Toolkit tk;
  std::optional<AddressFile> file;
};

}  // namespace addresses::testing
