// CheckSeparator on the scripted PC: keys in, the field and the message window out.
#include <gtest/gtest.h>

#include "addresses/address_record.h"
#include "pc/keys.h"
#include "pc/testing.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace addresses {
namespace {

// Queues keys on a scripted PC, then starts CheckSeparator, and in the last test PackAddress, and
// checks the returned text and the screen. Edit() serves the runs that finish on the queued keys.
// The refusal test lets the keys run out instead, to look at the message window while it is open.
// SetUp chooses the colours that the attribute checks count on.
class CheckSeparatorTest : public ::testing::Test {
 protected:
  CheckSeparatorTest() : tk(pc.machine) {}
  void SetUp() override {
    toolkit::InitialiseToolkit(tk);
    // The colours of the address form.
    toolkit::UseBackgroundColour(tk, toolkit::kBlue);
    toolkit::UseColour(tk, toolkit::kLightGreen);
  }
  void Enter() { pc.Key(toolkit::key::kEnter); }
  // Edits `text` in a field at (37, 2) and returns what the user left in it.
  std::string Edit(std::string text, uint8_t maxLength = 30) {
    // True would mean that the keys ran out before the field was left, so a test that queues too
    // few fails here.
    EXPECT_FALSE(pc.RunUntilInputWait([&] {
      toolkit::GotoXY(tk, 37, 2);
      CheckSeparator(tk, text, maxLength);
    })) << "waited for more input";
    return text;
  }
  static std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
  }

  pc::testing::ScriptedPc pc;
  toolkit::Toolkit tk;
};

TEST_F(CheckSeparatorTest, TheSeparatorIsRefusedWithTheMessageWindow) {
  pc.Type("Anna, Maria");
  Enter();
  std::string text;
  // No key is queued to close the window, so the run stops with it still on the screen for the
  // checks below.
  ASSERT_TRUE(pc.RunUntilInputWait([&] {
    toolkit::GotoXY(tk, 37, 2);
    CheckSeparator(tk, text, 30);
  }));
  EXPECT_EQ(pc.Row(15), Padded(std::string(20, ' ') + "\xC9" + std::string(52, '\xCD') + "\xBB"));
  EXPECT_EQ(pc.Row(16), Padded(std::string(20, ' ') + "\xBA" "Die Zeichenfolge \", \" dient intern als Separator und" "\xBA"));
  EXPECT_EQ(pc.Row(17), Padded(std::string(20, ' ') + "\xBA" "darf daher nicht in Ihren Eingaben verwendet werden." "\xBA"));
  EXPECT_EQ(pc.Row(18), Padded(std::string(20, ' ') + "\xC8" + std::string(52, '\xCD') + "\xBC"));
  EXPECT_EQ(pc.Attr(20, 15), 0x1F);  // white on blue frame
  EXPECT_EQ(pc.Attr(21, 16), 0x1A);  // light green text
  EXPECT_EQ(pc.Attr(72, 17), 0x1A);
  EXPECT_EQ(pc.Row(2).substr(37, 11), "Anna, Maria");
}

TEST_F(CheckSeparatorTest, AfterTheMessageTheFieldIsEditedAgain) {
  const std::string rowsBefore = pc.Row(15) + pc.Row(16) + pc.Row(17) + pc.Row(18);
  const uint8_t attribute = toolkit::GetAttribute(tk);
  pc.Type("Anna, Maria");
  Enter();
  pc.MoveMouse(0, 0);  // the user reads the message before the next key
  pc.Type("x");        // closes it
  // Editing resumes with the cursor on the first character: five steps right lead past "Anna," to
  // the blank, which Delete takes out. The x is missing from the result, as closing the window
  // uses it up.
  for (int i = 0; i < 5; ++i) pc.Extended(toolkit::key::kRight);
  pc.Extended(toolkit::key::kDelete);
  Enter();
  EXPECT_EQ(Edit(""), "Anna,Maria");
  EXPECT_EQ(toolkit::LastKey(tk).character, toolkit::key::kEnter);
  EXPECT_EQ(pc.Row(15) + pc.Row(16) + pc.Row(17) + pc.Row(18), rowsBefore);
  EXPECT_EQ(toolkit::GetAttribute(tk), attribute);
  EXPECT_EQ(pc.Row(2).substr(37, 11), "Anna,Maria ");
}

TEST_F(CheckSeparatorTest, LeadingAndTrailingSpacesAreRemoved) {
  pc.Type("  Meier  ");
  Enter();
  EXPECT_EQ(Edit(""), "Meier");
  pc.Type("   ");
  pc.Key(toolkit::key::kTab);
  EXPECT_EQ(Edit(""), "");
  EXPECT_EQ(toolkit::LastKey(tk).character, toolkit::key::kTab);
}

TEST_F(CheckSeparatorTest, TheFirstKeyMayOpenTheCustomerSearch) {
  int searches = 0;
  tk.customerSearch = [&](toolkit::Toolkit&) { ++searches; };
  pc.Key(toolkit::key::kCtrlA);
  pc.Type("Bob");
  Enter();
  // The search leaves the field as it was: "Bob" covers the first three letters of "Alice" and
  // "ce" remains.
  EXPECT_EQ(Edit("Alice"), "Bobce");  // typing overwrites
  EXPECT_EQ(searches, 1);
}

TEST_F(CheckSeparatorTest, EscRestoresTheTextAsItWas) {
  pc.Type("Neu");
  pc.Key(toolkit::key::kEsc);
  // Esc drops "Neu", but the restored text is still trimmed, so the blanks around "Alt" go.
  EXPECT_EQ(Edit(" Alt "), "Alt");
  EXPECT_EQ(toolkit::LastKey(tk).character, toolkit::key::kEsc);
}

TEST_F(CheckSeparatorTest, PackingAnEntryTooLongForTheFileSaysSo) {
  AddressRecord record;
  record.surname = "Lang";
  record.comments = std::string(240, 'c');
  FileEntry entry;
  toolkit::GotoXY(tk, 0, 10);
  EXPECT_FALSE(PackAddress(tk, record, entry));
  // Surname and comments make 244 characters; the other 11 of the 255 come from the rest of the
  // packed entry.
  EXPECT_EQ(pc.Row(10), Padded("Error: Address file entry for \"Lang\" too long (255>250) !"));
  EXPECT_EQ(toolkit::WhereY(tk), 11);
  record.comments = "kurz";
  EXPECT_TRUE(PackAddress(tk, record, entry));
  EXPECT_EQ(pc.Row(11), Padded(""));
}

}  // namespace
}  // namespace addresses
