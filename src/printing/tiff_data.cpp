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

namespace {

// The first `count` bytes of a short string into `out`, byte i from bits 8i.
inline void StoreBytes(uint8_t* out, uint64_t bytes, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bytes, count);
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(bytes >> (8 * i));
  }
}

// Eight bytes of the strip as one number, the first byte on top.
inline uint64_t LoadBigEndian64(const uint8_t* in) {
  uint64_t word;
  std::memcpy(&word, in, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// The next free entry at which the code width grows: early change, the encoder widens one entry
// before the table needs it. At 12 bits the table is full one entry beyond the last.
constexpr int WidenAt(int width) { return width < 12 ? (1 << width) - 1 : 4096 + 1; }

}  // namespace

LzwDecoder::LzwDecoder() {
  for (size_t i = 0; i < 256; ++i) table_[i] = TableEntry{uint64_t(i), 1, 0, uint8_t(i), true};
  table_[kClear] = table_[kEnd] = TableEntry{0, kControlLength, 0, 0, false};
}

void LzwDecoder::Start() {
  Reset();
  bits_ = Bits{};
  ended_ = false;
  pendingStart_ = pendingEnd_ = 0;
}

void LzwDecoder::Reset() {
  nextFree_ = kFirstFree;
  width_ = 9;
  previous_ = -1;
}

LzwDecoder::Bits LzwDecoder::Refill(StripReader& strip, Bits bits, int width) {
  while (bits.avail < width) {
    const int b = strip.Next();
    if (b < 0) break;
    bits.buffer |= uint64_t(b) << (56 - bits.avail);
    bits.avail += 8;
  }
  return bits;
}

int LzwDecoder::ReadCode(StripReader& strip) {
  if (bits_.avail < width_) bits_ = Refill(strip, bits_, width_);
  if (bits_.avail < width_) return -1;
  const int code = int(bits_.buffer >> (64 - width_));
  bits_.buffer <<= width_;
  bits_.avail -= width_;
  return code;
}

// The previous string and the first byte of the code's (of the previous string itself when the
// code is the next free entry, which is why the entry's first word is written before it is read).
void LzwDecoder::AddEntry(int code) {
  const TableEntry& before = table_[size_t(previous_)];
  TableEntry& added = table_[size_t(nextFree_)];
  const uint64_t bytes = before.bytes;
  const size_t length = before.length;
  added.bytes = bytes;
  const uint8_t last = uint8_t(table_[size_t(code)].bytes);
  added.length = uint16_t(length + 1);
  if (length < kShortString) {
    added.bytes = bytes | uint64_t(last) << (8 * length);
  } else {
    added.prefix = uint16_t(previous_);
    added.last = last;
    added.repeated = (length == kShortString ? bytes == (bytes & 0xFF) * kEveryByte && last == uint8_t(bytes >> 56)
                                             : before.repeated && last == before.last);
  }
  if (++nextFree_ >= WidenAt(width_)) {
    if (nextFree_ > kTableSize)
      nextFree_ = kTableSize;
    else
      ++width_;
  }
}

void LzwDecoder::WriteString(int code, uint8_t* out, size_t length) const {
  const TableEntry& entry = table_[size_t(code)];
  if (length <= kShortString) {
    StoreBytes(out, entry.bytes, length);
    return;
  }
  if (entry.repeated) {
    std::memset(out, uint8_t(entry.bytes), length);
    return;
  }
  StoreBytes(out, entry.bytes, kShortString);
  for (size_t i = length; i-- > kShortString;) {
    const TableEntry& e = table_[size_t(code)];
    out[i] = e.last;
    code = e.prefix;
  }
}

void LzwDecoder::SplitString(int code, uint8_t* out, size_t room) {
  const size_t length = table_[size_t(code)].length;
  WriteString(code, pending_.data(), length);
  std::memcpy(out, pending_.data(), room);
  pendingStart_ = room;
  pendingEnd_ = length;
}

uint8_t* LzwDecoder::SlowCode(StripReader& strip, uint8_t* out, uint8_t* end) {
  if (ended_) return nullptr;
  const int code = ReadCode(strip);
  if (code == kClear) {
    Reset();
    return out;
  }
  if (code == kEnd) {
    ended_ = true;  // before the row is complete
    return nullptr;
  }
  // Outside the table: after a clear only the single bytes are in it.
  if (code < 0 || code > (previous_ < 0 ? 255 : nextFree_)) return nullptr;
  if (previous_ >= 0) AddEntry(code);
  previous_ = code;
  const size_t length = table_[size_t(code)].length;
  const size_t room = size_t(end - out);
  if (length > room) {
    SplitString(code, out, room);
    return end;
  }
  WriteString(code, out, length);
  return out + length;
}

// The same steps as SlowCode and AddEntry with the state in locals, which the bytes written
// through `out` cannot reach, and the width fixed.
template <int kWidth>
LzwDecoder::QuickStop LzwDecoder::QuickCodes(StripReader& strip, uint8_t* out, uint8_t* end) {
  TableEntry* const table = table_.data();
  uint64_t buffer = bits_.buffer;
  int avail = bits_.avail;
  const TableEntry* before = table + previous_;
  TableEntry* added = table + nextFree_;
  const TableEntry* const widen = table + WidenAt(kWidth);
  const uint8_t* in = strip.Cursor();
  const uint8_t* inEnd = in + strip.Available();
  // Where eight bytes still fit into the row (none of them beyond it: the end of a short row).
  const uint8_t* const quickEnd = end - std::min(kShortString, size_t(end - out));
  Stop stop = Stop::Row;
  while (out < end) {
    if (avail < kWidth) {
      if (inEnd - in >= 8) [[likely]] {
        buffer |= LoadBigEndian64(in) >> avail;
        in += (63 - avail) >> 3;
        avail |= 56;
      } else {
        strip.Skip(size_t(in - strip.Cursor()));
        const Bits bits = Refill(strip, Bits{buffer, avail}, kWidth);
        buffer = bits.buffer;
        avail = bits.avail;
        in = strip.Cursor();
        inEnd = in + strip.Available();
        if (avail < kWidth) {
          stop = Stop::Slow;
          break;
        }
      }
    }
    const TableEntry* const entry = table + (buffer >> (64 - kWidth));
    if (entry > added) {  // not in the table: the slow path reports it
      stop = Stop::Slow;
      break;
    }
    buffer <<= kWidth;
    avail -= kWidth;

    // The new entry, as AddEntry makes it; after a clear or end code it is never used.
    const uint64_t bytes = before->bytes;
    const size_t length = before->length;
    added->bytes = bytes;
    const uint8_t last = uint8_t(entry->bytes);
    added->length = uint16_t(length + 1);
    if (length < kShortString) [[likely]] {
      added->bytes = bytes | uint64_t(last) << (8 * length);
    } else {
      added->prefix = uint16_t(before - table);
      added->last = last;
      added->repeated = (length == kShortString ? bytes == (bytes & 0xFF) * kEveryByte && last == uint8_t(bytes >> 56)
                                                : before->repeated && last == before->last);
    }
    before = entry;
    ++added;

    const size_t stringLength = entry->length;
    const size_t room = size_t(end - out);
    if (stringLength <= kShortString && out < quickEnd) [[likely]] {
      // Eight bytes at once; the bytes after the string are written over by those that follow.
      StoreBytes(out, entry->bytes, kShortString);
      out += stringLength;
    } else if (stringLength > room) {
      if (stringLength == kControlLength) {
        stop = entry - table == kClear ? Stop::Clear : Stop::End;
        break;
      }
      SplitString(int(entry - table), out, room);
      out = end;
      break;
    } else if (stringLength <= kShortString) {
      for (size_t i = 0; i < stringLength; ++i) out[i] = uint8_t(entry->bytes >> (8 * i));
      out += stringLength;
    } else if (entry->repeated && stringLength + kShortString <= room) {
      for (size_t i = 0; i < stringLength; i += kShortString) StoreBytes(out + i, entry->bytes, kShortString);
      out += stringLength;
    } else {
      WriteString(int(entry - table), out, stringLength);
      out += stringLength;
    }
    if (added >= widen) [[unlikely]] {
      if constexpr (kWidth == 12) {
        added = table + kTableSize;  // full: the codes add nothing until the next clear
      } else {
        stop = Stop::Wider;
        break;
      }
    }
  }
  // Also after a stop in the code that reached the next width.
  if (added >= widen) {
    if constexpr (kWidth == 12)
      added = table + kTableSize;
    else
      width_ = kWidth + 1;
  }
  strip.Skip(size_t(in - strip.Cursor()));
  bits_ = Bits{buffer, avail};
  nextFree_ = int(added - table);
  previous_ = int(before - table);
  return {out, stop};
}

LzwDecoder::Result LzwDecoder::DecodeRow(StripReader& strip, std::span<uint8_t> row) {
  uint8_t* out = row.data();
  uint8_t* const end = out + row.size();
  if (pendingStart_ < pendingEnd_) {
    const size_t carried = std::min(pendingEnd_ - pendingStart_, row.size());
    std::memcpy(out, pending_.data() + pendingStart_, carried);
    pendingStart_ += carried;
    out += carried;
  }
  while (out < end) {
    if (previous_ >= 0 && !ended_) {
      QuickStop quick{};
      switch (width_) {
        case 9: quick = QuickCodes<9>(strip, out, end); break;
        case 10: quick = QuickCodes<10>(strip, out, end); break;
        case 11: quick = QuickCodes<11>(strip, out, end); break;
        default: quick = QuickCodes<12>(strip, out, end); break;
      }
      out = quick.out;
      switch (quick.stop) {
        case Stop::Row:
        case Stop::Wider: continue;
        case Stop::Clear: Reset(); continue;
        case Stop::End: ended_ = true; return Result::Corrupt;
        case Stop::Slow: break;
      }
    }
    out = SlowCode(strip, out, end);
    if (out == nullptr) return Result::Corrupt;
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
  // The bits of the last byte behind the end code.
  const int unusedBits = bits_.avail % 8;
  const uint32_t unused = unusedBits == 0 ? 0 : uint32_t(bits_.buffer >> (64 - unusedBits));
  if (unused == 0) return "";
  char line[96];
  std::snprintf(line, sizeof line, "Warning: EoI and ShiftReg=$%08x (last %d bits not yet used)\r\n", unsigned(unused),
                unusedBits);
  return line;
}

}  // namespace printing
