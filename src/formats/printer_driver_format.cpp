#include "formats/printer_driver_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace formats {
namespace {

uint16_t Word(std::string_view bytes, size_t offset) {
  return uint16_t(uint8_t(bytes[offset]) | (uint8_t(bytes[offset + 1]) << 8));
}

void AppendWord(std::string& out, uint16_t value) {
  out += char(value & 0xFF);
  out += char(value >> 8);
}

// Reads a label and the sequence behind it at `position`; false when the file breaks there.
bool ReadSequence(std::string_view bytes, size_t& position, std::string_view label, std::string& sequence) {
  if (bytes.size() - position < label.size() + 1 || bytes.substr(position, label.size()) != label) return false;
  position += label.size();
  size_t length = uint8_t(bytes[position++]);
  if (bytes.size() - position < length) return false;
  sequence.assign(bytes.substr(position, length));
  position += length;
  return true;
}

void AppendSequence(std::string& out, std::string_view label, std::string_view sequence) {
  sequence = sequence.substr(0, 255);
  out += label;
  out += char(uint8_t(sequence.size()));
  out += sequence;
}

constexpr char kEsc = '\x1B';

}  // namespace

std::optional<PrinterDriverDescription> DecodeDriverDescription(std::string_view bytes) {
  if (bytes.size() < kDriverDescriptionMinimum) return std::nullopt;
  PrinterDriverDescription d;
  size_t position = 0;
  if (!ReadSequence(bytes, position, kStartLabel, d.start) || !ReadSequence(bytes, position, kEndLabel, d.end) ||
      !ReadSequence(bytes, position, kReverseLabel, d.reverse))
    return std::nullopt;
  return d;
}

std::string EncodeDriverDescription(const PrinterDriverDescription& d) {
  std::string out;
  AppendSequence(out, kStartLabel, d.start);
  AppendSequence(out, kEndLabel, d.end);
  AppendSequence(out, kReverseLabel, d.reverse);
  return out;
}

std::optional<uint16_t> DriverCodeLength(std::string_view file) {
  if (file.size() < 2) return std::nullopt;
  return Word(file, 0);
}

std::string EncodeDriverCode(std::string_view module) {
  std::string out;
  AppendWord(out, uint16_t(module.size()));
  out += module;
  return out;
}

std::optional<DriverModule> DecodeDriverModule(std::string_view bytes) {
  if (bytes.size() != kDriverModuleSize || bytes.substr(0, 4) != kDriverModuleSignature || bytes[7] != 0)
    return std::nullopt;
  DriverModule m;
  uint8_t language = uint8_t(bytes[4]);
  if (language != uint8_t(GraphicsLanguage::kEscP) && language != uint8_t(GraphicsLanguage::kPcl))
    return std::nullopt;
  m.language = GraphicsLanguage(language);
  m.density = uint8_t(bytes[5]);
  m.passRows = uint8_t(bytes[6]);
  m.dotsAcross = Word(bytes, 8);
  m.dotsDown = Word(bytes, 10);
  m.feedUnits = Word(bytes, 12);
  m.bandColumnsPerInch = uint8_t(bytes[14]);
  m.bandsPerInch = uint8_t(bytes[15]);
  if (m.language == GraphicsLanguage::kEscP && ((m.passRows != 8 && m.passRows != 24) || m.feedUnits == 0))
    return std::nullopt;
  if (m.language == GraphicsLanguage::kPcl && m.passRows != 1) return std::nullopt;
  if (m.bandColumnsPerInch == 0 || m.bandsPerInch == 0 || m.dotsAcross == 0 || m.dotsDown == 0 ||
      m.dotsAcross % m.bandColumnsPerInch != 0 || m.dotsDown % m.bandsPerInch != 0 ||
      m.DotsPerColumn() > kMaxDotsPerColumn || m.RowsPerBand() > kMaxRowsPerBand)
    return std::nullopt;
  return m;
}

std::string EncodeDriverModule(const DriverModule& m) {
  std::string out(kDriverModuleSignature);
  out += char(m.language);
  out += char(m.density);
  out += char(m.passRows);
  out += '\0';
  AppendWord(out, m.dotsAcross);
  AppendWord(out, m.dotsDown);
  AppendWord(out, m.feedUnits);
  out += char(m.bandColumnsPerInch);
  out += char(m.bandsPerInch);
  return out;
}

// Start and end go out with CR LF behind them; where the paper can go back, they end by moving it
// back one line (ESC j n for ESC/P, a row up for PCL), so the graphic starts where the lines
// before it left the paper and the reverse feed finds the top of the sheet again.
std::optional<PrinterDriverDescription> StandardDriverDescription(std::string_view stem) {
  const std::string esc(1, kEsc);
  if (stem == "EPSON8")  // ESC j n: n/216 inch back; 36 is one line of 1/6 inch
    return PrinterDriverDescription{esc + "U\x01" + esc + "j\x24", esc + "U" + std::string(1, '\0') + esc + "j\x24",
                                    esc + "j\x24"};
  if (stem == "EPSON24")  // n/180 inch: 30 is one line
    return PrinterDriverDescription{esc + "U\x01" + esc + "j\x1E", esc + "U" + std::string(1, '\0') + esc + "j\x1E",
                                    esc + "j\x1E"};
  if (stem == "EPSONBJ")
    return PrinterDriverDescription{esc + "U\x01", esc + "U" + std::string(1, '\0'), std::string(kNoSequence)};
  if (stem == "HP")
    return PrinterDriverDescription{esc + "*t300R" + esc + "&a-1R", esc + "&a-1R", esc + "&a-1R"};
  return std::nullopt;
}

std::optional<DriverModule> StandardDriverModule(std::string_view stem) {
  if (stem == "EPSON8") return DriverModule{GraphicsLanguage::kEscP, 0, 8, 60, 72, 216, 60, 4};
  if (stem == "EPSON24" || stem == "EPSONBJ") return DriverModule{GraphicsLanguage::kEscP, 39, 24, 180, 180, 180, 60, 4};
  if (stem == "HP") return DriverModule{GraphicsLanguage::kPcl, 0, 1, 300, 300, 0, 60, 4};
  return std::nullopt;
}

}  // namespace formats

namespace formats {
namespace {

// Eight bytes as one word, the first in the low byte.
uint64_t Load64(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// The row bytes of eight columns at most: a stretched group in the table, blank behind its bytes.
constexpr size_t kStretchedStride = kMaxDotsPerColumn;

// Eight columns (the first in the low byte) turned into their eight bits: byte b of the result
// holds bit b of every column, the first column in bit 7 (an 8 x 8 bit transposition).
uint64_t BitsOfColumns(uint64_t columns) {
  uint64_t x = __builtin_bswap64(columns), t;
  t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAu;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCu;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0u;
  x ^= t ^ (t << 28);
  return x;
}

constexpr size_t kLongestNumber = 20;  // digits of a size_t
constexpr char kRepeatRow[] = {kEsc, '*', 'b', '0', 'W'};  // PCL: the row before again

char* Put(char* to, std::initializer_list<char> bytes) {
  std::memcpy(to, bytes.begin(), bytes.size());
  return to + bytes.size();
}

// The most bytes delta row data of a row of `size` bytes can take: a command and an offset byte
// for every changed byte at worst.
size_t DeltaRowRoom(size_t size) { return 3 * size + 8; }

// One bit for each of the eight bytes of `x` that is not zero, the first byte's in bit 0.
uint64_t ChangedBytes(uint64_t x) {
  const uint64_t high = (((x & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | x) & 0x8080808080808080u;
  return (high >> 7) * 0x0102040810204080u >> 56;
}

// The rows of a band, each sent as delta row data against the one before. Each row is kept as its
// groups of eight columns' bits; the bytes of the row being sent are stretched only where a group
// changed, and a bitmap marks the bytes that changed.
class DeltaRows {
 public:
  DeltaRows(size_t groups, size_t dots, const uint8_t* table, std::vector<uint8_t>& row, std::vector<uint64_t>& changed)
      : groups_(groups), dots_(dots), table_(table), row_(row), changed_(changed) {
    row_.assign(groups * dots + kStretchedStride, 0);  // room for a whole stride behind the last
    size_ = groups * dots;
    changed_.assign(groups * dots / 64 + 2, 0);  // a blank word behind the last
  }

  // Writes the transfer of `now` against `before` at `to`, behind which is room for the command
  // and DeltaRowRoom bytes; returns the end of what was written.
  char* Send(const uint8_t* before, const uint8_t* now, char* to) {
    std::fill(changed_.begin(), changed_.end(), 0);
    for (size_t g = 0; g < groups_;) {
      // Unchanged groups are passed eight at a time.
      if (g + 8 <= groups_) {
        const uint64_t differ = Load64(&now[g]) ^ Load64(&before[g]);
        if (differ == 0) {
          g += 8;
          continue;
        }
        g += size_t(std::countr_zero(differ)) / 8;
      } else if (now[g] == before[g]) {
        ++g;
        continue;
      }
      const uint8_t* bytes = table_ + now[g] * kStretchedStride;
      const uint8_t* old = table_ + before[g] * kStretchedStride;
      // The whole stride is copied and compared: the table is blank behind a group's bytes, and
      // what spills into the next group's bytes is never sent unless that group writes its own.
      const size_t first = g * dots_;
      std::memcpy(&row_[first], bytes, kStretchedStride);
      const uint64_t bytesChanged =
          ChangedBytes(Load64(bytes) ^ Load64(old)) | ChangedBytes(Load64(bytes + 8) ^ Load64(old + 8)) << 8;
      changed_[first / 64] |= bytesChanged << (first % 64);
      if (first % 64 != 0) changed_[first / 64 + 1] |= bytesChanged >> (64 - first % 64);
      ++g;
    }

    // Runs of up to eight changed bytes, each with its offset from the end of the one before.
    char* const command = to;
    to += 3 + kLongestNumber + 1;  // the data first, the command in front of it after
    char* const data = to;
    size_t position = 0;
    for (size_t i = NextChanged(0); i < size_;) {
      const size_t count = std::min<size_t>(8, size_t(std::countr_one(Window(i))));
      size_t offset = i - position;
      *to++ = char(((count - 1) << 5) | std::min<size_t>(offset, 31));
      if (offset >= 31) {
        for (offset -= 31; offset >= 255; offset -= 255) *to++ = char(0xFF);
        *to++ = char(offset);
      }
      std::memcpy(to, &row_[i], count);
      to += count;
      position = i + count;
      i = NextChanged(position);
    }
    const size_t length = size_t(to - data);
    char header[3 + kLongestNumber + 1] = {kEsc, '*', 'b'};
    char* end = std::to_chars(header + 3, header + 3 + kLongestNumber, length).ptr;
    *end++ = 'W';
    const size_t headerLength = size_t(end - header);
    std::memcpy(command, header, headerLength);
    std::memmove(command + headerLength, data, length);
    return command + headerLength + length;
  }

 private:
  // The first changed byte from `i` on; the row's length when there is none.
  size_t NextChanged(size_t i) const {
    for (size_t w = i / 64; w < changed_.size(); ++w) {
      const uint64_t bits = w == i / 64 ? changed_[w] >> (i % 64) << (i % 64) : changed_[w];
      if (bits != 0) return std::min(size_, w * 64 + size_t(std::countr_zero(bits)));
    }
    return size_;
  }
  // The changed marks of the 64 bytes from `i` on.
  uint64_t Window(size_t i) const {
    const uint64_t low = changed_[i / 64] >> (i % 64);
    return i % 64 == 0 ? low : low | changed_[i / 64 + 1] << (64 - i % 64);
  }

  size_t groups_, dots_, size_ = 0;  // size_: the row's bytes
  const uint8_t* table_;
  std::vector<uint8_t>& row_;
  std::vector<uint64_t>& changed_;
};

#if defined(__x86_64__)
// The column bytes of one-byte columns sixteen band bytes at a time: a column byte is the OR of
// what the table gives for the band byte's high and for its low four bits, each looked up in a
// register of sixteen. The bytes behind the last whole sixteen are left to the caller; the count
// done is returned.
__attribute__((target("ssse3"))) size_t LookUpByHalves(const uint8_t* table, std::string_view band, uint8_t* at) {
  alignas(16) std::array<uint8_t, 16> low, high;
  for (unsigned v = 0; v < 16; ++v) low[v] = table[v], high[v] = table[v << 4];
  const __m128i lowTable = _mm_load_si128(reinterpret_cast<const __m128i*>(low.data()));
  const __m128i highTable = _mm_load_si128(reinterpret_cast<const __m128i*>(high.data()));
  const __m128i halves = _mm_set1_epi8(0x0F);
  size_t i = 0;
  for (; i + 16 <= band.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band.data() + i));
    const __m128i lowBits = _mm_shuffle_epi8(lowTable, _mm_and_si128(bytes, halves));
    const __m128i highBits = _mm_shuffle_epi8(highTable, _mm_and_si128(_mm_srli_epi16(bytes, 4), halves));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), _mm_or_si128(lowBits, highBits));
  }
  return i;
}
#endif

// The column bytes of one-byte columns: sixteen band bytes at a time by looking up their halves
// where the processor can; the rest through the table.
void ByteColumns(const uint8_t* table, std::string_view band, uint8_t* at) {
  size_t i = 0;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("ssse3")) i = LookUpByHalves(table, band, at);
#endif
  for (; i < band.size(); ++i) at[i] = table[uint8_t(band[i])];
}

}  // namespace

BandEncoder::BandEncoder(const DriverModule& m) : module_(m), masks_(m.RowsPerBand()) {
  for (size_t r = 0; r < masks_.size(); ++r) masks_[r] = uint8_t(0x80 >> (r * 8 / masks_.size()));
  const size_t dots = m.DotsPerColumn();
  if (m.language != GraphicsLanguage::kEscP) {
    // Eight band columns make `dots` row bytes: each of the eight bits stretched to `dots` bits.
    stretched_.assign(256 * kStretchedStride, 0);
    for (unsigned value = 0; value < 256; ++value)
      for (size_t bit = 0; bit < 8 * dots; ++bit)
        if (value & (0x80 >> (bit / dots)))
          stretched_[value * kStretchedStride + bit / 8] |= uint8_t(0x80 >> (bit % 8));
    // Rows showing the same bit follow each other: the first is sent, the others repeat it.
    for (size_t r = 0; r < masks_.size(); ++r) {
      if (r > 0 && masks_[r] == masks_[r - 1])
        ++pclRows_.back().repeats;
      else
        pclRows_.push_back({size_t(std::countr_zero(masks_[r])), 0});
    }
    for (size_t r = 0; r < masks_.size(); ++r) repeatRows_.append(kRepeatRow, sizeof kRepeatRow);
    return;
  }
  const size_t columnBytes = m.passRows / 8;
  for (size_t first = 0; first < masks_.size(); first += m.passRows) {
    Pass pass;
    pass.rows = std::min<size_t>(m.passRows, masks_.size() - first);
    pass.columns.assign(256 * columnBytes * dots, 0);
    for (unsigned value = 0; value < 256; ++value) {
      uint8_t* column = &pass.columns[value * columnBytes * dots];
      for (size_t k = 0; k < pass.rows; ++k)
        if (value & masks_[first + k]) column[k / 8] |= uint8_t(0x80 >> (k % 8));
      for (size_t d = 1; d < dots; ++d) std::memcpy(column + d * columnBytes, column, columnBytes);
      pass.blank[value] = std::all_of(column, column + columnBytes, [](uint8_t b) { return b == 0; });
    }
    // Strides shorter than sixteen also as sixteen bytes per value: one store for each band byte.
    const size_t stride = columnBytes * dots;
    if (stride > 1 && stride < kWideStride) {
      pass.wide.assign(256 * kWideStride, 0);
      for (unsigned value = 0; value < 256; ++value)
        std::memcpy(&pass.wide[value * kWideStride], &pass.columns[value * stride], stride);
    }
    passes_.push_back(std::move(pass));
  }
}

void BandEncoder::Encode(std::string_view band, std::string& out) const {
  const size_t at = out.size();
  out.resize(at + EncodedSizeLimit(band.size()));
  out.resize(at + EncodeInto(band, out.data() + at));
}

size_t BandEncoder::EncodedSizeLimit(size_t bandBytes) const {
  if (module_.language == GraphicsLanguage::kEscP) {
    const size_t stride = module_.passRows / 8 * module_.DotsPerColumn();
    return passes_.size() * (5 + bandBytes * stride + 4) + kWideStride;
  }
  const size_t rowBytes = (bandBytes * module_.DotsPerColumn() + 7) / 8;
  return 14 + masks_.size() * (5 + kLongestNumber + DeltaRowRoom(rowBytes));
}

size_t BandEncoder::EncodeInto(std::string_view band, char* out) const {
  char* end = module_.language == GraphicsLanguage::kEscP ? EscP(band, out) : Pcl(band, out);
  return size_t(end - out);
}

char* BandEncoder::EscP(std::string_view band, char* to) const {
  const DriverModule& m = module_;
  const size_t dots = m.DotsPerColumn(), stride = m.passRows / 8 * dots;
  for (const Pass& pass : passes_) {
    size_t used = band.size();
    while (used > 0 && pass.blank[uint8_t(band[used - 1])]) --used;
    if (used > 0) {
      const size_t n = used * dots;
      to = Put(to, {kEsc, '*', char(m.density), char(n & 0xFF), char(n >> 8)});
      const uint8_t* table = pass.columns.data();
      if (stride == 1) {
        ByteColumns(table, band.substr(0, used), reinterpret_cast<uint8_t*>(to));
      } else if (!pass.wide.empty()) {
        // Sixteen bytes stored for each band byte, the next one's bytes over the blank rest: the
        // room behind the band's bytes takes the last one's (see EncodedSizeLimit).
        const uint8_t* wide = pass.wide.data();
        for (size_t i = 0; i < used; ++i) std::memcpy(to + i * stride, wide + uint8_t(band[i]) * kWideStride, kWideStride);
      } else {
        for (size_t i = 0; i < used; ++i) std::memcpy(to + i * stride, table + uint8_t(band[i]) * stride, stride);
      }
      to += used * stride;
    }
    to = Put(to, {'\r', kEsc, 'J', char(pass.rows * m.feedUnits / m.dotsDown)});
  }
  return to;
}

char* BandEncoder::Pcl(std::string_view band, char* to) const {
  const size_t dots = module_.DotsPerColumn();
  // Each bit of the band bytes as a row of groups of eight columns, the first column in bit 7,
  // the missing columns of the last group blank; behind them a blank row, the first seed.
  const size_t groups = (band.size() + 7) / 8;
  std::vector<uint8_t>& bits = scratch_.bits;
  bits.assign(9 * groups, 0);
  const uint8_t* columns = reinterpret_cast<const uint8_t*>(band.data());
  for (size_t g = 0; g < groups; ++g) {
    uint64_t group = 0;
    if (g * 8 + 8 <= band.size()) {
      group = Load64(columns + g * 8);
    } else {
      std::array<uint8_t, 8> last{};
      std::memcpy(last.data(), columns + g * 8, band.size() - g * 8);
      group = Load64(last.data());
    }
    if (group == 0) continue;
    const uint64_t columnBits = BitsOfColumns(group);
    for (size_t bit = 0; bit < 8; ++bit) bits[bit * groups + g] = uint8_t(columnBits >> 8 * bit);
  }

  to = Put(to, {kEsc, '*', 'r', '1', 'A', kEsc, '*', 'b', '3', 'M'});
  DeltaRows rows(groups, dots, stretched_.data(), scratch_.row, scratch_.changed);
  const uint8_t* before = bits.data() + 8 * groups;  // an empty band has no rows at all
  for (const PclRow& row : pclRows_) {
    const uint8_t* now = bits.data() + row.bit * groups;
    to = rows.Send(before, now, to);
    before = now;
    const size_t repeats = row.repeats * sizeof kRepeatRow;
    std::memcpy(to, repeatRows_.data(), repeats);
    to += repeats;
  }
  return Put(to, {kEsc, '*', 'r', 'B'});
}

std::string EncodeBand(const DriverModule& module, std::string_view band) {
  std::string out;
  BandEncoder(module).Encode(band, out);
  return out;
}

}  // namespace formats
