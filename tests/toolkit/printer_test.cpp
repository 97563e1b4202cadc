/*
 * Tests printing through the printer BIOS, both on the scripted PC's own and on a fake one that
 * can be slow or fail. PrintText first polls until the printer is ready, then sends the
 * characters; if the wait runs out, it calls the not-ready handler through an interrupt vector.
 * The handler answers through the status byte in low memory, either retry or abort, and the same
 * byte holds the outcome afterwards: 0 for printed, 1 for not. PrintWhole adds a title and, for a
 * printer that writes files, a closing window with the file's name.
 */
#include "toolkit/printer.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "pc/testing_host.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"

namespace toolkit {
namespace {

class PrinterTest : public ToolkitFixture {
 protected:
  // A printer BIOS of the test's own in front of the PC's: it counts status polls, becomes ready
  // after `readyAfter` of them and fails on the character number `failAt` (from 1).
  void FakePrinter(uint64_t readyAfter, int failAt = 0) {
    // Only the settings are renewed. The counters and `sent` run on, so a test that installs the
    // fake twice must reset what it checks.
    readyAfter_ = readyAfter;
    failAt_ = failAt;
    // Service 2 reports the status and service 0 prints a character; other services leave the
    // registers as they were. In the status 0x80 means not busy, 0x10 selected and 0x08 an I/O
    // error. A failing character is counted but not added to `sent`.
    pc.machine.memory().SetVector(0x17, pc.machine.InstallHandler([this](pc::Registers& r) {
      if (r.ah() == 0x02) {
        ++polls;
        r.set_ah(polls > readyAfter_ ? 0x90 : 0x08 | 0x10);  // not ready: busy with an I/O error
      } else if (r.ah() == 0x00) {
        ++characters;
        r.set_ah(characters == failAt_ ? 0x08 | 0x10 : 0x10 | 0x80);
        if (characters != failAt_) sent += char(r.al());
      }
    }));
  }

  uint64_t polls = 0;
  int characters = 0;
  std::string sent;

 private:
  uint64_t readyAfter_ = 0;
  int failAt_ = 0;
};

TEST_F(PrinterTest, PrintsTextAndLineEnds) {
  EXPECT_EQ(1, CurrentPrinter(tk));
  PrintText(tk, "Hallo", false);
  EXPECT_EQ(0, PrinterStatus(tk));
  PrintText(tk, "", true);
  PrintText(tk, "Gr\x81\xE1" "e", true);
  EXPECT_EQ("Hallo\r\nGr\x81\xE1" "e\r\n", pc.Printed());
  // A text is cut to 255 characters; PrintBytes has no such limit.
  PrintText(tk, std::string(300, 'x'), false);
  EXPECT_EQ(std::string(255, 'x'), pc.Printed().substr(pc.Printed().size() - 255));
  EXPECT_EQ(0, pc.machine.memory().Byte(0, 0x1E4));
}

// A driver's stream, longer than a text and than a block of the BIOS: all of it, in order, on
// the PC's printer BIOS and, byte by byte, on one without the block service.
TEST_F(PrinterTest, PrintBytesSendsAStreamWhole) {
  std::string stream;
  // 7 is odd, so every 256 steps run through all byte values, zero and control characters
  // included.
  for (int i = 0; i < 10000; ++i) stream += char(i * 7 % 256);
  PrintBytes(tk, stream);
  EXPECT_EQ(pc.Printed(), stream);
  EXPECT_EQ(0, PrinterStatus(tk));

  FakePrinter(0, 5000);
  PrintBytes(tk, stream);
  EXPECT_EQ(sent, stream.substr(0, 4999));
  EXPECT_EQ(1, PrinterStatus(tk));
}

TEST_F(PrinterTest, StatusLivesAtAbsoluteAddress1E4) {
  pc.machine.memory().Byte(0, 0x1E4) = 2;
  EXPECT_EQ(2, PrinterStatus(tk));
  SetPrinterStatus(tk, 1);
  EXPECT_EQ(1, pc.machine.memory().Byte(0, 0x1E4));
}

TEST_F(PrinterTest, WaitsForReadinessBeforeTheText) {
  FakePrinter(1000);
  PrintText(tk, "ab", true);
  // 1000 polls fail and the next succeeds. The count stays there for all four characters, so the
  // wait comes once before the text and not before each character.
  EXPECT_EQ(1001u, polls);
  EXPECT_EQ("ab\r\n", sent);
  EXPECT_EQ(0, PrinterStatus(tk));
}

TEST_F(PrinterTest, ARetryRestartsTheWholeWait) {
  FakePrinter(UINT64_MAX);
  int calls = 0;
  std::vector<uint64_t> pollsAtCall;
  // The handler is called after 50001 failed polls. Each retry starts a full wait again, so the
  // counts grow by 50001, and the third call aborts.
  SetPrinterNotReadyHandler(tk, [&](Toolkit& t) {
    pollsAtCall.push_back(polls);
    SetPrinterStatus(t, ++calls < 3 ? kPrinterRetry : kPrinterAborted);
  });
  PrintText(tk, "never", true);
  EXPECT_EQ((std::vector<uint64_t>{50001, 100002, 150003}), pollsAtCall);
  EXPECT_EQ(1, PrinterStatus(tk));
  EXPECT_EQ("", sent);
}

TEST_F(PrinterTest, ReadyDuringARetry) {
  // The first wait fails completely; the second finds the printer ready on its 21st poll.
  FakePrinter(50001 + 20);
  SetPrinterNotReadyHandler(tk, [](Toolkit& t) { SetPrinterStatus(t, kPrinterRetry); });
  PrintText(tk, "ok", false);
  EXPECT_EQ(0, PrinterStatus(tk));
  EXPECT_EQ("ok", sent);
}

TEST_F(PrinterTest, AnErrorStopsAtThatCharacter) {
  FakePrinter(0, 3);
  PrintText(tk, "abcdef", true);
  EXPECT_EQ(1, PrinterStatus(tk));
  EXPECT_EQ("ab", sent);
  EXPECT_EQ(3, characters);

  characters = 0;
  sent.clear();
  FakePrinter(0, 4);  // the LF of the line end
  PrintText(tk, "ab", true);
  EXPECT_EQ(1, PrinterStatus(tk));
  EXPECT_EQ("ab\r", sent);
}

// The extended key after the first wait means retry, and both its halves must be taken, or the
// second would be read as the next answer. Esc after the second wait aborts. That makes two waits
// of 50001 polls and one tone for each.
TEST_F(PrinterTest, DefaultHandlerBeepsAndAsksForAKey) {
  FakePrinter(UINT64_MAX);
  pc.Extended(0x3B);  // any key retries, an extended one in both halves
  pc.Key(27);
  RunToEnd([&] { PrintText(tk, "x", true); });
  EXPECT_EQ(1, PrinterStatus(tk));
  EXPECT_EQ(100002u, polls);
  EXPECT_EQ(2u, pc.front.tones().size());
  EXPECT_FALSE(tk.pendingExtendedKey);
  EXPECT_EQ("", sent);
}

TEST_F(PrinterTest, AVectorThatNobodyAnswersAborts) {
  FakePrinter(UINT64_MAX);
  // This old retry must not pass for an answer. With the vector null no handler replaces it, and
  // since the printer never becomes ready, the wait would start again without end.
  SetPrinterStatus(tk, kPrinterRetry);
  pc.machine.memory().SetVector(kPrinterNotReadyInterrupt, pc::FarPtr{});
  PrintText(tk, "x", false);
  EXPECT_EQ(1, PrinterStatus(tk));
}

TEST_F(PrinterTest, HandlerVectorAndThePreviousOne) {
  pc::testing::ScriptedPc other;
  // InitialiseToolkit saves the vector it finds and installs its own; restoring must bring back
  // exactly this one.
  const pc::FarPtr before{0x1234, 0x0010};
  other.machine.memory().SetVector(0x78, before);
  Toolkit otherTk(other.machine);
  InitialiseToolkit(otherTk);
  EXPECT_EQ(before, otherTk.printer.previousVector);
  EXPECT_NE(before, other.machine.memory().Vector(0x78));
  EXPECT_FALSE(other.machine.memory().Vector(0x78).IsNull());
  RestorePrinterNotReadyVector(otherTk);
  EXPECT_EQ(before, other.machine.memory().Vector(0x78));
}

// The handler works on the toolkit, so its vector must be cleared when the toolkit is destroyed.
TEST(PrinterHandlerLifetimeTest, TheHandlerGoesWithTheToolkit) {
  pc::testing::ScriptedPc pc;
  {
    Toolkit tk(pc.machine);
    InitialiseToolkit(tk);
    EXPECT_FALSE(pc.machine.memory().Vector(0x78).IsNull());
  }
  EXPECT_TRUE(pc.machine.memory().Vector(0x78).IsNull());
}

class TwoPrintersTest : public ToolkitFixture {
 protected:
  // Static, because the base constructor needs the profile before this object exists.
  static pc::HardwareProfile TwoPorts() {
    pc::HardwareProfile profile = pc::testing::TestProfile();
    profile.printers = {pc::PrinterPort{""}, pc::PrinterPort{""}};
    return profile;
  }
  TwoPrintersTest() : ToolkitFixture(TwoPorts()) {}
};

TEST_F(TwoPrintersTest, SelectPrinter) {
  // The index counts from 0, while SelectPrinter counts from 1. A number out of range, 3 or 0
  // here, changes nothing, and the result is the printer now selected.
  EXPECT_EQ(1, tk.printer.highestIndex);
  EXPECT_EQ(1, SelectPrinter(tk, 3));
  EXPECT_EQ(2, SelectPrinter(tk, 2));
  EXPECT_EQ(2, SelectPrinter(tk, 3));
  EXPECT_EQ(2, SelectPrinter(tk, 0));
  EXPECT_EQ(2, CurrentPrinter(tk));
  PrintText(tk, "zwei", false);
  EXPECT_EQ("zwei", pc.Printed(1));
  EXPECT_EQ("", pc.Printed(0));
  EXPECT_EQ(1, SelectPrinter(tk, 1));
}

// The owner is told where a printout that became a file went; other printers say nothing.
TEST(PrintWholeTest, APrintoutThatBecameAFileEndsWithAWindowNamingIt) {
  // Both PCs below share this disk, so the second one finds the first printout and has to choose
  // another name.
  pc::testing::MemoryHost disk;
  disk.MakeDirectories("/haus");
  disk.SetWorkingDirectory("/haus");
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.printers = {pc::PrinterPort{"/haus/Ausdrucke", true, true}, pc::PrinterPort{""}};
  pc::testing::ScriptedPc pc(profile, disk);
  Toolkit tk(pc.machine);
  InitialiseToolkit(tk);
  bool printed = false;
  // Binds the letter to a toolkit, so that the same text can be printed on either PC.
  auto letter = [](Toolkit& on) {
    return [&on] {
      PrintText(on, "Sehr geehrte Frau M\x81ller,", true);
      return true;
    };
  };
  EXPECT_TRUE(pc.RunUntilInputWait([&] { printed = PrintWhole(tk, letter(tk), "Rechnung M\x81ller"); }))
      << "the window waits for a key";
  // The name is made from date, time and title: the ü becomes "ue" and the blank an underscore.
  // The path is shown relative to the working directory.
  const std::string shown = "Gespeichert: Ausdrucke/2027-01-04_1012_Rechnung_Mueller.pdf";
  EXPECT_NE(pc.Row(12).find(shown), std::string::npos) << pc.Row(12);
  EXPECT_EQ(disk.FileContents("/haus/Ausdrucke/2027-01-04_1012_Rechnung_Mueller.pdf"),
            "Sehr geehrte Frau M\x81ller,\r\n");

  // The next printout of that title: a file of its own beside the first.
  pc::testing::ScriptedPc again(profile, disk);
  Toolkit tk2(again.machine);
  InitialiseToolkit(tk2);
  EXPECT_TRUE(again.RunUntilInputWait([&] { PrintWhole(tk2, letter(tk2), "Rechnung M\x81ller"); }));
  EXPECT_EQ(PrintoutFile(tk2), "Ausdrucke/2027-01-04_1012_Rechnung_Mueller-2.pdf");
  EXPECT_NE(again.Row(12).find("Rechnung_Mueller-2.pdf"), std::string::npos) << again.Row(12);

  SelectPrinter(tk2, 2);
  EXPECT_FALSE(again.RunUntilInputWait([&] { printed = PrintWhole(tk2, letter(tk2), "Rechnung M\x81ller"); }))
      << "a printer that is no file asks nothing";
  // Set only by this run: the first stopped at the window, before PrintWhole had returned.
  EXPECT_TRUE(printed);
  EXPECT_EQ(PrintoutFile(tk2), "");
  EXPECT_EQ(again.Printed(1), "Sehr geehrte Frau M\x81ller,\r\n");
}

class NoPrinterTest : public ToolkitFixture {
 protected:
  static pc::HardwareProfile NoPorts() {
    pc::HardwareProfile profile = pc::testing::TestProfile();
    profile.printers = {};
    return profile;
  }
  NoPrinterTest() : ToolkitFixture(NoPorts()) {}
};

TEST_F(NoPrinterTest, PrintTextOnlyBeeps) {
  // With two ports this is 1, with none 255: the number of ports less one, wrapped in a byte.
  EXPECT_EQ(255, tk.printer.highestIndex);
  EXPECT_EQ(1, SelectPrinter(tk, 1));
  EXPECT_EQ(1, SelectPrinter(tk, 2));
  SetPrinterStatus(tk, 0);
  PrintText(tk, "x", true);
  // The status keeps the 0 set above; without a printer the tone is the only sign.
  EXPECT_EQ(0, PrinterStatus(tk));
  EXPECT_EQ(1u, pc.front.tones().size());
}

}  // namespace
}  // namespace toolkit
