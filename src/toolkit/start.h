// The start and the end of the toolkit's run. The start detects the adapters and sets up the
// displays, the printer port and the own mouse cursor; the end (Toolkit's destructor) puts the
// printer-not-ready vector back and removes the screen copies never restored.
#pragma once

#include "toolkit/toolkit.h"

namespace toolkit {

// Ends the program (pc::ProgramExit with code 255) when no usable display exists.
void InitialiseToolkit(Toolkit& tk);

}  // namespace toolkit
