// The external editor or word processor: started through the command interpreter on documents,
// DOBRANA's screens given back afterwards, and what went wrong shown in a window, the DOS error of
// the start or the lines the interpreter printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desk/letter_output.h"
#include "toolkit/toolkit.h"

namespace letters {

// What RunExternalEditor returns besides a DOS error code of the start (> 0).
inline constexpr int16_t kEditorRan = 0;
inline constexpr int16_t kEditorPrintedErrors = -1;
// Not started: the editor path is refused (EditorPathRunsOnlyTheEditor), or the command line would
// be longer than DOS takes; the reason shown in a window.
inline constexpr int16_t kEditorRefused = -2;
// The longest command tail: " /c ", the editor path, the documents.
inline constexpr size_t kEditorCommandLimit = 255;

// True for an editor path that the command interpreter can only take as a program and its
// arguments: words apart by blanks, each of letters, digits, bytes above 127 and _ . / : = , + - @
// % ~, or wholly in '...' (no ' inside) or "..." (no " $ ` \ inside); no control characters. An
// empty path is allowed (the interpreter gets the documents alone). Everything else (; | & < > $
// ` ( ) * ? # \ and the like outside quotes) could make the line do more than start the editor.
bool EditorPathRunsOnlyTheEditor(std::string_view editorPath);
// The window that says why such a path is not started (until a key is pressed).
void ShowRefusedEditorPath(toolkit::Toolkit& tk, std::string_view editorPath);

// The text of a DOS error code of a program start ("Datei nicht gefunden"); its number for codes
// 1..18 without a text of their own, empty above 18.
std::string DosErrorText(int code);

// " '" + name + "'", quoted for the command interpreter whatever it holds (a directory with a
// blank or a ";", say), so it stays one word and nothing of it is run.
std::string DocumentListEntry(std::string_view name);

// The documents of the letter kinds whose flag is set: " RESERV.DOC RESBEST.DOC RECHNUNG.DOC" with
// `directory` in front of each name.
std::string ExportedDocumentList(const ExportStartedFlags& exported, std::string_view directory);

// Runs " /c " + editor path + " " + document list through the command interpreter and waits; the
// child owns the terminal meanwhile. 0 when it ran without printing anything, the DOS error of the
// start (its window shown), or -1 when the interpreter printed lines (shown in a window). A path
// that could run more than the editor, or a line longer than kEditorCommandLimit (no document name
// is ever cut), is not started: -2, after a window that says why.
int16_t RunExternalEditor(toolkit::Toolkit& tk, std::string_view editorPath, std::string_view documentList);

// With the switch "Ext. Editor Sofortstart" on and documents exported: the editor on them (names
// without directory, the program's current directory is the child's); the flags are cleared when
// it ran. Nothing when the switch is off or nothing was exported.
std::optional<int16_t> OpenExportedDocuments(toolkit::Toolkit& tk, std::string_view editorPath, bool editorStartsAtOnce,
                                             ExportStartedFlags& exported);

}  // namespace letters
