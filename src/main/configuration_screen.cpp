// Menu entry 4: the settings of DOBRANA.KNF in a form over the main menu. Every change goes to the
// file at once and into the program's state at once; there is no saving step.
#include <array>
#include <cstdint>
#include <string>

#include "desk/external_editor.h"
#include "formats/configuration_format.h"
#include "formats/fields.h"
#include "main/configuration.h"
#include "main/dobrana.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace dobrana {
namespace {

using namespace toolkit;

// Field n stands on row 11 + n, so the last one, field 8, is on row 19. kLastField has to agree
// with the nine entries of kLabels and the cases of Act.
constexpr uint8_t kFirstRow = 11, kValueColumn = 34, kLastField = 8;
constexpr uint8_t kFormClick = 200;  // extended code of a click on a form row
constexpr size_t kMaxHouseName = 29, kMaxEditor = 39, kMaxCodewordTyped = 30;

// The index is the field's number in Act and its distance from kFirstRow. The boxes are tied to
// the columns in DrawValues: a label starts in column 8, so the blank inside a first box, at index
// 27, is column 35. A box moved in the text needs its column moved there.
constexpr std::array<const char*, 9> kLabels = {
    "Hausname:                 ",
    "Codewort:                 ",
    "Appartment-Anzahl:        ",
    "Druck-Modus:              [ ] (i)ntern,   [ ] via Ms(W)ord",
    "Druckfrage nach \x8Enderung: [ ] (j)a,  [ ] (n)ein",
    "Ext. Editor Sofortstart:  [ ] (j)a,  [ ] (n)ein",
    "Externer Editor:          ",
    "Maus-Cursor Emulation:    [ ] au(s), [ ] (W)in, [ ] (A)uto",
    "Anzahlungsbetrag:            ,- ",
};

// Run draws the form and hands a key that is no arrow up or down, form click or Esc to Act, which
// picks the editing method by field_. That method changes the settings and writes only its own
// field or bits to the file. The references are kept, so toolkit, session and settings have to
// outlive the form.
class ConfigurationForm {
 public:
  ConfigurationForm(Toolkit& tk, const Session& session, ProgramSettings& settings)
      : session_(session), d_(settings), tk_(tk), files_(tk.machine.files()) {}
  void Run();

 private:
  // Read anew at each call: ChangeMouseMode stores its mode in the file without touching
  // d_.configuration.flags, so the current mode is found only there.
  uint8_t FlagsOfFile() { return ReadConfigurationByte(files_, d_.configurationPath, knf::kFlagsOffset); }
  // The field is written at its full size from a fresh buffer, so nothing of a longer old text
  // stays in the file behind a shorter new one.
  void WriteText(size_t offset, size_t size, const std::string& text) {
    std::string field(size, '\0');
    formats::PutText(std::span<uint8_t>(reinterpret_cast<uint8_t*>(field.data()), field.size()), text);
    WriteConfigurationField(files_, d_.configurationPath, offset,
                            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(field.data()), field.size()));
  }
  void WriteByte(size_t offset, uint8_t value) {
    WriteConfigurationField(files_, d_.configurationPath, offset, std::span<const uint8_t>(&value, 1));
  }
  // Low byte first: 300 is 0x012C and goes out as 0x2C, 0x01.
  void WriteWord(size_t offset, uint16_t value) {
    const std::array<uint8_t, 2> bytes = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
    WriteConfigurationField(files_, d_.configurationPath, offset, bytes);
  }

  void DrawValues();
  void Mark(uint8_t column, bool on) { WriteAt(tk_, column, uint8_t(kFirstRow + field_), on ? "X" : " "); }
  void EditText(std::string& value, uint8_t maxLength);
  void Act(const KeyOrClick& key);
  void ChangeHouseName();
  void ChangePrintMode(uint8_t key);
  void ChangeYesNo(uint8_t key, bool& value, uint8_t bit);
  void ChangeMouseMode(uint8_t key);
  void ChangeDeposit();
  void ChangeCodeword();
  void Message(uint8_t x1, uint8_t y1, uint8_t y2, uint8_t style, uint8_t foreground,
               std::initializer_list<const char*> lines, uint8_t textColumn);

  const Session& session_;
  ProgramSettings& d_;  // the settings the form changes
  Toolkit& tk_;
  pc::DosFiles& files_;
  uint8_t field_ = 0;
};

// A key that starts an edit: a printable character or one of the editor's own keys, which the
// editor then receives as its first key.
bool IsEditKey(const KeyOrClick& k) {
  if (k.character >= 32) return true;
  return k.character == 0 &&
         (k.extended == key::kRight || k.extended == key::kEnd || k.extended == key::kInsert ||
          k.extended == key::kDelete);
}

// A character goes into the low byte, an extended code into the high byte over a zero low byte.
// 'A' gives 0x0041, the extended code 200 gives 0xC800.
uint16_t KeyWordOf(const KeyOrClick& k) {
  return k.character != 0 ? uint16_t(k.character) : uint16_t(k.extended << 8);
}

// Typed characters shown as "*"; Backspace takes the last one back and shows "." in its place.
std::string ReadMasked(Toolkit& tk, size_t maxLength) {
  std::string typed;
  for (;;) {
    uint8_t c = ReadKey(tk);
    // An extended key arrives as a zero and then its code. The second read takes the code away,
    // which would otherwise count as a typed character.
    if (c == 0) {
      ReadKey(tk);
      continue;
    }
    // Enter is the only way out, with an empty text too. The remaining control characters, Esc
    // among them, match no branch and are ignored, as are characters beyond maxLength.
    if (c == key::kEnter) return typed;
    if (c == key::kBackspace) {
      if (typed.empty()) continue;
      typed.pop_back();
      GotoXY(tk, uint8_t(WhereX(tk) - 1), WhereY(tk));
      WriteAt(tk, WhereX(tk), WhereY(tk), ".");
    } else if (c >= 32 && typed.size() < maxLength) {
      typed += char(c);
      WriteAt(tk, WhereX(tk), WhereY(tk), "*");
      GotoXY(tk, uint8_t(WhereX(tk) + 1), WhereY(tk));
    }
  }
}

// The right edge follows from the longest line: with x1 = 41 and 31 characters it is column 73,
// and text from column 42 ends at 72, just inside the frame. textColumn is a screen column, given
// by the callers as x1 + 1.
void ConfigurationForm::Message(uint8_t x1, uint8_t y1, uint8_t y2, uint8_t style, uint8_t foreground,
                                std::initializer_list<const char*> lines, uint8_t textColumn) {
  size_t longest = 0;
  for (const char* line : lines) longest = std::max(longest, std::string(line).size());
  Dialog dialog;
  dialog.place = {y1, y2, 0, x1, uint8_t(x1 + longest + 1)};
  dialog.frame = {style, foreground, ColourTable[kBlue]};
  dialog.colour = -1;  // in the form's colours
  dialog.background = -1;
  uint8_t row = uint8_t(y1 + 1);
  for (const char* line : lines) dialog.lines.push_back(DialogLine::At(textColumn, row++, line));
  ShowMessage(tk_, dialog);
}

void ConfigurationForm::DrawValues() {
  UseColour(tk_, kWhite);
  const Configuration& c = d_.configuration;
  const uint8_t flags = FlagsOfFile();
  auto row = [](int index) { return uint8_t(kFirstRow + index); };
  // The padding wipes out the rest of a longer name drawn before. Its count is unsigned, so
  // houseName must not exceed 29 characters; the same holds for externalEditor and 39 below.
  WriteAt(tk_, kValueColumn, row(0), c.houseName + std::string(kMaxHouseName - c.houseName.size(), ' '));
  WriteAt(tk_, kValueColumn, row(1), std::string(30, '*'));
  WriteAt(tk_, kValueColumn, row(2), std::string(1, char('0' + c.numberOfFlats)));
  WriteAt(tk_, 35, row(3), (c.flags & flag::kPrintIntern) ? "X" : " ");
  WriteAt(tk_, 51, row(3), (c.flags & flag::kPrintViaWord) ? "X" : " ");
  WriteAt(tk_, 35, row(4), d_.askPrintAfterChange ? "X" : " ");
  WriteAt(tk_, 46, row(4), d_.askPrintAfterChange ? " " : "X");
  WriteAt(tk_, 35, row(5), d_.editorStartsAtOnce ? "X" : " ");
  WriteAt(tk_, 46, row(5), d_.editorStartsAtOnce ? " " : "X");
  WriteAt(tk_, kValueColumn, row(6), c.externalEditor + std::string(kMaxEditor - c.externalEditor.size(), ' '));
  const int mouseMode = (flags & flag::kMouseModeMask) >> flag::kMouseModeShift;
  // Columns 35, 46 and 57. A stored mode other than 0 to 2 leaves all three boxes blank.
  for (int mode = 0; mode < 3; ++mode) WriteAt(tk_, uint8_t(35 + mode * 11), row(7), mode == mouseMode ? "X" : " ");
  WriteAt(tk_, kValueColumn, row(8), NumberToText(c.depositAmount, 3));
  GotoXY(tk_, kValueColumn, row(field_));
}

void ConfigurationForm::EditText(std::string& value, uint8_t maxLength) {
  UseColour(tk_, kWhite);
  GotoXY(tk_, kValueColumn, uint8_t(kFirstRow + field_));
  EditLine(tk_, value, true, maxLength);
}

// Edits a copy, so Esc leaves memory and file as they were. Otherwise the name goes into memory,
// the menu's title and the file.
void ConfigurationForm::ChangeHouseName() {
  std::string name = d_.configuration.houseName;
  EditText(name, kMaxHouseName);
  if (LastKey(tk_).character == key::kEsc) return;
  d_.configuration.houseName = name;
  // The menu's title area under the form, in the menu's own colour.
  const uint8_t attribute = GetAttribute(tk_);
  UseColour(tk_, kLightRed);
  WriteCentred(tk_, 22, 5, std::string(30, ' '));
  WriteCentred(tk_, 22, 6, std::string(32, ' '));
  WriteHouseName(tk_, name, 22, 5);
  SetAttribute(tk_, attribute);
  WriteText(knf::kHouseNameOffset, knf::kHouseNameSize, name);
}

// A key flips its own mode, but flipping the only one set moves to the other instead of leaving
// none. With intern alone, i gives Word; with Word alone, i gives both; with both, i leaves Word.
void ConfigurationForm::ChangePrintMode(uint8_t k) {
  uint8_t mode = d_.configuration.flags & flag::kPrintModes;
  if (k == 'I' || k == 'i') {
    mode = mode == flag::kPrintIntern ? flag::kPrintViaWord : uint8_t(mode ^ flag::kPrintIntern);
  } else if (k == 'W' || k == 'w') {
    mode = mode == flag::kPrintViaWord ? flag::kPrintIntern : uint8_t(mode ^ flag::kPrintViaWord);
  } else {
    return;
  }
  if (mode == 0) mode = flag::kPrintIntern;  // a file that had neither: never "neither"
  d_.configuration.flags = uint8_t((d_.configuration.flags & ~flag::kPrintModes) | mode);
  ChangeConfigurationFlags(files_, d_.configurationPath, flag::kPrintModes, mode);
}

// `value` is the setting in d_ that DrawValues shows, `bit` its flag in the file. Tab flips it; a
// key without a meaning here returns before the write.
void ConfigurationForm::ChangeYesNo(uint8_t k, bool& value, uint8_t bit) {
  if (k == 'j' || k == 'J') value = true;
  else if (k == 'n' || k == 'N') value = false;
  else if (k == key::kTab) value = !value;
  else return;
  ChangeConfigurationFlags(files_, d_.configurationPath, bit, value ? bit : 0);
}

// Tab steps on from the mode in the file, 0 to 1 to 2 and round again: (2 + 1) % 3 is 0. The
// OwnCursor calls put the new mode into effect at once, before it is stored.
void ConfigurationForm::ChangeMouseMode(uint8_t k) {
  int mode = (FlagsOfFile() & flag::kMouseModeMask) >> flag::kMouseModeShift;
  if (k == 's' || k == 'S') mode = 0;
  else if (k == 'w' || k == 'W') mode = 1;
  else if (k == 'a' || k == 'A') mode = 2;
  else if (k == key::kTab) mode = (mode + 1) % 3;
  else return;
  if (mode == 0) OwnCursorOn(tk_);
  else if (mode == 1) OwnCursorOff(tk_);
  else OwnCursorAuto(tk_);
  ChangeConfigurationFlags(files_, d_.configurationPath, flag::kMouseModeMask,
                           uint8_t(mode << flag::kMouseModeShift));
}

// Only digits make a new amount: "150" adds up as 1, 15, 150. After an empty text or another
// character the old amount stays and is written again. Three digits reach 999 at most, so the cast
// to 16 bits loses nothing.
void ConfigurationForm::ChangeDeposit() {
  std::string text = NumberToText(d_.configuration.depositAmount, 3);
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  EditText(text, 3);
  bool valid = !text.empty();
  uint32_t amount = 0;
  for (char c : text) {
    if (c < '0' || c > '9') valid = false;
    else amount = amount * 10 + uint32_t(c - '0');
  }
  if (valid) d_.configuration.depositAmount = uint16_t(amount);
  WriteWord(knf::kDepositAmountOffset, d_.configuration.depositAmount);
}

// Asks for the old codeword, then twice for the new one, and changes nothing until all of them
// fit. Act has put back the key that led here, so a character already counts as the first of the
// old codeword, while an extended key is dropped by ReadMasked.
void ConfigurationForm::ChangeCodeword() {
  if (!session_.codewordAccepted) {
    Message(41, 14, 17, 1, ColourTable[kLightRed],
            {"Der Codewort-Schutz steht z.Zt.", "leider nicht zur Verf\x81gung !"}, 42);
    return;
  }
  OpenWindow(tk_, 35, 14, 74, 17, 2, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
  WriteAt(tk_, 36, 15, "Bitte geben Sie das alte Codewort ein:");
  GotoXY(tk_, 36, 16);
  const std::string old = ReadMasked(tk_, kMaxCodewordTyped);
  CloseWindow(tk_);
  if (old != d_.configuration.codeword) {
    Message(25, 14, 17, 1, ColourTable[kLightRed],
            {"Das von Ihnen eingegebene Codewort ist falsch.", "Die Codewort-\x8Enderung wird abgebrochen !"}, 26);
    return;
  }
  const std::string filler = formats::RandomCodewordFiller(formats::kMaxCodewordLength);
  const std::string first = "Bitte geben Sie jetzt das neue Codewort ein:";
  const std::string second = "Bitte wiederholen Sie zur Sicherheit die Eingabe:";
  OpenWindow(tk_, 20, 14, uint8_t(21 + LongerLength(first, second)), 19, 2, ColourTable[kWhite],
             ColourTable[kBlue], GetPage(tk_));
  WriteAt(tk_, 21, 15, first);
  GotoXY(tk_, 21, 16);
  const std::string fresh = ReadMasked(tk_, formats::kMaxCodewordLength);
  WriteAt(tk_, 21, 17, second);
  GotoXY(tk_, 21, 18);
  const std::string repeated = ReadMasked(tk_, formats::kMaxCodewordLength);
  CloseWindow(tk_);
  if (fresh != repeated) {
    Message(25, 14, 17, 1, ColourTable[kLightRed],
            {"Die beiden Eingaben stimmen nicht \x81" "berein !", "Die Codewort-\x8Enderung wird abgebrochen !"}, 26);
    return;
  }
  // Memory keeps the plain codeword, which the next change is compared with; the file gets the
  // scrambled form.
  d_.configuration.codeword = fresh;
  const formats::StoredCodeword stored = formats::ScrambleCodeword(fresh, filler);
  WriteConfigurationField(files_, d_.configurationPath, knf::kCodewordOffset, stored);  // one write
  Message(35, 14, 16, 1, ColourTable[kWhite], {"Das Codewort wurde ge\x84ndert."}, 36);
}

void ConfigurationForm::Act(const KeyOrClick& k) {
  const uint8_t c = k.character;
  switch (field_) {
    case 0:
      // The key that starts the edit is put back for EditLine to read again; without this the
      // first typed character would be lost.
      if (IsEditKey(k)) {
        PutBackKey(tk_, KeyWordOf(k));
        ChangeHouseName();
      }
      break;
    case 1:
      if (IsEditKey(k)) {
        PutBackKey(tk_, KeyWordOf(k));
        ChangeCodeword();
      }
      break;
    case 2:
      // No editor here: a digit takes effect at once. 0 is refused, and the upper limit of 9 fits
      // the single character DrawValues has for it.
      if (c >= '1' && c <= '9') {
        d_.configuration.numberOfFlats = uint8_t(c - '0');
        WriteByte(knf::kNumberOfFlatsOffset, d_.configuration.numberOfFlats);
      }
      break;
    case 3:
      ChangePrintMode(c);
      break;
    case 4:
      ChangeYesNo(c, d_.askPrintAfterChange, flag::kAskPrintAfterChange);
      break;
    case 5:
      ChangeYesNo(c, d_.editorStartsAtOnce, flag::kEditorStartsAtOnce);
      break;
    case 6:
      if (IsEditKey(k)) {
        PutBackKey(tk_, KeyWordOf(k));
        std::string editor = d_.configuration.externalEditor;
        EditText(editor, kMaxEditor);
        if (LastKey(tk_).character != key::kEsc) {
          d_.configuration.externalEditor = editor;
          WriteText(knf::kExternalEditorOffset, knf::kExternalEditorSize, editor);
          // Kept as typed, but the owner learns now what key 6 would refuse.
          if (!letters::EditorPathRunsOnlyTheEditor(editor)) letters::ShowRefusedEditorPath(tk_, editor);
        }
      }
      break;
    case 7:
      ChangeMouseMode(c);
      break;
    case 8:
      if ((c >= '0' && c <= '9') || (c == 0 && IsEditKey(k))) {
        PutBackKey(tk_, KeyWordOf(k));
        ChangeDeposit();
      }
      break;
    default:
      break;
  }
}

void ConfigurationForm::Run() {
  const uint8_t attribute = GetAttribute(tk_);
  // The old hotspots go before the form sets its own. Nothing here brings them back, so they are
  // gone when Run returns.
  ClearHotspots(tk_);
  // A click on any of the nine rows arrives as character 0 with extended code 200, the same for
  // all rows; the loop finds the row from the mouse position.
  SetHotspot(tk_, 8, kFirstRow, 72, uint8_t(kFirstRow + kLastField), uint16_t(kFormClick << 8));
  OpenWindowWithCloseBox(tk_, 7, 8, 73, 20, 2, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
  UseColour(tk_, kLightGreen);
  WriteAt(tk_, 32, 9, "DOBRANA-Konfiguration");
  for (size_t i = 0; i < kLabels.size(); ++i) WriteAt(tk_, 8, uint8_t(kFirstRow + i), kLabels[i]);
  WriteAt(tk_, 8 + 32, kFirstRow + 8, d_.currencyText);
  for (;;) {
    DrawValues();
    const KeyOrClick k = ReadKeyOrClick(tk_);
    if (k.character == key::kEsc) break;
    if (k.character == 0 && k.extended == kFormClick) {
      // A click only selects: screen row 15 less 11 is field 4. The position is read now and does
      // not come with the click, so it is checked against the form's rows.
      const int row = ReadMouse(tk_).y - kFirstRow;
      if (row >= 0 && row <= kLastField) field_ = uint8_t(row);
      continue;
    }
    if (k.character == 0 && k.extended == key::kUp) {
      if (field_ > 0) --field_;
      continue;
    }
    if (k.character == 0 && k.extended == key::kDown) {
      if (field_ < kLastField) ++field_;
      continue;
    }
    Act(k);
  }
  CloseWindow(tk_);
  ClearHotspots(tk_);
  SetAttribute(tk_, attribute);
}

}  // namespace

void ConfigurationScreen(Toolkit& tk, const Session& session, ProgramSettings& settings) {
  ConfigurationForm(tk, session, settings).Run();
}

}  // namespace dobrana
