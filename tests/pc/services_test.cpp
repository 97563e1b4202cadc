/*
 * Exercises the emulated PC's services through the interrupts a DOS program would use: printer,
 * extended memory, DOS drives and files, program start, mouse, video and the hardware profile. A
 * typical test builds a ScriptedPc from a profile, fills Registers and emulated memory, calls an
 * interrupt, then looks at the returned registers, the screen or the host's files. Some tests use
 * an in-memory host with a settable clock; others use real files, shell commands and processes.
 * Printer output is buffered, so when a test looks at the destination matters: after a key wait,
 * the end of a job or the destruction of the machine.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "pc/dos_files.h"
#include "pc/testing.h"
#include "pc/testing_host.h"
#include "test_support.h"

namespace pc {
namespace {

using testing::ScriptedPc;

using TempDir = testing_support::TemporaryDirectory;

std::string Slurp(const std::string& path) { return testing_support::ReadHostFile(path); }

// The printer is port 0, which is the port PrinterCall addresses through DX = 0.
HardwareProfile WithPrinter(const std::string& destination) {
  HardwareProfile profile = testing::TestProfile();
  profile.printers = {PrinterPort{destination}};
  return profile;
}

// Returns the status byte the printer interrupt leaves in AH. Function 00h prints `byte`, function
// 02h only asks for the status and ignores it.
uint8_t PrinterCall(ScriptedPc& pc, uint8_t function, uint8_t byte = 0) {
  Registers r;
  r.set_ah(function);
  r.set_al(byte);
  r.dx = 0;
  return pc.Call(0x17, r).ah();
}

// Bits 7 (not busy) and 4 (selected) must be set and bits 5 (no paper), 3 (error) and 0 (timeout)
// clear; the other bits do not count. So 90h is ready, and 98h is not because of the error bit.
bool Ready(uint8_t status) { return (status & 0xB9) == 0x90; }
// Leaves out bit 7, because a printer may be busy right after it took a byte: 10h counts as
// printed but not as ready.
bool Printed(uint8_t status) { return (status & 0x39) == 0x10; }

TEST(Printer, FileDestinationIsReadyAndAppends) {
  TempDir dir;
  {
    std::ofstream(dir / "LPT1.PRN") << "old";
  }
  ScriptedPc pc(WithPrinter(dir / "LPT1.PRN"));
  EXPECT_EQ(PrinterCall(pc, 0x02), 0x90);
  for (char c : std::string("Hallo\r\n")) EXPECT_TRUE(Printed(PrinterCall(pc, 0x00, uint8_t(c))));
  // No key is queued, so the read has to wait. That wait is what brings the buffered bytes to the
  // file before the comparison below.
  EXPECT_TRUE(pc.RunUntilInputWait([&] {
    Registers r;
    pc.Call(0x16, r);  // waiting for a key ends the job
  }));
  EXPECT_EQ(Slurp(dir / "LPT1.PRN"), "oldHallo\r\n");
}

TEST(Printer, AJobReachesTheFileInPiecesBeforeTheProgramWaitsForInput) {
  // Declared before the machine so that it outlives it, and the file can still be read after the
  // machine's destruction has written the rest.
  testing::MemoryHost disk;
  // A file that was never created reads as empty, so the first check holds whether or not the
  // printer has already made it.
  auto file = [&disk] { return disk.FileContents("/LPT1.PRN").value_or(""); };
  std::string beforeTheEnd;
  {
    ScriptedPc pc(WithPrinter("/LPT1.PRN"), disk);
    auto print = [&pc](std::string_view bytes) {
      for (char c : bytes) ASSERT_TRUE(Printed(PrinterCall(pc, 0x00, uint8_t(c))));
    };
    ASSERT_TRUE(Ready(PrinterCall(pc, 0x02)));
    print("Hallo\r\n");
    EXPECT_TRUE(Ready(PrinterCall(pc, 0x02)));
    EXPECT_EQ(file(), "") << "kept while the program goes on printing";
    // Bytes that have waited as long as the screen waits between two presents are written.
    pc.clock.Advance(std::chrono::milliseconds(50));
    EXPECT_TRUE(Ready(PrinterCall(pc, 0x02)));
    EXPECT_EQ(file(), "Hallo\r\n");
    // So is a full piece, at once.
    const std::string piece(64 * 1024, 'p');
    // The clock has not moved since the last write, so here the size of 65536 bytes alone has to
    // bring the piece out.
    print(piece);
    EXPECT_TRUE(Ready(PrinterCall(pc, 0x02)));
    EXPECT_EQ(file(), "Hallo\r\n" + piece);
    // And whatever is left when the program waits for a key.
    print("Welt");
    EXPECT_TRUE(pc.RunUntilInputWait([&] {
      Registers r;
      pc.Call(0x16, r);
    }));
    EXPECT_EQ(file(), "Hallo\r\n" + piece + "Welt");
    print("Ende");
    // Remembers the file while "Ende" may still be buffered. The comparison after the block then
    // proves that destroying the machine wrote exactly those four bytes, and wrote them once.
    beforeTheEnd = file();
  }
  EXPECT_EQ(file(), beforeTheEnd + "Ende") << "and at the end";
}

TEST(PdfPrinter, TitlesFoldToSafeAsciiFileNameParts) {
  struct Case {
    std::string_view title;  // code page 437
    std::string_view folded;
  };
  // Umlauts and ß become two letters, accents are dropped, and a run of other characters becomes
  // one underscore that is trimmed at both ends. Hyphens stay inside a name, but a title without a
  // letter or digit gives "Ausdruck". The result is cut at 30 characters: "Reservierung_" is 13,
  // so 17 letters (a to q) still fit. In the last case the 30th character would be the underscore
  // after "p", which is trimmed and leaves 29.
  const std::vector<Case> cases{
      {"Rechnung M\x81ller", "Rechnung_Mueller"},
      {"\x9A" "bersicht Appartement 3", "Uebersicht_Appartement_3"},
      {"Stra\xE1" "e \x8E\x99 \x90t\x82", "Strasse_AeOe_Ete"},
      {"../../etc/passwd", "etc_passwd"},
      {"%Y $(rm -rf) `x`; \"a\"\r\n", "Y_rm_-rf_x_a"},
      {"Jahresabschluss 2026", "Jahresabschluss_2026"},
      {std::string_view("\0\x01\xB3\xDB", 4), "Ausdruck"},
      {"", "Ausdruck"},
      {"  --  ", "Ausdruck"},
      {"Reservierung Abcdefghijklmnopqrstuvwxyz", "Reservierung_Abcdefghijklmnopq"},
      {"Reservierung Abcdefghijklmnop st", "Reservierung_Abcdefghijklmnop"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldPrintoutTitle(c.title), c.folded) << c.title;
  // Month, day, hour and minute are padded with zeros. The last argument is the attempt number: 1
  // adds nothing to the name, 3 adds "-3".
  EXPECT_EQ(PrintoutFileName(2027, 1, 4, 10, 12, "Rechnung_Mueller", 1), "2027-01-04_1012_Rechnung_Mueller.pdf");
  EXPECT_EQ(PrintoutFileName(2027, 12, 31, 0, 5, "Ausdruck", 3), "2027-12-31_0005_Ausdruck-3.pdf");
}

TEST(PdfPrinter, EveryJobIsAFileOfItsOwnNamedByItsTitleAndNoneIsReplaced) {
  testing::MemoryHost disk;
  disk.MakeDirectories("/haus");
  disk.SetWorkingDirectory("/haus");
  disk.MakeDirectories("/haus/Ausdrucke");
  // This name is the one a job titled "Adressliste" would get, since the in-memory host's clock
  // stands at 10:12 on 4 January 2027. It forces a collision further down.
  disk.PutFile("/haus/Ausdrucke/2027-01-04_1012_Adressliste.pdf", "alt");
  HardwareProfile profile = testing::TestProfile();
  profile.printers = {PrinterPort{"/haus/Ausdrucke", true, true}};
  ScriptedPc pc(profile, disk);
  auto print = [&pc](std::string_view bytes) {
    for (char c : bytes) ASSERT_TRUE(Printed(PrinterCall(pc, 0x00, uint8_t(c))));
  };
  auto waitForKey = [&pc] {
    EXPECT_TRUE(pc.RunUntilInputWait([&] {
      Registers r;
      pc.Call(0x16, r);
    }));
  };
  auto contents = [&disk](const std::string& name) { return disk.FileContents("/haus/Ausdrucke/" + name); };

  pc.machine.printerJobs().SetTitle(0, "Rechnung M\x81ller");
  print("Seite 1\r\n");
  waitForKey();  // a question in the middle of a printout: the job stays one file
  print("Seite 2\r\n");
  EXPECT_EQ(pc.machine.printerJobs().LastFile(0), "") << "not before the job has ended";
  ASSERT_TRUE(pc.machine.printerJobs().End(0));
  // The name is given relative to the working directory: /haus/Ausdrucke seen from /haus is
  // "Ausdrucke/...".
  EXPECT_EQ(pc.machine.printerJobs().LastFile(0), "Ausdrucke/2027-01-04_1012_Rechnung_Mueller.pdf");
  EXPECT_EQ(contents("2027-01-04_1012_Rechnung_Mueller.pdf"), "Seite 1\r\nSeite 2\r\n");

  struct Job {
    std::string_view title;
    std::string file;
  };
  // The first title collides with the job just ended and the second with the file put there
  // beforehand, so both get "-2"; an empty title falls back to "Ausdruck". Each job prints its own
  // expected file name, so contents that landed in the wrong file would show.
  for (const Job& job : {Job{"Rechnung M\x81ller", "2027-01-04_1012_Rechnung_Mueller-2.pdf"},
                         Job{"Adressliste", "2027-01-04_1012_Adressliste-2.pdf"},
                         Job{"", "2027-01-04_1012_Ausdruck.pdf"}}) {
    SCOPED_TRACE(job.file);
    pc.machine.printerJobs().SetTitle(0, job.title);
    print(job.file);
    ASSERT_TRUE(pc.machine.printerJobs().End(0));
    EXPECT_EQ(pc.machine.printerJobs().LastFile(0), "Ausdrucke/" + job.file);
    EXPECT_EQ(contents(job.file), job.file);
  }
  EXPECT_EQ(contents("2027-01-04_1012_Adressliste.pdf"), "alt");
  EXPECT_EQ(contents("2027-01-04_1012_Rechnung_Mueller.pdf"), "Seite 1\r\nSeite 2\r\n");
}

// The real host renders with the dobrana-pdf beside the test program, as it does beside DOBRANA.
TEST(PdfPrinter, TheRealHostWritesAPdfAndAJobGivenUpLeavesNoFile) {
  TempDir dir;
  PosixHost host;
  const std::string folder = dir / "Ausdrucke";
  std::string created;
  int error = 0;
  std::unique_ptr<PrinterSink> sink = host.OpenPdfPrinter(folder, "Brief_Mueller", created, error);
  ASSERT_TRUE(sink) << std::strerror(error);
  const std::string name = created.substr(folder.size() + 1);
  EXPECT_EQ(created.substr(0, folder.size() + 1), folder + "/");
  // The real clock supplies date and time, so only the shape is checked: equal length, separators
  // at positions 4, 7 and 10, and the title from position 15 on. The folder is new, so no number
  // is appended.
  ASSERT_EQ(name.size(), std::string("2027-01-04_1012_Brief_Mueller.pdf").size()) << name;
  EXPECT_EQ(name.substr(4, 1) + name.substr(7, 1) + name.substr(10, 1), "--_");
  EXPECT_EQ(name.substr(15), "_Brief_Mueller.pdf");
  EXPECT_EQ(sink->Write("Gr\x81\xE1" "e\r\n"), 0);
  EXPECT_EQ(sink->Close(), 0);
  EXPECT_EQ(Slurp(created).substr(0, 5), "%PDF-");

  std::string second;
  sink = host.OpenPdfPrinter(folder, "Brief_Mueller", second, error);
  ASSERT_TRUE(sink);
  // Holds even when the minute changes between the two jobs: either the time in the name differs
  // or a number is appended.
  EXPECT_NE(second, created);
  EXPECT_EQ(sink->Write("halb"), 0);
  sink->Abandon();
  EXPECT_EQ(sink->Close(), ECANCELED);
  EXPECT_FALSE(std::ifstream(second).good()) << "a job given up leaves no half file";
  EXPECT_EQ(Slurp(created).substr(0, 5), "%PDF-");
}

TEST(Printer, UnwritablePathIsNotReadyAndEveryPollTriesAgain) {
  TempDir dir;
  ScriptedPc pc(WithPrinter(dir / "missing/LPT1.PRN"));
  uint8_t status = PrinterCall(pc, 0x02);
  // A printer whose file cannot be opened has to answer with the error bit (08h) set, not merely
  // as busy.
  EXPECT_FALSE(Ready(status));
  EXPECT_TRUE(status & 0x08);
  EXPECT_FALSE(Printed(PrinterCall(pc, 0x00, 'x')));
  ::mkdir((dir / "missing").c_str(), 0700);  // the destination appears: the next poll finds it
  EXPECT_TRUE(Ready(PrinterCall(pc, 0x02)));
  EXPECT_TRUE(Printed(PrinterCall(pc, 0x00, 'x')));
}

TEST(Printer, CommandReceivesTheBytesAndAFailingOneIsNotReady) {
  TempDir dir;
  {
    // Destroying this machine ends the job, so the output file is compared only after the block.
    ScriptedPc pc(WithPrinter("|cat > '" + (dir / "out") + "'"));
    EXPECT_TRUE(Ready(PrinterCall(pc, 0x02)));
    for (char c : std::string("\x84\x94\x81\r\n")) EXPECT_TRUE(Printed(PrinterCall(pc, 0x00, uint8_t(c))));
  }
  EXPECT_EQ(Slurp(dir / "out"), "\x84\x94\x81\r\n");  // printers get the bytes as they are

  ScriptedPc pc(WithPrinter("|exit 3"));
  bool failed = false;
  // The shell needs a moment to exit, and the first bytes may still fit into the pipe. The loop
  // therefore polls for up to 400 times 5 ms, about two seconds, and accepts the failure from
  // either the status or a print call.
  for (int i = 0; i < 400 && !failed; ++i) {
    uint8_t status = PrinterCall(pc, 0x02);
    failed = !Ready(status) || !Printed(PrinterCall(pc, 0x00, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(failed);
}

TEST(Printer, AFailedCommandStaysNotReadyUntilTheProgramWaitsForAKey) {
  // Unlike the test before, no byte is printed until the failure shows, so the status call alone
  // has to notice that the command ended.
  ScriptedPc pc(WithPrinter("|exit 3"));
  EXPECT_TRUE(Ready(PrinterCall(pc, 0x02)));  // started
  bool failed = false;
  for (int i = 0; i < 400 && !failed; ++i) {
    failed = !Ready(PrinterCall(pc, 0x02));
    if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(failed);
  // The rest of a readiness wait sees it too, so the not-ready handler is called.
  for (int i = 0; i < 50; ++i) ASSERT_FALSE(Ready(PrinterCall(pc, 0x02))) << "poll " << i;
  EXPECT_FALSE(Printed(PrinterCall(pc, 0x00, 'x')));
  // The user answers the message with a key: the next poll tries the command again.
  pc.Key(' ');
  Registers r;
  // AH is 0, the read that waits for a key. The queued space lets it return, and passing through
  // it is what clears the failed state.
  pc.Call(0x16, r);
  EXPECT_TRUE(Ready(PrinterCall(pc, 0x02)));
}

// Asks for `count` bytes at segment:offset to be printed in one call; CX comes back as the number
// taken. Carry is set beforehand so that an interrupt without this service leaves it set, while a
// carry cleared on return shows that the call was handled.
Registers PrintBlock(ScriptedPc& pc, uint16_t segment, uint16_t offset, uint16_t count, uint16_t port = 0) {
  Registers r;
  r.ax = 0x8000;
  r.ds = segment;
  r.si = offset;
  r.cx = count;
  r.dx = port;
  r.set_carry(true);
  return pc.Call(0x17, r);
}

TEST(Printer, ABlockIsPrintedAsItsBytesOneByOne) {
  TempDir dir;
  {
    ScriptedPc pc(WithPrinter(dir / "LPT1.PRN"));
    // The offset wraps inside the segment.
    const std::string text = "Hallo";
    // "H", "a" and "l" go to FFFDh, FFFEh and FFFFh, the second "l" and "o" to 0000h and 0001h. A
    // printer that ran on past the segment would read other memory for the last two.
    for (size_t i = 0; i < text.size(); ++i) pc.machine.memory().Byte(0x2000, uint16_t(0xFFFD + i)) = uint8_t(text[i]);
    Registers r = PrintBlock(pc, 0x2000, 0xFFFD, 5);
    EXPECT_FALSE(r.carry());
    EXPECT_TRUE(Printed(r.ah()));
    EXPECT_EQ(r.cx, 5);
    // An empty block prints nothing but still reports the status, so it can serve as a readiness
    // query.
    r = PrintBlock(pc, 0x2000, 0xFFFD, 0);
    EXPECT_TRUE(Ready(r.ah()));
    EXPECT_EQ(r.cx, 0);
  }
  EXPECT_EQ(Slurp(dir / "LPT1.PRN"), "Hallo");

  // A printer that takes no byte takes none of a block.
  ScriptedPc pc(WithPrinter(dir / "missing/LPT1.PRN"));
  Registers r = PrintBlock(pc, 0x2000, 0, 3);
  EXPECT_FALSE(r.carry());
  EXPECT_FALSE(Printed(r.ah()));
  EXPECT_EQ(r.cx, 0);
}

// The default test profile collects what port 0 prints in memory. Taking it hands over the text
// and clears it, so the second block comes back as "Ha" and not "HalloHa".
TEST(Printer, TakingTheCaptureOfAPortInMemoryEmptiesIt) {
  ScriptedPc pc;
  const std::string text = "Hallo";
  for (size_t i = 0; i < text.size(); ++i) pc.machine.memory().Byte(0x2000, uint16_t(i)) = uint8_t(text[i]);
  PrintBlock(pc, 0x2000, 0, 5);
  EXPECT_EQ(pc.machine.printerJobs().TakeCapture(0), "Hallo");
  EXPECT_EQ(pc.Printed(), "");
  PrintBlock(pc, 0x2000, 0, 2);
  EXPECT_EQ(pc.machine.printerJobs().TakeCapture(0), "Ha");
  EXPECT_EQ(pc.machine.printerJobs().TakeCapture(3), "");  // no such port
}

// Limits short enough for a test; what they measure is the same as with the real ones.
PrinterTimeLimits ShortLimits() { return PrinterTimeLimits{std::chrono::milliseconds(50), std::chrono::milliseconds(50)}; }

TEST(PrinterSink, APrintoutThatDoesNotReachThePrinterIsReportedAtTheEnd) {
  TempDir dir;
  struct Case {
    std::string destination;
    int closeError;  // -1: any error
  };
  const std::vector<Case> cases = {
      {"|cat > '" + (dir / "out") + "'", 0},
      {"|false", -1},  // may have ended before the write (EPIPE) or after it (EIO)
      {"|exit 3", -1},
      {"|cat > /missing/dir/x", -1},
      {"|cat > /dev/null; exit 3", EIO},  // fails only once it has taken everything
      {"|kill -TERM $$", -1},
      {"/dev/full", ENOSPC},
      {"|sleep 100", ETIMEDOUT},  // takes the bytes into the pipe but never ends
  };
  PosixHost host;
  host.printerTimeLimits = ShortLimits();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    int error = 0;
    std::unique_ptr<PrinterSink> sink = host.OpenPrinter(c.destination, error);
    ASSERT_TRUE(sink) << error;
    // The result is not checked, because whether an early exit is already noticed here depends on
    // timing. Close has to report the failure in either case.
    sink->Write("Hallo\r\n");
    int closeError = sink->Close();
    if (c.closeError < 0)
      EXPECT_NE(closeError, 0);
    else
      EXPECT_EQ(closeError, c.closeError);
    // Closing again must be harmless and must not repeat the error.
    EXPECT_EQ(sink->Close(), 0) << "reported once";
  }
  EXPECT_EQ(Slurp(dir / "out"), "Hallo\r\n");
}

// The process ids a command wrote to `file`, one a line.
std::vector<pid_t> Pids(const std::string& file) {
  std::vector<pid_t> pids;
  std::istringstream lines(Slurp(file));
  for (long pid; lines >> pid;) pids.push_back(pid_t(pid));
  return pids;
}

// Alive and not a zombie that waits for its parent to reap it.
bool Running(pid_t pid) {
  // Signal 0 only tests whether the process exists, and a zombie still does, so the state letter
  // in /proc decides. The command name stands in parentheses and may itself contain some, hence
  // the search for the last ") ". In "12 (sleep) S 1" the letter follows two characters after that
  // position. A text without it counts as not running.
  if (::kill(pid, 0) != 0) return false;
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  size_t state = stat.rfind(") ");
  return state != std::string::npos && stat[state + 2] != 'Z';
}

TEST(PrinterSink, ACommandThatDoesNotReadTimesOutAndIsStoppedWithWhatItStarted) {
  TempDir dir;
  const std::string pids = dir / "pids";
  PosixHost host;
  host.printerTimeLimits = ShortLimits();
  int error = 0;
  // The shell starts a sleeper in the background and writes the sleeper's id first, then its own,
  // which gives the order of `started` below. It then waits and never reads its input.
  std::unique_ptr<PrinterSink> sink =
      host.OpenPrinter("|sleep 100 & echo $! > '" + pids + "'; echo $$ >> '" + pids + "'; wait", error);
  ASSERT_TRUE(sink);
  // 1 MiB against the 64 KiB a Linux pipe usually holds: the write has to block, and only the 50
  // ms limit ends it.
  const std::string moreThanAPipeHolds(1 << 20, 'x');
  EXPECT_EQ(sink->Write(moreThanAPipeHolds), ETIMEDOUT);
  EXPECT_EQ(sink->Close(), ETIMEDOUT);
  std::vector<pid_t> started = Pids(pids);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_FALSE(Running(started[1])) << "the shell";
  EXPECT_FALSE(Running(started[0])) << "what it started";
}

TEST(Printer, AWriteThatTimesOutIsNotReadyUntilTheProgramWaitsForAKey) {
  PosixHost host;
  host.printerTimeLimits = ShortLimits();
  ScriptedPc pc(WithPrinter("|sleep 100"), host);
  ASSERT_TRUE(Ready(PrinterCall(pc, 0x02)));
  // Four pieces of 64 KiB, more than the pipe usually takes from a command that does not read.
  // Each single byte is still answered as printed; the timeout shows in the next status.
  for (int i = 0; i < 256 * 1024; ++i) ASSERT_TRUE(Printed(PrinterCall(pc, 0x00, 'x')));
  EXPECT_FALSE(Ready(PrinterCall(pc, 0x02)));
  // The rest of a readiness wait sees it too: the job is not silently started again.
  for (int i = 0; i < 50; ++i) ASSERT_FALSE(Ready(PrinterCall(pc, 0x02))) << "poll " << i;
}

TEST(Printer, EndingAJobTellsWhetherItReachedThePrinter) {
  TempDir dir;
  for (auto [destination, reached] : {std::pair{"|cat > '" + (dir / "out") + "'", true},
                                      {"|cat > /dev/null; exit 3", false},
                                      {std::string("/dev/full"), false}}) {
    SCOPED_TRACE(destination);
    ScriptedPc pc(WithPrinter(destination));
    ASSERT_TRUE(Ready(PrinterCall(pc, 0x02)));
    for (char c : std::string("Hallo")) ASSERT_TRUE(Printed(PrinterCall(pc, 0x00, uint8_t(c))));
    // End reports the fate of the whole job, including errors that appear only when the command
    // exits or the buffered bytes are written. A second call finds no open job and succeeds.
    EXPECT_EQ(pc.machine.printerJobs().End(0), reached);
    EXPECT_TRUE(pc.machine.printerJobs().End(0)) << "nothing left to end";
  }
  EXPECT_EQ(Slurp(dir / "out"), "Hallo");
}

TEST(Printer, AbsentPortAnswersNothing) {
  ScriptedPc pc;
  Registers r;
  r.ax = 0x0200;
  // DX counts from 0, so this is the second port, which the default test profile does not have.
  r.dx = 1;
  EXPECT_FALSE(Ready(pc.Call(0x17, r).ah()));
  EXPECT_TRUE(PrintBlock(pc, 0x2000, 0, 3, 1).carry()) << "no block service either";
}

// Reaches the extended memory driver as a DOS program does: INT 2Fh says whether it is installed,
// then hands out the far address through which the functions are called. Call and Move return the
// registers after the call, with AX = 1 for success, or AX = 0 and an error code in BL.
struct Xms {
  ScriptedPc& pc;
  FarPtr entry;
  explicit Xms(ScriptedPc& p) : pc(p) {
    Registers r;
    r.ax = 0x4300;
    EXPECT_EQ(pc.Call(0x2F, r).al(), 0x80);
    r.ax = 0x4310;
    r = pc.Call(0x2F, r);
    entry = FarPtr{r.es, r.bx};
  }
  Registers Call(uint8_t function, uint16_t dx = 0, uint16_t ds = 0, uint16_t si = 0) {
    Registers r;
    r.set_ah(function);
    r.dx = dx;
    r.ds = ds;
    r.si = si;
    pc.machine.CallFar(entry, r);
    return r;
  }
  // A move descriptor at 2000:0000.
  Registers Move(uint32_t length, uint16_t sh, uint32_t so, uint16_t dh, uint32_t dof) {
    Memory& m = pc.machine.memory();
    auto dword = [&](uint16_t at, uint32_t v) {
      m.SetWord(0x2000, at, uint16_t(v));
      m.SetWord(0x2000, uint16_t(at + 2), uint16_t(v >> 16));
    };
    // The fields are packed without gaps: length at 0, source handle at 4, source offset at 6,
    // destination handle at 10, destination offset at 12. With handle 0 the offset is a real-mode
    // address with the segment in the high word, so 30000000h means 3000:0000.
    dword(0, length);
    m.SetWord(0x2000, 4, sh);
    dword(6, so);
    m.SetWord(0x2000, 10, dh);
    dword(12, dof);
    return Call(0x0B, 0, 0x2000, 0);
  }
};

TEST(XmsDriver, AllocatesWithinItsSizeAndReportsTheErrorCodes) {
  HardwareProfile profile = testing::TestProfile();
  profile.xmsKilobytes = 64;
  ScriptedPc pc(profile);
  Xms xms(pc);
  Registers r = xms.Call(0x08);
  EXPECT_EQ(r.ax, 64);
  EXPECT_EQ(r.dx, 64);
  r = xms.Call(0x09, 48);
  ASSERT_EQ(r.ax, 1);
  uint16_t handle = r.dx;
  // 48 of 64 KB are taken and 16 are left, so 17 is the smallest request that must fail.
  r = xms.Call(0x09, 17);  // beyond what is left
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), 0xA0);
  EXPECT_EQ(xms.Call(0x08).ax, 16);

  // Conventional memory into the block and back elsewhere.
  Memory& m = pc.machine.memory();
  for (int i = 0; i < 8; ++i) m.Byte(0x3000, uint16_t(i)) = uint8_t(0x40 + i);
  // The bytes 40h to 47h go to offset 1024 of the block and from there to 4000:0010, so the last
  // one, 47h, arrives at 4000:0017.
  EXPECT_EQ(xms.Move(8, 0, 0x30000000, handle, 1024).ax, 1);
  EXPECT_EQ(xms.Move(8, handle, 1024, 0, 0x40000010).ax, 1);
  EXPECT_EQ(m.Byte(0x4000, 0x17), 0x47);

  // A move of 0 words succeeds and changes nothing.
  r = xms.Move(0, handle, 0, 0, 0x40000010);
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(m.Byte(0x4000, 0x10), 0x40);

  EXPECT_EQ(xms.Move(3, 0, 0x30000000, handle, 0).bl(), 0xA7);             // odd length
  EXPECT_EQ(xms.Move(2, 77, 0, handle, 0).bl(), 0xA3);                     // source handle
  EXPECT_EQ(xms.Move(2, handle, 48 * 1024 + 2, 0, 0x30000000).bl(), 0xA4);  // source offset
  EXPECT_EQ(xms.Move(2, 0, 0x30000000, 77, 0).bl(), 0xA5);                 // destination handle
  EXPECT_EQ(xms.Move(2, 0, 0x30000000, handle, 48 * 1024 + 2).bl(), 0xA6);  // destination offset
  // The start, 49150, lies inside the block of 49152 bytes, but four bytes would end at 49154.
  // This is reported as a bad length, whereas a start beyond the block is a bad offset.
  EXPECT_EQ(xms.Move(4, 0, 0x30000000, handle, 48 * 1024 - 2).bl(), 0xA7);  // runs past the end

  r = xms.Call(0x0A, 999);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), 0xA2);
  EXPECT_EQ(xms.Call(0x0A, handle).ax, 1);
  EXPECT_EQ(xms.Call(0x08).ax, 64);
  // A freed handle is as invalid as one that was never given out.
  EXPECT_EQ(xms.Call(0x0A, handle).bl(), 0xA2);
}

TEST(XmsDriver, AbsentWithoutKilobytes) {
  HardwareProfile profile = testing::TestProfile();
  profile.xmsKilobytes = 0;
  ScriptedPc pc(profile);
  Registers r;
  r.ax = 0x4300;
  EXPECT_NE(pc.Call(0x2F, r).al(), 0x80);
}

std::string AsciizAt(const Memory& m, uint16_t segment, uint16_t offset) {
  std::string s;
  while (char c = char(m.Byte(segment, offset++))) s += c;
  return s;
}

void PutAsciiz(Memory& m, uint16_t segment, uint16_t offset, const std::string& text) {
  // Runs one step past the text to write the terminating zero.
  for (size_t i = 0; i <= text.size(); ++i) m.Byte(segment, uint16_t(offset + i)) = i < text.size() ? uint8_t(text[i]) : 0;
}

std::string Cwd() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Keeps the test process in its own working directory whatever the DOS calls do.
class WorkingDirectory {
 public:
  // Given a null buffer, glibc's getcwd allocates one of the right size, which the destructor has
  // to free.
  WorkingDirectory() { saved_ = ::getcwd(nullptr, 0); }
  ~WorkingDirectory() {
    (void)!::chdir(saved_);
    std::free(saved_);
  }

 private:
  char* saved_;
};

TEST(Dos, DrivesDirectoriesAndFreeSpace) {
  WorkingDirectory keep;
  TempDir a, c;
  ::mkdir((c / "Daten").c_str(), 0755);
  (void)!::chdir(c.path().c_str());
  HardwareProfile profile = testing::TestProfile();
  profile.drives = {{'A', a.path()}, {'C', c.path()}};
  profile.currentDrive = 'C';
  ScriptedPc pc(profile);
  Memory& m = pc.machine.memory();

  Registers r;
  r.set_ah(0x19);
  // Function 19h counts drives from 0 for A:, so C: is 2. Function 36h below counts from 1,
  // because 0 there means the current drive.
  EXPECT_EQ(pc.Call(0x21, r).al(), 2);

  // Free space: a present drive reports something, an absent one AX = FFFFh and so 0 bytes.
  r = Registers{};
  r.set_ah(0x36);
  r.set_dl(1);
  r = pc.Call(0x21, r);
  EXPECT_NE(r.ax, 0xFFFF);
  // Sectors per cluster times bytes per sector times free clusters gives the free bytes.
  EXPECT_GT(uint32_t(r.ax) * r.cx * r.bx, 0u);
  r = Registers{};
  r.set_ah(0x36);
  r.set_dl(2);  // B: is not configured
  r = pc.Call(0x21, r);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(uint32_t(uint16_t(r.ax * r.cx)) * r.bx, 0u);

  // Change into a directory by another letter case, make one, read the current directory.
  PutAsciiz(m, 0x2000, 0, "DATEN");
  r = Registers{};
  r.set_ah(0x3B);
  r.ds = 0x2000;
  EXPECT_FALSE(pc.Call(0x21, r).carry());
  EXPECT_EQ(pc.machine.files().CurrentDirectory(), c / "Daten/");
  EXPECT_EQ(Cwd(), c.path());  // the process stays where it was started
  PutAsciiz(m, 0x2000, 0, "NEU");
  // `r` still holds DS:DX = 2000:0000, since Call hands its result back instead of changing `r`.
  // Only the text in memory and AH change from call to call.
  r.set_ah(0x39);
  EXPECT_FALSE(pc.Call(0x21, r).carry());
  EXPECT_TRUE(pc.Call(0x21, r).carry());  // exists now
  PutAsciiz(m, 0x2000, 0, "C:\\NICHT\\DA");
  r.set_ah(0x39);
  r = pc.Call(0x21, r);
  EXPECT_TRUE(r.carry());
  // Error 3 is "path not found": the parent NICHT does not exist, so the directory cannot be made
  // in it.
  EXPECT_EQ(r.ax, 3);
  r = Registers{};
  r.set_ah(0x47);
  r.ds = 0x2100;
  EXPECT_FALSE(pc.Call(0x21, r).carry());
  // DOS gives the path without drive and leading backslash. The letters are those of the host's
  // directory, not the "DATEN" the program asked for.
  EXPECT_EQ(AsciizAt(m, 0x2100, 0), "Daten");

  // Select A: (the number of drives as DOS says it) and come back.
  r = Registers{};
  r.set_ah(0x0E);
  r.set_dl(0);
  EXPECT_EQ(pc.Call(0x21, r).al(), 5);
  EXPECT_EQ(pc.machine.files().CurrentDirectory(), a.path() + "/");
  EXPECT_EQ(Cwd(), c.path());
  // C: keeps its own current directory while A: is selected, but this path is absolute and does
  // not depend on it. Each part is matched in any letter case.
  EXPECT_EQ(*pc.machine.files().HostPath("C:\\DATEN\\NEU"), c / "Daten/NEU");
  EXPECT_FALSE(pc.machine.files().HostPath("Q:\\X").has_value());
}

TEST(Files, AnExistingFileIsFoundInAnotherLetterCase) {
  TempDir dir;
  {
    std::ofstream(dir / "adressen.dat") << "x";
  }
  PosixHost host;
  HardwareProfile profile;
  profile.drives['C'] = dir.path();
  DosFiles files(host, profile);
  EXPECT_EQ(files.HostPath("ADRESSEN.DAT"), dir / "adressen.dat");
  // A name that matches no file is kept as given, so a new file gets the spelling the program
  // uses.
  EXPECT_EQ(files.HostPath("LISTEN.DAT"), dir / "LISTEN.DAT");
  EXPECT_TRUE(files.Exists("Adressen.Dat"));
}

TEST(Files, ARuntimeErrorNamesTheFileInTheCodePage) {
  try {
    // The path comes in as UTF-8, where ü is two bytes, and has to leave as the single code page
    // byte 81h. RuntimeError reports by throwing ProgramExit, so reaching the next line is a
    // failure.
    RuntimeError(kDiskWriteError, "write", "/home/j\xC3\xBCrgen/LISTEN.DAT");
    FAIL() << "RuntimeError returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 101);
    EXPECT_EQ(exit.message, "Runtime error 101 during write of /home/j\x81rgen/LISTEN.DAT\r\n");
  }
}

// Starts `program` (empty: the command interpreter) with the command tail; the DOS error or 0.
uint16_t Exec(ScriptedPc& pc, const std::string& program, const std::string& tail) {
  Memory& m = pc.machine.memory();
  PutAsciiz(m, 0x2000, 0, program);
  // A DOS command tail starts with its length in one byte and ends with a carriage return that the
  // length does not count.
  m.Byte(0x2100, 0) = uint8_t(tail.size());
  for (size_t i = 0; i < tail.size(); ++i) m.Byte(0x2100, uint16_t(1 + i)) = uint8_t(tail[i]);
  m.Byte(0x2100, uint16_t(1 + tail.size())) = '\r';
  // The parameter block: environment segment 0 lets the program inherit its parent's environment,
  // and the far pointer after it leads to the tail at 2100:0000.
  m.SetWord(0x2200, 0, 0);
  m.SetWord(0x2200, 2, 0x0000);
  m.SetWord(0x2200, 4, 0x2100);
  Registers r;
  r.ax = 0x4B00;
  r.ds = 0x2000;
  r.dx = 0;
  r.es = 0x2200;
  r.bx = 0;
  r = pc.Call(0x21, r);
  return r.carry() ? r.ax : 0;
}

// COMSPEC belongs to the whole test process, so it is saved before each of these tests and put
// back afterwards. The optional tells "was not set" from "was set to an empty text".
class ComspecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* c = std::getenv("COMSPEC")) saved_ = c;
  }
  void TearDown() override {
    if (saved_) ::setenv("COMSPEC", saved_->c_str(), 1);
    else ::unsetenv("COMSPEC");
  }
  std::optional<std::string> saved_;
};

TEST_F(ComspecTest, UnsetRunsTheShellWithTheSameCommandText) {
  ::unsetenv("COMSPEC");
  TempDir dir;
  ScriptedPc pc;
  // $0 shows which shell ran, and 'b c' arriving as one argument shows that the quotes reached it
  // unchanged. printf puts a bar after each argument, which gives "/bin/sh|a|b c|".
  std::string command = "printf '%s|' " + std::string("\"$0\" a 'b c' > ") + (dir / "args");
  EXPECT_EQ(Exec(pc, "", " /c " + command), 0);
  EXPECT_EQ(Slurp(dir / "args"), "/bin/sh|a|b c|");
  EXPECT_EQ(pc.front.suspensions(), 1);
  EXPECT_EQ(pc.front.resumptions(), 1);
  Registers r;
  r.set_ah(0x4D);
  EXPECT_EQ(pc.Call(0x21, r).al(), 0);
}

TEST_F(ComspecTest, MissingInterpreterIsDosError2) {
  ScriptedPc pc;
  ::setenv("COMSPEC", "/nonexistent/command.com", 1);
  // With no program name the interpreter comes from COMSPEC, and with a name it comes from the
  // call; both paths must report error 2, file not found. A directory exists but cannot be run,
  // which is error 5, access denied.
  EXPECT_EQ(Exec(pc, "", " /c true"), 2);
  EXPECT_EQ(Exec(pc, "/nonexistent/command.com", " /c true"), 2);
  EXPECT_EQ(Exec(pc, "/tmp", " /c true"), 5);
}

TEST_F(ComspecTest, StandardErrorLinesAppearOnTheScreenAndScrollIt) {
  ::unsetenv("COMSPEC");
  ScriptedPc pc;
  Memory& m = pc.machine.memory();
  // Marks rows 0 to 9 with their digits, so the top left character tells how far the screen has
  // scrolled.
  for (int y = 0; y < 10; ++y) m.Byte(0xB800, uint16_t(y * 160)) = uint8_t('0' + y);
  Registers r;
  r.set_ah(0x02);
  // Row 24, the last one, so each line of standard error scrolls the screen once. They end up in
  // rows 22 and 23, and "out", sent to standard output, must not scroll it a third time.
  r.dx = 0x1800;
  pc.Call(0x10, r);
  EXPECT_EQ(Exec(pc, "", " /c echo 'Befehl nicht gefunden: wörd' >&2; echo zweite >&2; echo out"), 0);
  EXPECT_EQ(pc.Char(0, 0), '2');  // two lines scrolled the screen twice
  EXPECT_EQ(pc.Row(22).substr(0, 30), "Befehl nicht gefunden: w\x94rd   ");
  EXPECT_EQ(pc.Row(23).substr(0, 7), "zweite ");
  EXPECT_EQ(pc.CursorY(), 24);
  EXPECT_EQ(pc.CursorX(), 0);
}

TEST(Mouse, ResetShowHideAndTheSoftwareTextCursor) {
  ScriptedPc pc;
  Memory& m = pc.machine.memory();
  auto call = [&](uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    return pc.Call(0x33, r);
  };
  Registers r = call(0x0000);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(call(0x002A).al(), 255);  // hidden after the reset
  m.Byte(0xB800, (12 * 80 + 40) * 2) = 'A';
  m.Byte(0xB800, (12 * 80 + 40) * 2 + 1) = 0x07;
  // The cell under the mouse is ANDed with CX, then XORed with DX. A CX of 0 drops the old cell,
  // so 0741h becomes 1F04h: character 4, attribute 1Fh.
  call(0x000A, 0, 0x0000, 0x1F04);  // a white ♦ on blue
  call(0x0001);
  EXPECT_EQ(call(0x002A).al(), 0);
  EXPECT_EQ(pc.Char(40, 12), 4);
  EXPECT_EQ(pc.Attr(40, 12), 0x1F);
  // Mouse positions are in pixels, 8 to a cell in both directions, so this is column 10, row 3.
  call(0x0004, 0, 10 * 8, 3 * 8);  // moving it puts the cell back
  EXPECT_EQ(pc.Char(40, 12), 'A');
  EXPECT_EQ(pc.Attr(40, 12), 0x07);
  EXPECT_EQ(pc.Char(10, 3), 4);
  r = call(0x0003);
  EXPECT_EQ(r.cx, 80);
  EXPECT_EQ(r.dx, 24);
  call(0x0002);
  EXPECT_EQ(pc.Char(10, 3), ' ');
  EXPECT_EQ(call(0x002A).al(), 255);

  // Masks that keep the cell leave the screen unchanged; a click reaches the button state.
  call(0x000A, 0, 0xFFFF, 0x0000);
  call(0x0001);
  EXPECT_EQ(pc.Char(10, 3), ' ');
  pc.Click(5, 6);
  r = call(0x0003);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 40);
  EXPECT_EQ(r.dx, 48);
  // The first read reports the press, and this one already sees the release.
  EXPECT_EQ(call(0x0003).bx, 0);

  // A terminal may deliver press and release before the program reads the mouse (here a key
  // poll takes both): the press is still reported once.
  pc.Click(7, 8, 2);
  pc.Key('x', 0x2D);
  Registers poll;
  poll.ax = 0x0100;
  pc.Call(0x16, poll);
  pc.Call(0x16, poll);
  EXPECT_EQ(call(0x0003).bx, 2);
  EXPECT_EQ(call(0x0003).bx, 0);
}

TEST(Mouse, NoDriverWithoutButtons) {
  HardwareProfile profile = testing::TestProfile();
  profile.mouseButtons = 0;
  ScriptedPc pc(profile);
  Registers r;
  // AX is 0, the reset call. Without a driver it comes back as 0 instead of FFFFh, which tells a
  // program that there is no mouse.
  EXPECT_EQ(pc.Call(0x33, r).ax, 0);
}

TEST(Video, AdapterQueriesFollowTheProfile) {
  HardwareProfile profile = testing::TestProfile();
  profile.displays = {DisplayAdapter{Adapter::Vga, Monitor::AnalogColour}, DisplayAdapter{Adapter::Hercules, Monitor::Mono}};
  ScriptedPc pc(profile);
  Registers r;
  r.ax = 0x1A00;
  r = pc.Call(0x10, r);
  EXPECT_EQ(r.al(), 0x1A);
  // BL is the active display and BH the other one: 8 is a VGA with a colour monitor, 1 a
  // monochrome adapter.
  EXPECT_EQ(r.bl(), 8);
  EXPECT_EQ(r.bh(), 1);
  // Register 0Fh reads back on both controllers; bit 7 of 3BAh moves on the Hercules.
  for (uint16_t port : std::initializer_list<uint16_t>{0x3D4, 0x3B4}) {
    pc.machine.Out(port, 0x0F);
    pc.machine.Out(uint16_t(port + 1), 0x4F);
    EXPECT_EQ(pc.machine.In(uint16_t(port + 1)), 0x4F);
  }
  uint8_t first = pc.machine.In(0x3BA) & 0x80;
  bool changed = false;
  // The bit is compared over ten reads, because it need not change from one read to the next.
  for (int i = 0; i < 10; ++i) changed |= (pc.machine.In(0x3BA) & 0x80) != first;
  EXPECT_TRUE(changed);

  profile.displays = {DisplayAdapter{Adapter::Cga, Monitor::Colour}, DisplayAdapter{Adapter::Mda, Monitor::Mono}};
  ScriptedPc cga(profile);
  r = Registers{};
  r.ax = 0x1A00;
  EXPECT_NE(cga.Call(0x10, r).al(), 0x1A);  // no VGA BIOS
  r = Registers{};
  r.set_ah(0x12);
  r.set_bl(0x10);
  // An EGA BIOS would replace BL with its memory size; the 10h that was passed in coming back
  // means nobody answered.
  EXPECT_EQ(cga.Call(0x10, r).bl(), 0x10);  // no EGA either
  cga.machine.Out(0x3B4, 0x0F);
  cga.machine.Out(0x3B5, 0x4F);
  EXPECT_EQ(cga.machine.In(0x3B5), 0x4F);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cga.machine.In(0x3BA) & 0x80, 0);  // an MDA's bit 7 stands still

  profile.displays = {DisplayAdapter{Adapter::Ega, Monitor::EgaColour}};
  ScriptedPc alone(profile);
  alone.machine.Out(0x3B4, 0x0F);
  alone.machine.Out(0x3B5, 0x4F);
  EXPECT_NE(alone.machine.In(0x3B5), 0x4F);  // nothing at the monochrome port
  r = Registers{};
  r.set_ah(0x12);
  r.set_bl(0x10);
  r = alone.Call(0x10, r);
  EXPECT_EQ(r.bh(), 0);
  EXPECT_EQ(r.cl() / 2, 4);  // the EGA switch table's "EGA colour"
  r = Registers{};
  r.ax = 0x1001;
  r.set_bh(9);
  alone.Call(0x10, r);
  EXPECT_EQ(alone.machine.BorderColour(), 9);
}

TEST(InterruptVectors, ProgramHandlersAndTheVectorBefore) {
  ScriptedPc pc;
  Memory& m = pc.machine.memory();
  // A null vector marks an interrupt nobody serves. Calling it must return without touching
  // anything.
  EXPECT_TRUE(m.Vector(0x78).IsNull());
  Registers r;
  pc.machine.Interrupt(0x78, r);  // not in use: nothing happens
  int calls = 0;
  FarPtr handler = pc.machine.InstallHandler([&](Registers& regs) {
    ++calls;
    regs.ax = 0x1234;
  });
  // Read after the handler was installed: InstallHandler only gives out an address, and nothing
  // calls it until SetVector puts that address into the table.
  FarPtr before = m.Vector(0x78);
  m.SetVector(0x78, handler);
  pc.machine.Interrupt(0x78, r);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.ax, 0x1234);
  m.SetVector(0x78, before);
  pc.machine.Interrupt(0x78, r);
  EXPECT_EQ(calls, 1);
}

TEST(Profile, FromHostReadsTheEnvironment) {
  testing::MemoryHost host;
  host.MakeDirectories("/home/anna");
  host.SetWorkingDirectory("/home/anna");
  host.SetEnvironment("DOBRANA_DRIVE_A", "/media/stick");
  HardwareProfile p = HardwareProfile::FromHost(host);
  ASSERT_EQ(p.printers.size(), 1u);
  EXPECT_EQ(p.printers[0].destination, "/home/anna/Ausdrucke");
  EXPECT_TRUE(p.printers[0].pdf);
  host.MakeDirectories("/home/anna/AUSDRUCKE");  // an existing folder in any letter case
  EXPECT_EQ(HardwareProfile::FromHost(host).printers[0].destination, "/home/anna/AUSDRUCKE");
  // `p` is still the profile from the first call, made before the second folder existed.
  EXPECT_EQ(p.xmsKilobytes, 16384u);
  EXPECT_EQ(p.drives.at('A'), "/media/stick");
  EXPECT_EQ(p.currentDrive, 'C');

  host.SetEnvironment("DOBRANA_LPT2", "|lp -d office -o raw");
  host.SetEnvironment("DOBRANA_XMS_KB", "0");
  p = HardwareProfile::FromHost(host);
  ASSERT_EQ(p.printers.size(), 2u);
  // Only the second port is configured, so the first stays in the list as not present and LPT2
  // keeps index 1.
  EXPECT_FALSE(p.printers[0].present);
  EXPECT_EQ(p.printers[1].destination, "|lp -d office -o raw");
  EXPECT_FALSE(p.printers[1].pdf);
  EXPECT_EQ(p.xmsKilobytes, 0u);
  host.SetEnvironment("DOBRANA_XMS_KB", "65535");
  EXPECT_EQ(HardwareProfile::FromHost(host).xmsKilobytes, 65535u);

  // The whole text must be digits and at most 65535. "5abc" and " 5" are refused too, although
  // common number parsing would take a 5 from them, and the last value is too large even for 64
  // bits.
  for (const char* wrong : {"-1", "abc", "5abc", " 5", "1e3", "65536", "99999", "99999999999999999999"}) {
    host.SetEnvironment("DOBRANA_XMS_KB", wrong);
    try {
      HardwareProfile::FromHost(host);
      ADD_FAILURE() << wrong << " was taken";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.code, 1) << wrong;
      EXPECT_EQ(exit.message, std::string("The setting DOBRANA_XMS_KB=\"") + wrong +
                                  "\" is not a number of kilobytes (0 to 65535).\r\n");
    }
  }
}

}  // namespace
}  // namespace pc
