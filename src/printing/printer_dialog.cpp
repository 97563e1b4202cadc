#include "printing/printer_dialog.h"

#include <string_view>

#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace printing {

void PrinterNotReadyDialog(toolkit::Toolkit& tk) {
  using namespace toolkit;
  constexpr std::string_view kNotReady = "Drucker nicht bereit !";
  constexpr std::string_view kAbortWithEsc = "Abbruch mit  << Esc >>  !";
  uint8_t attribute = GetAttribute(tk);
  OpenCentredWindow(tk, uint8_t(LongerLength(kNotReady, kAbortWithEsc) + 2), 9, 15, 2, ColourTable[kLightRed],
                    ColourTable[kBlue], GetPage(tk));
  UseBackgroundColour(tk, kBlue);
  UseColour(tk, kWhite);
  WriteCentred(tk, 40, 11, kNotReady);
  UseColour(tk, kLightRed);
  WriteCentred(tk, 40, 13, kAbortWithEsc);
  Beep(tk);
  uint8_t key = ReadKey(tk);
  if (key == 0) ReadKey(tk);  // the scan code of an extended key
  SetPrinterStatus(tk, key == key::kEsc ? kPrinterAborted : kPrinterRetry);
  SetAttribute(tk, attribute);
  CloseWindow(tk);
}

}  // namespace printing
