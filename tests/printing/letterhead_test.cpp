/*
 * Checks the printing of a letterhead image by reading the printer's bytes back. A test writes a
 * TIFF and driver files into the working directory, prints through Graphic or PrintLetter, and has
 * Draw turn the bytes into a Paper to set against the one ExpectedPaper computes from the same ink
 * function. The runs of a fixture test share one PC, one XmsAccess and one PrinterDriverLayer, and
 * Printed() accumulates, so its size is noted before a later run. A driver still installed makes
 * the next load fail, so the order of loads and unloads matters.
 */
#include "printing/letterhead.h"

#include <tiffio.h>

#include <cerrno>
#include <functional>

#include "letter_fixture.h"
#include "formats/printer_driver_format.h"
#include "pc/keys.h"
#include "paper.h"
#include "printing/print_letter.h"
#include "test_support.h"
#include "toolkit/printer.h"
#include "toolkit/start.h"

namespace printing {
namespace {

using formats::DriverModule;

// A bilevel min-is-white image written by libtiff: ink where `ink` says so.
void WriteTiff(const std::string& path, uint32_t width, uint32_t length, uint16_t compression,
               const std::function<bool(uint32_t, uint32_t)>& ink) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  // With min-is-white a set bit is ink, so the bits of `row` can be taken from `ink` unchanged.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Strips of 16 rows make the larger images span several strips: 480 rows give 30, while the
  // 4-row image fits in one.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<uint8_t> row((width + 7) / 8);
  for (uint32_t y = 0; y < length; ++y) {
    // The pixels are only ORed in below, so ink of the row before would stay without this.
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t x = 0; x < width; ++x)
      if (ink(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
  }
  TIFFClose(tiff);
}

// Diagonal steps 7 wide and 5 high, inverted wherever x * y is a multiple of 11. The unequal steps
// make a picture with its axes swapped differ from the right one. In row 0 the product is 0, so
// the whole row is inverted: x = 0 is white, x = 7 is ink.
bool Pattern(uint32_t x, uint32_t y) { return ((x / 7 + y / 5) % 3 == 0) != (x * y % 11 == 0); }

// Where each pixel of the image lands: the rows across the paper (bottom row first behind the left
// offset), every 8 pixel columns one band of a quarter inch down, starting at `top`.
testing::Paper ExpectedPaper(const DriverModule& m, uint32_t width, uint32_t length, uint32_t offset, int top,
                             const std::function<bool(uint32_t, uint32_t)>& ink, uint32_t rowsPrinted) {
  testing::Paper p;
  const int R = m.RowsPerBand(), C = m.DotsPerColumn();
  for (uint32_t x = 0; x < width; ++x) {
    int bit = int(x % 8), band = int(x / 8);
    for (uint32_t k = 0; k < rowsPrinted; ++k) {
      // k counts from the bottom row of the image: with length 4, k = 0 reads row 3 and lands in
      // the first column group after the offset.
      if (!ink(x, length - 1 - k)) continue;
      // The rows of a band are shared out among 8 pixels even if R is no multiple of 8, so the
      // range is rounded up and the check below drops rows of a neighbour. With R = 30, bit 1
      // tries rows 3 to 7; row 3 gives 3 * 8 / 30 = 0 and is left to bit 0, so each of the two
      // gets 4 rows.
      for (int r = R * bit / 8; r < R * (bit + 1) / 8 + (R * (bit + 1) % 8 ? 1 : 0); ++r) {
        if (r * 8 / R != bit) continue;
        for (int d = 0; d < C; ++d) p.Set(int(offset + k) * C + d, top + band * R + r);
      }
    }
  }
  p.Normalise();
  return p;
}

struct Driver {
  uint8_t type;
  std::string stem;
};
// The printer type of the profile and the stem of its driver files. Type 3 is not listed because
// it loads the HP files too, as the damaged-file cases show.
const Driver kDrivers[] = {{1, "EPSON8"}, {2, "EPSON24"}, {4, "HP"}, {5, "EPSONBJ"}};

class LetterheadTest : public letters::testing::LetterTest {
 protected:
  void SetUp() override {
    LetterTest::SetUp();
    xms = XmsInit(pc.machine);
  }
  // Puts both halves of a driver on the disk, the description (.DRV) and the routine (.OVL). The
  // stem must be one of the standard ones, as the optionals are dereferenced unchecked.
  void WriteDriver(const std::string& stem) {
    Write(stem + ".DRV", formats::EncodeDriverDescription(*formats::StandardDriverDescription(stem)));
    Write(stem + ".OVL", formats::EncodeDriverCode(formats::EncodeDriverModule(*formats::StandardDriverModule(stem))));
  }
  // 16 pixel columns make two bands, and the 4 rows become 4 column groups across the paper.
  void WriteSmallImage() { WriteTiff("RESERV.TIF", 16, 4, COMPRESSION_NONE, Pattern); }
  // Prints RESERV.TIF with the fixture's own PC and driver layer. A failure becomes a program end,
  // so a caller expecting one must wrap the call in Run. In the tests that print to the end, the
  // result is true for EPSONBJ, which feeds the sheet out, and false for the drivers that feed
  // back.
  bool Graphic(uint8_t type, uint16_t offset = 0, uint16_t linesBefore = 0, uint8_t pageLength = 64) {
    GraphicsPrinter g{tk, xms, drivers};
    // A failure ends the run, as the program's handler does.
    Printout printout = PrintGraphic(g, "RESERV", offset, linesBefore, type, pageLength);
    if (printout.failure) pc::EndWith(*printout.failure);
    return bool(printout);
  }
  testing::Paper Draw(const std::string& stem, std::string_view bytes) {
    // The module supplies the resolution and feed units, without which the feed commands in the
    // bytes could not be turned into dot rows.
    DriverModule m = *formats::StandardDriverModule(stem);
    return m.language == formats::GraphicsLanguage::kPcl ? testing::DrawPcl(bytes, m.dotsDown)
                                                          : testing::DrawEscP(bytes, m.dotsDown, m.feedUnits);
  }

  XmsAccess xms;
  PrinterDriverLayer drivers;
};

TEST_F(LetterheadTest, WithoutImageOrWithTypeZeroNothingIsPrintedAndNoDriverIsNeeded) {
  // No driver file exists at this point either, so a run without a program end shows that the
  // image is looked for before the driver.
  EXPECT_FALSE(Graphic(1));
  WriteSmallImage();
  EXPECT_FALSE(Graphic(0));
  EXPECT_EQ(Printed(), "");
  EXPECT_TRUE(pc.machine.memory().Vector(kDriverInterrupt).IsNull());
}

TEST_F(LetterheadTest, MissingAndDamagedDriverFilesEndTheProgram) {
  WriteSmallImage();
  // Each case prepares the files for one printer type and names the exit code and message
  // expected. The codes tell the stages apart: 3 for an unknown type, 4 for a missing description,
  // 11 for a damaged one, 5 for a routine that will not install.
  struct Case {
    uint8_t type;
    std::function<void()> prepare;
    int code;
    std::string message;
  } cases[] = {
      {6, [] {}, 3, "Error: Printer type is set to 6: unknown type !\r\n"},
      {2, [] {}, 4, "Error: Printer-driver 2 (\"EPSON24.DRV\") not detected !\r\n"},
      {1, [&] { WriteDriver("EPSON8"); Write("EPSON8.DRV", "GRAFIKSTART:\x04none" "GRAFIKENDE :\x09none"); },
       11, "Fatal Error:  Printer-driver file is corrupt !\r\nFile: " + std::filesystem::current_path().string() +
               "/EPSON8.DRV\r\n"},
      {3, [&] { WriteDriver("HP"); Write("HP.OVL", formats::EncodeDriverCode(formats::EncodeDriverModule(
                                                       *formats::StandardDriverModule("HP"))) + "x"); },
       5, "Error installing \"HP.OVL\" printer-driver routine !\r\n"},
      {5, [&] { WriteDriver("EPSONBJ"); std::filesystem::remove("EPSONBJ.OVL"); },
       5, "Error installing \"EPSONBJ.OVL\" printer-driver routine !\r\n"},
  };
  for (const Case& c : cases) {
    c.prepare();
    std::optional<pc::ProgramExit> exit = Run([&] { Graphic(c.type); });
    ASSERT_TRUE(exit) << c.message;
    EXPECT_EQ(exit->code, c.code);
    EXPECT_EQ(exit->message, c.message);
  }
  // Every case has to fail before the first byte goes to the printer.
  EXPECT_EQ(Printed(), "");
}

TEST_F(LetterheadTest, LoadDriverCodeChecks) {
  WriteDriver("EPSON8");
  std::string good = formats::EncodeDriverCode(formats::EncodeDriverModule(*formats::StandardDriverModule("EPSON8")));
  // The order counts: refused files leave the interrupt vector free for the next case, while the
  // good file stays installed and so must come last. A single byte is too short for the two-byte
  // length at the front. A length of 16 followed by 16 bytes that are no module gets the same
  // answer as a wrong length.
  struct Case {
    std::optional<std::string> file;
    int result;
  } cases[] = {
      {std::nullopt, kDriverFileMissing},
      {"\x10", kDriverFileTooShort},
      {good.substr(0, good.size() - 1), kDriverLengthMismatch},
      {good + "x", kDriverLengthMismatch},
      {std::string("\x10\x00", 2) + std::string(16, 'x'), kDriverLengthMismatch},  // no module of ours
      {good, kDriverInstalled},
  };
  for (const Case& c : cases) {
    // Without this the case that has no file would find one left from before.
    std::filesystem::remove("X.OVL");
    if (c.file) Write("X.OVL", *c.file);
    EXPECT_EQ(LoadDriverCode(tk, drivers, "X.OVL", kDriverInterrupt), c.result);
  }
  // The file is still good, but the vector is now taken by the load that ended the loop.
  EXPECT_EQ(LoadDriverCode(tk, drivers, "X.OVL", kDriverInterrupt), kDriverVectorInUse);
  EXPECT_TRUE(UnloadDriverCode(tk, drivers, kDriverInterrupt));
  EXPECT_TRUE(pc.machine.memory().Vector(kDriverInterrupt).IsNull());
  EXPECT_FALSE(drivers.loaded);
  EXPECT_FALSE(UnloadDriverCode(tk, drivers, kDriverInterrupt));
  EXPECT_EQ(LoadDriverCode(tk, drivers, "X.OVL", kDriverInterrupt), kDriverInstalled);  // again, same routine
}

// A driver routine that opens but cannot be read is answered as the run-time error of the read,
// and nothing is installed.
TEST(DriverCodeFile, AReadThatFailsIsTheFailureOfTheRead) {
  testing_support::TestDisk disk(testing_support::DiskKind::Memory);
  pc::testing::ScriptedPc pc(disk.Profile(), disk.host());
  toolkit::Toolkit tk(pc.machine);
  disk.Write("EPSON8.OVL",
             formats::EncodeDriverCode(formats::EncodeDriverModule(*formats::StandardDriverModule("EPSON8"))));
  PrinterDriverLayer drivers;
  disk.faults().FailRead(1, EIO);
  pc::Failure failure;
  EXPECT_EQ(LoadDriverCode(tk, drivers, "EPSON8.OVL", kDriverInterrupt, &failure), kDriverReadFailed);
  EXPECT_NE(failure.code, 0);
  EXPECT_EQ(failure.operation, "read");
  EXPECT_NE(failure.file.find("EPSON8.OVL"), std::string::npos);
  EXPECT_FALSE(drivers.loaded);
  EXPECT_TRUE(pc.machine.memory().Vector(kDriverInterrupt).IsNull());
  disk.faults().NoFault();
  // The same call succeeds once the fault is gone, so the failed attempt left nothing behind that
  // would block a load.
  EXPECT_EQ(LoadDriverCode(tk, drivers, "EPSON8.OVL", kDriverInterrupt), kDriverInstalled);
}

// A driver routine cut short anywhere, before or after a letter printed with it whole, does not
// load: its length does not match the length it names (result 3), too short for that (2).
TEST_F(LetterheadTest, ADriverRoutineCutShortIsRefused) {
  WriteSmallImage();
  WriteDriver("EPSON24");
  const std::string whole = formats::EncodeDriverCode(formats::EncodeDriverModule(*formats::StandardDriverModule("EPSON24")));
  for (bool printedBefore : {false, true}) {
    if (printedBefore) {
      Write("EPSON24.OVL", whole);
      // Run answers no program end here. The graphic must also have unloaded its driver, or the
      // direct loads below would report the vector in use instead of the length.
      ASSERT_FALSE(Run([&] { Graphic(2); })) << "whole, it prints";
    }
    for (size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(length);
      Write("EPSON24.OVL", whole.substr(0, length));
      // Lengths 0 and 1 cannot hold the two-byte length; from 2 on it can be read and disagrees
      // with what follows.
      EXPECT_EQ(LoadDriverCode(tk, drivers, "EPSON24.OVL", kDriverInterrupt), length < 2 ? kDriverFileTooShort : kDriverLengthMismatch);
      // The same cut file by way of the whole graphic, where both load results become one exit
      // code and message.
      std::optional<pc::ProgramExit> exit = Run([&] { Graphic(2); });
      ASSERT_TRUE(exit);
      EXPECT_EQ(exit->code, 5);
      EXPECT_EQ(exit->message, "Error installing \"EPSON24.OVL\" printer-driver routine !\r\n");
    }
  }
}

TEST_F(LetterheadTest, ReverseFeedBringsThePaperBackAndTheInkJetFeedsTheSheetOut) {
  WriteSmallImage();  // 2 bands: 3 text lines
  WriteDriver("EPSON8");
  // Two bands of a quarter inch are half an inch, or 3 lines of a sixth, on top of the 2 lines fed
  // before the graphic.
  EXPECT_FALSE(Graphic(1, 0, 2));
  std::string printed = Printed();
  // ESC j feeds back by n/216 inch: 0x24 is 36, and 36/216 is a sixth of an inch, one text line.
  const std::string back = "\x1Bj\x24";
  EXPECT_EQ(printed.substr(printed.size() - 5 * back.size()), back + back + back + back + back);  // 2 + 3 lines
  EXPECT_EQ(Draw("EPSON8", printed).row, 0);

  WriteDriver("EPSONBJ");
  size_t before = Printed().size();
  EXPECT_TRUE(Graphic(5, 0, 2, 10));
  std::string fed = Printed().substr(before);
  // Two lines, the start with its line end, the bands, the end with its line end, then empty
  // lines counting on from 2 + 3 to the page length of 10.
  EXPECT_EQ(fed.substr(0, 4), "\r\n\r\n");
  // The last 15 bytes: 3 for ESC U 0, 2 for its line end, and 5 empty lines of 2 bytes, since 10 -
  // (2 + 3) = 5. The zero byte is a string of its own because a plain literal would end at it.
  EXPECT_EQ(fed.substr(fed.size() - 5 * 2 - 5), "\x1BU" + std::string(1, '\0') + "\r\n" + "\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(LetterheadTest, PrintLetterAsksForTheSheetAgainAndPrintsTheText) {
  Profile().graphicsType = 5;
  Profile().pageLength = 1;
  Profile().width = 2;
  Profile().margin = 0;
  WriteFiles();
  WriteSmallImage();
  WriteDriver("EPSONBJ");
  Write("RESERV.APT", TemplateBytes({"T1"}));
  GraphicsPrinter g{tk, xms, drivers};
  // The run halts at the prompt for a key, after the graphic and before the text.
  EXPECT_TRUE(pc.RunUntilInputWait([&] { PrintLetter(g, *addressFile, "RESERV", stay, 0); }));
  EXPECT_NE(pc.Row(11).find("Bitte legen Sie das Blatt nach Ausdruck der Grafik neu ein;"), std::string::npos);
  // The literal is split because the c after \x81 would be read as another hex digit. \x81 is the
  // u umlaut in the PC's code page.
  EXPECT_NE(pc.Row(12).find("dr\x81" "cken Sie dann eine Taste um mit dem Text fortzufahren."), std::string::npos);
  EXPECT_EQ(Printed().find("T1"), std::string::npos);

  pc.front.Answer(' ');
  size_t before = Printed().size();
  // A fresh call, not a continuation, so it prints the graphic again before the text. That is why
  // more than the 4 bytes of "T1\r\n" must have been added.
  EXPECT_TRUE(PrintLetter(g, *addressFile, "RESERV", stay, 0));
  EXPECT_EQ(Printed().substr(Printed().size() - 4), "T1\r\n");
  EXPECT_GT(Printed().size() - before, 4u);
}

// The letter answers what stops it as its failure, without ending the run itself, and prints no
// text after it.
TEST_F(LetterheadTest, AFailedLetterAnswersItsFailure) {
  // The last case has no driver files for type 1 either, yet expects the read error of
  // DRUCKER.KNF, so the printer configuration must be read before the driver is looked for.
  struct Case {
    uint8_t type;
    std::function<void()> spoil;
    pc::Failure failure;
  } cases[] = {
      {9, [] {}, pc::Failure::InternalError(3, "Error: Printer type is set to 9: unknown type !\r\n")},
      {5, [] {}, pc::Failure::InternalError(4, "Error: Printer-driver 5 (\"EPSONBJ.DRV\") not detected !\r\n")},
      {1, [&] { Write("DRUCKER.KNF", "short"); },
       pc::Failure::FileOperation(pc::kDiskReadError, "read", std::filesystem::current_path().string() + "/DRUCKER.KNF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    Profile().graphicsType = c.type;
    WriteFiles();
    WriteSmallImage();
    Write("RESERV.APT", TemplateBytes({"T1"}));
    // Comes after WriteFiles so that the damaged file is the one the letter reads.
    c.spoil();
    GraphicsPrinter g{tk, xms, drivers};
    std::optional<Printout> printout;
    EXPECT_FALSE(Run([&] { printout = PrintLetter(g, *addressFile, "RESERV", stay, 0); })) << "no end of its own";
    ASSERT_TRUE(printout && printout->failure);
    EXPECT_EQ(*printout->failure, c.failure);
    // A Printout that carries a failure also converts to false, so the bool alone does not tell a
    // failure from a graphic that needs no new sheet.
    EXPECT_FALSE(*printout);
    EXPECT_EQ(Printed().find("T1"), std::string::npos);
  }
}

TEST_F(LetterheadTest, MissingPrinterConfigurationIsWrittenWithTheDefaults) {
  WriteFiles();
  std::filesystem::remove("DRUCKER.KNF");
  GraphicsPrinter g{tk, xms, drivers};
  EXPECT_TRUE(PrintLetter(g, *addressFile, "RESERV", stay, 2));
  std::ifstream in("DRUCKER.KNF", std::ios::binary);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, formats::EncodePrinterConfiguration(formats::DefaultPrinterConfiguration()));
  std::string printed = Printed();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 64);  // 64 blank lines, no template
}

// A printer that stops being ready after `bytes` bytes: the BIOS printer service wrapped. A block
// gets what is left of them, and an I/O error for the first byte beyond.
void PrinterFailsAfter(pc::Machine& machine, size_t bytes) {
  pc::FarPtr bios = machine.memory().Vector(0x17);
  // Shared, so that the count outlives this function and stays one count even if the handler is
  // copied.
  auto sent = std::make_shared<size_t>(0);
  machine.memory().SetVector(0x17, machine.InstallHandler([&machine, bios, sent, bytes](pc::Registers& r) {
    if (r.ah() == 0x80) {
      const uint16_t asked = r.cx;
      // The inner min keeps the subtraction from wrapping below zero. With a limit of 300 and 290
      // sent, a block of 25 is cut to 10 and then answered with the error.
      r.cx = uint16_t(std::min<size_t>(asked, bytes - std::min(*sent, bytes)));
      machine.CallFar(bios, r);
      *sent += r.cx;
      // Set after the call to the BIOS, whose own status in ah would otherwise replace it.
      if (r.cx < asked) r.set_ah(0x08);
      return;
    }
    // Once the limit is reached, services other than the single-character output (ah 0), such as
    // the status query, answer the error without reaching the BIOS.
    if (*sent >= bytes && r.ah() != 0x00) {
      r.set_ah(0x08);  // I/O error
      return;
    }
    if (r.ah() == 0x00) ++*sent;
    machine.CallFar(bios, r);
  }));
}

TEST_F(LetterheadTest, AbortInTheNotReadyDialogStopsTheGraphicAndTheReverseFeed) {
  WriteTiff("RESERV.TIF", 160, 40, COMPRESSION_NONE, Pattern);  // 20 bands
  WriteDriver("EPSON8");
  PrinterFailsAfter(pc.machine, 300);
  // The answer is given beforehand because the dialog opens in the middle of the run below.
  pc.front.Answer(pc::keys::kEscape);
  EXPECT_FALSE(Graphic(1));
  size_t printed = Printed().size();
  EXPECT_LE(printed, 300u);
  EXPECT_EQ(Printed().find("\x1Bj\x24\x1Bj\x24"), std::string::npos);  // no reverse feed
  EXPECT_EQ(toolkit::PrinterStatus(tk), toolkit::kPrinterAborted);
  // An abort must still unload the driver, or the next graphic could not install its own.
  EXPECT_TRUE(pc.machine.memory().Vector(kDriverInterrupt).IsNull());
}

// The letterhead as large as the band buffer takes, decoded back from the printer's bytes.
TEST_F(LetterheadTest, EveryDriverPrintsTheImageDotForDot) {
  // 1200 columns make 150 bands. Offset and rows come to 15 + 480 = 495, within the 499 at which
  // the right edge cuts, so all rows are expected.
  const uint32_t width = 1200, length = 480, offset = 15;
  for (uint16_t compression : {uint16_t(COMPRESSION_NONE), uint16_t(COMPRESSION_PACKBITS), uint16_t(COMPRESSION_LZW)}) {
    WriteTiff("RESERV.TIF", width, length, compression, Pattern);
    for (const Driver& d : kDrivers) {
      WriteDriver(d.stem);
      // The output of the earlier drivers stays in Printed(), and only the part from here on is in
      // this driver's language.
      size_t before = Printed().size();
      EXPECT_EQ(Graphic(d.type, offset, 0, 200), d.stem == "EPSONBJ");
      testing::Paper paper = Draw(d.stem, Printed().substr(before));
      DriverModule m = *formats::StandardDriverModule(d.stem);
      int top = d.stem == "EPSONBJ" ? m.dotsDown / 6 : 0;  // its start sequence takes a line
      testing::Paper expected = ExpectedPaper(m, width, length, offset, top, Pattern, length);
      EXPECT_TRUE(paper.rows == expected.rows) << d.stem << " compression " << compression;
      if (d.stem != "EPSONBJ") {
        EXPECT_EQ(paper.row, 0) << d.stem << ": back at the top of the sheet";
      }
    }
  }
}

// Modules of other printers than the diskette's: other dots per column and band heights.
TEST(BandEncoder, OtherGeometriesPrintABandDotForDot) {
  using formats::GraphicsLanguage;
  // Dots a column are the dots across divided by 60 (360 / 60 = 6), and rows a band the dots down
  // divided by 4 (1200 / 4 = 300).
  const DriverModule modules[] = {
      {GraphicsLanguage::kEscP, 1, 8, 120, 72, 216, 60, 4},     // 8 pins, 2 dots a column
      {GraphicsLanguage::kEscP, 32, 24, 60, 180, 180, 60, 4},   // 24 pins, 1 dot
      {GraphicsLanguage::kEscP, 40, 24, 360, 180, 180, 60, 4},  // 24 pins, 6 dots
      {GraphicsLanguage::kPcl, 0, 1, 120, 120, 0, 60, 4},       // 2 dots, 30 rows a band
      {GraphicsLanguage::kPcl, 0, 1, 960, 1200, 0, 60, 4},      // 16 dots, 300 rows
  };
  std::string band(37, '\0');  // no whole number of groups of eight, blank at the end
  // Stops two bytes short, so bytes 35 and 36 stay blank and an encoder may leave them out without
  // changing the picture.
  for (size_t i = 0; i + 2 < band.size(); ++i) band[i] = char(uint8_t(i * 73 + 11) ^ uint8_t(i >> 2));
  for (const DriverModule& m : modules) {
    const std::string bytes = formats::EncodeBand(m, band);
    testing::Paper paper = m.language == GraphicsLanguage::kPcl ? testing::DrawPcl(bytes, m.dotsDown)
                                                                 : testing::DrawEscP(bytes, m.dotsDown, m.feedUnits);
    testing::Paper expected;
    const int R = m.RowsPerBand(), C = m.DotsPerColumn();
    // Byte i is one column group and its highest bit the topmost pixel. With R = 30, rows 0 to 3
    // show bit 0x80 and row 4 starts 0x40.
    for (int i = 0; i < int(band.size()); ++i)
      for (int r = 0; r < R; ++r)
        if (uint8_t(band[size_t(i)]) & (0x80 >> (r * 8 / R)))
          for (int d = 0; d < C; ++d) expected.Set(i * C + d, r);
    expected.Normalise();
    EXPECT_TRUE(paper.rows == expected.rows) << m.dotsAcross << " x " << m.dotsDown;
    EXPECT_EQ(paper.row, R) << "one band down";
  }
}

// The driver routine sends what the encoder makes of the band in the band buffer: from its own
// buffer in the PC's memory, or, for a band whose bytes could exceed that buffer, from the host.
TEST_F(LetterheadTest, TheDriverRoutineSendsTheEncodersBytesOfTheBand) {
  using formats::GraphicsLanguage;
  const DriverModule modules[] = {
      *formats::StandardDriverModule("EPSON24"),
      *formats::StandardDriverModule("HP"),
      {GraphicsLanguage::kPcl, 0, 1, 960, 1200, 0, 60, 4},  // 16 dots, 300 rows: beyond the buffer
  };
  std::string band(kBandBufferSize - kBandStart, '\0');
  for (size_t i = 0; i < band.size(); ++i) band[i] = char(uint8_t(i * 73 + 11) ^ uint8_t(i >> 2));
  // The band lies kBandStart bytes into the buffer, while the interrupt below is handed the start
  // of the buffer in ds:si.
  pc.machine.memory().Write(pc::FarPtr{kBandBuffer.segment, uint16_t(kBandBuffer.offset + kBandStart)}, band.data(),
                            band.size());
  for (const DriverModule& m : modules) {
    SCOPED_TRACE(std::to_string(m.dotsAcross) + " x " + std::to_string(m.dotsDown));
    Write("BAND.OVL", formats::EncodeDriverCode(formats::EncodeDriverModule(m)));
    ASSERT_EQ(LoadDriverCode(tk, drivers, "BAND.OVL", kDriverInterrupt), kDriverInstalled);
    // Makes sure that the table covers both ways: only the 1200-dot module may exceed the output
    // buffer. If the buffer grew past that limit, this would fail rather than let the second way
    // go untested.
    EXPECT_EQ(drivers.encoder->EncodedSizeLimit(band.size()) > kDriverOutputSize, m.dotsDown == 1200);
    const size_t before = Printed().size();
    pc::Registers r;
    r.ds = kBandBuffer.segment;
    r.si = kBandBuffer.offset;
    r.di = uint16_t(band.size());
    r.dx = 0;
    pc.machine.Interrupt(kDriverInterrupt, r);
    EXPECT_EQ(Printed().substr(before), formats::EncodeBand(m, band));
    // Frees the vector, without which the next module's load would answer that it is in use.
    UnloadDriverCode(tk, drivers, kDriverInterrupt);
  }
}

TEST_F(LetterheadTest, ImageWithTooManyRowsIsCutAtTheRightEdgeAfterAMessage) {
  const uint32_t width = 24, length = 520, offset = 9;
  WriteTiff("RESERV.TIF", width, length, COMPRESSION_LZW, Pattern);
  WriteDriver("EPSON24");
  EXPECT_TRUE(pc.RunUntilInputWait([&] { Graphic(2, offset); }));
  EXPECT_NE(pc.Row(10).find("Die Grafik RESERV.TIF ist zu gro\xE1 f\x81r den Drucker"), std::string::npos) << pc.Row(10);
  // The message comes before anything is sent, so the paper is still untouched while it waits.
  EXPECT_EQ(Printed(), "");
  UnloadDriverCode(tk, drivers, kDriverInterrupt);  // the run above stopped inside the graphic

  pc.front.Answer(pc::keys::kEnter);
  EXPECT_FALSE(Graphic(2, offset));
  DriverModule m = *formats::StandardDriverModule("EPSON24");
  // 499 - 9 = 490 of the 520 rows fit. Rows are laid down from the bottom of the image, so the 30
  // lost at the right edge are its topmost.
  testing::Paper expected = ExpectedPaper(m, width, length, offset, 0, Pattern, 499 - offset);
  EXPECT_TRUE(Draw("EPSON24", Printed()).rows == expected.rows);
}

TEST_F(LetterheadTest, ImageTooLargeForTheExtendedMemoryIsAnInternalError) {
  WriteTiff("RESERV.TIF", 1200, 480, COMPRESSION_LZW, Pattern);  // 70 KB of dots
  WriteDriver("EPSON8");
  letters::testing::LetterPc small([] {
    pc::HardwareProfile p = pc::testing::TestProfile();
    p.xmsKilobytes = 64;
    return p;
  }());
  // The second PC has a current directory of its own and must be pointed to where the image and
  // driver were written.
  ASSERT_EQ(small.machine.files().ChangeDirectory(std::filesystem::current_path().string()), 0);
  toolkit::Toolkit smallTk(small.machine);
  toolkit::InitialiseToolkit(smallTk);
  XmsAccess smallXms = XmsInit(small.machine);
  GraphicsPrinter g{smallTk, smallXms, drivers};
  // Called directly because the Graphic helper would print on the fixture's PC, not on the small
  // one.
  std::optional<pc::Failure> failure = PrintGraphic(g, "RESERV", 0, 0, 1, 64).failure;
  ASSERT_TRUE(failure);
  std::optional<pc::ProgramExit> exit = Run([&] { pc::EndWith(*failure); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 1);
  // The text is expected on the standard output of the small PC, on which the graphic ran.
  EXPECT_EQ(small.machine.TakeStandardOutput(), "Internal error in \"PrintTif\" (GrafikIO).\r\n");
}

TEST_F(LetterheadTest, TheDiskettesDriversAreTheStandardOnes) {
  for (const Driver& d : kDrivers) {
    std::ifstream drv(std::string(DIST_DIR) + "/" + d.stem + ".DRV", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(drv)), std::istreambuf_iterator<char>());
    EXPECT_EQ(formats::DecodeDriverDescription(bytes), formats::StandardDriverDescription(d.stem)) << d.stem;
    std::ifstream ovl(std::string(DIST_DIR) + "/" + d.stem + ".OVL", std::ios::binary);
    std::string code((std::istreambuf_iterator<char>(ovl)), std::istreambuf_iterator<char>());
    // Two bytes of length come before the module, and the decoding below skips them. A file that
    // cannot be opened gives no bytes and stops here.
    ASSERT_EQ(code.size(), 2 + formats::kDriverModuleSize) << d.stem;
    EXPECT_EQ(formats::DecodeDriverModule(code.substr(2)), formats::StandardDriverModule(d.stem));
  }
}

}  // namespace
}  // namespace printing
