#include "tools/pdf/drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/pdf/printer_stream.h"

namespace pdf {
namespace {

using namespace std::string_literals;

// Compares with the reference image of the same name; DOBRANA_UPDATE_REFERENCES=1 writes it
// anew from this renderer (look at it before committing it).
void ExpectReference(const GrayImage& image, const std::string& name) {
  std::string path = std::string(PDF_REFERENCES) + "/" + name + ".png";
  if (const char* update = std::getenv("DOBRANA_UPDATE_REFERENCES"); update && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(image, path));
    return;
  }
  std::optional<GrayImage> reference = ReadPng(path);
  ASSERT_TRUE(reference) << "no reference image " << path;
  ASSERT_EQ(reference->width, image.width);
  ASSERT_EQ(reference->height, image.height);
  int differing = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) differing += image.pixels[i] != reference->pixels[i];
  EXPECT_EQ(differing, 0) << name << ": pixels differ; the rendering is written to /tmp/" << name << ".png";
  if (differing) WritePng(image, "/tmp/" + name + ".png");
}

int Ink(const GrayImage& image, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ink += 255 - image.At(x, y);
  }
  return ink;
}

// A view of the printer's origin onwards, at 10 pixels per character column and 20 per line.
View Grid(int columns, int lines) {
  View view;
  view.dotsPerInchX = 100;
  view.dotsPerInchY = 120;
  view.left = 0;
  view.top = 0;
  view.width = columns * 10;
  view.height = lines * 20;
  return view;
}

TEST(Drawing, EveryCodePage437GlyphInItsCell) {
  // 16 lines of 16 characters, each followed by a blank; ESC ( ^ prints codes 0 to 31 as well.
  std::string stream;
  for (int row = 0; row < 16; ++row) {
    std::string line;
    for (int column = 0; column < 16; ++column) line += std::string(1, char(row * 16 + column)) + " ";
    stream += "\x1B(^"s + char(line.size()) + '\0' + line + "\r\n";
  }
  Page sheet = InterpretPrinterStream(stream)[0];
  GrayImage image = RenderSheet(sheet, Grid(32, 16));
  for (int code = 0; code < 256; ++code) {
    int x = (code % 16) * 2 * 10;
    int y = (code / 16) * 20;
    bool blank = code == 0 || code == ' ' || code == 0xFF;
    EXPECT_EQ(Ink(image, x, y, x + 10, y + 20) > 0, !blank) << "code " << code;
    // Box and block characters reach the cell's edges; nothing reaches the middle of the next.
    EXPECT_EQ(Ink(image, x + 13, y, x + 17, y + 20), 0) << "after code " << code;
  }
  ExpectReference(image, "cp437");
}

TEST(Drawing, BoxCharactersOfNeighbouringLinesMeet) {
  GrayImage image = RenderSheet(InterpretPrinterStream("\xC9\xCD\xBB\r\n\xBA \xBA\r\n\xC8\xCD\xBC")[0], Grid(3, 3));
  // The double line of the left side runs through all three lines without a gap.
  for (int y = 11; y < 49; ++y) EXPECT_GT(Ink(image, 0, y, 10, y + 1), 0) << "row " << y;
}

TEST(Drawing, ALetterWithBoldAndUnderline) {
  std::string letter =
      "          Ferienwohnungen am See\r\n\r\n"
      "          Sehr geehrte Frau M\x81ller,\r\n"
      "          wir best\x84tigen Ihre \x1B" "EReservierung\x1B" "F vom \x1B-\x01" "1.7.\x1B-\x00 bis 14.7.\r\n"s;
  Page sheet = InterpretPrinterStream(letter)[0];
  GrayImage image = RenderSheet(sheet, Grid(60, 5));
  ExpectReference(image, "letter");
  // Bold ink is heavier than the same word printed plainly; the underline is under its word only.
  GrayImage plain = RenderSheet(InterpretPrinterStream("\r\n\r\n\r\n          wir best\x84tigen Ihre Reservierung")[0], Grid(60, 5));
  EXPECT_GT(Ink(image, 310, 60, 430, 80), Ink(plain, 310, 60, 430, 80) * 11 / 10);
  auto underlineRow = [&](int x0, int x1) {
    int best = 0;
    for (int y = 78; y < 80; ++y) best = std::max(best, Ink(image, x0, y, x1, y + 1) / (x1 - x0));
    return best;
  };
  EXPECT_GT(underlineRow(480, 520), 100);  // under "1.7."
  EXPECT_LT(underlineRow(530, 590), 30);   // under "bis 14"
}

TEST(Drawing, DotsAtTheirOwnResolutionArePixels) {
  // 9-pin dots of 1/60 by 1/72 inch, a checker board with a frame: drawn at 60 by 72 dots per
  // inch, each dot is exactly one black pixel.
  std::string columns;
  for (int c = 0; c < 40; ++c) columns += char(c == 0 || c == 39 ? 0xFF : (c % 2 ? 0xAA : 0x55) | 0x81);
  std::string stream = "\r\n\x1BK"s + char(40) + '\0' + columns;
  Page sheet = InterpretPrinterStream(stream, PrinterOptions{Pins::k9})[0];
  ASSERT_EQ(sheet.images.size(), 1u);
  const DotImage& dots = sheet.images[0];
  View view;
  view.dotsPerInchX = 60;
  view.dotsPerInchY = 72;
  view.left = dots.x - 2 * dots.dotWidth;
  view.top = dots.y - 2 * dots.dotHeight;
  view.width = dots.width + 4;
  view.height = dots.height + 4;
  GrayImage image = RenderSheet(sheet, view);
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      bool dot = x >= 2 && y >= 2 && x < dots.width + 2 && y < dots.height + 2 && dots.Dot(x - 2, y - 2);
      ASSERT_EQ(image.At(x, y), dot ? 0 : 255) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pdf
