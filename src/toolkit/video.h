// Which display adapters the PC has, and saving video pages into screen buffer files (their layout
// in formats/screen_buffer_format.h).
#pragma once

#include <cstdint>
#include <optional>

#include "formats/screen_buffer_format.h"
#include "pc/dos_files.h"
#include "toolkit/toolkit.h"

namespace toolkit {

enum AdapterCode : uint8_t { kNoAdapter = 0, kVga = 1, kEga = 2, kMda = 3, kHercules = 4, kCga = 5 };
enum MonitorCode : uint8_t {
  kNoMonitor = 0,
  kMonochrome = 1,
  kColour = 2,
  kEgaColour = 3,
  kAnalogMonochrome = 4,
  kAnalogColour = 5,
};

// Asks the video BIOS and probes the CRT controllers.
VideoPair DetectAdapters(Toolkit& tk);
// The display kind an entry gives: its adapter code when adapter and monitor fit, else 0.
uint8_t KindOf(const VideoEntry& entry);
// Moves a VGA to the monochrome segment where the other display or the BIOS says so.
void ApplySegmentCorrections(Toolkit& tk);

// Saves the pages of the mask (bit i: page i) with the cursors of all eight pages; nothing when
// the disk has no room or the file cannot be made. The file stays open for RestoreScreenPages.
std::optional<pc::File> SaveScreenPages(Toolkit& tk, uint8_t pageMask);
// Puts the pages and cursors back, closes and deletes the file. Saves and restores nest.
void RestoreScreenPages(Toolkit& tk, pc::File& file);
// The file name of screen buffer number n: "#SCRBUF#." and the number.
using formats::ScreenBufferFileName;

}  // namespace toolkit
