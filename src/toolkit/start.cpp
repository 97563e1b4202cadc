// The toolkit's initialisation and the end of its run.
#include "toolkit/start.h"

#include "pc/dos_files.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace toolkit {

Toolkit::~Toolkit() {
  // The handler on interrupt 78h refers to this toolkit: it must not outlive it.
  if (!printer.installedVector.IsNull() &&
      machine.memory().Vector(kPrinterNotReadyInterrupt) == printer.installedVector)
    RestorePrinterNotReadyVector(*this);

  // Copies never restored (the program ended inside an outside program's run) are not left behind.
  if (scratchDirectory.empty()) return;
  pc::DosFiles& files = machine.files();
  for (int number = 0; number < bufferCounter; ++number)
    files.RemoveScratch(pc::JoinHostPath(scratchDirectory, ScreenBufferFileName(uint8_t(number))));
}

void InitialiseToolkit(Toolkit& tk) {
  tk.videoPair = DetectAdapters(tk);

  tk.windowStack.clear();
  tk.bufferCounter = 0;
  tk.pendingExtendedKey = false;
  tk.kinds = kKindTable;

  for (uint8_t i = 0; i < 2; ++i) {
    tk.displays[i] = DisplayRecord{};
    tk.displays[i].kind = KindOf(tk.videoPair[i]);
    if (tk.displays[i].kind == 0) continue;
    tk.currentDisplay = uint8_t(i + 1);
    DisplayRecord& d = tk.displays[i];
    d.mode = 1;
    d.attribute = 7;
    d.columns = tk.kinds[d.kind].columns;
    d.rows = tk.kinds[d.kind].rows;
    SetPage(tk, 0);
  }
  tk.currentDisplay = 1;
  if (tk.displays[0].kind != 0 && tk.displays[1].kind != 0) tk.kinds[4].pages = 1;
  ApplySegmentCorrections(tk);

  if (!SelectDisplay(tk, 1)) {
    Beep(tk);
    throw pc::ProgramExit{255,
                          "\r\n"
                          "Grafik-Initialisierungs-Fehler !\r\n"
                          "Nicht unterst\x81tztes Video-System vorgefunden !\r\n"
                          "\r\n"};
  }

  InitialisePrinter(tk);

  tk.mouse.ownCursor = false;
  tk.mouse.ownX = tk.mouse.ownY = 0;
  tk.mouse.savedCharacter = ReadCharAt(tk, 0, 0);
}

}  // namespace toolkit
