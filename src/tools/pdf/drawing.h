// Drawing the printed sheets with cairo: into a PDF document, or into a grey image of any
// resolution (the tests look at those), through one drawing routine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pdf/page.h"

typedef struct _cairo cairo_t;

namespace pdf {

// Draws one sheet; the context's user space is the sheet in points, its top left corner at 0, 0.
// Text is set in DejaVu Sans Mono, each character in its cell of the printer's pitch.
void DrawSheet(cairo_t* cr, const Page& sheet);

// Writes the sheets as an A4 PDF document through `write`; false when a write failed.
using ByteSink = std::function<bool(std::string_view)>;
bool WritePdf(const std::vector<Page>& sheets, const ByteSink& write);

// A part of a sheet at a resolution: the region from (left, top) in printer units, width by
// height pixels.
struct View {
  double dotsPerInchX = 100;
  double dotsPerInchY = 100;
  Units left = -kLeftEdge;
  Units top = -kTopEdge;
  int width = 0;
  int height = 0;
};
View WholeSheet(double dotsPerInch);

// 8-bit grey, 0 black, 255 white, row by row.
struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  friend bool operator==(const GrayImage&, const GrayImage&) = default;
};

GrayImage RenderSheet(const Page& sheet, const View& view);
bool WritePng(const GrayImage& image, const std::string& path);
std::optional<GrayImage> ReadPng(const std::string& path);

}  // namespace pdf
