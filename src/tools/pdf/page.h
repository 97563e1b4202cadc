// The printed sheets of a printer byte stream, as marks on A4 paper: runs of code page 437 text and
// dot images at the resolution they were printed with. The interpreter builds them, the drawing
// code turns them into PDF or PNG; neither knows about the other's details.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdf {

// Positions are integral in 1/10800 inch: every unit the printers count in (1/60, 1/72, 1/120,
// 1/180, 1/216, 1/300, 1/360, 1/600, 1/720 inch) is a whole number of them, so no feed drifts.
using Units = int64_t;
inline constexpr Units kUnitsPerInch = 10800;

// The A4 sheet and where the printer puts its first character, as a dot-matrix printer does with a
// cut sheet: 1/8 inch from the left edge, the first line 1/3 inch below the top edge. A page holds
// 67 lines of 1/6 inch; the next one goes on the next sheet.
inline constexpr double kSheetWidthPoints = 210.0 / 25.4 * 72.0;
inline constexpr double kSheetHeightPoints = 297.0 / 25.4 * 72.0;
inline constexpr Units kLeftEdge = kUnitsPerInch / 8;
inline constexpr Units kTopEdge = kUnitsPerInch / 3;
inline constexpr Units kLineUnits = kUnitsPerInch / 6;
inline constexpr Units kFormLength = 67 * kLineUnits;
// The head cannot print past the sheet: 1/8 inch short of its right edge.
inline constexpr Units kPrintableWidth = Units(210.0 / 25.4 * double(kUnitsPerInch)) - 2 * kLeftEdge;

enum class Script : uint8_t { kNormal, kSuper, kSub };

struct TextStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  uint8_t widthScale = 1;   // 2 for double width
  uint8_t heightScale = 1;  // 2 for double height
  Script script = Script::kNormal;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Characters printed one after another, each `advance` units to the right of the one before, in
// a cell `width` units wide (narrower than the advance when the printer adds space between
// characters). x and y are relative to the printer's origin; y is the top of the character cell.
struct TextRun {
  Units x = 0;
  Units y = 0;
  Units advance = 0;
  Units width = 0;
  TextStyle style;
  std::string cp437;
};

// Dots of one resolution, row by row, 1 bit per dot, the leftmost dot in bit 7; (x, y) is the
// top left corner of the first dot, relative to the printer's origin. A dot is dotWidth by
// dotHeight units (180 by 150 for the 60 by 72 dots per inch of a 9-pin head, for instance).
struct DotImage {
  Units x = 0;
  Units y = 0;
  Units dotWidth = 180;
  Units dotHeight = 150;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;

  size_t Stride() const { return size_t(width + 7) / 8; }
  bool Dot(int column, int row) const {
    return (dots[size_t(row) * Stride() + size_t(column) / 8] >> (7 - column % 8)) & 1;
  }
};

struct Page {
  std::vector<TextRun> text;
  std::vector<DotImage> images;
};

}  // namespace pdf
