// The bytes of a TIFF file and the decoders of its compressed strips. The file is outside input:
// every read is checked against its size, and a decoder never writes beyond the row it is given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/files.h"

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
// runs over one strip: Start() before its first row, then one DecodeRow per row; strings that
// run over the end of a row continue in the next.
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
  int ReadCode(StripReader& strip);
  void Reset();
  // The string of a code that does not fit into the rest of the row: the rest of it is kept.
  void SplitString(int code, std::span<uint8_t> row, size_t& filled);

  // A string is its prefix's string and one more byte; all of an entry in one place, so that
  // following a string back to its first byte touches one entry per byte.
  struct TableEntry {
    uint16_t prefix = 0;
    uint16_t length = 0;
    uint8_t first = 0;
    uint8_t last = 0;
    bool repeated = false;  // one byte over and over (the white of a letterhead): written at once
    uint64_t bytes = 0;  // the whole string when it is this short, as most are: byte i at bits 8i
  };
  static constexpr size_t kShortString = 8;
  std::array<TableEntry, kTableSize> table_{};
  int nextFree_ = kFirstFree, width_ = 9, previous_ = -1;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  bool ended_ = false;
  // Bytes of the last string that did not fit into the previous row.
  std::array<uint8_t, kTableSize> pending_{};
  size_t pendingStart_ = 0, pendingEnd_ = 0;
};

}  // namespace printing
