#include "printing/tiff_data.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace printing {

TiffFile TiffFileInMemory(std::span<const uint8_t> bytes, std::string name) {
  TiffFile file;
  file.bytes = bytes;
  file.size = bytes.size();
  file.name = std::move(name);
  return file;
}

bool ReadTiffBytes(TiffFile& file, uint64_t offset, void* buffer, size_t count) {
  if (offset > file.size || count > file.size - offset) return false;
  if (count == 0) return true;
  if (file.host.IsOpen()) return file.host.ReadExactAt(offset, buffer, count);
  std::memcpy(buffer, file.bytes.data() + offset, count);
  return true;
}

std::span<const uint8_t> TiffBytesAt(TiffFile& file, uint64_t offset, uint64_t count) {
  if (offset >= file.size) return {};
  count = std::min(count, file.size - offset);
  if (!file.host.IsOpen()) return file.bytes.subspan(size_t(offset), size_t(count));
  constexpr size_t kPiece = 32768;
  if (offset < file.cacheStart || offset >= file.cacheStart + file.cache.size()) {
    file.cache.resize(size_t(std::min<uint64_t>(kPiece, file.size - offset)));
    file.cacheStart = offset;
    if (!file.host.ReadExactAt(offset, file.cache.data(), file.cache.size())) {
      file.cache.clear();
      return {};
    }
  }
  const size_t at = size_t(offset - file.cacheStart);
  return std::span<const uint8_t>(file.cache).subspan(at, size_t(std::min<uint64_t>(count, file.cache.size() - at)));
}

StripReader::StripReader(TiffFile& file, uint64_t offset, uint64_t byteCount)
    : file_(file), next_(offset), end_(offset > file.size ? offset : offset + std::min(byteCount, file.size - offset)) {}

bool StripReader::Load() {
  if (next_ >= end_) return false;
  const std::span<const uint8_t> piece = TiffBytesAt(file_, next_, end_ - next_);
  if (piece.empty()) {
    end_ = next_;
    return false;
  }
  next_ += piece.size();
  cursor_ = piece.data();
  limit_ = cursor_ + piece.size();
  return true;
}

bool StripReader::Take(size_t n, uint8_t* out) {
  while (n > 0) {
    if (cursor_ == limit_ && !Load()) return false;
    const size_t piece = std::min(n, Available());
    std::memcpy(out, cursor_, piece);
    cursor_ += piece;
    out += piece;
    n -= piece;
  }
  return true;
}

namespace {

// Copies and fills in steps of eight bytes where the row has room for the bytes after the end;
// the next control writes over them.
void CopyRun(uint8_t* out, const uint8_t* in, size_t count, size_t room) {
  if ((count + 7) / 8 * 8 > room) {
    std::memcpy(out, in, count);
    return;
  }
  for (size_t i = 0; i < count; i += 8) std::memcpy(out + i, in + i, 8);
}

void FillRun(uint8_t* out, uint8_t value, size_t count, size_t room) {
  if ((count + 7) / 8 * 8 > room) {
    std::memset(out, value, count);
    return;
  }
  const uint64_t word = 0x0101010101010101ull * value;
  for (size_t i = 0; i < count; i += 8) std::memcpy(out + i, &word, 8);
}

}  // namespace

bool DecodePackBitsRow(StripReader& strip, std::span<uint8_t> row) {
  size_t filled = 0;
  while (filled < row.size()) {
    // Most controls lie with their bytes, rounded up to eight, in the piece at hand: no checks
    // of the piece's end.
    if (strip.Available() > 1 + 136) {
      const uint8_t* p = strip.Cursor();
      const int n = int8_t(p[0]);
      const size_t room = row.size() - filled;
      if (n >= 0) {
        if (size_t(n) + 1 > room) return false;
        CopyRun(row.data() + filled, p + 1, size_t(n) + 1, room);
        filled += size_t(n) + 1;
        strip.Skip(size_t(n) + 2);
      } else if (n != -128) {
        if (size_t(1 - n) > room) return false;
        FillRun(row.data() + filled, p[1], size_t(1 - n), room);
        filled += size_t(1 - n);
        strip.Skip(2);
      } else {
        strip.Skip(1);
      }
      continue;
    }
    const int control = strip.Next();
    if (control < 0) return false;
    const int n = int8_t(control);
    if (n == -128) continue;
    if (n >= 0) {
      if (size_t(n) + 1 > row.size() - filled || !strip.Take(size_t(n) + 1, row.data() + filled)) return false;
      filled += size_t(n) + 1;
    } else {
      const int b = strip.Next();
      if (b < 0 || size_t(1 - n) > row.size() - filled) return false;
      std::memset(row.data() + filled, b, size_t(1 - n));
      filled += size_t(1 - n);
    }
  }
  return true;
}

LzwDecoder::LzwDecoder() {
  for (size_t i = 0; i < 256; ++i) {
    TableEntry& entry = table_[i];
    entry.length = 1;
    entry.first = entry.last = uint8_t(i);
    entry.bytes = uint64_t(i);
    entry.repeated = true;
  }
}

void LzwDecoder::Start() {
  Reset();
  bits_ = 0;
  bitCount_ = 0;
  ended_ = false;
  pendingStart_ = pendingEnd_ = 0;
}

void LzwDecoder::Reset() {
  nextFree_ = kFirstFree;
  width_ = 9;
  previous_ = -1;
}

namespace {

// The next code of `width` bits from the bit buffer; -1 when the strip ends. The decoder keeps
// the strip's position in `cursor` and `limit` while it decodes a row, since the bytes it writes
// could otherwise be the reader's own as far as the compiler knows.
struct CodeSource {
  StripReader& strip;
  const uint8_t* cursor;
  const uint8_t* limit;

  explicit CodeSource(StripReader& s) : strip(s), cursor(s.Cursor()), limit(s.Cursor() + s.Available()) {}
  ~CodeSource() { strip.Skip(size_t(cursor - strip.Cursor())); }

  int Next(uint32_t& bits, int& bitCount, int width) {
    if (bitCount < width) {
      if (limit - cursor >= 2) {
        // Two bytes at once: with fewer than 12 bits left the buffer holds at most 27.
        bits = (bits << 16) | uint32_t(cursor[0]) << 8 | cursor[1];
        cursor += 2;
        bitCount += 16;
      } else if (!Refill(bits, bitCount, width)) {
        return -1;
      }
    }
    bitCount -= width;
    return int(bits >> bitCount) & ((1 << width) - 1);
  }

  bool Refill(uint32_t& bits, int& bitCount, int width) {
    strip.Skip(size_t(cursor - strip.Cursor()));
    bool ok = true;
    while (bitCount < width && ok) {
      const int b = strip.Next();
      ok = b >= 0;
      if (ok) {
        bits = (bits << 8) | uint32_t(b);
        bitCount += 8;
      }
    }
    cursor = strip.Cursor();
    limit = cursor + strip.Available();
    return ok;
  }
};

// The first `count` bytes of a short string into `out`, byte i from bits 8i.
inline void StoreBytes(uint8_t* out, uint64_t bytes, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bytes, count);
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(bytes >> (8 * i));
  }
}

// Early change: the encoder widens its codes one entry before the table needs it, so the width
// grows as soon as the next free entry is the last of the width.
inline void Widen(int nextFree, int& width) {
  if (nextFree + 1 == (1 << width) && width < 12) ++width;
}

}  // namespace

int LzwDecoder::ReadCode(StripReader& strip) { return CodeSource(strip).Next(bits_, bitCount_, width_); }

void LzwDecoder::SplitString(int code, std::span<uint8_t> row, size_t& filled) {
  const size_t length = table_[size_t(code)].length;
  if (table_[size_t(code)].repeated) {
    std::memset(pending_.data(), table_[size_t(code)].last, length);
  } else {
    for (size_t i = length; i-- > 0;) {
      pending_[i] = table_[size_t(code)].last;
      code = table_[size_t(code)].prefix;
    }
  }
  const size_t room = row.size() - filled;
  std::memcpy(row.data() + filled, pending_.data(), room);
  filled = row.size();
  pendingStart_ = room;
  pendingEnd_ = length;
}

LzwDecoder::Result LzwDecoder::DecodeRow(StripReader& strip, std::span<uint8_t> row) {
  size_t filled = std::min(pendingEnd_ - pendingStart_, row.size());
  std::memcpy(row.data(), pending_.data() + pendingStart_, filled);
  pendingStart_ += filled;
  // The decoder's state in locals for the loop over the codes of the row.
  uint32_t bits = bits_;
  int bitCount = bitCount_, width = width_, nextFree = nextFree_, previous = previous_;
  bool ended = ended_;
  Result result = Result::Row;
  CodeSource source(strip);
  while (filled < row.size()) {
    int code = ended ? -1 : source.Next(bits, bitCount, width);
    if (code == kClear) {
      nextFree = kFirstFree;
      width = 9;
      previous = -1;
      continue;
    }
    if (code == kEnd) {
      ended = true;
      continue;
    }
    // Outside the table: after a clear only the single bytes are in it.
    if (code < 0 || code > (previous < 0 ? 255 : nextFree)) {
      result = Result::Corrupt;
      break;
    }
    if (previous >= 0 && nextFree < kTableSize) {
      const TableEntry& before = table_[size_t(previous)];
      TableEntry& added = table_[size_t(nextFree)];
      added.prefix = uint16_t(previous);
      added.length = uint16_t(before.length + 1);
      added.first = before.first;
      added.last = code == nextFree ? before.first : table_[size_t(code)].first;
      added.repeated = before.repeated && added.last == before.first;
      if (added.length <= kShortString) added.bytes = before.bytes | uint64_t(added.last) << (8 * before.length);
      ++nextFree;
      Widen(nextFree, width);
    }
    previous = code;
    const TableEntry& entry = table_[size_t(code)];
    const size_t length = entry.length;
    const size_t room = row.size() - filled;
    uint8_t* out = row.data() + filled;
    if (length <= kShortString) {
      // Eight bytes at once where the row has room; the bytes after the string are written over
      // by the strings that follow.
      if (room >= kShortString) {
        StoreBytes(out, entry.bytes, kShortString);
      } else if (length <= room) {
        StoreBytes(out, entry.bytes, length);
      } else {
        SplitString(code, row, filled);
        break;
      }
      filled += length;
      continue;
    }
    if (length > room) {
      SplitString(code, row, filled);
      break;
    }
    filled += length;
    if (entry.repeated && length >= 16) {  // shorter ones are quicker byte by byte
      std::memset(out, entry.last, length);
      continue;
    }
    for (size_t i = length; i-- > 0;) {
      const TableEntry& e = table_[size_t(code)];
      out[i] = e.last;
      code = e.prefix;
    }
  }
  ended_ = ended;
  bits_ = bits;
  bitCount_ = bitCount;
  width_ = width;
  nextFree_ = nextFree;
  previous_ = previous;
  return result;
}

std::string LzwDecoder::FinishStrip(StripReader& strip) {
  if (ended_ || pendingStart_ < pendingEnd_) return "";
  int code = ReadCode(strip);
  while (code == kClear) {
    Reset();
    code = ReadCode(strip);
  }
  if (code != kEnd) return "";
  ended_ = true;
  const uint32_t unused = bits_ & ((1u << bitCount_) - 1);  // the buffer keeps used bits above these
  if (unused == 0) return "";
  char line[96];
  std::snprintf(line, sizeof line, "Warning: EoI and ShiftReg=$%08x (last %d bits not yet used)\r\n", unsigned(unused),
                bitCount_);
  return line;
}

}  // namespace printing
