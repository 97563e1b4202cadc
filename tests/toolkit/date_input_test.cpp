/*
 * Drives the date field with scripted keys and checks the returned record, the ten cells on the
 * screen and the cursor. The keys are queued before the call, since the field reads them while it
 * runs.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "toolkit/dates.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace toolkit {
namespace {

using DateInputTest = ToolkitFixture;

TEST_F(DateInputTest, EmptyDateShowsBlanksAndEnterKeepsTheFieldOpen) {
  FillPattern();
  GotoXY(tk, 20, 7);
  pc.Key(13);
  EXPECT_TRUE(pc.RunUntilInputWait([&] { DateInput(tk, DateRecord{}); }));
  EXPECT_EQ(std::string(10, ' '), pc.Row(7).substr(20, 10));
  EXPECT_EQ(20, pc.CursorX());
  EXPECT_EQ(7, pc.CursorY());
}

TEST_F(DateInputTest, AcceptsOnlyARealDate) {
  GotoXY(tk, 20, 7);
  pc.Type("31.4.1997\r");  // no such day: the field stays
  pc.Extended(key::kHome);
  pc.Type("30\r");
  DateRecord got;
  RunToEnd([&] { got = DateInput(tk, DateRecord{}); });
  EXPECT_TRUE(DatesEqual(DateRecord{30, 4, 0, 1997}, got));
  EXPECT_EQ("30.4.1997 ", pc.Row(7).substr(20, 10));
}

TEST_F(DateInputTest, ShowsTheDateAndEscKeepsIt) {
  const DateRecord given{5, 3, 0, 1997};
  GotoXY(tk, 0, 3);
  // Typing overwrites the shown " 5. 3.1997" from the left, so four keys leave "1.1.3.1997" on the
  // screen while Esc still returns the given date.
  pc.Type("1.1.");
  pc.Key(27);
  DateRecord got;
  RunToEnd([&] { got = DateInput(tk, given); });
  EXPECT_TRUE(DatesEqual(given, got));
  EXPECT_EQ("1.1.3.1997", pc.Row(3).substr(0, 10));

  // End and Backspace take off the 7, and the 8 makes it 1998.
  pc.Extended(key::kEnd);
  pc.Key(8);
  pc.Type("8\r");
  GotoXY(tk, 0, 5);
  RunToEnd([&] { got = DateInput(tk, given); });
  EXPECT_TRUE(DatesEqual(DateRecord{5, 3, 0, 1998}, got));
  EXPECT_EQ(" 5. 3.1998", pc.Row(5).substr(0, 10));
}

}  // namespace
}  // namespace toolkit
