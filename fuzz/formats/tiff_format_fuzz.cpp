// Arbitrary bytes as a TIFF file: the directory decodes without reading outside the bytes, and a
// directory it accepts describes strips the image reader can walk.
#include <cstdint>
#include <span>

#include "formats/tiff_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const formats::TiffReading reading = formats::DecodeTiff(formats::TiffSourceOf(std::span(data, size)));
  if (reading.error) return 0;
  const formats::TiffDirectory& d = reading.directory;
  const bool planes = d.planar == formats::tiff::kSeparatePlanes;
  if (d.stripOffsets.size() != d.stripCount || d.stripByteCounts.size() != d.stripCount) __builtin_trap();
  if (d.samplesPerPixel < 1 || (d.planar != formats::tiff::kContiguous && !planes)) __builtin_trap();
  if (d.bitsPerPixel != 1 && d.bitsPerPixel != 4 && d.bitsPerPixel != 8 && d.bitsPerPixel != 24) __builtin_trap();
  const uint64_t strips = d.stripsPerImage, rows = d.rowsPerStrip;
  if (strips == 0 || (strips - 1) * rows >= d.length || d.length > strips * rows) __builtin_trap();
  if (strips * (planes ? uint64_t(d.samplesPerPixel) : 1) > d.stripCount) __builtin_trap();
  return 0;
}
