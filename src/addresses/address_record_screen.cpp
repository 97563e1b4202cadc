// The parts of the address record that talk to the user.
#include "addresses/address_record.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace addresses {

bool PackAddress(toolkit::Toolkit& tk, const AddressRecord& record, FileEntry& entry) {
  // The entry is filled even when the result is false, so the message can quote the length of its
  // text, which is at most 255 after the cut.
  if (PackAddress(record, entry)) return true;
  toolkit::WriteLine(tk, TooLongMessage(record, entry.text.size()));
  return false;
}

void CheckSeparator(toolkit::Toolkit& tk, std::string& text, uint8_t maxLength) {
  // Taken once, because editing and the message move the cursor and each new attempt must start at
  // the field's beginning.
  const uint8_t x = toolkit::WhereX(tk), y = toolkit::WhereY(tk);
  for (;;) {
    toolkit::GotoXY(tk, x, y);
    // The first key may open the customer search; it then begins the edit.
    toolkit::Key key = toolkit::ReadKeyWithSearch(tk);
    // The character goes into the low byte and the extended code into the high byte, so EditLine
    // reads the key as if it had just been typed.
    toolkit::PutBackKey(tk, uint16_t(key.character | (key.extended << 8)));
    toolkit::EditLine(tk, text, true, maxLength);
    // A separator inside a field would make UnpackAddress split it and shift every later field by
    // one.
    if (text.find(kSeparator) == std::string::npos) break;

    toolkit::Dialog dialog;
    dialog.place = {15, 18, 0, 20, 73};
    dialog.frame = {2, toolkit::ColourTable[toolkit::kWhite], toolkit::ColourTable[toolkit::kBlue]};
    dialog.colour = toolkit::kLightGreen;
    dialog.background = -1;
    dialog.lines = {toolkit::DialogLine::Inside(16, "Die Zeichenfolge \", \" dient intern als Separator und"),
                    toolkit::DialogLine::Inside(17, "darf daher nicht in Ihren Eingaben verwendet werden.")};
    toolkit::ShowMessage(tk, dialog);
  }
  // A text of spaces alone becomes empty here, since there is no first character to cut from.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace addresses
