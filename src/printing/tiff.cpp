#include "printing/tiff.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "pc/cp437.h"
#include "toolkit/screen.h"

namespace printing {
namespace {

// ---- Messages

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

void Write(toolkit::Toolkit& tk, std::string_view text) { tk.machine.WriteStandardOutput(text); }

std::string StructureText(int n) {
  static constexpr std::array<std::string_view, 12> kTexts = {
      "",
      "Not a TIFF file: Wrong ID",
      "Not a TIFF file: Illegal byte-order type",
      "StripAnz mismatch (more strips in file than expected)",
      "Both GrayResponseCurve (291) and ColorResponseCurve (301) defined",
      "Number of strips undefined",
      "Number of rows per strip undefined",
      "No strip offset defined (image-data unreachable)",
      "No strip sizes defined (image-data unreachable)",
      "Inconsistent strip-pattern (line-strip mismatch)",
      "No photometric interpretation specified",
      "Photometric interpretation mismatch",
  };
  return n >= 0 && n < int(kTexts.size()) ? std::string(kTexts[size_t(n)]) : "unknown error !";
}

std::string SupportText(int s) {
  static constexpr std::array<std::string_view, 11> kTexts = {
      "",
      "Image is of a not yet supported format !",
      "Extended TIFF: More than one IFD - ignoring all but first",
      "Unsupported compression",
      "Unsupported bit order (lsb)",
      "Unsupported orientation (not portrait)",
      "Unsupported prediction scheme",
      "Unsupported color depth (not in [1,4,8,24])",
      "Unsupported compression for planar formats (LZW or PackBits)",
      "Unknown compression",
      "Bits per sample not identical for each sample: not supported",
  };
  if (s >= 1 && s < int(kTexts.size())) return std::string(kTexts[size_t(s)]);
  return "Uknown support-error (" + std::to_string(s) + ")";
}

// A refusal found deep in the decoding: it unwinds to the reader's entry (ParseTiff,
// ReadTiffRegion), which answers its failure; the decode loops stay free of error returns.
struct Refusal {
  pc::Failure failure;
};

[[noreturn]] void Fail(int code, std::string message) { throw Refusal{pc::Failure::InternalError(code, std::move(message))}; }

[[noreturn]] void StructureError(int n) {
  Fail(n, Line("Error " + std::to_string(n) + ": " + StructureText(n) + " !"));
}

[[noreturn]] void EntryError(int tag, std::string_view kind) {
  Fail(tag + 100, Line("Inconsistency in TIFF directory-entry for tag " + std::to_string(tag) + " (" +
                       std::string(kind) + ").") +
                      Line("Aborting ..."));
}

constexpr std::string_view kIllegalCount = "illegal count", kWrongType = "wrong type", kIllegalValue = "illegal value";

[[noreturn]] void SupportError(int s, std::string_view before = {}) {
  Fail(s + 200, std::string(before) + Line("Error " + std::to_string(s) + ": " + SupportText(s)) + Line("Aborting ..."));
}

void SupportWarning(toolkit::Toolkit& tk, int s) {
  Write(tk, Line("Warning " + std::to_string(s) + ": " + SupportText(s)) + Line("Ignoring ..."));
}

void UnsupportedFeature(toolkit::Toolkit& tk, int tag) {
  Write(tk, Line("In tag " + std::to_string(tag) + " a feature is requested, which is not yet supported by") +
                Line("this program. Ignoring ..."));
}

// Strip data that does not decode into the rows the directory announces; the file is named, as
// any of the letterheads may be the one.
[[noreturn]] void CorruptImageData(toolkit::Toolkit& tk, const TiffImage& image) {
  toolkit::Beep(tk);
  Fail(1, Line("Error: compressed image data corrupt !") + Line("File: " + pc::Utf8ToCp437(image.file.name)));
}

[[noreturn]] void ReadFailure(const TiffImage& image) {
  throw Refusal{pc::Failure::FileOperation(pc::kDiskReadError, "read", image.file.name)};
}

void Read(TiffImage& image, uint64_t offset, void* buffer, size_t count) {
  if (!ReadTiffBytes(image.file, offset, buffer, count)) ReadFailure(image);
}

using namespace formats::tiff;

// ---- What the decoding of the directory noticed and why it stopped

void ShowWarning(toolkit::Toolkit& tk, const formats::TiffWarning& warning) {
  using Kind = formats::TiffWarning::Kind;
  switch (warning.kind) {
    case Kind::kUnsupportedFeature: UnsupportedFeature(tk, warning.number); return;
    case Kind::kSupport: SupportWarning(tk, warning.number); return;
    case Kind::kUnknownTag:
      Write(tk, Line("Warning: unknown tag (" + std::to_string(warning.number) + ") encountered !") +
                    Line("Problems may arise."));
      return;
    case Kind::kTagOutOfRange: Write(tk, " >>unknown tag (" + std::to_string(warning.number) + ") out of range !<< "); return;
    case Kind::kStripSizesGuessed:
      Write(tk, Line("Undefined strip sizes, but only one strip in file: trying imagesize"));
      for (int i = 0; i < 3; ++i) toolkit::Beep(tk);
      return;
  }
}

std::string_view CompressionLine(formats::TiffError::Detail detail) {
  using Detail = formats::TiffError::Detail;
  switch (detail) {
    case Detail::kHuffman: return "Huffman compression: currently not supported";
    case Detail::kCcitt3: return "CCITT 3 compression: not supported";
    case Detail::kCcitt4: return "CCITT 4 compression: not supported";
    case Detail::kLzwPlanar: return "LZW compression: not supported for planar formats";
    case Detail::kPackBitsPlanar: return "PackBits compression: not supported for planar formats";
    case Detail::kPlanarCompressed: return "LZW and PackBits compression not supported for planar formats";
    case Detail::kNone: break;
  }
  return {};
}

[[noreturn]] void Refuse(const TiffImage& image, const formats::TiffError& error) {
  using Kind = formats::TiffError::Kind;
  using Entry = formats::TiffError::Entry;
  switch (error.kind) {
    case Kind::kStructure: StructureError(error.number);
    case Kind::kEntry:
      EntryError(error.number, error.entry == Entry::kWrongType      ? kWrongType
                               : error.entry == Entry::kIllegalValue ? kIllegalValue
                                                                     : kIllegalCount);
    case Kind::kSupport: {
      const std::string_view line = CompressionLine(error.detail);
      SupportError(error.number, line.empty() ? std::string() : Line(line));
    }
    case Kind::kRead:
    case Kind::kNone: break;
  }
  ReadFailure(image);
}

// ---- Reading a rectangle

constexpr std::array<uint8_t, 8> kLastByteMasks{0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

// The columns of the rectangle within a stored row (of one plane for separate planes).
struct RowSlice {
  uint64_t startByte = 0;
  unsigned shift = 0;
  uint64_t bitCount = 0;     // bits of the rectangle's row in one plane
  uint64_t bytesToRead = 0;  // stored bytes that hold them
};

// Moves the slice's bits to the start of `out` ((bits + 7) div 8 bytes); the last byte keeps only
// the slice's bits.
void AlignRow(const uint8_t* in, size_t inBytes, unsigned shift, uint64_t bits, std::span<uint8_t> out) {
  if (shift == 0) {
    std::copy_n(in, out.size(), out.data());
  } else {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = uint8_t(in[i] << shift | (i + 1 < inBytes ? in[i + 1] >> (8 - shift) : 0));
  }
  out.back() &= kLastByteMasks[bits % 8];
}

bool Bit(const uint8_t* row, uint64_t i) { return row[i / 8] >> (7 - i % 8) & 1; }

// One pixel after the other with a sample of each plane: bit planes (one bit per plane) the last
// plane first, as a palette index; wider samples in plane order, as a contiguous file has them.
void InterleavePlanes(const std::vector<std::vector<uint8_t>>& planes, unsigned sampleBits, uint64_t pixels,
                      std::span<uint8_t> out) {
  std::fill(out.begin(), out.end(), 0);
  const size_t count = planes.size();
  uint64_t outBit = 0;
  for (uint64_t pixel = 0; pixel < pixels; ++pixel) {
    for (size_t k = 0; k < count; ++k) {
      const auto& plane = planes[sampleBits == 1 ? count - 1 - k : k];
      for (unsigned b = 0; b < sampleBits; ++b, ++outBit)
        if (Bit(plane.data(), pixel * sampleBits + b)) out[outBit / 8] |= uint8_t(0x80 >> (outBit % 8));
    }
  }
}

uint32_t StripOf(const TiffImage& image, uint32_t row, uint32_t plane) {
  return plane * image.stripsPerImage + row / image.rowsPerStrip;
}

// Bytes a strip's data can hold before the file ends.
uint64_t StripBytesInFile(const TiffImage& image, uint32_t strip) {
  const uint64_t offset = image.stripOffsets[strip];
  return offset >= image.file.size ? 0 : std::min<uint64_t>(image.stripByteCounts[strip], image.file.size - offset);
}

// The most bytes `bytes` of compressed data can decode to.
uint64_t MostDecodedBytes(uint16_t compression, uint64_t bytes) {
  if (compression == kPackBits) return bytes * 64;  // two bytes repeat one 128 times
  // LZW: a code of at least 9 bits; the string of the n-th code after a clear is at most n bytes
  // long, and no string is longer than the table.
  const uint64_t codes = bytes * 8 / 9;
  return codes * std::min<uint64_t>(codes, 4096);
}

// Refuses, before anything is allocated, rows that the file cannot hold.
void CheckRowsInFile(toolkit::Toolkit& tk, const TiffImage& image, uint32_t y1, uint32_t y2, const RowSlice& slice) {
  const uint32_t planes = image.planar == 2 ? uint32_t(image.samplesPerPixel) : 1;
  uint64_t available = 0;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    for (uint32_t row = y1; row <= y2;) {
      const uint32_t strip = StripOf(image, row, plane);
      if (strip >= image.stripCount) {
        toolkit::Beep(tk);
        StructureError(3);
      }
      const uint32_t rowInStrip = row % image.rowsPerStrip;
      const uint32_t lastRow = uint32_t(std::min<uint64_t>(y2, uint64_t(row) - rowInStrip + image.rowsPerStrip - 1));
      if (image.compression == 1) {
        const uint64_t end = uint64_t(image.stripOffsets[strip]) + uint64_t(lastRow % image.rowsPerStrip) * image.rowBytes +
                             slice.startByte + slice.bytesToRead;
        if (end > image.file.size) ReadFailure(image);
      } else {
        available += StripBytesInFile(image, strip);
      }
      if (lastRow == y2) break;
      row = lastRow + 1;
    }
  }
  if (image.compression != 1 && MostDecodedBytes(image.compression, available) < uint64_t(y2 - y1 + 1) * image.rowBytes)
    CorruptImageData(tk, image);
}

// Rows y1..y2 of a file without compression, the wanted bytes of each row read straight from its
// strip; whole rows come in runs of up to a transfer area at a time.
void CopyUncompressedRows(TiffImage& image, uint32_t y1, uint32_t y2, const RowSlice& slice, uint64_t outRowBytes,
                          XmsBlockWriter& out) {
  const uint32_t planes = image.planar == 2 ? uint32_t(image.samplesPerPixel) : 1;
  const bool wholeRows = planes == 1 && slice.shift == 0 && slice.bytesToRead == image.rowBytes &&
                         image.rowBytes <= kXmsTransferBytes;
  std::vector<std::vector<uint8_t>> planeRows(planes, std::vector<uint8_t>(slice.bytesToRead));
  std::vector<std::vector<uint8_t>> aligned(planes > 1 ? planes : 0, std::vector<uint8_t>((slice.bitCount + 7) / 8));
  std::vector<uint8_t> row(outRowBytes);
  for (uint32_t y = y1; y <= y2;) {
    const uint32_t rowInStrip = y % image.rowsPerStrip;
    if (wholeRows) {
      const uint64_t most = std::min<uint64_t>(uint64_t(y2 - y) + 1, kXmsTransferBytes / image.rowBytes);
      const uint64_t start = image.stripOffsets[StripOf(image, y, 0)] + uint64_t(rowInStrip) * image.rowBytes;
      uint64_t rows = std::min<uint64_t>(uint64_t(image.rowsPerStrip) - rowInStrip, most);
      // Strips that follow each other in the file are read as one.
      while (rows < most && (y + rows) % image.rowsPerStrip == 0 &&
             image.stripOffsets[StripOf(image, uint32_t(y + rows), 0)] == start + rows * image.rowBytes)
        rows = std::min<uint64_t>(rows + image.rowsPerStrip, most);
      std::span<uint8_t> room = out.Next(size_t(rows * image.rowBytes));
      Read(image, start, room.data(), room.size());
      for (uint64_t i = 1; i <= rows; ++i) room[i * image.rowBytes - 1] &= kLastByteMasks[slice.bitCount % 8];
      y += uint32_t(rows);
      continue;
    }
    for (uint32_t plane = 0; plane < planes; ++plane) {
      Read(image, image.stripOffsets[StripOf(image, y, plane)] + uint64_t(rowInStrip) * image.rowBytes + slice.startByte,
           planeRows[plane].data(), planeRows[plane].size());
      if (planes > 1) AlignRow(planeRows[plane].data(), planeRows[plane].size(), slice.shift, slice.bitCount, aligned[plane]);
    }
    if (planes > 1)
      InterleavePlanes(aligned, image.bitsPerSample[0], slice.bitCount / image.bitsPerSample[0], row);
    else
      AlignRow(planeRows[0].data(), planeRows[0].size(), slice.shift, slice.bitCount, row);
    out.Append(row);
    ++y;
  }
}

std::unique_ptr<LzwDecoder> NewLzwDecoder() {
  try {
    return std::make_unique<LzwDecoder>();
  } catch (const std::bad_alloc&) {
    Fail(2, Line("Out of memory !"));
  }
}

// Rows y1..y2 of a PackBits or LZW file. Every strip is decoded from its start (an LZW strip is a
// stream of its own that begins with a clear code); rows before y1 are decoded and dropped.
void DecodeCompressedRows(toolkit::Toolkit& tk, TiffImage& image, uint32_t y1, uint32_t y2, const RowSlice& slice,
                          uint64_t outRowBytes, XmsBlockWriter& out) {
  // Whole rows are decoded straight into the transfer area.
  const bool wholeRows = slice.shift == 0 && slice.bytesToRead == image.rowBytes && image.rowBytes <= kXmsTransferBytes;
  std::vector<uint8_t> stored(wholeRows && y1 % image.rowsPerStrip == 0 ? 0 : image.rowBytes);
  std::vector<uint8_t> row(wholeRows ? 0 : outRowBytes);
  std::unique_ptr<LzwDecoder> lzw = image.compression == kLzw ? NewLzwDecoder() : nullptr;
  std::optional<StripReader> strip;
  for (uint32_t y = y1 - y1 % image.rowsPerStrip; y <= y2; ++y) {
    const uint32_t rowInStrip = y % image.rowsPerStrip;
    if (rowInStrip == 0 || !strip) {
      const uint32_t s = StripOf(image, y, 0);
      strip.emplace(image.file, image.stripOffsets[s], image.stripByteCounts[s]);
      if (lzw) lzw->Start();
    }
    const std::span<uint8_t> target = wholeRows && y >= y1 ? out.Next(size_t(image.rowBytes)) : std::span(stored);
    const bool ok = lzw ? lzw->DecodeRow(*strip, target) == LzwDecoder::Result::Row : DecodePackBitsRow(*strip, target);
    if (!ok) CorruptImageData(tk, image);
    if (lzw && (rowInStrip + 1 == image.rowsPerStrip || y + 1 == image.length))
      if (std::string warning = lzw->FinishStrip(*strip); !warning.empty()) Write(tk, warning);
    if (y < y1) continue;
    if (wholeRows) {
      target.back() &= kLastByteMasks[slice.bitCount % 8];
      continue;
    }
    AlignRow(stored.data() + slice.startByte, size_t(slice.bytesToRead), slice.shift, slice.bitCount, row);
    out.Append(row);
  }
}


void Parse(toolkit::Toolkit& tk, TiffImage& image) {
  formats::TiffReading reading = formats::DecodeTiff(formats::TiffSource{
      image.file.size, [&image](uint64_t offset, std::span<uint8_t> out) {
        return ReadTiffBytes(image.file, offset, out.data(), out.size());
      }});
  static_cast<formats::TiffDirectory&>(image) = std::move(reading.directory);
  for (const formats::TiffWarning& warning : reading.warnings) ShowWarning(tk, warning);
  if (reading.error) Refuse(image, reading.error);
}

int32_t ReadRegion(toolkit::Toolkit& tk, XmsAccess& xms, uint16_t& x1, uint16_t& y1, uint16_t x2, uint16_t y2,
                   TiffImage& image, uint16_t& allocated);

}  // namespace

std::optional<pc::Failure> ParseTiff(toolkit::Toolkit& tk, TiffImage& image) {
  try {
    Parse(tk, image);
  } catch (const Refusal& refusal) {
    return refusal.failure;
  }
  return std::nullopt;
}

std::optional<pc::Failure> OpenTiff(toolkit::Toolkit& tk, std::string_view stem, TiffImage& image) {
  image = TiffImage{};
  image.file.host = tk.machine.files().Open(std::string(stem) + ".TIF", pc::File::Mode::Read);
  image.file.name = image.file.host.path();
  if (!image.file.host.IsOpen()) return std::nullopt;
  const auto size = image.file.host.Size();
  if (!size) {
    image.file.host.Close();
    return std::nullopt;
  }
  image.file.size = *size;
  return ParseTiff(tk, image);
}

int32_t ReadTiffRegion(toolkit::Toolkit& tk, XmsAccess& xms, uint16_t& x1, uint16_t& y1, uint16_t x2, uint16_t y2,
                       TiffImage& image, pc::Failure& failure) {
  uint16_t allocated = 0;
  try {
    return ReadRegion(tk, xms, x1, y1, x2, y2, image, allocated);
  } catch (const Refusal& refusal) {
    // The block of a rectangle that could not be read is given back.
    if (allocated != 0) XmsFree(xms, allocated);
    failure = refusal.failure;
    return kTiffFailed;
  }
}

namespace {

int32_t ReadRegion(toolkit::Toolkit& tk, XmsAccess& xms, uint16_t& x1, uint16_t& y1, uint16_t x2, uint16_t y2,
                   TiffImage& image, uint16_t& allocated) {
  if ((image.planar == 1 && image.compression != 1 && image.compression != kLzw && image.compression != kPackBits) ||
      (image.planar == 2 && image.compression != 1))
    SupportError(3);
  if (x1 >= x2 || y1 >= y2) return kTiffRegionEmpty;
  // A rectangle that starts beyond the image is empty too.
  uint32_t lastColumn = std::min<uint32_t>(x2, image.width - 1);
  uint32_t lastRow = std::min<uint32_t>(y2, image.length - 1);
  if (image.width == 0 || image.length == 0 || x1 > lastColumn || y1 > lastRow) return kTiffRegionEmpty;

  const uint32_t planes = image.planar == 2 ? uint32_t(image.samplesPerPixel) : 1;
  if (planes > 1 && (image.stripCount % planes != 0 || planes > 4)) SupportError(42);
  const uint64_t sampleBits = image.planar == 2 ? image.bitsPerSample[0] : image.bitsPerPixel;
  // The row length in bits and the row count go back in 16 bits: the rectangle ends where they
  // still fit.
  lastColumn = uint32_t(std::min<uint64_t>(lastColumn, x1 + 65535 / (sampleBits * planes) - 1));
  lastRow = std::min<uint32_t>(lastRow, y1 + 65534u);
  const uint64_t pixels = lastColumn - x1 + 1;
  RowSlice slice;
  const uint64_t startBit = x1 * sampleBits;
  slice.startByte = startBit / 8;
  slice.shift = unsigned(startBit % 8);
  slice.bitCount = pixels * sampleBits;
  slice.bytesToRead = (slice.bitCount + slice.shift + 7) / 8;
  const uint64_t outBits = slice.bitCount * planes;
  const uint64_t outRowBytes = (outBits + 7) / 8;
  const uint32_t rows = lastRow - y1 + 1;

  CheckRowsInFile(tk, image, y1, lastRow, slice);
  // LZW rows are decoded one at a time like the others, so the block holds just the rectangle.
  const uint64_t kilobytes = (rows * outRowBytes + 1023) / 1024;
  if (kilobytes > XmsLargestFreeBlock(xms)) return kTiffTooLittleMemory;
  const uint16_t handle = XmsAllocate(xms, uint16_t(kilobytes));
  if (xms.XmsError != 0) XmsReportError(xms);
  allocated = handle;

  XmsBlockWriter out(xms, handle);
  if (image.compression == 1)
    CopyUncompressedRows(image, y1, lastRow, slice, outRowBytes, out);
  else
    DecodeCompressedRows(tk, image, y1, lastRow, slice, outRowBytes, out);
  out.Flush();
  x1 = uint16_t(outBits);
  y1 = uint16_t(rows);
  return handle;
}

}  // namespace
}  // namespace printing
