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

int StripReader::Refill() {
  if (next_ >= end_) return -1;
  const size_t count = size_t(std::min<uint64_t>(chunk_.size(), end_ - next_));
  if (!ReadTiffBytes(file_, next_, chunk_.data(), count)) {
    end_ = next_;
    return -1;
  }
  next_ += count;
  filled_ = count;
  position_ = 1;
  return chunk_[0];
}

bool DecodePackBitsRow(StripReader& strip, std::span<uint8_t> row) {
  size_t filled = 0;
  while (filled < row.size()) {
    const int control = strip.Next();
    if (control < 0) return false;
    const int n = int8_t(control);
    if (n == -128) continue;
    if (n >= 0) {
      if (size_t(n) + 1 > row.size() - filled) return false;
      for (int i = 0; i <= n; ++i) {
        const int b = strip.Next();
        if (b < 0) return false;
        row[filled++] = uint8_t(b);
      }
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
  for (int i = 0; i < 256; ++i) {
    length_[i] = 1;
    first_[i] = last_[i] = uint8_t(i);
  }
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

int LzwDecoder::ReadCode(StripReader& strip) {
  // Early change: the encoder widens its codes one entry before the table needs it.
  if (nextFree_ + 1 == (1 << width_) && width_ < 12) ++width_;
  while (bitCount_ < width_) {
    const int b = strip.Next();
    if (b < 0) return -1;
    bits_ = (bits_ << 8) | uint32_t(b);
    bitCount_ += 8;
  }
  bitCount_ -= width_;
  const int code = int(bits_ >> bitCount_) & ((1 << width_) - 1);
  bits_ &= (1u << bitCount_) - 1;
  return code;
}

void LzwDecoder::AppendString(int code, std::span<uint8_t> row, size_t& filled) {
  const size_t length = length_[code];
  const size_t room = row.size() - filled;
  uint8_t* out = length <= room ? row.data() + filled : pending_.data();
  for (size_t i = length; i-- > 0;) {
    out[i] = last_[code];
    code = prefix_[code];
  }
  if (length <= room) {
    filled += length;
    return;
  }
  std::memcpy(row.data() + filled, pending_.data(), room);
  filled = row.size();
  pendingStart_ = room;
  pendingEnd_ = length;
}

LzwDecoder::Result LzwDecoder::DecodeRow(StripReader& strip, std::span<uint8_t> row) {
  size_t filled = std::min(pendingEnd_ - pendingStart_, row.size());
  std::memcpy(row.data(), pending_.data() + pendingStart_, filled);
  pendingStart_ += filled;
  while (filled < row.size()) {
    if (ended_) return Result::Corrupt;
    const int code = ReadCode(strip);
    if (code < 0) return Result::Corrupt;
    if (code == kClear) {
      Reset();
      continue;
    }
    if (code == kEnd) {
      ended_ = true;
      continue;
    }
    if (previous_ < 0) {
      if (code > 255) return Result::Corrupt;
    } else {
      if (code > nextFree_) return Result::Corrupt;
      if (nextFree_ < kTableSize) {
        prefix_[nextFree_] = uint16_t(previous_);
        first_[nextFree_] = first_[previous_];
        last_[nextFree_] = code == nextFree_ ? first_[previous_] : first_[code];
        length_[nextFree_] = uint16_t(length_[previous_] + 1);
        ++nextFree_;
      }
    }
    AppendString(code, row, filled);
    previous_ = code;
  }
  return Result::Row;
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
  const uint32_t unused = bits_ & ((1u << bitCount_) - 1);
  if (unused == 0) return "";
  char line[96];
  std::snprintf(line, sizeof line, "Warning: EoI and ShiftReg=$%08x (last %d bits not yet used)\r\n", unsigned(unused),
                bitCount_);
  return line;
}

}  // namespace printing
