// Arbitrary bytes as a letterhead TIFF: parsed, read whole and in part into extended memory and
// made into printer rows.
// Every refusal comes back as a failure (or ends through pc::ProgramExit where the reader still ends
// the run); nothing may crash, hang, leak or allocate more than the bytes can justify.
#include <cstddef>
#include <cstdint>

#include "pc/testing.h"
#include "pc/testing_host.h"
#include "printing/printer_rows.h"
#include "printing/tiff.h"
#include "printing/xms.h"
#include "toolkit/toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::testing::MemoryHost disk;  // the screens' copies too: nothing reaches the real disk
  pc::testing::ScriptedPc pc(pc::testing::TestProfile(), disk);
  toolkit::Toolkit tk(pc.machine);
  printing::XmsAccess xms = printing::XmsInit(pc.machine);
  printing::TiffImage image;
  image.file = printing::TiffFileInMemory({data, size});
  try {
    if (printing::ParseTiff(tk, image)) return 0;
    for (int part = 0; part < 2; ++part) {
      uint16_t x1 = uint16_t(part), y1 = uint16_t(part);
      const uint16_t x2 = part ? uint16_t(image.width / 2) : printing::kTiffToEnd;
      const uint16_t y2 = part ? uint16_t(image.length / 2) : printing::kTiffToEnd;
      pc::Failure failure;
      int32_t handle = printing::ReadTiffRegion(tk, xms, x1, y1, x2, y2, image, failure);
      if (handle <= 0) continue;
      const int32_t printed = printing::PrinterRows(xms, image, uint16_t(handle), x1, y1);
      if (printed > 0) handle = printed;
      printing::XmsFree(xms, uint16_t(handle));
    }
  } catch (const pc::ProgramExit&) {
  }
  pc.machine.TakeStandardOutput();
  return 0;
}
