// Restoring a screen buffer file of any content: the pages and cursors come back as far as the
// file holds them, nothing is written outside video memory, the file is gone afterwards.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pc/files.h"
#include "pc/testing.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path directory = [] {
    auto d = std::filesystem::temp_directory_path() / ("toolkit-scrbuf-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  pc::testing::ScriptedPc pc;
  toolkit::Toolkit tk(pc.machine);
  toolkit::InitialiseToolkit(tk);
  tk.scratchDirectory = directory.string();
  const std::filesystem::path path = directory / toolkit::ScreenBufferFileName(0);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  int error = 0;
  pc::File file(pc.machine.host().Open(path.string(), pc::OpenMode::ReadWrite, error), path.string(), 0);
  if (!file.IsOpen()) std::abort();
  tk.bufferCounter = 1;
  const uint8_t vectorsBefore = pc.machine.memory().Byte(0, 0x40);
  toolkit::RestoreScreenPages(tk, file);
  if (tk.bufferCounter != 0 || std::filesystem::exists(path)) std::abort();
  if (pc.machine.memory().Byte(0, 0x40) != vectorsBefore) std::abort();
  toolkit::WriteAt(tk, 0, 0, "x");
  return 0;
}
