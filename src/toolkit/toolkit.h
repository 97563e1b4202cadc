// The screen and input toolkit's state: one Toolkit per program run, holding everything the toolkit
// remembers between calls (displays, windows, keyboard reader, mouse, hotspots, printer). Every
// operation is a free function taking the Toolkit first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace toolkit {

// One row of the kind table: what a display of that adapter kind looks like.
struct KindInfo {
  uint16_t rows = 0;
  uint16_t columns = 0;
  uint16_t segment = 0;
  uint8_t pages = 0;
  uint16_t pageSize = 0;
};

// Kinds 1..5: VGA, EGA, MDA, Hercules, CGA. Index 0, "no display", has no pages; its colour segment
// only keeps a write before the initialisation away from the interrupt vectors.
inline constexpr std::array<KindInfo, 6> kKindTable{{
    {25, 80, 0xB800, 0, 4096},
    {25, 80, 0xB800, 8, 4096},
    {25, 80, 0xB800, 4, 4096},
    {25, 80, 0xB000, 1, 4096},
    {25, 80, 0xB000, 2, 4096},
    {25, 80, 0xB800, 4, 4096},
}};

struct DisplayRecord {
  uint16_t rows = 25;
  uint16_t columns = 80;
  uint8_t page = 0;
  uint8_t attribute = 7;
  uint8_t mode = 1;
  uint8_t kind = 0;  // 0: no display
};

struct WindowRecord {
  uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint8_t style = 0;
  uint8_t foreground = 0;  // colour value & 0x8F
  uint8_t background = 0;  // colour value & 7
  uint8_t page = 0;
  std::vector<uint16_t> savedCells;  // row by row from (x1, y1): character low, attribute high
};

// Adapter and monitor codes of one detected display.
struct VideoEntry {
  uint8_t adapter = 0;
  uint8_t monitor = 0;
  friend bool operator==(const VideoEntry&, const VideoEntry&) = default;
};
using VideoPair = std::array<VideoEntry, 2>;  // the active adapter first

struct MouseState {
  uint8_t present = 0;          // buttons reported by the driver reset; 0: no mouse
  uint8_t coordinateShift = 3;  // driver coordinates are cells × 8
  bool ownCursor = false;       // the toolkit draws its own ♦
  uint8_t ownX = 0, ownY = 0;   // where the own cursor was last drawn
  uint8_t savedCharacter = 0;   // the character the own cursor covers
};

inline constexpr int kHotspotColumns = 80;
inline constexpr int kHotspotRows = 25;
// One key code per screen cell (character low, extended code high), cell (x, y) at x + 80 × y.
using HotspotMap = std::array<uint16_t, kHotspotColumns * kHotspotRows>;

struct PrinterState {
  uint8_t highestIndex = 255;  // ports found − 1; 255: none
  uint8_t current = 0;         // 0-based BIOS printer number
  pc::FarPtr previousVector;   // interrupt 78h as it was before the toolkit installed its handler
  pc::FarPtr installedVector;  // the entry of the handler the toolkit put there last
};

struct Toolkit;
// The customer search the program offers on Ctrl+A and the right button.
using CustomerSearch = std::function<void(Toolkit&)>;
// A printer-not-ready routine: sets PrinterStatus to 1 (abort) or 2 (retry).
using PrinterNotReadyHandler = std::function<void(Toolkit&)>;

struct Toolkit {
  explicit Toolkit(pc::Machine& pc) : machine(pc) {}
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;
  ~Toolkit();  // the end of the run: toolkit/start.h

  pc::Machine& machine;

  std::array<DisplayRecord, 2> displays{};  // display 1 and display 2
  uint8_t currentDisplay = 1;
  // This run's copy of the kind table: the Hercules page count and the VGA segment are
  // adjusted at initialisation.
  std::array<KindInfo, 6> kinds = kKindTable;
  VideoPair videoPair{};

  std::vector<WindowRecord> windowStack;  // opened last = back

  bool pendingExtendedKey = false;  // the 0 of an extended key is out, its scan code not yet
  MouseState mouse;
  HotspotMap hotspots{};

  uint8_t bufferCounter = 0;       // screen buffer files saved and not yet restored
  // Where they live: the run's own directory, made on first use and removed at the end of the
  // run (a test may name one of its own instead).
  std::string scratchDirectory;

  PrinterState printer;

  CustomerSearch customerSearch;  // empty: Ctrl+A and the right button are ignored
};

}  // namespace toolkit
