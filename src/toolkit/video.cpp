// Adapter detection through the video BIOS and the CRT controllers, and screen buffer files.
#include "toolkit/video.h"

#include <bit>
#include <cstdio>
#include <utility>

#include "pc/dos_files.h"
#include "toolkit/bios.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace toolkit {
namespace {

constexpr uint16_t kColourCrtPort = 0x3D4;
constexpr uint16_t kMonoCrtPort = 0x3B4;
constexpr uint16_t kMonoStatusPort = 0x3BA;

// The VGA BIOS display combination codes 0..8.
constexpr VideoEntry kCombination[9] = {
    {}, {kMda, kMonochrome}, {kCga, kColour}, {}, {kEga, kEgaColour},
    {kEga, kMonochrome}, {}, {kVga, kAnalogMonochrome}, {kVga, kAnalogColour},
};

// The monitor an EGA's switches (CL ÷ 2) stand for.
constexpr uint8_t kEgaSwitchMonitor[6] = {kColour, kEgaColour, kMonochrome, kColour, kEgaColour, kMonochrome};

VideoEntry FromCombination(uint8_t code) { return code < 9 ? kCombination[code] : VideoEntry{}; }

void StoreInFirstEmpty(VideoPair& pair, VideoEntry entry) {
  for (VideoEntry& e : pair)
    if (e.adapter == kNoAdapter) {
      e = entry;
      return;
    }
}

// A CRT controller answers when its cursor register keeps a value written to it.
bool CrtControllerAt(Toolkit& tk, uint16_t port) {
  pc::Machine& m = tk.machine;
  m.Out(port, 0x0F);
  uint8_t old = m.In(port + 1);
  m.Out(port + 1, 0x4F);  // the emulated controller needs no settling loop before the read
  bool present = m.In(port + 1) == 0x4F;
  m.Out(port + 1, old);
  return present;
}

// A Hercules card toggles the retrace bit of its status port, an MDA leaves it.
bool StatusBitChanges(Toolkit& tk) {
  uint8_t first = tk.machine.In(kMonoStatusPort) & 0x80;
  for (int i = 0; i < 32768; ++i)
    if ((tk.machine.In(kMonoStatusPort) & 0x80) != first) return true;
  return false;
}

uint32_t PageAddress(const Toolkit& tk, uint8_t page) {
  const KindInfo& kind = tk.kinds[tk.displays[tk.currentDisplay - 1].kind];
  return (uint32_t(kind.segment) << 4) + uint32_t(page) * kind.pageSize;
}

// The directory of the copies: the run's own, so its files are this run's alone, even when the
// same user runs the program twice at once.
const std::string& ScratchDirectory(Toolkit& tk) {
  if (tk.scratchDirectory.empty()) tk.scratchDirectory = tk.machine.files().ScratchDirectory();
  return tk.scratchDirectory;
}

// Free space of the current drive in units of 512 bytes, through DOS; nothing for a bad drive.
std::optional<uint64_t> FreeHalfKilobytes(Toolkit& tk) {
  std::optional<uint64_t> bytes = bios::FreeBytes(tk.machine);
  if (!bytes) return std::nullopt;
  return *bytes / 512;
}

}  // namespace

VideoPair DetectAdapters(Toolkit& tk) {
  VideoPair pair{};
  bool egaProbe = true, cgaProbe = true, monoProbe = true;

  if (std::optional<bios::DisplayCombination> combination = bios::DisplayCombinationOf(tk.machine)) {
    pair[0] = FromCombination(combination->active);
    pair[1] = FromCombination(combination->other);
    egaProbe = cgaProbe = monoProbe = false;
    // The BIOS does not tell an MDA from a Hercules card: the probe does.
    for (VideoEntry& e : pair)
      if (e.adapter == kMda) {
        e = {};
        monoProbe = true;
      }
  }
  if (egaProbe) {
    if (std::optional<uint8_t> ega = bios::EgaSwitches(tk.machine)) {
      uint8_t switches = *ega / 2;
      uint8_t monitor = switches < 6 ? kEgaSwitchMonitor[switches] : uint8_t(kNoMonitor);
      StoreInFirstEmpty(pair, {kEga, monitor});
      if (monitor == kMonochrome)
        monoProbe = false;
      else
        cgaProbe = false;
    }
  }
  if (cgaProbe && CrtControllerAt(tk, kColourCrtPort)) StoreInFirstEmpty(pair, {kCga, kColour});
  if (monoProbe && CrtControllerAt(tk, kMonoCrtPort))
    StoreInFirstEmpty(pair, {StatusBitChanges(tk) ? kHercules : kMda, kMonochrome});

  if (pair[0].adapter != kVga && pair[1].adapter != kVga) {
    // The adapter in the current video mode is the active one.
    bool monoMode = bios::VideoMode(tk.machine) == 7;
    bool monoFirst = pair[0].monitor == kMonochrome;
    if (monoMode != monoFirst) std::swap(pair[0], pair[1]);
  }
  return pair;
}

uint8_t KindOf(const VideoEntry& entry) {
  switch (entry.adapter) {
    case kVga:
    case kEga:
    case kCga: return entry.monitor >= kColour && entry.monitor <= kAnalogColour ? uint8_t(entry.adapter) : uint8_t(0);
    case kMda:
    case kHercules: return entry.monitor == kMonochrome ? uint8_t(entry.adapter) : uint8_t(0);
    default: return 0;
  }
}

void ApplySegmentCorrections(Toolkit& tk) {
  for (size_t i = 0; i < 2; ++i) {
    if (tk.displays[i].kind != kVga) continue;
    const size_t other = 1 - i;
    const VideoEntry& entry = tk.videoPair[other];
    bool monoSegment =
        entry.adapter == kCga || (entry.adapter == kEga && entry.monitor == kColour) ||
        (tk.displays[other].kind == 0 &&
         tk.machine.memory().Word(pc::address::kBiosDataSegment, pc::address::kCrtPort) == kMonoCrtPort);
    if (monoSegment) tk.kinds[kVga].segment = pc::address::kMonoText;
  }
}

std::optional<pc::File> SaveScreenPages(Toolkit& tk, uint8_t pageMask) {
  const DisplayRecord& d = CurrentDisplay(tk);
  const KindInfo& kind = tk.kinds[d.kind];
  const uint64_t needed = (uint64_t(kind.pageSize) * unsigned(std::popcount(pageMask)) + 511) / 512;
  std::optional<uint64_t> available = FreeHalfKilobytes(tk);
  if (!available || *available < needed) return std::nullopt;

  const std::string& directory = ScratchDirectory(tk);
  if (directory.empty()) return std::nullopt;
  pc::File file = tk.machine.files().CreateScratchFile(directory, ScreenBufferFileName(tk.bufferCounter));
  if (!file.IsOpen()) return std::nullopt;

  formats::ScreenBuffer buffer;
  buffer.pageMask = pageMask;
  for (uint8_t page = 0; page < 8; ++page) {
    bios::Cursor cursor = bios::CursorOf(tk.machine, page);
    buffer.cursors[page] = formats::ScreenCursor{cursor.column, cursor.row};
  }
  const size_t pageBytes = size_t(d.rows) * d.columns * 2;
  {
    // The copy holds the screen, not the mouse cursor drawn into it.
    HiddenMouse hidden(tk);
    for (uint8_t page = 0; page < 8; ++page) {
      if (!(pageMask & (1u << page))) continue;
      const uint8_t* cells = tk.machine.memory().Linear(PageAddress(tk, page));
      buffer.pages[page].assign(cells, cells + pageBytes);
    }
  }
  const std::vector<uint8_t> bytes = formats::EncodeScreenBuffer(buffer);
  const bool written = file.WriteAt(0, bytes.data(), bytes.size());
  if (!written) {
    // A half-written copy is no copy: the caller runs without one.
    file.Close();
    tk.machine.files().RemoveScratch(file.path());
    return std::nullopt;
  }
  ++tk.bufferCounter;
  return file;
}

void RestoreScreenPages(Toolkit& tk, pc::File& file) {
  const DisplayRecord& d = CurrentDisplay(tk);
  const size_t pageBytes = size_t(d.rows) * d.columns * 2;
  std::vector<uint8_t> bytes(formats::MaxScreenBufferSize(pageBytes));
  bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()).value_or(0));
  if (std::optional<formats::ScreenBuffer> buffer = formats::DecodeScreenBuffer(bytes, pageBytes)) {
    HiddenMouse hidden(tk);
    for (uint8_t page = 0; page < 8; ++page) {
      bios::SetCursor(tk.machine, page, buffer->cursors[page].column, buffer->cursors[page].row);
    }
    // A short file leaves the rest of a page as it is.
    for (uint8_t page = 0; page < 8; ++page)
      std::copy(buffer->pages[page].begin(), buffer->pages[page].end(),
                tk.machine.memory().Linear(PageAddress(tk, page)));
  }
  file.Close();
  if (tk.bufferCounter > 0) --tk.bufferCounter;
  tk.machine.files().RemoveScratch(file.path());
}

}  // namespace toolkit
