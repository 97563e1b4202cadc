// The customer search, the confirmation of a chosen customer and the report of an unreadable one.
#include "addresses/customer_search.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "addresses/address_record.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace addresses {
namespace {

using namespace toolkit;

// Puts the scan code in the high byte and leaves the character byte zero, the layout ReadSearchKey
// also builds for PutBackKey: scan code 0x4B becomes 0x4B00. BrowseMatches gives its arrow
// hotspots such values, so a click arrives as the same key the keyboard would send.
constexpr uint16_t ExtendedKey(uint8_t scan) { return uint16_t(scan << 8); }

// Attribute and cursor position of the prompt that opened a dialog, given back at its end.
class SavedPrompt {
 public:
  explicit SavedPrompt(Toolkit& tk)
      : tk_(tk), attribute_(GetAttribute(tk)), x_(WhereX(tk)), y_(WhereY(tk)) {}
  // Runs on every way out of the scope, so the early returns in SearchCustomer give the prompt
  // back as well.
  ~SavedPrompt() {
    SetAttribute(tk_, attribute_);
    GotoXY(tk_, x_, y_);
  }
  // A copy would write the attribute and cursor back a second time, at the end of its own life.
  SavedPrompt(const SavedPrompt&) = delete;
  SavedPrompt& operator=(const SavedPrompt&) = delete;

 private:
  Toolkit& tk_;
  uint8_t attribute_, x_, y_;
};

// A message window of the search: a beep, a key, closed again.
void ShowSearchMessage(Toolkit& tk, uint8_t width, uint8_t style, uint8_t frame,
                       std::initializer_list<std::pair<uint8_t, std::string_view>> lines) {
  OpenCentredWindow(tk, width, 14, 20, style, ColourTable[frame], ColourTable[kBlue], GetPage(tk));
  UseColour(tk, kWhite);
  UseBackgroundColour(tk, kBlue);
  for (const auto& [row, text] : lines) WriteCentred(tk, 40, row, text);
  Beep(tk);
  WaitForKey(tk);
  CloseWindow(tk);
}

// The key typed into the search window; nothing when the user left with Esc or the close box.
std::optional<std::string> ReadSearchKey(Toolkit& tk) {
  constexpr uint8_t kX1 = 8, kY1 = 9, kBoxX = 10;
  // The whole map is kept and put back after the window closes, which removes the close box and
  // leaves the caller's hotspots as they were.
  const HotspotMap before = tk.hotspots;
  OpenWindow(tk, kX1, kY1, 65, 12, 2, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
  UseColour(tk, kWhite);
  UseBackgroundColour(tk, kBlue);
  WriteAt(tk, kBoxX, kY1, "[\xFE]");
  SetHotspot(tk, kBoxX, kY1, kBoxX + 2, kY1, key::kEsc);
  WriteAt(tk, 9, 10, "Geben Sie den Nachnamen(s-Anfang), zu dem Kunden gesucht");
  WriteAt(tk, 9, 11, "werden sollen, ein:");
  GotoXY(tk, 29, 11);
  // The editor reads the keyboard only; the first key is taken here so that the close box works
  // before anything is typed.
  KeyOrClick first;
  // Readings that carry neither a character nor an extended code are skipped; putting one back
  // would hand the editor an empty key.
  do first = ReadKeyOrClick(tk);
  while (first.character == 0 && first.extended == 0);
  std::string typed;
  // Starts as Esc so that an Esc or a click on the close box as the very first key skips EditLine
  // and still ends in the "nothing" result below.
  Key ending{key::kEsc, 0};
  if (first.character != key::kEsc) {
    // The first key goes back into the keyboard, character in the low byte and extended code in
    // the high byte, so EditLine receives it as its own first input and no typed letter is lost.
    PutBackKey(tk, uint16_t(first.character | (first.extended << 8)));
    EditLine(tk, typed, false, 30);
    ending = LastKey(tk);
  }
  CloseWindow(tk);
  tk.hotspots = before;
  // Only Esc gives no value. Leaving the line empty with another key returns an empty string,
  // which SearchCustomer treats as a real key.
  if (ending.character == key::kEsc) return std::nullopt;
  return typed;
}

// The entries from `entry` on whose text begins with the key.
int32_t CountMatches(AddressFile& file, std::string_view key) {
  FileEntry entry;
  AddressRecord record;
  int32_t matches = 0;
  if (!file.FindFirst(key, entry)) return 0;
  // Entries come in text order, so the count can stop at the first one whose beginning sorts after
  // the key. With the key "Me", "Meier" is cut to "Me" and counts, while "Mo..." is greater and
  // ends the loop. An empty key cuts every text to nothing, so the loop runs until NextEntry finds
  // no more.
  while (UnpackAddress(entry, record) && std::string_view(entry.text).substr(0, key.size()) <= key) {
    ++matches;
    if (!file.NextEntry(entry)) break;
  }
  return matches;
}

// Fills the window BrowseMatches has just opened; `index` counts from 0 and is shown from 1.
void ShowMatch(Toolkit& tk, const FileEntry& entry, int32_t index) {
  AddressRecord record;
  UnpackAddress(entry, record);
  UseColour(tk, kLightGreen);
  WriteAt(tk, 7, 15, NumberToText(index + 1, 3) + ". Fund: ");
  UseColour(tk, kWhite);
  WriteAt(tk, 18, 15, record.firstName + " " + record.surname);
  // Moves the label left by the length of the number so that the number always ends in column 67.
  // For "1234" the label starts at 51, and the number, 13 columns further on, fills 64 to 67.
  const uint8_t labelAt = uint8_t(55 - record.customerNumber.size());
  UseColour(tk, kLightGreen);
  WriteAt(tk, labelAt, 15, "Kundennummer:");
  UseColour(tk, kWhite);
  WriteAt(tk, uint8_t(labelAt + 13), 15, record.customerNumber);
  WriteAt(tk, 18, 16, record.street + "  ;  " + record.postcodeAndTown);
  // A row with neither number stays blank, label included; otherwise each number keeps its own
  // column even when the other is absent.
  auto numbers = [&](uint8_t row, std::string_view label, const std::string& personal, const std::string& work) {
    if (personal.empty() && work.empty()) return;
    WriteAt(tk, 13, row, label);
    if (!personal.empty()) WriteAt(tk, 18, row, "privat: " + personal);
    if (!work.empty()) WriteAt(tk, 41, row, "dienstlich: " + work);
  };
  numbers(17, "Tel.", record.telephonePrivate, record.telephoneWork);
  numbers(18, "Fax", record.faxPrivate, record.faxWork);
}

// Pages through the matches of a key found `matches` times, until Esc.
void BrowseMatches(Toolkit& tk, AddressFile& file, std::string_view key, int32_t matches) {
  FileEntry current;
  // The result needs no check: SearchCustomer comes here only after CountMatches found at least
  // one entry for the same key.
  file.FindFirst(key, current);
  int32_t index = 0;
  const bool mouseWasVisible = MouseVisible(tk);
  ShowMouse(tk);
  const HotspotMap before = tk.hotspots;
  // The arrow hotspots stay set for all matches, even where "<<" or ">>" is not drawn; the inner
  // key loop ignores a click that would lead past either end.
  SetHotspot(tk, 62, 19, 63, 19, ExtendedKey(key::kLeft));
  SetHotspot(tk, 66, 19, 67, 19, ExtendedKey(key::kRight));
  SetHotspot(tk, 8, 14, 10, 14, key::kEsc);
  for (;;) {
    OpenWindow(tk, 6, 14, 69, 19, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
    UseColour(tk, kWhite);
    UseBackgroundColour(tk, kBlue);
    WriteAt(tk, 8, 14, "[\xFE]");
    // With three matches, index 0 allows only forward, 1 both ways and 2 only back. A single match
    // allows neither, so only Esc leaves the window.
    const bool back = index > 0, forward = index < matches - 1;
    if (back) WriteAt(tk, 62, 19, "<<");
    if (forward) WriteAt(tk, 66, 19, ">>");
    ShowMatch(tk, current, index);
    Key k;
    for (;;) {
      k = ReadKeyWithSearch(tk);
      if (k.character == key::kEsc) break;
      if (k.character != 0) continue;
      if (back && (k.extended == key::kUp || k.extended == key::kLeft)) break;
      if (forward && (k.extended == key::kRight || k.extended == key::kDown)) break;
    }
    CloseWindow(tk);
    if (k.character == key::kEsc) break;
    // A search opened meanwhile has read elsewhere: read from the shown entry again.
    file.LoadDynamic(current);
    // `index` and `current` must move together. The key loop has already refused steps past the
    // ends, so the index stays between 0 and matches - 1.
    if (k.extended == key::kUp || k.extended == key::kLeft) {
      --index;
      file.PreviousEntry(current);
    } else {
      ++index;
      file.NextEntry(current);
    }
  }
  tk.hotspots = before;
  if (!mouseWasVisible) HideMouse(tk);
}

}  // namespace

CustomerNumber CustomerNumberOf(std::string_view numberText) {
  CustomerNumber value = 0;
  auto [end, error] = std::from_chars(numberText.data(), numberText.data() + numberText.size(), value);
  // The number must use up the whole text: "42" gives 42, but "42a", " 42", an empty text and a
  // value too large for the type all give 0.
  if (error != std::errc() || end != numberText.data() + numberText.size()) return 0;
  return value;
}

void SearchCustomer(Toolkit& tk, AddressFile& file) {
  SavedPrompt prompt(tk);
  // Taken before CountMatches and BrowseMatches move the read position, and set again at the end.
  // Both early returns leave before the first lookup.
  const int32_t cursor = file.Cursor();
  if (file.EntryCount() == 0) {
    constexpr std::string_view kFirst = "Die Adressen-Datei ist leer,", kSecond = "es kann kein Kunde gesucht werden !";
    ShowSearchMessage(tk, uint8_t(LongerLength(kFirst, kSecond) + 4), 2, kLightRed, {{16, kFirst}, {18, kSecond}});
    return;
  }
  std::optional<std::string> key = ReadSearchKey(tk);
  if (!key) return;
  const int32_t matches = CountMatches(file, *key);
  if (matches == 0)
    ShowSearchMessage(tk, 49, 1, kWhite, {{17, "Es gibt zu diesem Suchbegriff keinen Kunden !"}});
  else
    BrowseMatches(tk, file, *key, matches);
  file.SetCursor(cursor);
}

char ConfirmCustomer(Toolkit& tk, AddressFile& file, std::string_view numberText, std::string_view heading) {
  FileEntry entry;
  entry.identifier = CustomerNumberOf(numberText);
  // ReportLoadFailure does not return, so everything below works on a loaded entry. The check
  // comes before any window is opened.
  if (!file.LoadDynamic(entry)) ReportLoadFailure(tk, entry, "wahlc");
  AddressRecord record;
  UnpackAddress(entry, record);

  SavedPrompt prompt(tk);
  const std::string line1 = "Sie haben Nummer " + std::string(numberText) + " gew\x84hlt, d.h.:";
  const std::string line2 = record.firstName + " " + record.surname;
  const uint8_t width = uint8_t(std::min<size_t>(std::max<size_t>(LongerLength(line1, line2), 30), 78));
  const uint8_t page = GetPage(tk);
  // Counts the windows opened here, one or two depending on the heading, so that the end closes
  // exactly as many.
  int windows = 0;
  if (!heading.empty()) {
    const uint8_t c = OpenCentredWindow(tk, width, 2, 4, 2, ColourTable[kLightRed], ColourTable[kBlue], page);
    ++windows;
    UseColour(tk, kLightRed);
    UseBackgroundColour(tk, kBlue);
    WriteCentred(tk, uint8_t(c + width / 2), 3, heading);
  }
  // Must come before the close-box window and the j/n hotspots are set up; clearing later would
  // remove them, and not clearing would let the caller's hotspots answer this question.
  ClearHotspots(tk);
  const uint8_t c = OpenCentredWindowWithCloseBox(tk, width, 5, 13, 1, ColourTable[kWhite], ColourTable[kBlue], page);
  ++windows;
  // The offsets are tied to the question text written at column c: "j" is its character 22 and "n"
  // its character 24, counted from 0. Changing the wording means moving both.
  SetHotspot(tk, uint8_t(c + 22), 12, uint8_t(c + 22), 12, 'j');
  SetHotspot(tk, uint8_t(c + 24), 12, uint8_t(c + 24), 12, 'n');
  const bool mouseWasVisible = MouseVisible(tk);
  ShowMouse(tk);
  UseColour(tk, kWhite);
  UseBackgroundColour(tk, kBlue);
  WriteAt(tk, c, 6, line1);
  WriteAt(tk, c, 8, line2);
  WriteAt(tk, c, 9, record.street);
  WriteAt(tk, c, 10, record.postcodeAndTown);
  WriteAt(tk, c, 12, "Ist die Wahl korrekt (j/n) ?");
  GotoXY(tk, uint8_t(c + 30), 12);
  // Both cases of the letters and Esc are accepted; whatever is not a "j" becomes 'n' in the
  // return value.
  const uint8_t answer = ReadAllowedKey(tk, Characters("jJnN\x1B"));

  if (!mouseWasVisible) HideMouse(tk);
  ClearHotspots(tk);
  while (windows-- > 0) CloseWindow(tk);
  return answer == 'j' || answer == 'J' ? 'j' : 'n';
}

pc::Failure WriteLoadFailureReport(Toolkit& tk, const FileEntry& entry, std::string_view routine) {
  // The cursor is placed first because the report goes out through standard output, which
  // continues from there.
  GotoXY(tk, 0, 22);
  tk.machine.WriteStandardOutput("#" + entry.text + "# (" + std::to_string(entry.identifier) + ")\r\n" +
                                 "Intenal error in \"" + std::string(routine) +
                                 "\": LoadDynamic (sdfa) returned false\r\n");
  return pc::Failure::InternalError(1, "");
}

void ReportLoadFailure(Toolkit& tk, const FileEntry& entry, std::string_view routine) {
  pc::EndWith(WriteLoadFailureReport(tk, entry, routine));
}

}  // namespace addresses
