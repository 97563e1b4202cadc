#include "formats/printer_driver_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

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

// The most bytes delta row data of a row of `size` bytes can take: a command and an offset byte
// for every changed byte at worst.
size_t DeltaRowRoom(size_t size) { return 3 * size + 8; }

// Delta row compression of `row` against `seed` (both of the same length), appended to `out` as
// one transfer; `data` has DeltaRowRoom bytes.
void DeltaRow(const uint8_t* seed, const uint8_t* row, size_t size, uint8_t* data, std::string& out) {
  uint8_t* at = data;
  size_t position = 0;  // behind the last replaced byte
  for (size_t i = 0; i < size;) {
    // Eight bytes at a time: the first changed one, and how many changed ones follow it.
    uint64_t changed = 0;
    while (i + 8 <= size && (changed = Load64(&row[i]) ^ Load64(&seed[i])) == 0) i += 8;
    if (changed != 0) i += size_t(std::countr_zero(changed)) / 8;
    while (i < size && row[i] == seed[i]) ++i;
    if (i == size) break;
    size_t count = 1;
    if (i + 8 <= size) {
      changed = Load64(&row[i]) ^ Load64(&seed[i]);
      // A high bit in every byte that has not changed.
      constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
      const uint64_t same = ~(((changed & kLow7) + kLow7) | changed | kLow7);
      count = same == 0 ? 8 : size_t(std::countr_zero(same)) / 8;
    } else {
      while (count < 8 && i + count < size && row[i + count] != seed[i + count]) ++count;
    }
    size_t offset = i - position;
    *at++ = uint8_t(((count - 1) << 5) | std::min<size_t>(offset, 31));
    if (offset >= 31) {
      for (offset -= 31; offset >= 255; offset -= 255) *at++ = 0xFF;
      *at++ = uint8_t(offset);
    }
    std::memcpy(at, &row[i], count);
    at += count;
    i += count;
    position = i;
  }
  const size_t length = size_t(at - data);
  char number[24];
  char* end = std::to_chars(number, number + sizeof number, length).ptr;
  out += {kEsc, '*', 'b'};
  out.append(number, end);
  out += 'W';
  out.append(reinterpret_cast<const char*>(data), length);
}

void Store64(uint8_t* p, uint64_t x) {
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  std::memcpy(p, &x, sizeof x);
}

// Appends the dot columns of the first `used` band bytes: `Stride` bytes from the table for each.
template <size_t Stride>
void AppendColumns(const uint8_t* table, std::string_view band, size_t used, char* at) {
  for (size_t i = 0; i < used; ++i, at += Stride) std::memcpy(at, table + uint8_t(band[i]) * Stride, Stride);
}

}  // namespace

// The column bytes of one-byte columns: eight band bytes at a time by the pass's bit moves, where
// one of them is ink; the rest through the table.
void BandEncoder::MoveBits(const std::vector<Pass::Move>& moves, const uint8_t* table, std::string_view band,
                           uint8_t* at) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(band.data());
  size_t i = 0;
  for (; i + 32 <= band.size(); i += 32) {
    std::array<uint64_t, 4> x, y{};
    for (size_t w = 0; w < 4; ++w) x[w] = Load64(in + i + 8 * w);
    if ((x[0] | x[1] | x[2] | x[3]) != 0)
      for (const Pass::Move& move : moves)
        for (size_t w = 0; w < 4; ++w) y[w] |= (x[w] >> move.right << move.left) & move.mask;
    for (size_t w = 0; w < 4; ++w) Store64(at + i + 8 * w, y[w]);
  }
  for (; i < band.size(); ++i) at[i] = table[in[i]];
}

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
    if (columnBytes * dots == 1) {
      // Row k of the pass is bit 7 - k of the column byte and shows one bit of the band byte:
      // the bits that move by the same distance go together.
      std::array<uint8_t, 15> byDistance{};  // distance + 7
      for (size_t k = 0; k < pass.rows; ++k) {
        const int from = std::countr_zero(masks_[first + k]), to = int(7 - k);
        byDistance[size_t(from - to + 7)] |= uint8_t(1u << to);
      }
      for (int distance = -7; distance <= 7; ++distance)
        if (const uint8_t bits = byDistance[size_t(distance + 7)]; bits != 0)
          pass.moves.push_back({uint8_t(std::max(distance, 0)), uint8_t(std::max(-distance, 0)),
                                bits * 0x0101010101010101u});
    }
    passes_.push_back(std::move(pass));
  }
}

void BandEncoder::Encode(std::string_view band, std::string& out) const {
  if (module_.language == GraphicsLanguage::kEscP)
    EscP(band, out);
  else
    Pcl(band, out);
}

void BandEncoder::EscP(std::string_view band, std::string& out) const {
  const DriverModule& m = module_;
  const size_t dots = m.DotsPerColumn(), stride = m.passRows / 8 * dots;
  for (const Pass& pass : passes_) {
    size_t used = band.size();
    while (used > 0 && pass.blank[uint8_t(band[used - 1])]) --used;
    if (used > 0) {
      const size_t n = used * dots;
      out += {kEsc, '*', char(m.density), char(n & 0xFF), char(n >> 8)};
      const size_t at = out.size();
      out.resize(at + used * stride);
      const uint8_t* table = pass.columns.data();
      switch (stride) {  // the strides of the usual printers, copied in one move each
        case 1: MoveBits(pass.moves, table, band.substr(0, used), reinterpret_cast<uint8_t*>(&out[at])); break;
        case 3: AppendColumns<3>(table, band, used, &out[at]); break;
        case 9: AppendColumns<9>(table, band, used, &out[at]); break;
        default:
          for (size_t i = 0; i < used; ++i)
            std::memcpy(&out[at + i * stride], table + uint8_t(band[i]) * stride, stride);
      }
    }
    out += {'\r', kEsc, 'J', char(pass.rows * m.feedUnits / m.dotsDown)};
  }
}

void BandEncoder::Pcl(std::string_view band, std::string& out) const {
  const size_t dots = module_.DotsPerColumn();
  const size_t rowBytes = (band.size() * dots + 7) / 8;
  out += {kEsc, '*', 'r', '1', 'A', kEsc, '*', 'b', '3', 'M'};
  // The band in whole groups of eight columns, the missing ones blank.
  const size_t groups = (band.size() + 7) / 8;
  std::vector<uint8_t> columns(groups * 8, 0);
  std::memcpy(columns.data(), band.data(), band.size());
  // The row of each bit of the band bytes, and behind them a blank one, the first seed. A group
  // of eight columns makes `dots` bytes of each row; its copy from the table brings blanks behind
  // them, which the next group overwrites.
  const size_t stride = groups * dots + kStretchedStride;
  std::vector<uint8_t> rows(9 * stride, 0);
  for (size_t g = 0; g < groups; ++g) {
    const uint64_t group = Load64(&columns[g * 8]);
    if (group == 0) continue;
    const uint64_t bits = BitsOfColumns(group);
    for (size_t bit = 0; bit < 8; ++bit)
      std::memcpy(&rows[bit * stride + g * dots], &stretched_[(bits >> 8 * bit & 0xFF) * kStretchedStride],
                  kStretchedStride);
  }
  std::vector<uint8_t> data(DeltaRowRoom(rowBytes));
  const uint8_t* seed = &rows[8 * stride];
  uint8_t previousMask = 0;
  for (uint8_t mask : masks_) {
    if (mask == previousMask) {
      out += {kEsc, '*', 'b', '0', 'W'};  // the row before again
      continue;
    }
    const uint8_t* row = &rows[size_t(std::countr_zero(mask)) * stride];
    DeltaRow(seed, row, rowBytes, data.data(), out);
    seed = row;
    previousMask = mask;
  }
  out += {kEsc, '*', 'r', 'B'};
}

std::string EncodeBand(const DriverModule& module, std::string_view band) {
  std::string out;
  BandEncoder(module).Encode(band, out);
  return out;
}

}  // namespace formats
