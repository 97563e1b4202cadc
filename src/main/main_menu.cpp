// The main menu on page 1: shaded buttons, titles, hotspots, the notices and the exit question.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/address_screen.h"
#include "desk/external_editor.h"
#include "desk/letters_menu.h"
#include "main/customer_stays.h"
#include "main/dobrana.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace dobrana {
namespace {

using namespace toolkit;

// Block characters of code page 437, one byte to a screen cell, so string lengths in this file are
// also widths on the screen.
constexpr char kLowerHalf = '\xDC', kShade = '\xB1', kFull = '\xDB', kUpperHalf = '\xDF';
constexpr uint8_t kMenuPage = 1;

// The parentheses matter: in braces the two values would be taken as a list of characters, not as
// a count and a character.
std::string Run(char c, size_t n) { return std::string(n, c); }
std::string Spaces(size_t n) { return Run(' ', n); }

struct ButtonRow {
  uint8_t row, column;
  std::string text;
};

// Each button is a shaded face with one more cell at its right and a row of half blocks above it,
// shifted one column to the right. The end button, for example, has its face in columns 50 to 62,
// its edge in 63 and its top in 51 to 63. kShadows and kMenuHotspots repeat these positions as
// numbers, so a button that moves must be moved there too.
std::vector<ButtonRow> ButtonRows() {
  const std::string endFace = Run(kShade, 2) + Spaces(9) + Run(kShade, 2) + kFull;
  const std::string groupSide = Run(kShade, 26) + kFull + Spaces(8) + Run(kShade, 26) + kFull;
  // Both group rows must stay 62 cells wide (26 + 1 + 8 + 26 + 1), or the right-hand edges no
  // longer line up.
  const std::string groupFace =
      Run(kShade, 2) + Spaces(22) + Run(kShade, 2) + kFull + Spaces(8) + Run(kShade, 2) + Spaces(22) + Run(kShade, 2) + kFull;
  return {
      {1, 50, " " + Run(kLowerHalf, 13)},
      {2, 50, Run(kShade, 13) + kFull},
      {3, 50, endFace},
      {4, 50, endFace},
      {5, 50, Run(kShade, 2) + Spaces(3) + "(0)" + Spaces(3) + Run(kShade, 2) + kFull},
      {6, 50, endFace},
      {7, 50, Run(kShade, 13) + kUpperHalf},
      {9, 3, " " + Run(kLowerHalf, 69)},
      {10, 3, Run(kShade, 69) + kFull},
      {11, 3, Run(kShade, 2) + Spaces(32) + kShade + Spaces(32) + Run(kShade, 2) + kFull},
      {12, 3, Run(kShade, 69) + kUpperHalf},
      {14, 7, " " + Run(kLowerHalf, 26) + Spaces(9) + Run(kLowerHalf, 26)},
      {15, 7, groupSide},
      {16, 7, groupFace},
      {17, 7, groupSide},
      {18, 7, groupFace},
      {19, 7, groupSide},
      {20, 7, groupFace},
      {21, 7, Run(kShade, 26) + kUpperHalf + Spaces(8) + Run(kShade, 26) + kUpperHalf},
  };
}

// Both corners belong to the area, so a single column has x1 equal to x2.
struct Rectangle {
  uint8_t x1, y1, x2, y2;
};

// The cells the buttons cast their shadow on.
constexpr Rectangle kShadows[] = {
    {51, 1, 63, 1}, {63, 2, 63, 7}, {4, 9, 72, 9},   {72, 10, 72, 12},
    {8, 14, 33, 14}, {33, 15, 33, 21}, {43, 14, 68, 14}, {68, 15, 68, 21},
};

// In kTitles x is the column the text is centred on; in the lines of a notice it is the column
// handed to DialogLine::At.
struct Title {
  uint8_t x, y;
  std::string_view text;
};

// The digit of the end button is missing here because ButtonRows draws it; the two spaced-out
// group headings have no hotspot.
constexpr Title kTitles[] = {
    {56, 4, "E N D E"},
    {20, 11, "V E R W A L T U N G"},
    {54, 11, "W A R T U N G"},
    {20, 16, "Kundenadressen (1)"},
    {55, 16, "Konfiguration (4)"},
    {20, 18, "Reservierungsdaten (2)"},
    {55, 18, "Sicherungskopien (5)"},
    {20, 20, "Briefe (3)"},
    {55, 20, "WinWord / Editor (6)"},
};

struct Hotspot {
  Rectangle area;
  char key;
};

// Each area covers the blank inside of a button and one shaded cell on either side: entry 1 is
// blank from column 9 to 30 and answers from 8 to 31.
constexpr Hotspot kMenuHotspots[] = {
    {{51, 3, 61, 6}, '0'},    {{8, 16, 31, 16}, '1'},  {{8, 18, 31, 18}, '2'},  {{8, 20, 31, 20}, '3'},
    {{43, 16, 66, 16}, '4'}, {{43, 18, 66, 18}, '5'}, {{43, 20, 66, 20}, '6'},
};

// A notice window: waits for a key, closes, and gives back the attribute it found.
void ShowNotice(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t y2, uint8_t frameColour, uint8_t background,
                uint8_t textColour, std::initializer_list<Title> lines, bool beep) {
  size_t longest = 0;
  for (const Title& line : lines) longest = std::max(longest, line.text.size());
  Dialog dialog;
  // The right edge follows from the longest line, which is expected to begin one cell inside x1.
  // With x1 = 10 and 41 characters the text fills columns 11 to 51 and the edge is column 52.
  dialog.place = {y1, y2, 0, x1, uint8_t(x1 + 1 + longest)};
  dialog.frame = {2, ColourTable[frameColour], ColourTable[background]};
  dialog.colour = textColour;
  dialog.background = background;
  for (const Title& line : lines) dialog.lines.push_back(DialogLine::At(line.x, line.y, std::string(line.text)));
  if (beep) Beep(tk);
  ShowMessage(tk, dialog);
}

void SetMenuHotspots(Toolkit& tk) {
  ClearHotspots(tk);
  for (const Hotspot& h : kMenuHotspots) SetHotspot(tk, h.area.x1, h.area.y1, h.area.x2, h.area.y2, uint8_t(h.key));
}

// The addresses, the reservations, the letters, the configuration, the backups and the editor
// are screens of their own; an entry whose screen is not part of the program comes straight back.
void CarryOut(Dobrana& d, char choice) {
  // '0' does not get this far: RunMainMenu deals with it, and with Esc, before the call.
  switch (choice) {
    case '1': {
      SetPage(d.tk, 0);
      // The address file is dereferenced here, so OpenDataFiles must have run before the menu.
      addresses::AddressScreenContext context{
          *d.addressFile, d.addressesPresent, d.configuration.numberOfFlats,
          CustomerStaysOf({d.machine.files(), d.session(), d.programSettings(), d.dataFiles()})};
      addresses::AddressScreen(d.tk, context);
      SetPage(d.tk, kMenuPage);
      break;
    }
    case '2':
      RunReservationScreen(d.tk, d.session(), d.programSettings(), d.dataFiles(), d.tablePlugs);
      break;
    case '3':
      // Only the letters need an existing stay. Entry 2 stays open with an empty list, since the
      // first reservation is entered there.
      if (d.reservations.empty())
        NoReservationsNotice(d.tk);
      else
        RunLettersMenu(d.letterParts());
      break;
    case '4':
      ConfigurationScreen(d.tk, d.session(), d.programSettings());
      break;
    case '5': {
      // The title blinks while the copies are made.
      UseColour(d.tk, kWhite, true);
      // Text and position must match the entry in kTitles, so that the blinking title, and the
      // steady one after the copies, fall exactly on the old one.
      WriteCentred(d.tk, 55, 18, "Sicherungskopien (5)");
      HideMouse(d.tk);
      BackupCopies(d.tk, d.session(), d.dataFiles());
      ShowMouse(d.tk);
      UseColour(d.tk, kLightGreen);
      WriteCentred(d.tk, 55, 18, "Sicherungskopien (5)");
      break;
    }
    case '6':
      RunEditorOnExportedLetters(d.tk, d.programSettings(), d.letterServices());
      break;
    default:
      break;
  }
}

}  // namespace

// For a name of 10 characters at column 22 the line starts at 22 - 1 - 5 = 16 and runs to 27. Half
// the length must stay below `column`, as the start is cut to an unsigned byte and would wrap
// round below 0.
void WriteHouseName(Toolkit& tk, const std::string& name, uint8_t column, uint8_t row) {
  WriteCentred(tk, column, row, name);
  WriteAt(tk, uint8_t(column - 1 - name.size() / 2), uint8_t(row + 1), Run('\xCD', name.size() + 2));
}

void RunReservationScreen(Toolkit& tk, const Session& session, const ProgramSettings& settings, DataFiles& data,
                          const reservations::TablePlugs& plugs) {
  const uint8_t attribute = GetAttribute(tk);
  // The number of flats is held within 1 to 9, so a configured 0 counts as 1 and 12 as 9. The save
  // callback refers to this function's arguments and must not be kept beyond the call.
  reservations::ReservationDesk desk{data.reservations,
                                     session.today,
                                     session.currentYear,
                                     std::clamp<int>(settings.configuration.numberOfFlats, 1, 9),
                                     settings.currencyText,
                                     settings.askPrintAfterChange,
                                     *data.addressFile,
                                     [&tk, &settings, &data] { SaveReservationList(tk, settings, data); },
                                     plugs,
                                     pc::EndWith};
  SetPage(tk, 0);
  reservations::ReservationScreen(tk, desk);
  SetPage(tk, kMenuPage);
  SetAttribute(tk, attribute);
}

void RunLettersMenu(const LetterParts& parts) {
  const uint8_t attribute = GetAttribute(parts.tk);
  // Built anew each time the menu is opened, so the letters follow the settings as they stand
  // then.
  letters::LetterDesk desk = LetterDeskOf(parts);
  letters::LettersMenuContext context{desk, parts.data.reservations, parts.settings.configuration.externalEditor,
                                      parts.settings.editorStartsAtOnce, WorkingDirectory(parts.tk)};
  letters::LettersMenu(context);
  SetAttribute(parts.tk, attribute);
}

void RunEditorOnExportedLetters(Toolkit& tk, const ProgramSettings& settings, LetterServices& services) {
  const std::string list = letters::ExportedDocumentList(services.exportedLetters, WorkingDirectory(tk));
  if (list.empty()) {
    NoPrintJobsNotice(tk);
    return;
  }
  // Only an editor that really ran clears the export flags. After any other result they stay, and
  // entry 6 can offer the same documents again.
  if (letters::RunExternalEditor(tk, settings.configuration.externalEditor, list) == letters::kEditorRan)
    services.exportedLetters = {};
}

std::string WorkingDirectory(Toolkit& tk) { return tk.machine.files().CurrentDirectory(); }

// Leaves light green as the current colour, which ConfirmExit and the backup entry set again when
// they finish.
void DrawMainMenu(Toolkit& tk, const ProgramSettings& settings) {
  SetPage(tk, kMenuPage);
  ClearInColour(tk, kLightRed);
  ShowMouse(tk);
  WriteCentred(tk, 22, 2, "Dobrana");
  WriteAt(tk, 10, 3, Run('\xC4', 24));
  WriteHouseName(tk, settings.configuration.houseName, 22, 5);
  UseColour(tk, kLightGreen);
  for (const ButtonRow& b : ButtonRows()) WriteAt(tk, b.column, b.row, b.text);
  // Must follow the buttons: writing them afterwards would turn the shadow cells light green
  // again.
  for (const Rectangle& r : kShadows) PaintForeground(tk, r.x1, r.y1, r.x2, r.y2, 0);
  for (const Title& t : kTitles) WriteCentred(tk, t.x, t.y, t.text);
}

// The loop does not redraw the menu. DrawMainMenu has to come first, and every entry must come
// back with the menu page in view.
void RunMainMenu(Dobrana& d) {
  Toolkit& tk = d.tk;
  // The literal is split because a hex escape takes in all hex digits that follow; joined, the
  // entry digits would become part of the Esc code.
  const CharacterSet choices = Characters("\x1B" "0123456");
  for (;;) {
    GotoXY(tk, 79, 24);
    // Set again in every round, because the exit question replaces the menu's hotspots with its
    // own.
    SetMenuHotspots(tk);
    char choice = char(ReadAllowedKey(tk, choices));
    if (choice == '\x1B') choice = '0';
    if (choice == '0') {
      if (ConfirmExit(tk)) return;
      continue;
    }
    // Tested after the exit, so a house without addresses can still be left. Entry 1 stays open
    // because the first address is entered there, entry 4 because the settings need none.
    if (!d.addressesPresent && choice != '1' && choice != '4') {
      NoAddressesNotice(tk);
      continue;
    }
    CarryOut(d, choice);
  }
}

bool ConfirmExit(Toolkit& tk) {
  constexpr std::string_view kQuestion = "Wollen Sie die Dobrana wirklich verlassen (j/n) ?";
  constexpr uint8_t kColumn = 1, kRow = 24;
  // "(j/n)" begins at offset 42 of the question, so with the text at column 1 the "j" is in column
  // 44 and the "n" in 46; each hotspot is that single cell.
  const uint8_t yes = uint8_t(kColumn + kQuestion.find("(j/n)") + 1), no = uint8_t(yes + 2);
  ClearHotspots(tk);
  SetHotspot(tk, yes, kRow, yes, kRow, 'j');
  SetHotspot(tk, no, kRow, no, kRow, 'n');
  GotoXY(tk, uint8_t(kColumn + kQuestion.size() + 1), kRow);
  UseColour(tk, kWhite);
  WriteAt(tk, kColumn, kRow, kQuestion);
  // Esc answers like "n": the menu goes on.
  char answer = char(ReadAllowedKey(tk, Characters("jJnN\x1B")));
  // Blanks columns 0 to 69, more than the 49 characters of the question, which end in column 49.
  WriteAt(tk, 0, kRow, Spaces(70));
  UseColour(tk, kLightGreen);
  return answer == 'j' || answer == 'J';
}

void NoAddressesNotice(Toolkit& tk) {
  // Rows 9 and 11 have no entry and stay empty; the text rows must lie between the window's rows 5
  // and 13.
  ShowNotice(tk, 10, 5, 13, kLightRed, kBlue, kWhite,
             {{11, 6, "Es sind keine Kunden-Adressen vorhanden,"},
              {11, 7, "daher ist dieser Bereich z.Zt. gesperrt !"},
              {11, 8, "W\x84hlen Sie den Men\x81punkt"},
              {11, 10, "        \"Kundenadressen\""},
              {11, 12, "um neue Adressen einzugeben !"}},
             true);
}

void NoReservationsNotice(Toolkit& tk) {
  ShowNotice(tk, 11, 5, 13, kWhite, kRed, kWhite,
             {{12, 6, "Es sind keine Reservierungen vorhanden,"},
              {12, 7, "daher ist dieser Bereich z.Zt. gesperrt !"},
              {12, 8, "W\x84hlen Sie den Men\x81punkt"},
              {12, 10, "      \"Reservierungsdaten\""},
              {12, 12, "um neue Reservierungen einzugeben !"}},
             true);
  // Light green is the colour the menu goes on in.
  UseBackgroundColour(tk, kBlue);
  UseColour(tk, kLightGreen);
}

void NoPrintJobsNotice(Toolkit& tk) {
  ShowNotice(tk, 11, 11, 14, kWhite, kBlue, kWhite,
             {{12, 12, "Es liegen keine Druckauftr\x84ge vor."},
              {12, 13, "Bitte w\x84hlen Sie zuerst das Men\x81 \"Briefe\"."}},
             false);
}

}  // namespace dobrana
