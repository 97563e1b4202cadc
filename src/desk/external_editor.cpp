/*
 * Opens exported letter documents in an external editor through the DOS command interpreter and
 * tells the user when that fails. OpenExportedDocuments turns the export flags into a list of
 * quoted names and passes it to RunExternalEditor, which checks the editor path and the length of
 * the command before it touches the screen. It then saves the menu, writes digit markers on page
 * 0, starts the interpreter and reads from the markers whether anything was printed. Message
 * windows about the run appear only after the menu is restored. The export flags are cleared only
 * when the run ends with kEditorRan.
 */
#include "desk/external_editor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace letters {
namespace {

using namespace toolkit;

// Where the start request lies in memory: the program name, the command tail, the parameter block.
constexpr uint16_t kExecSegment = 0x8E00;
// The command tail has the 0x200 bytes up to the parameter block for its length byte, text and
// closing carriage return.
constexpr uint16_t kProgramName = 0x0000, kCommandTail = 0x0100, kParameterBlock = 0x0300;
constexpr uint8_t kMenuPageMask = 0x02;
constexpr uint8_t kContinued = 0x10;  // ► at the end of a line cut to the window
constexpr size_t kShownWidth = 76;
constexpr uint8_t kBottomRow = 24;
// Ten rows take the digits 0 to 9, one character each, so the single cell at the top left tells
// how far the screen has scrolled.
constexpr uint8_t kMarkedRows = 10;

// Starts the command interpreter (the PC's COMSPEC) with the tail; 0 or the DOS error of the start.
uint16_t StartInterpreter(Toolkit& tk, const std::string& tail) {
  pc::Memory& m = tk.machine.memory();
  m.Byte(kExecSegment, kProgramName) = 0;  // empty: the interpreter named by COMSPEC
  // DOS expects a length byte, the text and then a carriage return that the length does not count.
  // A tail of 5 characters stores 5 at 0x0100, its text at 0x0101 to 0x0105 and the return at
  // 0x0106.
  m.Byte(kExecSegment, kCommandTail) = uint8_t(tail.size());
  for (size_t i = 0; i < tail.size(); ++i) m.Byte(kExecSegment, uint16_t(kCommandTail + 1 + i)) = uint8_t(tail[i]);
  m.Byte(kExecSegment, uint16_t(kCommandTail + 1 + tail.size())) = '\r';
  m.SetWord(kExecSegment, kParameterBlock, 0);  // the environment of DOBRANA itself
  // The address of the command tail is a far pointer, offset first and segment in the next word.
  m.SetWord(kExecSegment, kParameterBlock + 2, kCommandTail);
  m.SetWord(kExecSegment, kParameterBlock + 4, kExecSegment);
  pc::Registers r;
  // Function 4Bh, subfunction 0, loads and runs a program, with its name at DS:DX and the
  // parameter block at ES:BX.
  r.ax = 0x4B00;
  r.ds = kExecSegment;
  r.dx = kProgramName;
  r.es = kExecSegment;
  r.bx = kParameterBlock;
  tk.machine.Interrupt(0x21, r);
  // With the carry flag set AX holds the DOS error. Only the start is judged here; the exit code
  // of the program that ran is not asked for.
  return r.carry() ? r.ax : 0;
}

std::string ScreenRowText(Toolkit& tk, uint8_t y) {
  std::string row;
  for (uint8_t x = 0; x < 80; ++x) row += char(ReadCharAt(tk, x, y));
  // On a blank row the search finds nothing and returns npos; adding 1 wraps that to 0, so the
  // whole row is erased and the result is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  // A cut row keeps 75 characters of its text and has the continuation mark as its 76th.
  if (row.size() > kShownWidth) {
    row.resize(kShownWidth);
    row.back() = char(kContinued);
  }
  return row;
}

// The rows the interpreter printed, found by how far the digit markers of column 0 scrolled.
std::vector<std::string> PrintedRows(Toolkit& tk) {
  // Output starts on the bottom row, so each line feed there moves the markers up one row. A '3'
  // at the top means three rows scrolled, and rows 21 to 23 are read.
  const uint8_t top = ReadCharAt(tk, 0, 0);
  if (top == '0') return {};
  // Past nine lines the markers are gone: the nine rows above the bottom row are shown.
  const int scrolled = top >= '1' && top <= '9' ? top - '0' : 9;
  std::vector<std::string> rows;
  for (int y = kBottomRow - scrolled; y < kBottomRow; ++y) {
    std::string row = ScreenRowText(tk, uint8_t(y));
    // Blank rows are left out, so the list can be shorter than the number of scrolled rows, or
    // even empty.
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

void ShowPrintedRows(Toolkit& tk, const std::vector<std::string>& rows) {
  constexpr std::string_view kHeading = "Folgender Systemfehler trat beim Aufruf des externen Editors auf:";
  Dialog dialog;
  dialog.place = {9, uint8_t(11 + rows.size()), 65};
  dialog.lines = {DialogLine::Inside(10, std::string(kHeading), kWhite)};
  for (size_t i = 0; i < rows.size(); ++i) dialog.lines.push_back(DialogLine::Inside(uint8_t(11 + i), rows[i]));
  ShowMessage(tk, dialog);
}

void ShowStartError(Toolkit& tk, uint16_t code) {
  std::string line1 = "Fehler " + std::to_string(code) + " beim Aufruf des externen Editors:";
  if (line1.size() > 80) line1.resize(80);
  const std::string line2 = DosErrorText(code) + ".";
  Dialog dialog;
  // The last value is 12 plus the longer line, held to 79, the last screen column. For code 2 the
  // first line has 42 characters, which gives 54.
  dialog.place = {9, 12, 0, 11, uint8_t(std::min<size_t>(12 + LongerLength(line1, line2), 79))};
  dialog.colour = kWhite;
  dialog.lines = {DialogLine::Inside(10, line1), DialogLine::Inside(11, line2)};
  ShowMessage(tk, dialog);
}

// Bytes from 0x80 up are accepted, so umlauts in a path pass. Blanks, quotes and the backslash are
// not in the set: a path with a backslash passes only within single quotes.
bool PlainWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || uint8_t(c) >= 0x80 ||
         std::string_view("_./:=,+-@%~").find(c) != std::string_view::npos;
}

// A word of the editor path that the interpreter takes as one plain word.
bool HarmlessWord(std::string_view word) {
  // Between single quotes the interpreter takes everything literally, so only another single quote
  // inside is refused.
  if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
    return word.substr(1, word.size() - 2).find('\'') == std::string_view::npos;
  // Double quotes leave the dollar sign, backquote and backslash with a special meaning, so these
  // are refused along with an inner double quote. A word with an unmatched quote falls through to
  // the plain check and fails there, as no quote is a plain character.
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
    return word.substr(1, word.size() - 2).find_first_of("\"$`\\") == std::string_view::npos;
  return std::all_of(word.begin(), word.end(), PlainWordCharacter);
}

// The refusal, in the style of the editor's other windows: what is refused, why, and what helps.
void ShowRefusal(Toolkit& tk, std::vector<std::string> lines) {
  Dialog dialog;
  size_t longest = 0;
  // The lengths are measured here because the loop below moves the strings out of `lines`.
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  dialog.place = {9, uint8_t(10 + lines.size()), longest + 2};
  dialog.colour = kWhite;
  dialog.beep = true;
  for (size_t i = 0; i < lines.size(); ++i)
    dialog.lines.push_back(DialogLine::Inside(uint8_t(10 + i), std::move(lines[i]), -1, 1));
  ShowMessage(tk, dialog);
}

}  // namespace

void ShowRefusedEditorPath(Toolkit& tk, std::string_view editorPath) {
  std::string shown(editorPath);
  // Control characters are shown as '?', so they cannot disturb the window.
  for (char& c : shown)
    if (uint8_t(c) < 0x20) c = '?';
  // A longer path keeps its first 61 characters, which with the three dots makes 64.
  if (shown.size() > 64) shown = shown.substr(0, 61) + "...";
  ShowRefusal(tk, {"Der externe Editor wird nicht aufgerufen. Sein Pfad in der",
                   "Konfiguration enth\x84lt Zeichen, mit denen der Befehlsinterpreter",
                   "mehr als den Editor ausf\x81hren k\x94nnte:",
                   "  " + shown,
                   "Erlaubt sind ein Programmpfad und seine Argumente aus Buchstaben,",
                   "Ziffern und _ . / : = , + - @ % ~, ganz in '...' oder \"...\" auch",
                   "mit Leerzeichen. Bitte korrigieren Sie den Pfad (Konfiguration, 4)."});
}

namespace {

void ShowTooLong(Toolkit& tk, size_t length) {
  // The literal after \x94 is split on purpose: the "c" that follows is a hexadecimal digit and
  // would otherwise be read as part of the escape.
  ShowRefusal(tk, {"Der externe Editor wird nicht aufgerufen: sein Aufruf mit den",
                   "Namen der Dokumente w\x84re " + std::to_string(length) + " Zeichen lang, h\x94" "chstens " +
                       std::to_string(kEditorCommandLimit) + " gehen.",
                   "Ein k\x81rzerer Pfad des Editors oder des Datenverzeichnisses hilft."});
}

}  // namespace

std::string DosErrorText(int code) {
  // The position in the table is the DOS code, so 2 gives "Datei nicht gefunden"; codes without a
  // wording here give their own number as text. The range check below must change along with the
  // table.
  static const std::array<std::string_view, 19> kTexts = {
      "",  "",   "Datei nicht gefunden", "Pfad nicht gefunden", "4", "Zugriff verweigert", "Ung\x81ltiges Handle",
      "7", "Nicht genug Speicher", "9", "Ung\x81ltige Umgebung", "Ung\x81ltiges Format", "12", "13", "14", "15",
      "16", "17", "Keine weiteren Dateien"};
  if (code < 1 || code > 18) return "";
  return std::string(kTexts[size_t(code)]);
}

// Cuts the path into words at blanks and accepts it only if HarmlessWord accepts each one. An
// empty path has no words and passes.
bool EditorPathRunsOnlyTheEditor(std::string_view editorPath) {
  size_t at = 0;
  while (at < editorPath.size()) {
    if (editorPath[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = at;
    // A quoted word runs to its closing quote, blanks and all.
    if (editorPath[at] == '\'' || editorPath[at] == '"') end = editorPath.find(editorPath[at], at + 1);
    // From the closing quote the word runs on to the next blank, so characters attached to it, as
    // in 'a'b, belong to the same word and make it fail. Without a closing quote the word takes
    // the rest of the path and fails too.
    end = end == std::string_view::npos ? editorPath.size() : editorPath.find(' ', end);
    if (end == std::string_view::npos) end = editorPath.size();
    const std::string_view word = editorPath.substr(at, end - at);
    if (!HarmlessWord(word)) return false;
    // Needed for quoted words, whose check lets control characters through; plain words have
    // already failed on them.
    if (std::any_of(word.begin(), word.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; })) return false;
    at = end;
  }
  return true;
}

std::string DocumentListEntry(std::string_view name) {
  std::string quoted = " '";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: A'B becomes 'A'\''B'. The leading blank separates the entry from the one
  // before.
  for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ExportedDocumentList(const ExportStartedFlags& exported, std::string_view directory) {
  std::string list;
  for (LetterKind kind : kLetterKinds)
    if (exported[size_t(kind - 1)]) list += DocumentListEntry(std::string(directory) + std::string(TemplateStem(kind)) + ".DOC");
  return list;
}

int16_t RunExternalEditor(Toolkit& tk, std::string_view editorPath, std::string_view documentList) {
  if (!EditorPathRunsOnlyTheEditor(editorPath)) {
    ShowRefusedEditorPath(tk, editorPath);
    return kEditorRefused;
  }
  // The limit applies to the whole tail: a path of 10 characters and a list of 15 make 30 with "
  // /c " and the blank between them.
  const std::string tail = " /c " + std::string(editorPath) + " " + std::string(documentList);
  if (tail.size() > kEditorCommandLimit) {
    ShowTooLong(tk, tail.size());
    return kEditorRefused;
  }
  std::optional<pc::File> menu = SaveScreenPages(tk, kMenuPageMask);
  const uint8_t shownPage = GetPage(tk);
  SetPage(tk, 0);
  const uint8_t attribute = GetAttribute(tk);
  // Blanks the bottom row so that its old text does not scroll up and get read as output of the
  // interpreter.
  WriteAt(tk, 0, kBottomRow, std::string(80, ' '));
  const uint8_t cursorX = WhereX(tk), cursorY = WhereY(tk);
  // With the cursor on the bottom row, the first line feed printed already scrolls the page and
  // moves the markers.
  GotoXY(tk, 0, kBottomRow);
  for (uint8_t y = 0; y < kMarkedRows; ++y) WriteCharAt(tk, 0, y, uint8_t('0' + y));

  int16_t result = int16_t(StartInterpreter(tk, tail));
  std::vector<std::string> printed;
  // A '0' still in the corner means nothing scrolled. The rows must be read now, while page 0 is
  // current and the menu has not been restored over them.
  if (result == 0 && ReadCharAt(tk, 0, 0) != '0') {
    printed = PrintedRows(tk);
    result = kEditorPrintedErrors;
  }

  // The position was read on page 0, so it is set again before the page changes back.
  GotoXY(tk, cursorX, cursorY);
  SetPage(tk, shownPage);
  // If the pages could not be saved, the editor has still run and only this restoring is skipped.
  if (menu) RestoreScreenPages(tk, *menu);
  SetAttribute(tk, attribute);
  if (result == kEditorPrintedErrors) ShowPrintedRows(tk, printed);
  if (result > 0) ShowStartError(tk, uint16_t(result));
  return result;
}

std::optional<int16_t> OpenExportedDocuments(Toolkit& tk, std::string_view editorPath, bool editorStartsAtOnce,
                                             ExportStartedFlags& exported) {
  // No value means that no start was tried, because the setting is off or no document is marked as
  // exported; a refused or failed start does return a result.
  if (!editorStartsAtOnce) return std::nullopt;
  const std::string list = ExportedDocumentList(exported, "");
  if (list.empty()) return std::nullopt;
  const int16_t result = RunExternalEditor(tk, editorPath, list);
  // After a refusal, a start error or printed errors the flags stay set, so a later call offers
  // the same documents again.
  if (result == kEditorRan) exported = {};
  return result;
}

}  // namespace letters
