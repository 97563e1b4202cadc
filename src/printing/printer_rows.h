// The printer drivers take rows of one bit per pixel, 1 for a dot of ink. These turn the rows that
// ReadTiffRegion left in a block into such rows: bilevel images as they are (min-is-black ones
// inverted), grey, colour and palette images by their lightness through an ordered 8 × 8 dither,
// so pure black and pure white stay exact (text and lines keep sharp edges) and flat colours of a
// logo become an even pattern.
#pragma once

#include <cstdint>

#include "printing/tiff.h"
#include "printing/xms.h"

namespace printing {

// Replaces the block (rows of rowBits bits) by a block of printer rows and returns its handle;
// the old block is freed unless it is returned as it is. rowBits becomes the pixel count. When the
// extended memory is too small for the new block: kTiffTooLittleMemory, the old block kept.
int32_t PrinterRows(XmsAccess& xms, const TiffImage& image, uint16_t handle, uint16_t& rowBits, uint16_t rows);

// How dark a pixel is, 0 (white, no ink) to 255 (black), from its samples as the block holds them.
uint8_t Darkness(const TiffImage& image, const uint8_t* row, uint32_t pixel);

}  // namespace printing
