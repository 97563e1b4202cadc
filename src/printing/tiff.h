// The TIFF letterhead reader: has the first image file directory decoded (formats/tiff_format.h),
// shows what the decoding noticed, refuses what it cannot print with numbered messages, and reads a
// rectangle of the image, decompressed and aligned to its first pixel, into one block of extended
// memory.
//
// Messages go to standard output as lines; a refusal is answered as a failure (pc::Failure) with
// the message and exit code the program ends with: structure errors 1..11, entry errors tag + 100,
// support errors number + 200; a read beyond the file is the run-time error of the read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/tiff_format.h"
#include "pc/failure.h"
#include "printing/tiff_data.h"
#include "printing/xms.h"
#include "toolkit/toolkit.h"

namespace printing {

inline constexpr uint16_t kFirstTiffTag = formats::tiff::kFirstTag, kLastTiffTag = formats::tiff::kLastTag;
using formats::tiff::kRowsPerStripNotGiven;

// The description of the first directory (formats/tiff_format.h) and the file it came from.
struct TiffImage : formats::TiffDirectory {
  TiffFile file;
};

// Opens stem + ".TIF" and parses it into the image; a file that cannot be opened leaves width and
// length 0. The failure when the file is refused.
std::optional<pc::Failure> OpenTiff(toolkit::Toolkit& tk, std::string_view stem, TiffImage& image);
// Parses the header and the first directory of the image's file; the failure when it is refused.
std::optional<pc::Failure> ParseTiff(toolkit::Toolkit& tk, TiffImage& image);

inline constexpr int32_t kTiffRegionEmpty = -1;
inline constexpr int32_t kTiffTooLittleMemory = -2;
inline constexpr int32_t kTiffReadUnfinished = -3;
inline constexpr int32_t kTiffFailed = -4;  // refused; the failure says why
inline constexpr uint16_t kTiffToEnd = 65535;

// Reads columns x1..x2 of rows y1..y2 (clamped to the image) into a new extended-memory block and
// returns its handle, or kTiffRegionEmpty / kTiffTooLittleMemory, or kTiffFailed with `failure`
// set (the block given back). On return x1 holds the length of one block row in bits and y1 the
// number of rows; a row takes (x1 + 7) div 8 bytes.
int32_t ReadTiffRegion(toolkit::Toolkit& tk, XmsAccess& xms, uint16_t& x1, uint16_t& y1, uint16_t x2, uint16_t y2,
                       TiffImage& image, pc::Failure& failure);

}  // namespace printing
