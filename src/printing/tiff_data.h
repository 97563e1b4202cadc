// The bytes of a TIFF file and the decoders of its compressed strips. The file is outside input:
// every read is checked against its size, and a decoder never writes beyond the row it is given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/dos_files.h"

namespace printing {

// The image file: open on the host, or bytes already in memory (tests, fuzzing).
struct TiffFile {
  pc::File host;
  std::span<const uint8_t> bytes;
  uint64_t size = 0;
  std::string name;
  // The last piece read from the host for the strip decoders: the strips of a file follow each
  // other, so one read serves many of them.
  std::vector<uint8_t> cache;
  uint64_t cacheStart = 0;
};

TiffFile TiffFileInMemory(std::span<const uint8_t> bytes, std::string name = "MEMORY.TIF");
// False when the bytes do not all lie within the file or the read fails.
bool ReadTiffBytes(TiffFile& file, uint64_t offset, void* buffer, size_t count);
// Up to `count` bytes from `offset` on, as many as one piece holds; empty at the end of the file
// or when the read fails. Valid until the next call.
std::span<const uint8_t> TiffBytesAt(TiffFile& file, uint64_t offset, uint64_t count);

// The data of one strip, read sequentially in pieces; the strip ends at its byte count or at the
// end of the file, whichever comes first. One reader at a time reads a file.
class StripReader {
 public:
  StripReader(TiffFile& file, uint64_t offset, uint64_t byteCount);
  // The next byte, or -1 at the end of the strip.
  int Next() { return cursor_ < limit_ || Load() ? *cursor_++ : -1; }
  // The next n bytes into `out`; false when the strip ends before.
  bool Take(size_t n, uint8_t* out);
  // The bytes of the current piece not yet taken, for decoders that take several at once.
  size_t Available() const { return size_t(limit_ - cursor_); }
  const uint8_t* Cursor() const { return cursor_; }
  void Skip(size_t n) { cursor_ += n; }

 private:
  bool Load();
  TiffFile& file_;
  uint64_t next_, end_;
  const uint8_t* cursor_ = nullptr;
  const uint8_t* limit_ = nullptr;
};

// Decodes one PackBits row; false when the codes do not produce exactly the row's bytes.
bool DecodePackBitsRow(StripReader& strip, std::span<uint8_t> row);

// TIFF LZW (most significant bit first, with the early change of the code width). One decoder
// runs over one strip: Start() before its first row, then one DecodeRow per row. The decoder
// works ahead a few kilobytes of the strip at a time and hands out the rows from there; what it
// finds wrong ahead only matters when a row needs the bytes behind it.
class LzwDecoder {
 public:
  enum class Result { Row, Corrupt };
  LzwDecoder();
  void Start();
  Result DecodeRow(StripReader& strip, std::span<uint8_t> row);
  // After the strip's last row: reads the end code if it follows and returns the warning line
  // about unused non-zero bits that came with it ("" for none).
  std::string FinishStrip(StripReader& strip);

 private:
  static constexpr int kClear = 256, kEnd = 257, kFirstFree = 258, kTableSize = 4096;
  static constexpr size_t kShortString = 8;
  // The length of the clear and end codes, so that they leave the quick path with the long strings.
  static constexpr uint16_t kControlLength = 0xFFFF;
  // Bytes decoded ahead at a time; the buffer has room behind them for the longest string and
  // for the eight bytes a short string is written with.
  static constexpr size_t kAhead = 4096;

  // A string is its prefix's string and one more byte. Most strings are short and written as one
  // word; a long one keeps its first eight bytes and is followed back through its prefixes for
  // the rest, one entry per byte. Entries are set when they are added (the table is not cleared:
  // a decoder is made for every image).
  struct TableEntry {
    uint64_t bytes;   // the first eight bytes (all, when shorter), byte i at bits 8i
    uint16_t length;  // kControlLength for the clear and end codes
    // Only for strings longer than eight bytes:
    uint16_t prefix;
    uint8_t last;
    bool repeated;  // one byte over and over (the white of a letterhead)
  };

  // The code bits not yet used, the next one at the top; `avail` of them are valid. The buffer
  // is filled with whole bytes, so the bits of the byte in use are avail % 8.
  struct Bits {
    uint64_t buffer = 0;
    int avail = 0;
  };
  // Why the decoding of the strip stopped: its end code, or a code that is not in the table or
  // not in the strip.
  enum class Stop { None, End, Broken };

  static Bits Refill(StripReader& strip, Bits bits, int width);
  int ReadCode(StripReader& strip);
  void Reset();
  void AddEntry(int code);
  void WriteString(int code, uint8_t* out) const;
  // Decodes the next bytes of the strip into the buffer, from its start.
  void Fill(StripReader& strip);
  // The codes of one width after a string, until `target`, the next width, a clear code, a stop,
  // or a code for the careful way. Returns where the buffer goes on and why it stopped.
  enum class Quick { Target, Wider, Clear, End, Careful };
  struct QuickResult {
    uint8_t* out;
    Quick reason;
  };
  template <int kWidth>
  QuickResult QuickCodes(StripReader& strip, uint8_t* out, const uint8_t* target);
  // One code the careful way: the first after a clear, or one the quick path stopped at.
  uint8_t* CarefulCode(StripReader& strip, uint8_t* out);

  // One more entry than codes: once the table is full, the entry a code would add goes there.
  std::array<TableEntry, kTableSize + 1> table_;
  int nextFree_ = kFirstFree, width_ = 9, previous_ = -1;
  Bits bits_;
  Stop stop_ = Stop::None;
  Bits bitsAtEnd_;  // just after the end code
  std::array<uint8_t, kAhead + kTableSize + kShortString> decoded_;
  size_t decodedStart_ = 0, decodedEnd_ = 0;
};

}  // namespace printing
