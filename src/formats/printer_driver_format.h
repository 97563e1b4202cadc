// The printer driver files of one kind of graphics printer: the description STEM.DRV with the
// sequences sent around a letterhead graphic, and the driver code STEM.OVL that prints the graphic
// band by band when it is called on software interrupt 8Ch.
//
// STEM.DRV (at least 39 bytes plus the three sequences; bytes behind the last are not read):
//   Size    Content
//   12      "GRAFIKSTART:"
//   1 + n1  n1, then the sequence sent (with CR LF) before the graphic
//   12      "GRAFIKENDE :"
//   1 + n2  n2, then the sequence sent (with CR LF) after the graphic
//   12      "RUECKSCHUB :"
//   1 + n3  n3, then the sequence that moves the paper back by one text line
// A sequence whose text is "none" is not sent; a reverse sequence "none" means the paper cannot be
// moved back.
//
// STEM.OVL:
//   Offset  Size  Content
//   0       2     N, 16-bit little-endian
//   2       N     the driver module (the file is exactly N + 2 bytes)
//
// Our PC runs no x86 code, so the module is a description of the printer's graphics commands that
// the interrupt 8Ch routine of the program carries out. Module (N = 16), offsets inside it:
//   Offset  Size  Content
//   0       4     "BAND"
//   4       1     language: 1 ESC/P bit image, 2 PCL raster graphics
//   5       1     ESC/P: the density m of "ESC * m"; PCL: 0
//   6       1     ESC/P: dot rows of one head pass, 8 (one byte per column) or 24 (three); PCL: 1
//   7       1     0
//   8       2     dots per inch across (LE): a multiple of the band columns per inch
//   10      2     dots per inch down (LE): a multiple of the bands per inch; also the unit of
//                 "ESC J n" for ESC/P (216 for 9-pin printers: dot rows × 3 then)
//   12      2     ESC/P: units per inch of "ESC J n" (216 or 180); PCL: 0
//   14      1     band columns per inch: 60
//   15      1     bands per inch: 4 (a band is one and a half text lines of 1/6 inch)
//
// The interrupt 8Ch call: DX = printer port (0-based), DS:SI = the band buffer, DI = the band
// length. Bytes SI+2 .. SI+2+DI-1 are the band: one byte per column across the paper, bit 7 the
// top dot; bytes SI and SI+1 are not read. The band covers 1/4 inch of paper height: each of its
// 8 bit rows becomes dot rows (R = dots down / bands per inch in all; bit b covers the dot rows
// R·b/8 .. R·(b+1)/8 − 1), each column becomes C = dots across / band columns per inch dots.
// Bytes the routine sends for one band, all through the BIOS printer service:
//   ESC/P, per head pass p (pass height H = dot rows of a pass, the last pass may be shorter):
//     when the pass has a dot:  ESC * m nL nH, then for each of the n = C × (columns up to the last
//                               with a dot) dot columns H/8 bytes, top pin in bit 7 of the first
//     always:                   CR, then ESC J k (k = pass rows × units per inch / dots down)
//   PCL, once per band: ESC * r 1 A (start raster graphics at the cursor), ESC * b 3 M (delta row
//     compression), then per dot row ESC * b w W and w bytes of delta row data against the row
//     before (the first row of the band against a row of zeros; w = 0 repeats the row before),
//     then ESC * r B (end raster graphics; the cursor is then below the last row).
//   Delta row data: runs of changed bytes, each a command byte (bits 7-5 = run length − 1, 1..8;
//   bits 4-0 = offset from the end of the run before, 31 meaning that offset bytes follow, added
//   until one is below 255), then the run's bytes.
//
// Invariants of a module that decodes:
//   1. The signature is "BAND", the language 1 or 2 and byte 7 is 0.
//   2. ESC/P modules have head passes of 8 or 24 dot rows and a non-zero feed unit.
//   3. Dots across and down are non-zero multiples of band columns and bands per inch.
//   4. A band column is at most 16 dots wide and a band at most 300 dot rows high (1200 dpi), so
//      what one band sends stays within what a printer of that resolution takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

inline constexpr std::string_view kNoSequence = "none";
inline constexpr std::string_view kStartLabel = "GRAFIKSTART:";
inline constexpr std::string_view kEndLabel = "GRAFIKENDE :";
inline constexpr std::string_view kReverseLabel = "RUECKSCHUB :";
inline constexpr size_t kDriverDescriptionMinimum = 39;

struct PrinterDriverDescription {
  std::string start = std::string(kNoSequence);
  std::string end = std::string(kNoSequence);
  std::string reverse = std::string(kNoSequence);
  friend bool operator==(const PrinterDriverDescription&, const PrinterDriverDescription&) = default;
};

// None when a label differs or the file is too short for the lengths it announces.
std::optional<PrinterDriverDescription> DecodeDriverDescription(std::string_view bytes);
std::string EncodeDriverDescription(const PrinterDriverDescription& description);
inline bool IsSent(std::string_view sequence) { return sequence != kNoSequence; }

// The length word of a .OVL file; none for a file shorter than 2 bytes.
std::optional<uint16_t> DriverCodeLength(std::string_view file);
std::string EncodeDriverCode(std::string_view module);  // the length word and the module

enum class GraphicsLanguage : uint8_t { kEscP = 1, kPcl = 2 };

inline constexpr size_t kDriverModuleSize = 16;
inline constexpr uint16_t kMaxDotsPerColumn = 16, kMaxRowsPerBand = 300;
inline constexpr std::string_view kDriverModuleSignature = "BAND";

struct DriverModule {
  GraphicsLanguage language = GraphicsLanguage::kEscP;
  uint8_t density = 0;     // ESC/P "ESC * m"
  uint8_t passRows = 8;    // ESC/P 8 or 24, PCL 1
  uint16_t dotsAcross = 60;
  uint16_t dotsDown = 72;
  uint16_t feedUnits = 216;  // ESC/P "ESC J n" units per inch
  uint8_t bandColumnsPerInch = 60;
  uint8_t bandsPerInch = 4;

  uint16_t RowsPerBand() const { return uint16_t(dotsDown / bandsPerInch); }
  uint16_t DotsPerColumn() const { return uint16_t(dotsAcross / bandColumnsPerInch); }
  friend bool operator==(const DriverModule&, const DriverModule&) = default;
};

// None when the bytes break an invariant above.
std::optional<DriverModule> DecodeDriverModule(std::string_view module);
std::string EncodeDriverModule(const DriverModule& module);

// The bytes the driver code sends for one band (the bytes behind the band buffer's first two, as
// many as DI says), as laid out above. Made once per module: the dots every band byte value gives
// are worked out in advance.
class BandEncoder {
 public:
  explicit BandEncoder(const DriverModule& module);
  // Appends the band's bytes to `out`.
  void Encode(std::string_view band, std::string& out) const;
  // The most bytes a band of `bandBytes` can give, and the band's bytes written at `out` (room
  // for that many behind it): the caller's buffer takes them in one go. Returns their count.
  size_t EncodedSizeLimit(size_t bandBytes) const;
  size_t EncodeInto(std::string_view band, char* out) const;
  const DriverModule& module() const { return module_; }

 private:
  char* EscP(std::string_view band, char* out) const;
  char* Pcl(std::string_view band, char* out) const;

  DriverModule module_;
  std::vector<uint8_t> masks_;  // per dot row of the band: the bit of the band byte it shows
  // ESC/P, per head pass: its rows, and for each band byte value the pass's bytes of all dot
  // columns of one band column, and whether they are blank.
  static constexpr size_t kWideStride = 16;
  struct Pass {
    size_t rows = 0;
    std::vector<uint8_t> columns;
    std::vector<uint8_t> wide;  // the same, kWideStride bytes per value, for strides of 2..15
    std::array<bool, 256> blank{};
  };
  std::vector<Pass> passes_;
  // PCL: for each value of eight columns' bits, the row bytes they make (dots per column each).
  std::vector<uint8_t> stretched_;
  // PCL: the band's rows in order as the bit each shows and how often the next rows repeat it, and
  // the bytes of as many repeats as a band has rows.
  struct PclRow {
    size_t bit, repeats;
  };
  std::vector<PclRow> pclRows_;
  std::string repeatRows_;
  // PCL's working room, kept from band to band so that a band allocates nothing: the band's rows
  // as bits, the bytes of the row being sent and which of them changed.
  struct Scratch {
    std::vector<uint8_t> bits, row;
    std::vector<uint64_t> changed;
  };
  mutable Scratch scratch_;
};
std::string EncodeBand(const DriverModule& module, std::string_view band);

// The drivers of the installation diskette by driver stem: EPSON8 (9-pin, 60 × 72 dpi), EPSON24
// (24-pin, 180 × 180 dpi), EPSONBJ (ink-jet in ESC/P, 180 × 180 dpi, no reverse feed) and HP
// (PCL, 300 dpi). None for another stem.
std::optional<PrinterDriverDescription> StandardDriverDescription(std::string_view stem);
std::optional<DriverModule> StandardDriverModule(std::string_view stem);

}  // namespace formats
