/*
 * Converts the printer configuration between its fixed byte layout and the structs, and builds the
 * default one. Decoding reads at the header's offsets, while encoding only appends, so the order
 * of its writes alone puts each field in place. The size is tested once, in
 * DecodePrinterConfiguration; the reading helpers index without a test of their own.
 */
#include "formats/printer_configuration_format.h"

#include <algorithm>

namespace formats {
namespace {

template <size_t Capacity>
void ReadText(std::string_view bytes, size_t offset, StoredText<Capacity>& text) {
  // Runs to Capacity inclusive because the length byte comes first. That byte is copied even when
  // too large; Text() limits it.
  for (size_t i = 0; i <= Capacity; ++i) text.bytes[i] = uint8_t(bytes[offset + i]);
}

template <size_t Capacity>
void WriteText(std::string& out, const StoredText<Capacity>& text) {
  out.append(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size());
}

uint16_t Word(std::string_view bytes, size_t offset) {
  // Without the uint8_t casts a signed char from 0x80 up would spread its sign into the high byte.
  // Bytes 2C 01 give 300.
  return uint16_t(uint8_t(bytes[offset]) | (uint8_t(bytes[offset + 1]) << 8));
}

void AppendWord(std::string& out, uint16_t value) {
  out += char(value & 0xFF);
  out += char(value >> 8);
}

}  // namespace

PrinterConfiguration DefaultPrinterConfiguration() {
  PrinterConfiguration c;
  for (PrinterProfile& profile : c.profiles) {
    for (PrinterFont& font : profile.fonts) {
      font.name.Set(std::string(20, '\xFE'));
      font.command.Set(std::string(10, '\0'));
    }
    profile = PrinterProfile{profile.fonts, 10, 70, 64, 0};
  }
  for (StoredText<20>& phone : c.phones) {
    // Filling first matters, as it also overwrites the length byte, which is then set back to 0.
    phone.bytes.fill(0xFE);
    phone.bytes[0] = 0;
  }
  c.activePrinter = 1;
  return c;
}

PrinterProfile DecodePrinterProfile(std::string_view bytes) {
  PrinterProfile p;
  for (size_t i = 0; i < kPrinterFonts; ++i) {
    ReadText(bytes, i * kPrinterFontSize, p.fonts[i].name);
    // 21 skips the name's length byte and 20 characters; the second font's command starts at 32 +
    // 21 = 53.
    ReadText(bytes, i * kPrinterFontSize + 21, p.fonts[i].command);
  }
  p.margin = uint8_t(bytes[kProfileMarginOffset]);
  p.width = uint8_t(bytes[kProfileWidthOffset]);
  p.pageLength = uint8_t(bytes[kProfilePageLengthOffset]);
  p.graphicsType = uint8_t(bytes[kProfileGraphicsTypeOffset]);
  return p;
}

std::string EncodePrinterProfile(const PrinterProfile& p) {
  std::string out;
  out.reserve(kPrinterProfileSize);
  for (const PrinterFont& font : p.fonts) {
    WriteText(out, font.name);
    WriteText(out, font.command);
  }
  // The fonts fill 20 × 32 = 640 bytes, so these four land at 640 to 643.
  out += char(p.margin);
  out += char(p.width);
  out += char(p.pageLength);
  out += char(p.graphicsType);
  return out;
}

std::optional<PrinterConfiguration> DecodePrinterConfiguration(std::string_view bytes) {
  if (bytes.size() < kPrinterConfigurationSize) return std::nullopt;
  PrinterConfiguration c;
  for (size_t i = 0; i < kPrinterProfiles; ++i)
    c.profiles[i] = DecodePrinterProfile(bytes.substr(i * kPrinterProfileSize, kPrinterProfileSize));
  for (size_t n = 0; n < kApartmentPhones; ++n)
    ReadText(bytes, kApartmentPhoneOffset + n * kApartmentPhoneSize, c.phones[n]);
  for (size_t k = 0; k < kGraphicPositions; ++k) {
    // The third position starts at 3626 + 8 = 3634 and ends just before the active printer's byte.
    size_t at = kGraphicPositionOffset + 4 * k;
    c.graphicPositions[k] = GraphicPosition{Word(bytes, at), Word(bytes, at + 2)};
  }
  c.activePrinter = uint8_t(bytes[kActivePrinterOffset]);
  return c;
}

std::string EncodePrinterConfiguration(const PrinterConfiguration& c) {
  std::string out;
  out.reserve(kPrinterConfigurationSize);
  for (const PrinterProfile& p : c.profiles) out += EncodePrinterProfile(p);
  for (const StoredText<20>& phone : c.phones) WriteText(out, phone);
  for (const GraphicPosition& g : c.graphicPositions) {
    AppendWord(out, g.leftOffset);
    AppendWord(out, g.linesBefore);
  }
  out += char(c.activePrinter);
  return out;
}

// Only the index is corrected, not the stored byte: 0 or 7 selects the first profile, yet is
// encoded again unchanged.
size_t ActiveProfileIndex(uint8_t activePrinter) {
  return activePrinter >= 1 && activePrinter <= kPrinterProfiles ? size_t(activePrinter - 1) : 0;
}

}  // namespace formats
