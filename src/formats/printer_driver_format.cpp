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

constexpr size_t kCopySlack = kMaxDotsPerColumn;  // the row bytes of eight columns at most

// The most bytes delta row data of a row of `size` bytes can take: a command and an offset byte
// for every changed byte at worst.
size_t DeltaRowRoom(size_t size) { return 3 * size + 8; }

// Delta row compression of `row` against `seed` (both of the same length), appended to `out` as
// one transfer; `data` has DeltaRowRoom bytes.
void DeltaRow(const std::vector<uint8_t>& seed, const std::vector<uint8_t>& row, uint8_t* data, std::string& out) {
  uint8_t* at = data;
  size_t position = 0;  // behind the last replaced byte
  const size_t size = row.size();
  for (size_t i = 0; i < size;) {
    // Unchanged stretches are passed eight bytes at a time.
    while (i + 8 <= size && Load64(&row[i]) == Load64(&seed[i])) i += 8;
    while (i < size && row[i] == seed[i]) ++i;
    if (i == size) break;
    size_t count = 1;
    while (count < 8 && i + count < size && row[i + count] != seed[i + count]) ++count;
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

// Appends the dot columns of the first `used` band bytes: `Stride` bytes from the table for each.
template <size_t Stride>
void AppendColumns(const uint8_t* table, std::string_view band, size_t used, char* at) {
  for (size_t i = 0; i < used; ++i, at += Stride) std::memcpy(at, table + uint8_t(band[i]) * Stride, Stride);
}

}  // namespace

BandEncoder::BandEncoder(const DriverModule& m) : module_(m), masks_(m.RowsPerBand()) {
  for (size_t r = 0; r < masks_.size(); ++r) masks_[r] = uint8_t(0x80 >> (r * 8 / masks_.size()));
  const size_t dots = m.DotsPerColumn();
  if (m.language != GraphicsLanguage::kEscP) {
    // Eight band columns make `dots` row bytes: each of the eight bits stretched to `dots` bits.
    stretched_.assign(256 * dots + kCopySlack, 0);
    for (unsigned value = 0; value < 256; ++value)
      for (size_t bit = 0; bit < 8 * dots; ++bit)
        if (value & (0x80 >> (bit / dots))) stretched_[value * dots + bit / 8] |= uint8_t(0x80 >> (bit % 8));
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
        case 1: AppendColumns<1>(table, band, used, &out[at]); break;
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
  out += kEsc;
  out += "*r1A";
  out += kEsc;
  out += "*b3M";
  // The band in whole groups of eight columns, the missing ones blank.
  const size_t groups = (band.size() + 7) / 8;
  std::vector<uint8_t> columns(groups * 8, 0);
  std::memcpy(columns.data(), band.data(), band.size());
  std::vector<uint8_t> seed(rowBytes, 0), row(groups * dots + kCopySlack), data(DeltaRowRoom(rowBytes));
  uint8_t previousMask = 0;
  for (uint8_t mask : masks_) {
    if (mask == previousMask) {
      out += kEsc;
      out += "*b0W";  // the row before again
      continue;
    }
    // The mask's bit of eight columns gathered into one byte (the first column in bit 7), which
    // the table stretches to the group's `dots` row bytes.
    const int shift = std::countr_zero(mask);
    for (size_t g = 0; g < groups; ++g) {
      const uint64_t bits = Load64(&columns[g * 8]) >> shift & 0x0101010101010101u;
      const uint8_t gathered = uint8_t(bits * 0x8040201008040201u >> 56);
      // A fixed length is one move; what is copied beyond the group the next one overwrites.
      if (dots <= 8)
        std::memcpy(&row[g * dots], &stretched_[gathered * dots], 8);
      else
        std::memcpy(&row[g * dots], &stretched_[gathered * dots], kCopySlack);
    }
    row.resize(rowBytes);  // what the last group has beyond the band is no part of the row
    previousMask = mask;
    DeltaRow(seed, row, data.data(), out);
    seed.swap(row);
    row.resize(groups * dots + kCopySlack);
  }
  out += kEsc;
  out += "*rB";
}

std::string EncodeBand(const DriverModule& module, std::string_view band) {
  std::string out;
  BandEncoder(module).Encode(band, out);
  return out;
}

}  // namespace formats
