/*
 * Runs the whole print program on a scripted PC and checks what a user would notice: the exit
 * code, the closing message, the text on standard output and the bytes at the printer port. A test
 * writes its file, builds a PC with the ports it needs, queues the keys, and only then starts the
 * run, since nobody can type during it. The run turns the exception that ends the program into a
 * plain record. Destinations range from ports read back in memory to files, commands and a PDF
 * folder.
 */
#include "drucken/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drucken/drucken.h"
#include "pc/keys.h"
#include "pc/testing.h"
#include "pc/testing_host.h"
#include "test_support.h"

namespace drucken {
namespace {

namespace fs = std::filesystem;

// The exit code is also 0 when the program returns normally or is left waiting for a key, so tests
// in which a key might be missing check the waiting flag as well.
struct Outcome {
  int exitCode = 0;
  std::string message;         // what the exit hands to standard output
  std::string standardOutput;  // what the program wrote there before
  // Stays false when the program ends by its exit exception, because the assignment in the run is
  // then never reached.
  bool waitedForInput = false;
};

class DruckenProgram : public ::testing::Test {
 protected:

  // The temporary stream is closed at the end of its statement, so the bytes are on disk before
  // the path is returned. Binary mode keeps CR LF and marks as given.
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = (directory_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The ports of the test profile are replaced, not added to: the first destination becomes port 1
  // of the program's parameter, the second port 2, and a higher number has no port.
  static pc::HardwareProfile Ports(std::vector<std::string> destinations) {
    pc::HardwareProfile profile = pc::testing::TestProfile();
    profile.printers.clear();
    for (std::string& destination : destinations) profile.printers.push_back(pc::PrinterPort{destination});
    return profile;
  }

  // The program reports its end by throwing, also in the error cases, so the exception is an
  // expected result here and not a failure of the test.
  static Outcome Run(pc::testing::ScriptedPc& pc, const std::vector<std::string>& parameters) {
    Outcome outcome;
    try {
      outcome.waitedForInput = pc.RunUntilInputWait([&] { Drucken(pc.machine, parameters); });
    } catch (const pc::ProgramExit& exit) {
      outcome.exitCode = exit.code;
      outcome.message = exit.message;
    }
    // Taken after the try block, so that text written before an exit is kept too, such as a
    // warning question and its echo.
    outcome.standardOutput = pc.machine.TakeStandardOutput();
    return outcome;
  }

  // Must stay declared before the path below, which is initialised from it. It lives as long as
  // the fixture, so the files are there for the whole test.
  testing_support::TemporaryDirectory scratch_;
  fs::path directory_ = scratch_.path();
};

// With pages of five lines, three printed lines leave two empty ones before the mark. The last
// line of the file has no line end, but it is printed with one.
TEST_F(DruckenProgram, PrintsTheFileWithMarginAndPageFillingToLpt1) {
  std::string text;
  for (int i = 1; i <= 3; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
  text += "\x0E" "neue Seite";
  pc::testing::ScriptedPc pc;
  Outcome outcome = Run(pc, {File("brief.txt", text), "5", "2"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_FALSE(outcome.waitedForInput);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(pc.Printed(), "  Zeile 1\r\n  Zeile 2\r\n  Zeile 3\r\n\r\n\r\n   neue Seite\r\n");
}

// The disk has to be filled before the profile is made, because the profile is read from that
// host. Its printers are then replaced by a single port that the test can read back. Each case
// gets a host of its own, so no drive setting carries over to the next.
TEST_F(DruckenProgram, FindsTheFileByDosPathThroughTheDriveTable) {
  for (const testing_support::DosPathCase& c : testing_support::DosPathCases()) {
    SCOPED_TRACE(std::string(c.dosPath) + (c.driveA ? " with" : " without") + " DOBRANA_DRIVE_A");
    pc::testing::MemoryHost host;
    testing_support::MakeDosPathDisk(host, c.driveA);
    pc::HardwareProfile profile = pc::HardwareProfile::FromHost(host);
    profile.printers = {pc::PrinterPort{""}};
    pc::testing::ScriptedPc pc(profile, host);
    Outcome outcome = Run(pc, {c.dosPath, "60", "0"});
    if (c.found) {
      EXPECT_EQ(outcome.exitCode, 0);
      // Only the first printed line is compared; the 2 added to the length stands for its CR LF.
      EXPECT_EQ(pc.Printed().substr(0, c.found->size() + 2), *c.found + "\r\n");
    } else {
      EXPECT_EQ(outcome.exitCode, kFileNotFound);
      EXPECT_EQ(pc.Printed(), "");
    }
  }
}

// Each pass adds 62 characters and CR LF, 64 bytes together, so the loop meets the limit exactly
// only if the buffer size is a multiple of 64; the assertion guards that. With no margin and such
// short lines the printout equals the file byte for byte.
TEST_F(DruckenProgram, AFileOfExactlyTheBufferSizeIsPrintedOneByteMoreIsRefused) {
  std::string full;
  while (full.size() < kFileBufferSize) full += std::string(62, 'x') + "\r\n";
  ASSERT_EQ(full.size(), kFileBufferSize);
  pc::testing::ScriptedPc pc;
  EXPECT_EQ(Run(pc, {File("voll.txt", full), "60", "0"}).exitCode, 0);
  EXPECT_EQ(pc.Printed(), full);

  // A second PC, so that its port starts empty and the check for no output is not mixed up with
  // the first printout.
  pc::testing::ScriptedPc other;
  Outcome outcome = Run(other, {File("zuviel.txt", full + "x"), "60", "0"});
  EXPECT_EQ(outcome.exitCode, kFileTooLarge);
  EXPECT_EQ(outcome.message, ErrorReport(kFileTooLarge));
  EXPECT_EQ(other.Printed(), "");
}

// The exit code is the number of the error itself, so a batch file can tell the cases apart. Each
// case must fail before the first byte goes to a port.
TEST_F(DruckenProgram, ErrorsEndWithTheirReportAndNumberAndPrintNothing) {
  const std::string text = File("text.txt", "eins\r\n");
  fs::create_directories(directory_ / "ordner");
  struct Case {
    std::vector<std::string> parameters;
    int error;
  };
  // Three or four parameters are accepted; two, five and none are not. A directory in place of the
  // file counts as not found, and 70000 counts as no number because it does not fit 16 bits. The
  // PC has two ports, so 3 is the first number past the end and 0 lies before the first.
  const std::vector<Case> cases{
      {{text, "60"}, kWrongParameters},
      {{text, "60", "0", "1", "1"}, kWrongParameters},
      {{}, kWrongParameters},
      {{(directory_ / "fehlt.txt").string(), "60", "0"}, kFileNotFound},
      {{(directory_ / "ordner").string(), "60", "0"}, kFileNotFound},
      {{text, "sechzig", "0"}, kLinesPerPageNotANumber},
      {{text, "70000", "0"}, kLinesPerPageNotANumber},
      {{text, "60", "-2"}, kLeftMarginNotANumber},
      {{text, "60", "0", "LPT1"}, kPrinterPortNotANumber},
      {{text, "60", "0", "0"}, kPrinterPortNotPresent},
      {{text, "60", "0", "3"}, kPrinterPortNotPresent},
  };
  for (const Case& c : cases) {
    pc::testing::ScriptedPc pc(Ports({"", ""}));
    Outcome outcome = Run(pc, c.parameters);
    EXPECT_EQ(outcome.exitCode, c.error) << c.parameters.size();
    EXPECT_EQ(outcome.message, ErrorReport(c.error));
    EXPECT_EQ(pc.Printed(0) + pc.Printed(1), "");
  }
}

// Only the file's name is asked for in another case; the directory keeps its spelling.
TEST_F(DruckenProgram, TheFileIsFoundInAnyLetterCase) {
  File("Brief.TXT", "x");
  pc::testing::ScriptedPc pc;
  EXPECT_EQ(Run(pc, {(directory_ / "BRIEF.txt").string(), "60", "0"}).exitCode, 0);
  EXPECT_EQ(pc.Printed(), "x\r\n");
}

// The parameter counts ports from 1, the scripted PC from 0: "2" prints to index 1.
TEST_F(DruckenProgram, ThePrinterPortParameterSelectsThePort) {
  pc::testing::ScriptedPc pc(Ports({"", ""}));
  EXPECT_EQ(Run(pc, {File("text.txt", "eins"), "60", "0", "2"}).exitCode, 0);
  EXPECT_EQ(pc.Printed(0), "");
  EXPECT_EQ(pc.Printed(1), "eins\r\n");
}

// 73 is the first page length above the limit of 72. The keys that are no answer leave no echo, so
// standard output shows the question once and a single "A", in upper case though "a" was typed.
TEST_F(DruckenProgram, WarningElevenAbortedReadsOnlyAOrFAndEndsWithItsNumber) {
  pc::testing::ScriptedPc pc;
  pc.Type("x");
  pc.Extended(pc::keys::kF7);  // its scan code is the code of "A"
  pc.Type("a");
  Outcome outcome = Run(pc, {File("text.txt", "eins"), "73", "0"});
  EXPECT_EQ(outcome.exitCode, 11);
  EXPECT_EQ(outcome.standardOutput, WarningQuestion(kManyLinesPerPage) + "A\r\n\r\n");
  EXPECT_EQ(pc.Printed(), "");
}

// 72 lines are still accepted without a question, while 16 is the first margin that raises one.
// After "F" the print goes on with the margin as given.
TEST_F(DruckenProgram, WarningTwelveContinuedPrintsWithTheWideMargin) {
  pc::testing::ScriptedPc pc;
  pc.Type("F");
  Outcome outcome = Run(pc, {File("text.txt", "eins"), "72", "16"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.standardOutput, WarningQuestion(kWideLeftMargin) + "F\r\n\r\n");
  EXPECT_EQ(pc.Printed(), std::string(16, ' ') + "eins\r\n");
}

// The page length is asked about before the margin, and the exit code is that of the question that
// was refused, 12. Esc counts as "A" and is echoed as such; this way a script that runs out of
// input ends the program instead of leaving it at the question.
TEST_F(DruckenProgram, BothWarningsAreAskedInTurnAndEscAbortsTheSecond) {
  pc::testing::ScriptedPc pc;
  pc.Type("f");
  pc.Key(pc::keys::kEscape);  // what the end of a script's input gives
  Outcome outcome = Run(pc, {File("text.txt", "eins"), "100", "20"});
  EXPECT_EQ(outcome.exitCode, 12);
  EXPECT_EQ(outcome.standardOutput,
            WarningQuestion(kManyLinesPerPage) + "F\r\n\r\n" + WarningQuestion(kWideLeftMargin) + "A\r\n\r\n");
  EXPECT_EQ(pc.Printed(), "");
}

// After conversion the umlauts are 250 characters and fill one line, so two lines are printed and
// 4 - 2 = 2 empty ones precede the mark. Counted as 500 bytes they would take two lines, and only
// one empty line would follow.
TEST_F(DruckenProgram, AUtf8FileIsPrintedInCodePage437CountingMarksAndLengthsAfterConversion) {
  // 250 umlauts are 500 bytes of UTF-8 but fit one printed line of 255 beside the margin of 5.
  std::string utf8Line;
  for (int i = 0; i < 250; ++i) utf8Line += "\xC3\xA4";
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e\r\n" + utf8Line + "\r\n\x0E\xC3\x9C" "ber";
  pc::testing::ScriptedPc pc;
  Outcome outcome = Run(pc, {File("brief.txt", text), "4", "5"});
  EXPECT_EQ(outcome.exitCode, 0);
  const std::string margin(5, ' ');
  EXPECT_EQ(pc.Printed(), margin + "Gr\x81\xE1" "e\r\n" + margin + std::string(250, '\x84') + "\r\n\r\n\r\n" + margin +
                              " \x9A" "ber\r\n");
}

// The first line could be printed, but the whole file is converted before the first line is sent,
// so a lacking character further down leaves the port untouched.
TEST_F(DruckenProgram, ALackingCharacterEndsWithErrorNineBeforeAnythingIsPrinted) {
  pc::testing::ScriptedPc pc;
  Outcome outcome = Run(pc, {File("preise.txt", "Gr\xC3\xBC\xC3\x9F" "e\r\nPreis: 20 \xE2\x82\xAC\r\n"), "60", "0"});
  EXPECT_EQ(outcome.exitCode, kCharacterNotPrintable);
  EXPECT_EQ(outcome.message, LackingCharacterReport({2, 11, 0x20AC}));
  EXPECT_EQ(pc.Printed(), "");
}

// The folder's file name is built from date, time and the name of the text, with umlauts spelled
// out: "Grüße" becomes "Gruesse". The expected name holds a fixed time, so it must not come from
// the real clock. The text itself still arrives in code page 437.
TEST_F(DruckenProgram, OnThePdfPrinterThePrintoutIsNamedAfterTheFileAndTheUserToldWhere) {
  pc::testing::MemoryHost disk;
  disk.MakeDirectories("/haus");
  disk.SetWorkingDirectory("/haus");
  disk.PutFile("/haus/Gr\xC3\xBC\xC3\x9F" "e.txt", "Gr\xC3\xBC\xC3\x9F" "e\r\n");  // a UTF-8 name and text
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.printers = {pc::PrinterPort{"/haus/Ausdrucke", true, true}};
  pc::testing::ScriptedPc pc(profile, disk);
  Outcome outcome = Run(pc, {"/haus/Gr\xC3\xBC\xC3\x9F" "e.txt", "67", "2"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.standardOutput, "Gespeichert: Ausdrucke/2027-01-04_1012_Gruesse.pdf\r\n");
  EXPECT_EQ(disk.FileContents("/haus/Ausdrucke/2027-01-04_1012_Gruesse.pdf"), "  Gr\x81\xE1" "e\r\n");
}

TEST_F(DruckenProgram, AnEmptyFilePrintsNothing) {
  pc::testing::ScriptedPc pc;
  Outcome outcome = Run(pc, {File("leer.txt", ""), "60", "0"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(pc.Printed(), "");
}

// The folder of the destination does not exist, so opening it fails each time. Each failed attempt
// gives one tone and one note, hence two of both: the first is answered with Enter, the second
// with Esc. Giving up this way is the user's own choice and ends with 0, not with an error.
TEST_F(DruckenProgram, APrinterThatIsNotReadyAsksAndEscEndsThePrintWithExitCodeZero) {
  const std::string unreachable = (directory_ / "fehlt" / "lpt1").string();
  pc::testing::ScriptedPc pc(Ports({unreachable}));
  pc.Key(pc::keys::kEnter);  // try again: still not ready
  pc.Key(pc::keys::kEscape);
  Outcome outcome = Run(pc, {File("text.txt", "eins\r\nzwei\r\n"), "60", "0"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_FALSE(outcome.waitedForInput);
  EXPECT_EQ(pc.front.tones(), (std::vector<pc::ToneRecord>{{1000, 100}, {1000, 100}}));
  const std::string note =
      "\r\nDrucker nicht bereit !  <Esc> = Abbruch, jede andere Taste = neuer Versuch \r\n";
  EXPECT_EQ(outcome.standardOutput, note + note);
  EXPECT_FALSE(fs::exists(unreachable));
}

TEST_F(DruckenProgram, APrintoutThatDidNotReachThePrinterEndsWithErrorEight) {
  pc::PosixHost host;
  // Short limits, because the command that sleeps for 100 seconds would otherwise hold up the test
  // for as long as the host is willing to wait.
  host.printerTimeLimits = {std::chrono::milliseconds(50), std::chrono::milliseconds(50)};
  // Each takes the few bytes, then refuses them at the end, fails, or never ends.
  for (const char* destination : {"/dev/full", "|cat > /dev/null; exit 3", "|sleep 100"}) {
    SCOPED_TRACE(destination);
    pc::testing::ScriptedPc pc(Ports({destination}), host);
    Outcome outcome = Run(pc, {File("text.txt", "eins\r\nzwei\r\n"), "60", "0"});
    EXPECT_EQ(outcome.exitCode, kPrintoutIncomplete);
    EXPECT_EQ(outcome.message, ErrorReport(kPrintoutIncomplete));
    EXPECT_FALSE(outcome.waitedForInput);
  }
}

// Unlike the case above, the printer stalls while lines are still being sent, so the user is asked
// and may give up with exit code 0.
TEST_F(DruckenProgram, ACommandThatStopsReadingIsNotReadyAndEscEndsThePrintWithExitCodeZero) {
  pc::PosixHost host;
  host.printerTimeLimits = {std::chrono::milliseconds(50), std::chrono::milliseconds(50)};
  pc::testing::ScriptedPc pc(Ports({"|sleep 100"}), host);
  pc.Key(pc::keys::kEscape);
  // A page of empty lines after every line: far more than a pipe holds.
  std::string text = "x\r\n";
  // With pages of 72 lines each mark sends 71 empty lines of two bytes and " x" with its line end,
  // 146 bytes. The 5000 marks make about 730,000 bytes from a file of some 20,000, so the pipe
  // fills although the file is small.
  for (int i = 0; i < 5000; ++i) text += "\x0Ex\r\n";
  Outcome outcome = Run(pc, {File("text.txt", text), "72", "0"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_FALSE(outcome.waitedForInput);
  EXPECT_EQ(outcome.standardOutput,
            "\r\nDrucker nicht bereit !  <Esc> = Abbruch, jede andere Taste = neuer Versuch \r\n");
}

}  // namespace
}  // namespace drucken
