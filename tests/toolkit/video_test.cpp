/*
 * Checks how the toolkit recognises display adapters, switches between two displays and keeps
 * copies of screen pages in files. The detection cases each start a toolkit on a made-up hardware
 * profile and compare the fields it fills in. The copies follow one path: saving writes a numbered
 * file into the scratch directory and raises `bufferCounter`, restoring puts pages and cursors
 * back, deletes the file and lowers the counter, so nested copies have to be restored innermost
 * first. The later tests make saving fail, or end a toolkit early, and check that no file,
 * directory or raised counter stays behind.
 */
#include "toolkit/start.h"
#include "toolkit/video.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "pc/testing_host.h"
#include "test_support.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace toolkit {
namespace {

using pc::Adapter;
using pc::Monitor;

// Takes the standard test profile and replaces only the displays and the video mode. The cases
// with a monochrome start pass mode 7 in place of the default 3.
pc::HardwareProfile Profile(std::vector<pc::DisplayAdapter> displays, uint8_t videoMode = 3) {
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.displays = std::move(displays);
  profile.videoMode = videoMode;
  return profile;
}

// One row of the detection table. A kind of 0 stands for no display in that place, and the name
// also becomes the suffix of the test's name.
struct DetectionCase {
  const char* name;
  pc::HardwareProfile profile;
  VideoPair pair;
  uint8_t kind1, kind2;
  uint16_t vgaSegment;
  uint8_t herculesPages;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, Detects) {
  const DetectionCase& c = GetParam();
  pc::testing::ScriptedPc pc(c.profile);
  Toolkit tk(pc.machine);
  InitialiseToolkit(tk);
  EXPECT_EQ(c.pair[0], tk.videoPair[0]);
  EXPECT_EQ(c.pair[1], tk.videoPair[1]);
  EXPECT_EQ(c.kind1, tk.displays[0].kind);
  EXPECT_EQ(c.kind2, tk.displays[1].kind);
  EXPECT_EQ(c.vgaSegment, tk.kinds[kVga].segment);
  EXPECT_EQ(c.herculesPages, tk.kinds[kHercules].pages);
  // From here on the values are the same for every case: a fresh toolkit works on display 1, page
  // 0, with attribute 7.
  EXPECT_EQ(1, tk.currentDisplay);
  EXPECT_EQ(7, tk.displays[0].attribute);
  EXPECT_EQ(1, tk.displays[0].mode);
  EXPECT_EQ(0, tk.displays[0].page);
}

// The order of the pair follows the profile here: CGA before MDA in mode 3 gives kinds 5 and 3,
// MDA before CGA in mode 7 gives 3 and 5. The VGA segment is 0xB000 only for the monochrome VGA,
// and the Hercules has two pages where there is one display and one page where there are two.
const DetectionCase kDetectionCases[] = {
    {"VgaAlone", Profile({{Adapter::Vga, Monitor::AnalogColour}}),
     {VideoEntry{kVga, kAnalogColour}, VideoEntry{}}, 1, 0, 0xB800, 2},
    {"VgaBesideHercules", Profile({{Adapter::Vga, Monitor::AnalogColour}, {Adapter::Hercules, Monitor::Mono}}),
     {VideoEntry{kVga, kAnalogColour}, VideoEntry{kHercules, kMonochrome}}, 1, 4, 0xB800, 1},
    {"VgaBesideMda", Profile({{Adapter::Vga, Monitor::AnalogColour}, {Adapter::Mda, Monitor::Mono}}),
     {VideoEntry{kVga, kAnalogColour}, VideoEntry{kMda, kMonochrome}}, 1, 3, 0xB800, 1},
    {"MonochromeVgaUsesTheMonochromeSegment", Profile({{Adapter::Vga, Monitor::AnalogMono}}, 7),
     {VideoEntry{kVga, kAnalogMonochrome}, VideoEntry{}}, 1, 0, 0xB000, 2},
    {"CgaAndMdaInColourMode", Profile({{Adapter::Cga, Monitor::Colour}, {Adapter::Mda, Monitor::Mono}}, 3),
     {VideoEntry{kCga, kColour}, VideoEntry{kMda, kMonochrome}}, 5, 3, 0xB800, 1},
    {"CgaAndMdaInMonochromeMode", Profile({{Adapter::Mda, Monitor::Mono}, {Adapter::Cga, Monitor::Colour}}, 7),
     {VideoEntry{kMda, kMonochrome}, VideoEntry{kCga, kColour}}, 3, 5, 0xB800, 1},
    {"EgaColour", Profile({{Adapter::Ega, Monitor::EgaColour}}),
     {VideoEntry{kEga, kEgaColour}, VideoEntry{}}, 2, 0, 0xB800, 2},
    {"HerculesAlone", Profile({{Adapter::Hercules, Monitor::Mono}}, 7),
     {VideoEntry{kHercules, kMonochrome}, VideoEntry{}}, 4, 0, 0xB800, 2},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, DetectionTest, ::testing::ValuesIn(kDetectionCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Covers an adapter with a monitor that does not go with it as well as a machine with no display
// at all. Both must leave through `ProgramExit`.
TEST(ToolkitInitialisationTest, NoUsableDisplayEndsTheProgram) {
  for (pc::HardwareProfile profile : {Profile({{Adapter::Ega, Monitor::Mono}}, 7), Profile({})}) {
    pc::testing::ScriptedPc pc(profile);
    Toolkit tk(pc.machine);
    try {
      InitialiseToolkit(tk);
      // A plain return would skip the handler and its checks, so it has to be reported here.
      ADD_FAILURE() << "no exit";
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(255, exit.code);
      // \x81 is "ü" in the DOS character set. The escape ends before the "t", which is no
      // hexadecimal digit.
      EXPECT_EQ("\r\nGrafik-Initialisierungs-Fehler !\r\nNicht unterst\x81tztes Video-System vorgefunden !\r\n\r\n",
                exit.message);
    }
    EXPECT_EQ(1u, pc.front.tones().size());
  }
}

// An entry yields its adapter's number only when the monitor suits the adapter; a mismatch and an
// empty entry both give 0.
TEST(ToolkitInitialisationTest, KindsFromEntries) {
  EXPECT_EQ(0, KindOf({kEga, kMonochrome}));
  EXPECT_EQ(2, KindOf({kEga, kColour}));
  EXPECT_EQ(0, KindOf({kMda, kColour}));
  EXPECT_EQ(4, KindOf({kHercules, kMonochrome}));
  EXPECT_EQ(0, KindOf({kVga, kMonochrome}));
  EXPECT_EQ(1, KindOf({kVga, kAnalogMonochrome}));
  EXPECT_EQ(0, KindOf({}));
}

class TwoDisplaysTest : public ToolkitFixture {
 protected:
  TwoDisplaysTest()
      : ToolkitFixture(Profile({{Adapter::Vga, Monitor::AnalogColour}, {Adapter::Hercules, Monitor::Mono}})) {}
};

TEST_F(TwoDisplaysTest, SelectDisplaySetsTheBiosDataAndTakesTheHardwareCursor) {
  pc::Memory& m = pc.machine.memory();
  // Word 0x63 of the BIOS data area holds the port of the active display controller, 0x3D4 for
  // colour and 0x3B4 for monochrome. Bit 4 of the equipment word at 0x10 is set for a monochrome
  // start.
  EXPECT_EQ(0x3D4, m.Word(0x40, 0x63));
  EXPECT_EQ(0, m.Word(0x40, 0x10) & 0x10);
  // The monochrome controller's cursor stands at row 3, column 17.
  pc.machine.Out(0x3B4, 14);
  // Registers 14 and 15 hold the high and low byte of the cursor's cell number. Row 3, column 17
  // is cell 257, so both bytes are 1.
  pc.machine.Out(0x3B5, uint8_t((3 * 80 + 17) >> 8));
  pc.machine.Out(0x3B4, 15);
  pc.machine.Out(0x3B5, uint8_t(3 * 80 + 17));
  EXPECT_TRUE(SelectDisplay(tk, 2));
  EXPECT_EQ(2, tk.currentDisplay);
  EXPECT_EQ(0x3B4, m.Word(0x40, 0x63));
  EXPECT_EQ(0x10, m.Word(0x40, 0x10) & 0x10);
  EXPECT_EQ(4096, m.Word(0x40, 0x4C));
  // Switching takes the cursor from the controller: 257 / 80 gives row 3, remainder 17.
  EXPECT_EQ(17, WhereX(tk));
  EXPECT_EQ(3, WhereY(tk));
  EXPECT_EQ(0xB000, VideoSegment(tk));
  WriteAt(tk, 0, 0, "mono");
  EXPECT_EQ("mono", pc.Row(0, 0, 0xB000).substr(0, 4));
  SetPage(tk, 1);  // a Hercules beside a VGA has one page
  EXPECT_EQ(0, GetPage(tk));

  // Displays are numbered from 1; a number outside 1 and 2 is refused and the selection stays.
  EXPECT_FALSE(SelectDisplay(tk, 0));
  EXPECT_FALSE(SelectDisplay(tk, 3));
  EXPECT_EQ(2, tk.currentDisplay);
  EXPECT_TRUE(SelectDisplay(tk, 1));
  EXPECT_EQ(0x3D4, m.Word(0x40, 0x63));
  EXPECT_EQ(0, m.Word(0x40, 0x10) & 0x10);
}

TEST_F(TwoDisplaysTest, DisplayKindsIn) {
  // 99 is no display kind, so a variable that still holds it was not written to.
  uint8_t current = 99, other = 99;
  // The list holds the VGA's kind 1 but not the Hercules' 4. One match is enough for true, and the
  // output without a match is left alone.
  EXPECT_TRUE(DisplayKindsIn(tk, {1, 5}, current, other));
  EXPECT_EQ(1, current);
  EXPECT_EQ(99, other);
  current = 99;
  EXPECT_TRUE(DisplayKindsIn(tk, {3, 4}, current, other));
  EXPECT_EQ(99, current);
  EXPECT_EQ(4, other);
  other = 99;
  EXPECT_FALSE(DisplayKindsIn(tk, {2, 3, 5}, current, other));
  EXPECT_EQ(99, current);
  EXPECT_EQ(99, other);
  // With the second display selected the roles change: the VGA is now the other one.
  ASSERT_TRUE(SelectDisplay(tk, 2));
  EXPECT_TRUE(DisplayKindsIn(tk, {1, 5}, current, other));
  EXPECT_EQ(99, current);
  EXPECT_EQ(1, other);
}

TEST(SelectDisplayTest, AbsentSecondDisplay) {
  pc::testing::ScriptedPc pc;
  Toolkit tk(pc.machine);
  InitialiseToolkit(tk);
  EXPECT_FALSE(SelectDisplay(tk, 2));
  EXPECT_EQ(1, tk.currentDisplay);
}

// Sends the copies to a temporary directory, so that each test can look at the files it causes and
// at nothing else.
class ScreenBufferTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    tk.scratchDirectory = directory.string();
  }
  std::filesystem::path File(int n) const { return directory / ScreenBufferFileName(uint8_t(n)); }

  testing_support::TemporaryDirectory scratch;
  // Members are initialised in the order of declaration, so this has to stay below `scratch`.
  std::filesystem::path directory = scratch.path();
};

TEST_F(ScreenBufferTest, SavesTwoPagesWithTheCursors) {
  FillPattern(0xB800, 0);
  FillPattern(0xB800, 1);
  WriteAt(tk, 0, 0, "page zero");
  GotoXY(tk, 5, 6);
  SetPage(tk, 1);
  GotoXY(tk, 7, 8);
  SetPage(tk, 0);
  // Bit n of the mask asks for page n; 0b11 saves pages 0 and 1.
  std::optional<pc::File> file = SaveScreenPages(tk, 0b11);
  ASSERT_TRUE(file);
  EXPECT_EQ(1, tk.bufferCounter);
  EXPECT_EQ("#SCRBUF#.0", File(0).filename().string());
  ASSERT_TRUE(std::filesystem::exists(File(0)));
  // The header is 17 bytes: the mask and eight pairs of cursor column and row. The pages follow at
  // 4000 bytes each, 8017 in all.
  EXPECT_EQ(17u + 2 * 4000, std::filesystem::file_size(File(0)));
  std::ifstream in(File(0), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Mask 3, then column 5, row 6 for page 0 and column 7, row 8 for page 1. The other six pairs
  // are zero.
  EXPECT_EQ(std::string("\x03\x05\x06\x07\x08", 5), bytes.substr(0, 5));
  EXPECT_EQ(std::string(12, '\0'), bytes.substr(5, 12));
  EXPECT_EQ(PageBytes(0xB800, 0), bytes.substr(17, 4000));
  EXPECT_EQ(PageBytes(0xB800, 1), bytes.substr(17 + 4000, 4000));
  RestoreScreenPages(tk, *file);
  EXPECT_FALSE(std::filesystem::exists(File(0)));
  EXPECT_EQ(0, tk.bufferCounter);
}

TEST_F(ScreenBufferTest, TheMouseCursorIsNotSavedWithThePage) {
  MouseDetect(tk);
  DefineMouseCursor(tk, 4, 2, 15, 1);
  FillPattern();
  SetMousePosition(tk, 40, 12);
  ASSERT_EQ(4, pc.Char(40, 12));
  HideMouse(tk);
  const std::string page = PageBytes();
  ShowMouse(tk);
  std::optional<pc::File> file = SaveScreenPages(tk, 0b1);
  ASSERT_TRUE(file);
  EXPECT_TRUE(MouseVisible(tk));
  std::ifstream in(File(0), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Cell 40 + 80 × 12 = 1000 lies at byte 2000 of the page, and so at 2017 of the file.
  const size_t underTheMouse = 2 * (40 + 80 * 12);
  EXPECT_EQ(page.substr(underTheMouse, 2), bytes.substr(17 + underTheMouse, 2));
  EXPECT_TRUE(page == bytes.substr(17, 4000));

  // Cleared so that the page can only come back from the file.
  ClearScreen(tk);
  RestoreScreenPages(tk, *file);
  // Moving on makes the driver put back the cell it holds, which has to be the restored one and
  // not the cleared one.
  SetMousePosition(tk, 0, 0);
  HideMouse(tk);
  EXPECT_EQ(page.substr(underTheMouse, 2), PageBytes().substr(underTheMouse, 2));
  EXPECT_TRUE(page == PageBytes());
}

TEST_F(ScreenBufferTest, NestedSavesRestoreInReverse) {
  FillPattern();
  GotoXY(tk, 1, 2);
  const std::string first = PageBytes();
  std::optional<pc::File> outer = SaveScreenPages(tk, 0b1);
  ASSERT_TRUE(outer);
  // The screen changes between the two saves, so restoring the wrong file would show.
  ClearScreen(tk);
  WriteAt(tk, 0, 0, "inner screen");
  GotoXY(tk, 3, 4);
  const std::string second = PageBytes();
  std::optional<pc::File> inner = SaveScreenPages(tk, 0b1);
  ASSERT_TRUE(inner);
  EXPECT_TRUE(std::filesystem::exists(File(0)));
  EXPECT_TRUE(std::filesystem::exists(File(1)));
  EXPECT_EQ(17u + 4000, std::filesystem::file_size(File(1)));

  ClearScreen(tk);
  RestoreScreenPages(tk, *inner);
  EXPECT_EQ(second, PageBytes());
  EXPECT_EQ(3, WhereX(tk));
  EXPECT_EQ(4, WhereY(tk));
  EXPECT_FALSE(std::filesystem::exists(File(1)));
  EXPECT_TRUE(std::filesystem::exists(File(0)));
  RestoreScreenPages(tk, *outer);
  EXPECT_EQ(first, PageBytes());
  EXPECT_EQ(1, WhereX(tk));
  EXPECT_EQ(2, WhereY(tk));
  EXPECT_FALSE(std::filesystem::exists(File(0)));
  EXPECT_EQ(0, tk.bufferCounter);
}

TEST_F(ScreenBufferTest, NoCopyWithoutRoomOrDirectory) {
  // A DOS that reports one free sector in front of the real one.
  pc::FarPtr dos = pc.machine.memory().Vector(0x21);
  // Function 0x36 reports free space as sectors per cluster, free clusters and bytes per sector: 1
  // × 1 × 512 bytes, too few for a copy of 4017. Other functions go on to the real handler. The
  // lambda refers to the local `dos`, so the vector has to be put back before this test ends.
  pc.machine.memory().SetVector(0x21, pc.machine.InstallHandler([&](pc::Registers& r) {
    if (r.ah() == 0x36) {
      r.ax = 1;
      r.bx = 1;
      r.cx = 512;
      r.dx = 100;
      return;
    }
    pc.machine.CallFar(dos, r);
  }));
  EXPECT_FALSE(SaveScreenPages(tk, 0b1));
  EXPECT_EQ(0, tk.bufferCounter);
  EXPECT_TRUE(std::filesystem::is_empty(directory));
  // With the real free space back, the missing directory is the only obstacle in the second half.
  pc.machine.memory().SetVector(0x21, dos);

  tk.scratchDirectory = (directory / "missing").string();
  EXPECT_FALSE(SaveScreenPages(tk, 0b1));
  EXPECT_EQ(0, tk.bufferCounter);
}

TEST_F(ScreenBufferTest, AFailingWriteLeavesNoFile) {
  pc::PosixHost real;
  pc::testing::FaultyHost disk(real);
  pc::testing::ScriptedPc faulty(pc::testing::TestProfile(), disk);
  Toolkit other(faulty.machine);
  InitialiseToolkit(other);
  other.scratchDirectory = directory.string();
  const int before = disk.Writes();
  // A run without faults counts the writes, which sets how far the loop below has to go.
  std::optional<pc::File> saved = SaveScreenPages(other, 0b11);
  ASSERT_TRUE(saved);
  RestoreScreenPages(other, *saved);
  const int writes = disk.Writes() - before;
  // With a count of 0 the loop would check nothing and the test would still pass.
  ASSERT_GT(writes, 0);
  for (int n = 1; n <= writes; ++n) {
    disk.FailWrite(n, ENOSPC);
    EXPECT_FALSE(SaveScreenPages(other, 0b11)) << n;
    disk.NoFault();
    EXPECT_EQ(0, other.bufferCounter) << n;
    // Whatever was written before the fault must be gone as well, at whichever write it struck.
    EXPECT_TRUE(std::filesystem::is_empty(directory)) << n;
  }
}

TEST_F(ScreenBufferTest, FilesNotRestoredGoWithTheToolkit) {
  {
    Toolkit second(pc.machine);
    InitialiseToolkit(second);
    second.scratchDirectory = directory.string();
    // The copy is deliberately not restored; ending the block destroys the toolkit, and that must
    // delete the file.
    ASSERT_TRUE(SaveScreenPages(second, 0b1));
    EXPECT_TRUE(std::filesystem::exists(File(0)));
  }
  EXPECT_FALSE(std::filesystem::exists(File(0)));
}

// A file or a link already there under the copy's name is never written through.
TEST_F(ScreenBufferTest, ANameAlreadyTakenGivesNoCopy) {
  const std::filesystem::path target = directory / "elsewhere";
  std::ofstream(target) << "kept";
  // The link stands under the name the first copy would get. If saving followed it, the text in
  // the target would change.
  std::filesystem::create_symlink(target, File(0));
  EXPECT_FALSE(SaveScreenPages(tk, 0b1));
  EXPECT_EQ(0, tk.bufferCounter);
  EXPECT_EQ("kept", testing_support::ReadHostFile(target.string()));
}

TEST(ScreenBufferDirectoryTest, EachRunHasAPrivateDirectoryOfItsOwn) {
  std::filesystem::path runDirectory;
  {
    pc::testing::ScriptedPc firstRun, secondRun;
    Toolkit first(firstRun.machine), second(secondRun.machine);
    InitialiseToolkit(first);
    InitialiseToolkit(second);
    std::optional<pc::File> a = SaveScreenPages(first, 0b1);
    std::optional<pc::File> b = SaveScreenPages(second, 0b1);
    ASSERT_TRUE(a && b);
    // Kept outside the block, because the toolkit that owns the string is gone when the
    // directory's removal is checked.
    runDirectory = first.scratchDirectory;
    EXPECT_NE(first.scratchDirectory, second.scratchDirectory);
    for (const std::filesystem::path& d : {runDirectory, runDirectory.parent_path()})
      EXPECT_EQ(std::filesystem::perms::owner_all, std::filesystem::status(d).permissions() & std::filesystem::perms::all)
          << d;
    EXPECT_TRUE(std::filesystem::exists(runDirectory / "#SCRBUF#.0"));
    RestoreScreenPages(first, *a);
    EXPECT_FALSE(std::filesystem::exists(runDirectory / "#SCRBUF#.0"));
  }
  EXPECT_FALSE(std::filesystem::exists(runDirectory));
}

// Where somebody else holds the user's usual private directory, the run makes one of its own
// elsewhere, and takes it away again.
TEST(ScreenBufferDirectoryTest, ARunWithoutItsUsualDirectoryLeavesNothingBehind) {
  testing_support::TemporaryDirectory temporary;
  const std::string usual = "dobrana-" + std::to_string(::getuid());
  ASSERT_EQ(::mkdir(temporary.File(usual).c_str(), 0755), 0);  // open to all: not private
  // The environment is changed in a child, so the other tests in this process keep theirs.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    {
      // The inner block ends the toolkit before `_exit`, which runs no destructors; the clean-up
      // under test would otherwise not happen.
      pc::testing::ScriptedPc pc;
      Toolkit tk(pc.machine);
      InitialiseToolkit(tk);
      std::optional<pc::File> file = SaveScreenPages(tk, 0b1);
      // Assertions made in the child would not reach the parent, so its exit code tells which
      // check failed.
      if (!file) ::_exit(2);
      // The copy lies in the run's directory, and that one must stand directly in TMPDIR instead
      // of in the occupied directory.
      if (std::filesystem::path(file->path()).parent_path().parent_path() != temporary.path()) ::_exit(3);
      RestoreScreenPages(tk, *file);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
    left.push_back(entry.path().filename().string());
  // Only the directory made by the test itself may be left.
  EXPECT_EQ(left, std::vector<std::string>{usual});
}

}  // namespace
}  // namespace toolkit
