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

namespace {

// The most read from the host at a time; a file no longer than this is read whole, once.
constexpr size_t kPiece = 32768;

}  // namespace

bool ReadTiffBytes(TiffFile& file, uint64_t offset, void* buffer, size_t count) {
  if (offset > file.size || count > file.size - offset) return false;
  if (count == 0) return true;
  if (file.host.IsOpen()) {
    // A small file's header, directory, tag values and strips all come from its one read.
    if (file.size <= kPiece) {
      const std::span<const uint8_t> bytes = TiffBytesAt(file, offset, count);
      if (bytes.size() != count) return false;
      std::memcpy(buffer, bytes.data(), count);
      return true;
    }
    return file.host.ReadExactAt(offset, buffer, count);
  }
  std::memcpy(buffer, file.bytes.data() + offset, count);
  return true;
}

std::span<const uint8_t> TiffBytesAt(TiffFile& file, uint64_t offset, uint64_t count) {
  if (offset >= file.size) return {};
  count = std::min(count, file.size - offset);
  if (!file.host.IsOpen()) return file.bytes.subspan(size_t(offset), size_t(count));
  if (offset < file.cacheStart || offset >= file.cacheStart + file.cache.size()) {
    const uint64_t start = file.size <= kPiece ? 0 : offset;  // a small file whole, once
    file.cache.resize(size_t(std::min<uint64_t>(kPiece, file.size - start)));
    file.cacheStart = start;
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
  static constexpr auto kSingleBytes = [] {
    std::array<TableEntry, kFirstFree> entries{};
    for (size_t i = 0; i < 256; ++i) entries[i] = TableEntry{uint64_t(i), 1, 0, uint8_t(i), true};
    entries[kClear] = entries[kEnd] = TableEntry{0, kControlLength, 0, 0, false};
    return entries;
  }();
  std::copy(kSingleBytes.begin(), kSingleBytes.end(), table_.begin());
}

void LzwDecoder::Start() {
  Reset();
  bits_ = Bits{};
  stop_ = Stop::None;
  decodedStart_ = decodedEnd_ = 0;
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

// The string of a code; a short one as eight bytes, the buffer has room behind every string.
void LzwDecoder::WriteString(int code, uint8_t* out) const {
  const TableEntry& entry = table_[size_t(code)];
  const size_t length = entry.length;
  if (length <= kShortString) {
    StoreBytes(out, entry.bytes, kShortString);
  } else if (entry.repeated) {
    for (size_t i = 0; i < length; i += kShortString) StoreBytes(out + i, entry.bytes, kShortString);
  } else {
    StoreBytes(out, entry.bytes, kShortString);
    for (size_t i = length; i-- > kShortString;) {
      const TableEntry& e = table_[size_t(code)];
      out[i] = e.last;
      code = e.prefix;
    }
  }
}

uint8_t* LzwDecoder::CarefulCode(StripReader& strip, uint8_t* out) {
  const int code = ReadCode(strip);
  if (code == kClear) {
    Reset();
    return out;
  }
  if (code == kEnd) {
    stop_ = Stop::End;
    bitsAtEnd_ = bits_;
    return out;
  }
  // Outside the table: after a clear only the single bytes are in it.
  if (code < 0 || code > (previous_ < 0 ? 255 : nextFree_)) {
    stop_ = Stop::Broken;
    return out;
  }
  if (previous_ >= 0) AddEntry(code);
  previous_ = code;
  WriteString(code, out);
  return out + table_[size_t(code)].length;
}

// The steps of CarefulCode and AddEntry with the state in locals, which the bytes written through
// `out` cannot reach, and the width fixed.
template <int kWidth>
LzwDecoder::QuickResult LzwDecoder::QuickCodes(StripReader& strip, uint8_t* out, const uint8_t* target) {
  TableEntry* const table = table_.data();
  uint64_t buffer = bits_.buffer;
  int avail = bits_.avail;
  const TableEntry* before = table + previous_;
  // What the loop needs of the previous string, kept from when it was written.
  uint64_t beforeBytes = before->bytes;
  size_t beforeLength = before->length;
  TableEntry* added = table + nextFree_;
  const TableEntry* const widen = table + WidenAt(kWidth);
  const uint8_t* in = strip.Cursor();
  const uint8_t* inEnd = in + strip.Available();
  Quick reason = Quick::Target;
  while (out < target) {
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
          reason = Quick::Careful;
          break;
        }
      }
    }
    const TableEntry* const entry = table + (buffer >> (64 - kWidth));
    if (entry > added) {  // not in the table
      reason = Quick::Careful;
      break;
    }
    buffer <<= kWidth;
    avail -= kWidth;

    // The new entry, as AddEntry makes it; after a clear or end code it is never used.
    const uint64_t bytes = beforeBytes;
    const size_t length = beforeLength;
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
    beforeLength = stringLength;
    beforeBytes = entry->bytes;
    if (stringLength <= kShortString) [[likely]] {
      // Eight bytes at once; the bytes after the string are written over by those that follow.
      StoreBytes(out, entry->bytes, kShortString);
    } else if (stringLength == kControlLength) {
      reason = entry - table == kClear ? Quick::Clear : Quick::End;
      break;
    } else if (entry->repeated) {
      for (size_t i = 0; i < stringLength; i += kShortString) StoreBytes(out + i, entry->bytes, kShortString);
    } else {
      StoreBytes(out, entry->bytes, kShortString);
      size_t code = size_t(entry - table);
      for (size_t i = stringLength; i-- > kShortString;) {
        const TableEntry& e = table[code];
        out[i] = e.last;
        code = e.prefix;
      }
    }
    out += stringLength;
    if (added >= widen) [[unlikely]] {
      if constexpr (kWidth == 12) {
        added = table + kTableSize;  // full: the codes add nothing until the next clear
      } else {
        reason = Quick::Wider;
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
  return {out, reason};
}

void LzwDecoder::Fill(StripReader& strip) {
  uint8_t* out = decoded_.data();
  const uint8_t* const target = out + kAhead;
  while (out < target && stop_ == Stop::None) {
    if (previous_ >= 0) {
      QuickResult quick{};
      switch (width_) {
        case 9: quick = QuickCodes<9>(strip, out, target); break;
        case 10: quick = QuickCodes<10>(strip, out, target); break;
        case 11: quick = QuickCodes<11>(strip, out, target); break;
        default: quick = QuickCodes<12>(strip, out, target); break;
      }
      out = quick.out;
      if (quick.reason == Quick::Clear) Reset();
      if (quick.reason == Quick::End) {
        stop_ = Stop::End;
        bitsAtEnd_ = bits_;
      }
      if (quick.reason != Quick::Careful) continue;
    }
    out = CarefulCode(strip, out);
  }
  decodedStart_ = 0;
  decodedEnd_ = size_t(out - decoded_.data());
}

LzwDecoder::Result LzwDecoder::DecodeRow(StripReader& strip, std::span<uint8_t> row) {
  uint8_t* out = row.data();
  size_t needed = row.size();
  for (;;) {
    const size_t taken = std::min(needed, decodedEnd_ - decodedStart_);
    std::memcpy(out, decoded_.data() + decodedStart_, taken);
    decodedStart_ += taken;
    out += taken;
    needed -= taken;
    if (needed == 0) return Result::Row;
    if (stop_ != Stop::None) return Result::Corrupt;
    Fill(strip);
  }
}

std::string LzwDecoder::FinishStrip(StripReader& strip) {
  if (decodedStart_ < decodedEnd_ || stop_ == Stop::Broken) return "";
  if (stop_ == Stop::None) {
    int code = ReadCode(strip);
    while (code == kClear) {
      Reset();
      code = ReadCode(strip);
    }
    if (code != kEnd) return "";
    stop_ = Stop::End;
    bitsAtEnd_ = bits_;
  }
  // The bits of the last byte behind the end code.
  const int unusedBits = bitsAtEnd_.avail % 8;
  const uint32_t unused = unusedBits == 0 ? 0 : uint32_t(bitsAtEnd_.buffer >> (64 - unusedBits));
  if (unused == 0) return "";
  char line[96];
  std::snprintf(line, sizeof line, "Warning: EoI and ShiftReg=$%08x (last %d bits not yet used)\r\n", unsigned(unused),
                unusedBits);
  return line;
}

}  // namespace printing
