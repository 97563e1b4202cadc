#include "printing/tiff_data.h"

#include <algorithm>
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

StripReader::StripReader(TiffFile& file, uint64_t offset, uint64_t byteCount)
    : file_(file), next_(offset), end_(offset > file.size ? offset : offset + std::min(byteCount, file.size - offset)) {}

bool StripReader::Load() {
  if (next_ >= end_) return false;
  const size_t count = size_t(std::min<uint64_t>(chunk_.size(), end_ - next_));
  if (!ReadTiffBytes(file_, next_, chunk_.data(), count)) {
    end_ = next_;
    return false;
  }
  next_ += count;
  filled_ = count;
  position_ = 0;
  return true;
}

bool StripReader::Take(size_t n, uint8_t* out) {
  while (n > 0) {
    if (position_ == filled_ && !Load()) return false;
    const size_t piece = std::min(n, filled_ - position_);
    std::memcpy(out, chunk_.data() + position_, piece);
    position_ += piece;
    out += piece;
    n -= piece;
  }
  return true;
}

bool DecodePackBitsRow(StripReader& strip, std::span<uint8_t> row) {
  size_t filled = 0;
  while (filled < row.size()) {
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

void LzwDecoder::Start() {
  for (int i = 0; i < 256; ++i) table_[i] = {0, 1, uint8_t(i), uint8_t(i)};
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

// The next code of `width` bits from the bit buffer, refilled byte by byte; -1 when the strip ends.
inline int NextCode(StripReader& strip, uint32_t& bits, int& bitCount, int width) {
  while (bitCount < width) {
    const int b = strip.Next();
    if (b < 0) return -1;
    bits = (bits << 8) | uint32_t(b);
    bitCount += 8;
  }
  bitCount -= width;
  return int(bits >> bitCount) & ((1 << width) - 1);
}

// Early change: the encoder widens its codes one entry before the table needs it.
inline void Widen(int nextFree, int& width) {
  if (nextFree + 1 == (1 << width) && width < 12) ++width;
}

}  // namespace

int LzwDecoder::ReadCode(StripReader& strip) {
  Widen(nextFree_, width_);
  return NextCode(strip, bits_, bitCount_, width_);
}

void LzwDecoder::SplitString(int code, std::span<uint8_t> row, size_t& filled) {
  const size_t length = table_[code].length;
  for (size_t i = length; i-- > 0;) {
    pending_[i] = table_[code].last;
    code = table_[code].prefix;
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
  Result result = Result::Row;
  while (filled < row.size()) {
    if (ended_) {
      result = Result::Corrupt;
      break;
    }
    Widen(nextFree, width);
    int code = NextCode(strip, bits, bitCount, width);
    if (code < 0) {
      result = Result::Corrupt;
      break;
    }
    if (code == kClear) {
      nextFree = kFirstFree;
      width = 9;
      previous = -1;
      continue;
    }
    if (code == kEnd) {
      ended_ = true;
      continue;
    }
    if (previous < 0) {
      if (code > 255) {
        result = Result::Corrupt;
        break;
      }
    } else {
      if (code > nextFree) {
        result = Result::Corrupt;
        break;
      }
      if (nextFree < kTableSize) {
        const TableEntry& before = table_[previous];
        const uint8_t last = code == nextFree ? before.first : table_[code].first;
        table_[nextFree] = {uint16_t(previous), uint16_t(before.length + 1), last, before.first};
        ++nextFree;
      }
    }
    previous = code;
    const size_t length = table_[code].length;
    if (length > row.size() - filled) {
      SplitString(code, row, filled);
      break;
    }
    uint8_t* out = row.data() + filled;
    for (size_t i = length; i-- > 0;) {
      const TableEntry& entry = table_[code];
      out[i] = entry.last;
      code = entry.prefix;
    }
    filled += length;
  }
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
