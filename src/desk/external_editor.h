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

// The text of a DOS error code of a program start ("Datei nicht gefunden"); its number for codes
// 1..18 without a text of their own, empty above 18.
std::string DosErrorText(int code);

// " " + name, the name quoted for the command interpreter when it holds anything but letters,
// digits and / . _ - + , : @ % (a directory with a blank, say), so it stays one word and nothing of
// it is run.
std::string DocumentListEntry(std::string_view name);

// The documents of the letter kinds whose flag is set: " RESERV.DOC RESBEST.DOC RECHNUNG.DOC" with
// `directory` in front of each name.
std::string ExportedDocumentList(const ExportStartedFlags& exported, std::string_view directory);

// Runs " /c " + editor path + " " + document list through the command interpreter and waits; the
// child owns the terminal meanwhile. 0 when it ran without printing anything, the DOS error of the
// start (its window shown), or -1 when the interpreter printed lines (shown in a window). The
// editor path is the user's configured command and runs as configured.
int16_t RunExternalEditor(toolkit::Toolkit& tk, std::string_view editorPath, std::string_view documentList);

// With the switch "Ext. Editor Sofortstart" on and documents exported: the editor on them (names
// without directory, the program's current directory is the child's); the flags are cleared when
// it ran. Nothing when the switch is off or nothing was exported.
std::optional<int16_t> OpenExportedDocuments(toolkit::Toolkit& tk, std::string_view editorPath, bool editorStartsAtOnce,
                                             ExportStartedFlags& exported);

}  // namespace letters
