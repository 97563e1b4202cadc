// The dialog that asks the user what to do when the printer is not ready. It is the handler of
// software interrupt 78h for the whole run, so the loaded printer-driver code reaches it too.
#pragma once

#include "toolkit/toolkit.h"

namespace printing {

// Esc sets PrinterStatus to 1 (abort), any other key to 2 (retry). The screen and the attribute
// are as before afterwards.
void PrinterNotReadyDialog(toolkit::Toolkit& tk);

}  // namespace printing
