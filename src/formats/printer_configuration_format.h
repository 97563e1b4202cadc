// The printer configuration DRUCKER.KNF: a profile per printer port, the telephone numbers of the
// flats, where each letter kind's letterhead graphic goes, and the printer in use. 3639 bytes.
//
//   Offset  Size     Content
//   0       4 × 644  PrinterProfile for LPT1, LPT2, LPT3, LPT4
//   2576    50 × 21  ApartmentPhoneTable: entry n (1-based) is the telephone number of flat n,
//                    a length byte and up to 20 characters
//   3626    3 × 4    GraphicPosition of letter kind 1, 2, 3: left offset (16-bit LE), then the
//                    number of lines before the graphic (16-bit LE)
//   3638    1        the active printer, 1..4: the port used and the profile used
//
// PrinterProfile (644 bytes):
//   Offset  Size     Content
//   0       20 × 32  PrinterFont 1..20: name (length byte, up to 20 characters), then the command
//                    sequence (length byte, up to 10 bytes)
//   640     1        left margin M in columns
//   641     1        print width W in template columns
//   642     1        page length P in lines
//   643     1        graphics printer type 0..5
//
// Texts keep all their stored bytes, also those behind the length, so a file decodes and encodes
// to the same bytes.
//
// Invariants:
//   1. A stored file is exactly kPrinterConfigurationSize bytes; a longer one is read from its
//      first kPrinterConfigurationSize bytes, a shorter one does not decode.
//   2. A length byte above the text's capacity reads as the capacity.
//   3. An active printer outside 1..4 uses profile 1 (ActiveProfile).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

inline constexpr size_t kPrinterConfigurationSize = 3639;
inline constexpr size_t kPrinterProfileSize = 644;
inline constexpr size_t kPrinterProfiles = 4;
inline constexpr size_t kPrinterFonts = 20;
inline constexpr size_t kPrinterFontSize = 32;
inline constexpr size_t kApartmentPhoneOffset = 2576;
inline constexpr size_t kApartmentPhones = 50;
inline constexpr size_t kApartmentPhoneSize = 21;
inline constexpr size_t kGraphicPositionOffset = 3626;
inline constexpr size_t kGraphicPositions = 3;
inline constexpr size_t kActivePrinterOffset = 3638;
// Offsets inside a profile.
inline constexpr size_t kProfileMarginOffset = 640;
inline constexpr size_t kProfileWidthOffset = 641;
inline constexpr size_t kProfilePageLengthOffset = 642;
inline constexpr size_t kProfileGraphicsTypeOffset = 643;

// A text of a length byte and `Capacity` character bytes, all kept as stored.
template <size_t Capacity>
struct StoredText {
  std::array<uint8_t, Capacity + 1> bytes{};

  std::string Text() const {
    size_t length = bytes[0] > Capacity ? Capacity : bytes[0];
    return std::string(reinterpret_cast<const char*>(bytes.data() + 1), length);
  }
  // The bytes behind the new text keep what they held, as a string assignment leaves them.
  void Set(std::string_view text) {
    if (text.size() > Capacity) text = text.substr(0, Capacity);
    bytes[0] = uint8_t(text.size());
    for (size_t i = 0; i < text.size(); ++i) bytes[1 + i] = uint8_t(text[i]);
  }
  friend bool operator==(const StoredText&, const StoredText&) = default;
};

struct PrinterFont {
  StoredText<20> name;
  StoredText<10> command;
  friend bool operator==(const PrinterFont&, const PrinterFont&) = default;
};

struct PrinterProfile {
  std::array<PrinterFont, kPrinterFonts> fonts{};
  uint8_t margin = 10;       // M
  uint8_t width = 70;        // W
  uint8_t pageLength = 64;   // P
  uint8_t graphicsType = 0;  // 0..5
  friend bool operator==(const PrinterProfile&, const PrinterProfile&) = default;
};

struct GraphicPosition {
  uint16_t leftOffset = 0;
  uint16_t linesBefore = 0;
  friend bool operator==(const GraphicPosition&, const GraphicPosition&) = default;
};

using ApartmentPhoneTable = std::array<StoredText<20>, kApartmentPhones>;

struct PrinterConfiguration {
  std::array<PrinterProfile, kPrinterProfiles> profiles{};
  ApartmentPhoneTable phones{};
  std::array<GraphicPosition, kGraphicPositions> graphicPositions{};
  uint8_t activePrinter = 1;
  friend bool operator==(const PrinterConfiguration&, const PrinterConfiguration&) = default;
};

// The file written when there is none: every font named with 20 characters 0xFE and commanding
// 10 bytes 0x00, M = 10, W = 70, P = 64, type 0; empty telephone entries whose character bytes are
// 0xFE; graphic positions 0; printer 1.
PrinterConfiguration DefaultPrinterConfiguration();

std::optional<PrinterConfiguration> DecodePrinterConfiguration(std::string_view bytes);
std::string EncodePrinterConfiguration(const PrinterConfiguration& configuration);
PrinterProfile DecodePrinterProfile(std::string_view bytes);  // at least kPrinterProfileSize bytes
std::string EncodePrinterProfile(const PrinterProfile& profile);

// The 0-based profile of the active printer; 0 when the number is outside 1..4.
size_t ActiveProfileIndex(uint8_t activePrinter);
inline const PrinterProfile& ActiveProfile(const PrinterConfiguration& c) {
  return c.profiles[ActiveProfileIndex(c.activePrinter)];
}

}  // namespace formats
