/*
 * Asks the user what to do when the printer is not ready and leaves the answer in the printer
 * status: Esc means abort, another key means retry.
 */
#include "printing/printer_dialog.h"

#include <string_view>

#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace printing {

void PrinterNotReadyDialog(toolkit::Toolkit& tk) {
  using namespace toolkit;
  constexpr std::string_view kNotReady = "Drucker nicht bereit !";
  constexpr std::string_view kAbortWithEsc = "Abbruch mit  << Esc >>  !";
  Dialog dialog;
  dialog.place = {9, 15, LongerLength(kNotReady, kAbortWithEsc) + 2};
  dialog.lines = {DialogLine::Centred(11, std::string(kNotReady), kWhite),
                  DialogLine::Centred(13, std::string(kAbortWithEsc))};
  dialog.beep = true;
  OpenDialog open(tk, dialog);
  uint8_t key = ReadKey(tk);
  // Left unread, it would turn up as the next key. `key` stays 0, so an arrow key counts as retry.
  if (key == 0) ReadKey(tk);  // the scan code of an extended key
  SetPrinterStatus(tk, key == key::kEsc ? kPrinterAborted : kPrinterRetry);
}

}  // namespace printing
