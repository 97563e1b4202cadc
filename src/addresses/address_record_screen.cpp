// The parts of the address record that talk to the user.
#include "addresses/address_record.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace addresses {

bool PackAddress(toolkit::Toolkit& tk, const AddressRecord& record, FileEntry& entry) {
  if (PackAddress(record, entry)) return true;
  toolkit::WriteLine(tk, TooLongMessage(record, entry.text.size()));
  return false;
}

void CheckSeparator(toolkit::Toolkit& tk, std::string& text, uint8_t maxLength) {
  const uint8_t x = toolkit::WhereX(tk), y = toolkit::WhereY(tk);
  for (;;) {
    toolkit::GotoXY(tk, x, y);
    // The first key may open the customer search; it then begins the edit.
    toolkit::Key key = toolkit::ReadKeyWithSearch(tk);
    toolkit::PutBackKey(tk, uint16_t(key.character | (key.extended << 8)));
    toolkit::EditLine(tk, text, true, maxLength);
    if (text.find(kSeparator) == std::string::npos) break;

    const uint8_t attribute = toolkit::GetAttribute(tk);
    toolkit::OpenWindow(tk, 20, 15, 73, 18, 2, toolkit::ColourTable[toolkit::kWhite],
                        toolkit::ColourTable[toolkit::kBlue], toolkit::GetPage(tk));
    toolkit::UseColour(tk, toolkit::kLightGreen);
    toolkit::WriteAt(tk, 21, 16, "Die Zeichenfolge \", \" dient intern als Separator und");
    toolkit::WriteAt(tk, 21, 17, "darf daher nicht in Ihren Eingaben verwendet werden.");
    toolkit::WaitForKey(tk);
    toolkit::CloseWindow(tk);
    toolkit::SetAttribute(tk, attribute);
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace addresses
