/*
 * Tests the TIFF reader from the directory of a file to the pixel rows in XMS. Images come from
 * fixture files or from files built in memory, often a small bilevel one with changed entries, and
 * are read back as a Block. A failure in TiffPc ends in a ProgramExit, which ExitOf catches to
 * compare code and message. Directory errors have codes by cause: small numbers for a broken
 * structure, 100 plus the tag for a bad entry, 200 plus the error number for something
 * unsupported. Warnings go to the standard output and the reading goes on.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tiff_builder.h"
#include "tiff_support.h"

namespace printing {
namespace {

using testing::Block;
using testing::EntryOf;
using testing::ExitOf;
using testing::Fixture;
using testing::RemoveEntry;
using testing::SmallBilevel;
using testing::TestEntry;
using testing::TestTiff;
using testing::TiffPc;

// A call has a PC of its own, so the warnings of different files do not mix. The output is taken
// after the read and holds the messages of opening and reading together. The block has been freed
// by then: result tells only whether the read worked.
Block ReadFixture(const std::string& name, std::string* output = nullptr) {
  TiffPc run;
  TiffImage image = run.Open(Fixture(name));
  Block block = run.Read(image);
  if (output) *output = run.Output();
  return block;
}

TEST(TiffFixtures, ByteOrdersStripsAndCompressionsGiveTheSameRows) {
  struct Picture {
    std::string name;
    uint16_t rowBits, rows;
  };
  // rowBits is the width times the bits per pixel, so grey rows of 97 pixels have 776 bits.
  for (const Picture& p : {Picture{"logo", 203, 61}, {"grey", 97 * 8, 40}, {"colour", 50 * 24, 30},
                           {"grey4", 75 * 4, 33}, {"palette", 50 * 8, 30}}) {
    const Block reference = ReadFixture(p.name + "-none-L-0.tif");
    // A failed reference would have no bytes, and comparing it with other failed reads would pass.
    ASSERT_GT(reference.result, 0) << p.name;
    EXPECT_EQ(reference.rowBits, p.rowBits);
    EXPECT_EQ(reference.rows, p.rows);
    for (const char* compression : {"none", "packbits", "lzw"})
      for (const char* variant : {"L-0", "B-0", "L-7", "B-7"}) {
        const std::string name = p.name + "-" + compression + "-" + variant + ".tif";
        std::string output;
        const Block block = ReadFixture(name, &output);
        EXPECT_EQ(block.bytes, reference.bytes) << name;
        EXPECT_EQ(output, "") << name;
      }
  }
}

// The samples here are 8 bits wide, so their planes are woven together in plane order; one-bit
// planes go the other way round, see BitPlanesInterleaveTheLastPlaneFirst.
TEST(TiffFixtures, SeparatePlanesGiveTheRowsOfContiguousSamples) {
  const Block reference = ReadFixture("colour-none-L-0.tif");
  for (const char* name : {"colour-planar-L-0.tif", "colour-planar-B-4.tif"}) {
    const Block block = ReadFixture(name);
    EXPECT_EQ(block.rowBits, reference.rowBits) << name;
    EXPECT_EQ(block.bytes, reference.bytes) << name;
  }
}

TEST(TiffFixtures, SecondDirectoryAndOrientationWarnAndTheFirstImageIsRead) {
  const Block logo = ReadFixture("logo-none-L-0.tif");
  std::string output;
  EXPECT_EQ(ReadFixture("two-directories.tif", &output).bytes, logo.bytes);
  EXPECT_EQ(output, "Warning 2: Extended TIFF: More than one IFD - ignoring all but first\r\nIgnoring ...\r\n");
  // The orientation is only warned about: the rows come out as stored, not turned.
  EXPECT_EQ(ReadFixture("orientation-3.tif", &output).bytes, logo.bytes);
  EXPECT_EQ(output, "Warning 5: Unsupported orientation (not portrait)\r\nIgnoring ...\r\n");
}

TEST(TiffFixtures, FillOrder2Ends) {
  TiffPc run;
  const pc::ProgramExit exit = ExitOf([&] { run.Open(Fixture("fill-order-2.tif")); });
  EXPECT_EQ(exit.code, 204);
  EXPECT_EQ(exit.message, "Error 4: Unsupported bit order (lsb)\r\nAborting ...\r\n");
}

TEST(TiffFixtures, OneStripWithoutByteCountsIsReadWithTheComputedSize) {
  TiffPc run;
  TiffImage image = run.Open(Fixture("no-byte-counts.tif"));
  EXPECT_EQ(run.Output(), "Undefined strip sizes, but only one strip in file: trying imagesize\r\n");
  EXPECT_EQ(run.Beeps(), 3u);
  // 203 × 61 pixels are 12,383 bits, and the division drops the remainder: 1547 bytes. The rows
  // themselves are padded to 26 bytes, 1586 in all, yet the read below still returns every one, so
  // the computed count does not limit it.
  EXPECT_EQ(image.stripByteCounts, std::vector<uint32_t>{203 * 61 / 8});
  EXPECT_EQ(run.Read(image).bytes, ReadFixture("logo-none-L-0.tif").bytes);
}

TEST(TiffFixtures, MissingFileLeavesAnEmptyImage) {
  TiffPc run;
  // Open cuts the extension off the path, and a missing file is no failure: it gives an image of 0
  // × 0, whose rectangle is empty.
  TiffImage image = run.Open(Fixture("NOSUCH.TIF"));
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(image.length, 0u);
  EXPECT_EQ(run.Read(image).result, kTiffRegionEmpty);
}

TEST(TiffRegion, RectangleFromPixel3IsShiftedAndItsLastByteMasked) {
  // The byte order changes how the numbers in the directory are stored, not the order of the pixel
  // bytes, so both files give the same rows.
  for (bool bigEndian : {false, true}) {
    TiffPc run;
    TestTiff tiff = SmallBilevel();
    tiff.bigEndian = bigEndian;
    TiffImage image = run.Parse(tiff.Build());
    const Block block = run.Read(image, 3, 1, 12, 2);
    EXPECT_EQ(block.rowBits, 10);
    EXPECT_EQ(block.rows, 2);
    // Row 1 is AA 55; its bits 3 to 12 are 0101001010, which moved to the left end make 52 80. Row
    // 2 is 00 FF: five zeros and five ones make 07 C0.
    EXPECT_EQ(block.bytes, (std::vector<uint8_t>{0x52, 0x80, 0x07, 0xC0}));
  }
}

TEST(TiffRegion, EmptyRectanglesAndTooLittleMemory) {
  TiffPc run;
  TiffImage image = run.Parse(SmallBilevel().Build());
  // The right column has to be greater than the left one: 5 to 5 counts as empty.
  EXPECT_EQ(run.Read(image, 5, 0, 5, 3).result, kTiffRegionEmpty);
  EXPECT_EQ(run.Read(image, 0, 3, 15, 1).result, kTiffRegionEmpty);
  EXPECT_EQ(run.Read(image, 20, 0, 30, 3).result, kTiffRegionEmpty);  // beyond the last column

  pc::HardwareProfile small = pc::testing::TestProfile();
  small.xmsKilobytes = 64;
  TiffPc tight(small);
  TiffImage letterhead = tight.Open(Fixture("bench-letterhead-none-0.TIF"));
  EXPECT_EQ(tight.Read(letterhead).result, kTiffTooLittleMemory);
  // The refusal leaves no block behind: all 64 KB are still there.
  EXPECT_EQ(XmsQueryFree(tight.xms).totalKb, 64);
  // The top of it fits.
  const Block top = tight.Read(letterhead, 0, 0, 2399, 99);
  EXPECT_EQ(top.rows, 100);
  EXPECT_EQ(top.rowBits, 2400);

  // With every kilobyte taken the driver reports "out of memory" for the query: too little too.
  XmsAllocate(tight.xms, 64);
  ASSERT_EQ(tight.xms.XmsError, 0);
  EXPECT_EQ(tight.Read(letterhead, 0, 0, 15, 1).result, kTiffTooLittleMemory);
  // The error of the query must not remain in XmsError, where the next look at it would take it
  // for the failure of a later call.
  EXPECT_EQ(tight.xms.XmsError, 0);
}

TEST(TiffDirectory, StructureErrors) {
  struct Case {
    std::string what;
    std::vector<uint8_t> file;
    int code;
  };
  // Applies one change to a new small bilevel file and builds it, so that a case differs from a
  // valid file only in the point it tests.
  auto with = [](auto change) {
    TestTiff tiff = SmallBilevel();
    change(tiff);
    return tiff.Build();
  };
  const std::vector<Case> cases = {
      {"wrong id", {'I', 'I', 43, 0, 8, 0, 0, 0}, 1},
      {"too short for a header", {'I', 'I', 42}, 1},
      {"byte order", {'X', 'X', 42, 0, 8, 0, 0, 0}, 2},
      {"both response curves", with([](TestTiff& t) {
         // Two values, and six for three colours, are the right counts for 1-bit samples; the
         // error therefore comes from having both curves, not from a wrong count.
         EntryOf(t, 291).values = {0, 1};
         EntryOf(t, 301).values = {0, 1, 0, 1, 0, 1};
       }), 4},
      {"no strips", with([](TestTiff& t) { RemoveEntry(t, 273); RemoveEntry(t, 279); }), 5},
      {"rows per strip undefined", with([](TestTiff& t) {
         // It takes two strips to reach this error: with a single strip the missing number is
         // accepted, as ComputedStripSizeOfAHugeImageIsTheLargestCount shows.
         RemoveEntry(t, 278);
         EntryOf(t, 273) = {273, 4, {testing::kImageDataOffset, testing::kImageDataOffset + 4}};
         EntryOf(t, 279) = {279, 4, {4, 4}};
       }), 6},
      {"no strip offsets", with([](TestTiff& t) { RemoveEntry(t, 273); }), 7},
      {"no strip sizes of two strips", with([](TestTiff& t) {
         // Again two strips, because the size of a single one would be computed instead of
         // refused.
         EntryOf(t, 273) = {273, 4, {testing::kImageDataOffset, testing::kImageDataOffset + 4}};
         EntryOf(t, 278).values = {2};
         RemoveEntry(t, 279);
       }), 8},
      {"strip pattern", with([](TestTiff& t) { EntryOf(t, 278).values = {1}; }), 9},
      {"no photometric", with([](TestTiff& t) { RemoveEntry(t, 262); }), 10},
      {"palette without colour map", with([](TestTiff& t) { EntryOf(t, 262).values = {3}; }), 11},
      {"palette of two samples in one plane", with([](TestTiff& t) {
         EntryOf(t, 262).values = {3};
         EntryOf(t, 277).values = {2};
         EntryOf(t, 320).values = std::vector<uint32_t>(6, 0);
       }), 11},
  };
  const std::map<int, std::string> texts = {
      {1, "Not a TIFF file: Wrong ID"},
      {2, "Not a TIFF file: Illegal byte-order type"},
      {4, "Both GrayResponseCurve (291) and ColorResponseCurve (301) defined"},
      {5, "Number of strips undefined"},
      {6, "Number of rows per strip undefined"},
      {7, "No strip offset defined (image-data unreachable)"},
      {8, "No strip sizes defined (image-data unreachable)"},
      {9, "Inconsistent strip-pattern (line-strip mismatch)"},
      {10, "No photometric interpretation specified"},
      {11, "Photometric interpretation mismatch"},
  };
  for (const Case& c : cases) {
    TiffPc run;
    const pc::ProgramExit exit = ExitOf([&] { run.Parse(c.file); });
    EXPECT_EQ(exit.code, c.code) << c.what;
    EXPECT_EQ(exit.message, "Error " + std::to_string(c.code) + ": " + texts.at(c.code) + " !\r\n") << c.what;
  }
  TiffPc run;
  // These two messages are written out in full as a check on the text put together in the loop.
  // Index 6 means the case without strip offsets, so new cases belong after it.
  EXPECT_EQ(ExitOf([&] { run.Parse(cases[0].file); }).message, "Error 1: Not a TIFF file: Wrong ID !\r\n");
  EXPECT_EQ(ExitOf([&] { run.Parse(cases[6].file); }).message,
            "Error 7: No strip offset defined (image-data unreachable) !\r\n");
}

TEST(TiffDirectory, EntryAndSupportErrors) {
  struct Case {
    std::string what;
    std::function<void(TestTiff&)> change;
    int code;
    std::string message;
  };
  const std::string aborting = "Aborting ...\r\n";
  const std::vector<Case> cases = {
      {"ImageWidth with count 2", [](TestTiff& t) { EntryOf(t, 256) = {256, 4, {16, 0}}; }, 356,
       "Inconsistency in TIFF directory-entry for tag 256 (illegal count).\r\n" + aborting},
      {"ImageWidth as text", [](TestTiff& t) { EntryOf(t, 256) = {256, 2, {'1', 0}}; }, 356,
       "Inconsistency in TIFF directory-entry for tag 256 (wrong type).\r\n" + aborting},
      {"compression 0", [](TestTiff& t) { EntryOf(t, 259).values = {0}; }, 359,
       "Inconsistency in TIFF directory-entry for tag 259 (illegal value).\r\n" + aborting},
      {"Huffman", [](TestTiff& t) { EntryOf(t, 259).values = {2}; }, 203,
       "Huffman compression: currently not supported\r\nError 3: Unsupported compression\r\n" + aborting},
      {"CCITT 4", [](TestTiff& t) { EntryOf(t, 259).values = {4}; }, 203,
       "CCITT 4 compression: not supported\r\nError 3: Unsupported compression\r\n" + aborting},
      {"photometric 5", [](TestTiff& t) { EntryOf(t, 262).values = {5}; }, 362, ""},
      {"fill order 3", [](TestTiff& t) { EntryOf(t, 266).values = {3}; }, 366, ""},
      {"orientation 9", [](TestTiff& t) { EntryOf(t, 274).values = {9}; }, 374, ""},
      {"no samples", [](TestTiff& t) { EntryOf(t, 277).values = {0}; }, 377, ""},
      {"planar 3", [](TestTiff& t) { EntryOf(t, 284).values = {3}; }, 384, ""},
      {"response unit 6", [](TestTiff& t) { EntryOf(t, 290).values = {6}; }, 390, ""},
      {"resolution unit 4", [](TestTiff& t) { EntryOf(t, 296).values = {4}; }, 396, ""},
      {"grey response curve of 3", [](TestTiff& t) { EntryOf(t, 291).values = {0, 1, 2}; }, 391, ""},
      {"byte counts of another count", [](TestTiff& t) { EntryOf(t, 279).values = {4, 4}; }, 379, ""},
      {"predictor 2", [](TestTiff& t) { EntryOf(t, 317).values = {2}; }, 206,
       "Error 6: Unsupported prediction scheme\r\n" + aborting},
      {"planar after LZW", [](TestTiff& t) {
         // Here the directory has the compression before the planar configuration, so the refusal
         // comes with the planar entry, in a line that names both methods.
         EntryOf(t, 259).values = {5};
         EntryOf(t, 284).values = {2};
       }, 208,
       "LZW and PackBits compression not supported for planar formats\r\n"
       "Error 8: Unsupported compression for planar formats (LZW or PackBits)\r\n" + aborting},
      {"PackBits after planar", [](TestTiff& t) {
         EntryOf(t, 284).values = {2};
         // The copy has to be taken before the removal. Appending it puts the compression behind
         // the planar entry, so now the compression is the one refused and the first line differs,
         // while the code stays 208.
         TestEntry compression = EntryOf(t, 259);
         RemoveEntry(t, 259);
         compression.values = {32773};
         t.entries.push_back(compression);
       }, 208, "PackBits compression: not supported for planar formats\r\n"
               "Error 8: Unsupported compression for planar formats (LZW or PackBits)\r\n" + aborting},
      {"bits differ", [](TestTiff& t) {
         EntryOf(t, 258).values = {4, 2};
         EntryOf(t, 277).values = {2};
       }, 210, "Error 10: Bits per sample not identical for each sample: not supported\r\n" + aborting},
      {"16-bit grey", [](TestTiff& t) { EntryOf(t, 258).values = {16}; }, 207,
       "Error 7: Unsupported color depth (not in [1,4,8,24])\r\n" + aborting},
      {"colour map of another count", [](TestTiff& t) {
         EntryOf(t, 262).values = {3};
         // The planar entry turns the count check on: 1-bit samples need 3 × 2 = 6 values, so 9
         // are refused. Without this entry the same 9 pass, see
         // ColourMapBeforeAnyPlanarConfigurationHasNoCountToKeep.
         EntryOf(t, 284).values = {1};
         EntryOf(t, 320).values = std::vector<uint32_t>(9, 0);
       }, 420, "Inconsistency in TIFF directory-entry for tag 320 (illegal count).\r\n" + aborting},
      {"colour map of bit planes of another count", [](TestTiff& t) {
         EntryOf(t, 258).values = {1, 1};
         EntryOf(t, 262).values = {3};
         EntryOf(t, 277).values = {2};
         EntryOf(t, 284).values = {2};
         // Two planes of one bit form a 2-bit index, so the map needs 3 × 4 = 12 values; 6 would
         // suit a single bit.
         EntryOf(t, 320).values = std::vector<uint32_t>(6, 0);
       }, 420, ""},
  };
  for (const Case& c : cases) {
    TiffPc run;
    TestTiff tiff = SmallBilevel();
    c.change(tiff);
    const pc::ProgramExit exit = ExitOf([&] { run.Parse(tiff.Build()); });
    EXPECT_EQ(exit.code, c.code) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(exit.message, c.message) << c.what;
    }
  }
}

TEST(TiffDirectory, ComputedStripSizeOfAHugeImageIsTheLargestCount) {
  TestTiff tiff = SmallBilevel();
  // 2^31 × 2^31 pixels of one byte are 2^62 bytes, and counted in bits, 2^65, not even 64 bits
  // hold the number. The result has to stop at the largest 32-bit count instead of wrapping to a
  // small one.
  EntryOf(tiff, 256) = {256, 4, {1u << 31}};
  EntryOf(tiff, 257) = {257, 4, {1u << 31}};
  EntryOf(tiff, 258).values = {8};
  RemoveEntry(tiff, 278);
  RemoveEntry(tiff, 279);
  TiffPc run;
  const TiffImage image = run.Parse(tiff.Build());
  EXPECT_EQ(image.stripByteCounts, std::vector<uint32_t>{UINT32_MAX});
}

TEST(TiffDirectory, ColourMapBeforeAnyPlanarConfigurationHasNoCountToKeep) {
  TestTiff tiff = SmallBilevel();
  EntryOf(tiff, 262).values = {3};
  EntryOf(tiff, 320).values = std::vector<uint32_t>(9, 0);
  TiffPc run;
  const TiffImage image = run.Parse(tiff.Build());
  EXPECT_EQ(image.colourMap.size(), 9u);
  EXPECT_EQ(image.planar, 1);
}

TEST(TiffDirectory, CountsTheFileCannotHoldAreRefusedBeforeAnythingIsAllocated) {
  // A file of some hundred bytes that claims four billion strip offsets.
  TestTiff tiff = SmallBilevel();
  // The last number is the claimed count: 4,000,000,000 offsets of 4 bytes would be 16 GB, while
  // the file has under 200 bytes.
  EntryOf(tiff, 273) = {273, 4, {40, 0}, 4000000000};
  const std::vector<uint8_t> file = tiff.Build();
  ASSERT_LT(file.size(), 200u);
  TiffPc run;
  const pc::ProgramExit exit = ExitOf([&] { run.Parse(file); });
  EXPECT_EQ(exit.code, 373);
  EXPECT_EQ(exit.message, "Inconsistency in TIFF directory-entry for tag 273 (illegal count).\r\nAborting ...\r\n");
}

TEST(TiffDirectory, WarningsGoOn) {
  TiffPc run;
  TestTiff tiff = SmallBilevel();
  EntryOf(tiff, 254) = {254, 4, {1}};
  EntryOf(tiff, 292) = {292, 4, {0}};
  EntryOf(tiff, 300).values = {1};
  tiff.entries.push_back({40000, 3, {1}});
  tiff.entries.push_back({33432, 2, {'(', 'c', 0}});  // copyright, taken as 400
  TiffImage image = run.Parse(tiff.Build());
  EXPECT_EQ(run.Output(),
            "In tag 254 a feature is requested, which is not yet supported by\r\nthis program. Ignoring ...\r\n"
            "Warning 3: Unsupported compression\r\nIgnoring ...\r\n"
            "Warning: unknown tag (300) encountered !\r\nProblems may arise.\r\n"
            " >>unknown tag (40000) out of range !<< Warning: unknown tag (402) encountered !\r\n"
            "Problems may arise.\r\n");
  EXPECT_EQ(image.entryTypes[254 - kFirstTiffTag], 4);
  // Slot 400 holds the type of tag 33432, text, and slot 402 that of tag 40000: a tag outside the
  // table is stored under a substitute number, which is why the warning names 402.
  EXPECT_EQ(image.entryTypes[400 - kFirstTiffTag], 2);
  EXPECT_EQ(image.entryTypes[402 - kFirstTiffTag], 3);
  EXPECT_EQ(run.Read(image).bytes, (std::vector<uint8_t>{0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF, 0x81, 0x18}));
}

TEST(TiffDirectory, DefaultsAndComputedSizes) {
  TiffPc run;
  TestTiff tiff = SmallBilevel();
  RemoveEntry(tiff, 258);
  RemoveEntry(tiff, 277);
  // Type 5 is a fraction of two numbers: 1/2 and 1/4 give 0.5 and 0.25.
  EntryOf(tiff, 318) = {318, 5, {1, 2, 1, 4}};
  TiffImage image = run.Parse(tiff.Build());
  EXPECT_EQ(image.samplesPerPixel, 1);
  EXPECT_EQ(image.planar, 1);
  EXPECT_EQ(image.bitsPerSample, std::vector<uint16_t>{1});
  EXPECT_EQ(image.bitsPerPixel, 1);
  EXPECT_EQ(image.rowBytes, 2u);
  EXPECT_EQ(image.whitePoint[0], 0.5);
  EXPECT_EQ(image.whitePoint[1], 0.25);
}

TEST(TiffData, DamagedDataEndsTheProgram) {
  {  // uncompressed rows beyond the end of the file
    TiffPc run;
    TestTiff tiff = SmallBilevel();
    // Three of the four 2-byte rows are there; the read of the last one runs into the end of the
    // file.
    tiff.imageData.resize(6);
    TiffImage image = run.Parse(tiff.Build());
    const pc::ProgramExit exit = ExitOf([&] { run.Read(image); });
    EXPECT_EQ(exit.code, 100);
    EXPECT_EQ(exit.message.rfind("Runtime error 100", 0), 0u) << exit.message;
    EXPECT_EQ(XmsQueryFree(run.xms).totalKb, run.pc.machine.profile().xmsKilobytes);
  }
  for (uint32_t compression : {32773u, 5u}) {  // compressed data that stops inside the second row
    TiffPc run;
    TestTiff tiff = SmallBilevel();
    EntryOf(tiff, 259).values = {compression};
    // Both streams hold exactly one row of two bytes. The LZW bytes are a clear code, two more
    // codes of 9 bits and 5 bits left over; the PackBits bytes are a literal run of two, then a
    // header announcing one more byte that does not come.
    tiff.imageData = compression == 5 ? std::vector<uint8_t>{0x80, 0x1E, 0x04, 0x3C}  // clear, F0, 0F, ...
                                      : std::vector<uint8_t>{0x01, 0xF0, 0x0F, 0x00};
    // The count must fit the new data, so that the strip ends where the data does.
    EntryOf(tiff, 279).values = {uint32_t(tiff.imageData.size())};
    TiffImage image = run.Parse(tiff.Build());
    const pc::ProgramExit exit = ExitOf([&] { run.Read(image); });
    EXPECT_EQ(exit.code, 1) << compression;
    EXPECT_EQ(exit.message, "Error: compressed image data corrupt !\r\nFile: MEMORY.TIF\r\n");
    EXPECT_EQ(run.Beeps(), 1u);
  }
}

// The reader answers a refusal as the failure the program ends with, and gives back the block it
// had taken for the rectangle.
TEST(TiffData, ARefusalIsAnsweredAsAFailureAndTheBlockGivenBack) {
  TiffPc run;
  TestTiff tiff = SmallBilevel();
  EntryOf(tiff, 259).values = {32773u};
  tiff.imageData = {0x01, 0xF0, 0x0F, 0x00};  // stops inside the second row
  EntryOf(tiff, 279).values = {uint32_t(tiff.imageData.size())};
  TiffImage image = run.Parse(tiff.Build());
  uint16_t x1 = 0, y1 = 0;
  pc::Failure failure;
  // Called directly, because Read of TiffPc would turn the failure into a ProgramExit.
  EXPECT_EQ(ReadTiffRegion(run.tk, run.xms, x1, y1, kTiffToEnd, kTiffToEnd, image, failure), kTiffFailed);
  EXPECT_EQ(failure, pc::Failure::InternalError(1, "Error: compressed image data corrupt !\r\nFile: MEMORY.TIF\r\n"));
  EXPECT_EQ(XmsQueryFree(run.xms).totalKb, run.pc.machine.profile().xmsKilobytes);

  TiffImage refused;
  std::vector<uint8_t> bytes = tiff.Build();
  bytes[0] = 'X';  // no byte order
  refused.file = TiffFileInMemory(bytes);
  const std::optional<pc::Failure> parsed = ParseTiff(run.tk, refused);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->code, 2);
  EXPECT_TRUE(parsed->Internal());
}

TEST(TiffRegion, BitPlanesInterleaveTheLastPlaneFirst) {
  // Four planes of 1 bit, a palette index per pixel; 8 × 1 pixels, strips of one row per plane.
  TiffPc run;
  TestTiff tiff;
  tiff.entries = {{256, 3, {8}}, {257, 3, {1}}, {258, 3, {1, 1, 1, 1}}, {259, 3, {1}}, {262, 3, {3}},
                  {273, 4, {0, 0, 0, 0}}, {277, 3, {4}}, {278, 3, {1}}, {279, 4, {1, 1, 1, 1}}, {284, 3, {2}},
                  {320, 3, std::vector<uint32_t>(48, 0)}};
  // The first build, with zero offsets, only shows where the file ends, since the plane bytes are
  // appended there. The offsets are then filled in and the file is built again.
  std::vector<uint8_t> file = tiff.Build();
  const uint32_t data = uint32_t(file.size());
  file.insert(file.end(), {0b10000000, 0b01000000, 0b00100000, 0b00010001});  // planes 0..3
  EntryOf(tiff, 273).values = {data, data + 1, data + 2, data + 3};
  std::vector<uint8_t> rebuilt = tiff.Build();
  // Holds because the offsets change their values but not their number; otherwise they would point
  // beside the planes.
  ASSERT_EQ(rebuilt.size(), data);
  rebuilt.insert(rebuilt.end(), file.begin() + data, file.end());
  TiffImage image = run.Parse(rebuilt);
  const Block block = run.Read(image);
  EXPECT_EQ(block.rowBits, 32);
  // Pixel 0: plane 0 set -> 0001; pixel 1: plane 1 -> 0010; pixel 2: 0100; pixel 3: 1000; pixel 7: 1000.
  EXPECT_EQ(block.bytes, (std::vector<uint8_t>{0x12, 0x48, 0x00, 0x08}));
}

TEST(TiffRegion, MoreThanFourPlanesOrStripsThatDoNotDivideAreRefused) {
  TiffPc run;
  TestTiff tiff = SmallBilevel();
  EntryOf(tiff, 258).values = {1, 1, 1, 1};
  EntryOf(tiff, 277).values = {4};
  EntryOf(tiff, 284).values = {2};
  // Five strips cannot be divided among four planes. The directory alone passes, since offsets and
  // byte counts agree in number; the refusal comes from Read.
  EntryOf(tiff, 273).values = {testing::kImageDataOffset, 0, 0, 0, 0};
  EntryOf(tiff, 279).values = {8, 8, 8, 8, 8};
  TiffImage image = run.Parse(tiff.Build());
  const pc::ProgramExit exit = ExitOf([&] { run.Read(image); });
  EXPECT_EQ(exit.code, 242);
  EXPECT_EQ(exit.message, "Error 42: Uknown support-error (42)\r\nAborting ...\r\n");
}

}  // namespace
}  // namespace printing
