// The letterhead of every kind of driver, printed by the program's own driver code from the
// driver files of the installation diskette, rendered from the printer's bytes: at the resolution
// the graphic is printed with (60 band columns by 32 image pixels per inch) every pixel of the
// picture is the pixel of its TIFF image.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "letter_fixture.h"
#include "formats/printer_configuration_format.h"
#include "printing/letterhead.h"
#include "printing/print_letter.h"
#include "printing/xms.h"
#include "tools/pdf/drawing.h"
#include "tools/pdf/printer_stream.h"

namespace pdf {
namespace {

// A bilevel image, ink where `ink` says so, stored with LZW as a drawing program writes it.
void WriteTiff(const std::string& path, uint32_t width, uint32_t length, const std::function<bool(uint32_t, uint32_t)>& ink) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<uint8_t> row((width + 7) / 8);
  for (uint32_t y = 0; y < length; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t x = 0; x < width; ++x)
      if (ink(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
  }
  TIFFClose(tiff);
}

// Letters of solid strokes, a frame and a diagonal: every kind of edge a letterhead has.
bool Letterhead(uint32_t x, uint32_t y) {
  bool frame = x < 2 || y < 2 || x > 157 || y > 437;
  bool strokes = (x / 9 + y / 13) % 4 == 0 && (x % 9) < 5;
  bool diagonal = (x * 3 + 7 > y / 3) && (x * 3 < y / 3 + 7);
  return frame || strokes || diagonal;
}

struct Kind {
  uint8_t type;
  const char* stem;
  Pins pins;
  int lineEndsBefore;  // the start sequence's line end moves the paper on a line (no reverse feed)
};

class LetterheadPdf : public letters::testing::LetterTest, public testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    LetterTest::SetUp();
    xms = printing::XmsInit(pc.machine);
  }
  printing::XmsAccess xms;
  printing::PrinterDriverLayer drivers;
};

TEST_P(LetterheadPdf, EveryPixelOfTheImageIsPrintedWhereItBelongs) {
  const Kind& kind = GetParam();
  const uint32_t width = 160, length = 440;  // 20 bands of 1/4 inch, 440 columns of 1/60 inch
  const uint16_t offset = 15, linesBefore = 2;
  for (const char* suffix : {".DRV", ".OVL"}) {
    std::filesystem::copy_file(std::string(DIST_DIR) + "/" + kind.stem + suffix, std::string(kind.stem) + suffix);
  }
  WriteTiff("RESERV.TIF", width, length, Letterhead);
  printing::GraphicsPrinter g{tk, xms, drivers};
  ASSERT_FALSE(printing::PrintGraphic(g, "RESERV", offset, linesBefore, kind.type, 64).failure);
  std::vector<Page> sheets = InterpretPrinterStream(Printed(), PrinterOptions{kind.pins});
  ASSERT_EQ(sheets.size(), 1u);

  // Image row k from the bottom is band column offset + k across; image column x is pixel x down.
  View view;
  view.dotsPerInchX = 60;
  view.dotsPerInchY = 32;
  view.left = 0;
  view.top = (linesBefore + kind.lineEndsBefore) * kLineUnits;
  view.width = int(offset + length) + 20;
  view.height = int(width) + 16;
  GrayImage picture = RenderSheet(sheets[0], view);
  int wrong = 0;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      int k = x - offset;
      bool ink = k >= 0 && k < int(length) && y < int(width) && Letterhead(uint32_t(y), length - 1 - uint32_t(k));
      if ((picture.At(x, y) < 128) != ink && ++wrong <= 5) ADD_FAILURE() << kind.stem << " pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0) << kind.stem;
  // Nothing above the graphic: the lines before it are empty.
  View above = view;
  above.top = -kTopEdge;
  above.height = int((view.top + kTopEdge) * 32 / kUnitsPerInch);
  GrayImage blank = RenderSheet(sheets[0], above);
  EXPECT_EQ(std::count(blank.pixels.begin(), blank.pixels.end(), 255), std::ptrdiff_t(blank.pixels.size())) << kind.stem;
}

INSTANTIATE_TEST_SUITE_P(Drivers, LetterheadPdf,
                         testing::Values(Kind{1, "EPSON8", Pins::k9, 0}, Kind{2, "EPSON24", Pins::k24, 0},
                                         Kind{3, "HP", Pins::k24, 0}, Kind{5, "EPSONBJ", Pins::k24, 1}),
                         [](const testing::TestParamInfo<Kind>& p) { return std::string(p.param.stem); });

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LetterPdf : public letters::testing::LetterTest {};

// The reservation letter of the diskette's sample templates and printer settings, with a
// letterhead on a 24-pin printer, through dobrana-pdf --out: the PDF has the text of the letter.
TEST_F(LetterPdf, TheSampleReservationLetterWithItsLetterhead) {
  const std::string dist = DIST_DIR;
  for (const char* file : {"RESERV.APT", "EPSON24.DRV", "EPSON24.OVL"}) std::filesystem::copy_file(dist + "/" + file, file);
  std::optional<formats::PrinterConfiguration> settings = formats::DecodePrinterConfiguration(ReadFile(dist + "/DRUCKER.KNF"));
  ASSERT_TRUE(settings);
  printers = *settings;
  Profile().graphicsType = 2;
  printers.graphicPositions[0] = {5, 1};
  WriteFiles();
  WriteTiff("RESERV.TIF", 48, 400, Letterhead);
  printing::XmsAccess xms = printing::XmsInit(pc.machine);
  printing::PrinterDriverLayer drivers;
  printing::GraphicsPrinter g{tk, xms, drivers};
  ASSERT_TRUE(printing::PrintLetter(g, *addressFile, "RESERV", stay, 0));

  std::ofstream("letter.prn", std::ios::binary) << Printed();
  Shell("'" + std::string(DOBRANA_PDF_BIN) + "' --out brief-%Y.pdf < letter.prn");
  std::string pdf = "brief-" + Shell("date +%Y").substr(0, 4) + ".pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string info = Shell("pdfinfo " + pdf);
  EXPECT_EQ(std::atoi(info.c_str() + info.find("Pages:") + 6), 1) << info;
  std::string text = Shell("pdftotext -layout " + pdf + " -");
  for (const char* expected : {"[Haus]", "[Straße]", "[PLZ Ort]", "Anna Berg", "Hauptstr. 1",
                               "12345 Dorf", "Ihre Reservierung", "Sehr geehrte Frau Berg !", "12.3.1997",
                               "Mit freundlichen Grüßen"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
  }
  // The letterhead is on the sheet too: a picture as well as the text.
  std::vector<Page> sheets = InterpretPrinterStream(Printed());
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_FALSE(sheets[0].images.empty());
}

}  // namespace
}  // namespace pdf
