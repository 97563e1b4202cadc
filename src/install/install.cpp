// The installer: plain console screens (no windows), positions counted from 1 as the console's
// cursor counts them, the DOS services for drives and directories.
#include "install/install.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "formats/configuration_format.h"
#include "formats/sender_format.h"
#include "formats/template_format.h"
#include "house/house_lock.h"
#include "main/file_copy.h"
#include "pc/dos_files.h"
#include "toolkit/bios.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace install {
namespace {

constexpr uint8_t kWhite = 15;
constexpr uint8_t kRed = 4;
constexpr uint8_t kMaxPathLength = 50;
constexpr uint8_t kMaxHouseNameLength = 29;
constexpr size_t kMaxCodewordLength = formats::kMaxCodewordLength;

// Where the installer hands path names to DOS: a free paragraph of conventional memory.
constexpr uint16_t kPathBufferSegment = 0x8000;

// Flags of a new house: letters printed by the program, the mouse cursor chosen automatically,
// amounts in euro (a house set up after the DM ended keeps euro).
constexpr uint8_t kNewHouseFlags =
    formats::knf::flag::kPrintIntern | (2 << formats::knf::flag::kMouseModeShift) | formats::knf::flag::kEuro;

struct Console {
  toolkit::Toolkit& tk;

  void Clear() { toolkit::ClearScreen(tk); }
  void At(int x, int y) { toolkit::GotoXY(tk, uint8_t(x - 1), uint8_t(y - 1)); }
  void Write(std::string_view text) { toolkit::WriteText(tk, text); }
  void WriteAt(int x, int y, std::string_view text) {
    At(x, y);
    Write(text);
  }
  void Colour(uint8_t colour) { toolkit::SetForeground(tk, false, colour); }
  // Lines that are to stay readable after the program: through standard output, as DOS writes.
  void Line(std::string_view text = "") { tk.machine.WriteStandardOutput(std::string(text) + "\r\n"); }
  void Output(std::string_view text) { tk.machine.WriteStandardOutput(text); }

  // One key, upper-cased; an extended key is one key whose second byte is dropped.
  uint8_t UpperKey() {
    uint8_t c = toolkit::ReadKey(tk);
    if (c == 0) {
      toolkit::ReadKey(tk);
      return 0;
    }
    return uint8_t(std::toupper(c));
  }
  char YesNo() {
    for (;;) {
      uint8_t c = UpperKey();
      if (c == 'J' || c == 'N') return char(c);
    }
  }
  // "Ist dies korrekt ? " at its place and the answer.
  bool Confirmed() {
    WriteAt(31, 18, "Ist dies korrekt ? ");
    return YesNo() == 'J';
  }
  std::string Line(int x, int y, uint8_t maxLength) {
    At(x, y);
    std::string text;
    toolkit::EditLine(tk, text, false, maxLength);
    return text;
  }
  void AnyKey() { UpperKey(); }
  void WaitForReturn() {
    while (toolkit::ReadKey(tk) != toolkit::key::kEnter) {
    }
  }
};

// ---- DOS: the drives and directories

uint16_t Dos(pc::Machine& machine, pc::Registers& r) {
  machine.Interrupt(0x21, r);
  return r.carry() ? r.ax : 0;
}

char CurrentDrive(pc::Machine& machine) {
  pc::Registers r;
  r.set_ah(0x19);
  Dos(machine, r);
  return char('A' + r.al());
}

// Selects a drive; the number of drive letters DOS knows.
uint8_t SelectDrive(pc::Machine& machine, char drive) {
  pc::Registers r;
  r.set_ah(0x0E);
  r.set_dl(uint8_t(drive - 'A'));
  Dos(machine, r);
  return r.al();
}

uint16_t PathService(pc::Machine& machine, uint8_t service, std::string_view path) {
  pc::Memory& memory = machine.memory();
  for (size_t i = 0; i <= path.size(); ++i)
    memory.Byte(kPathBufferSegment, uint16_t(i)) = i < path.size() ? uint8_t(path[i]) : 0;
  pc::Registers r;
  r.set_ah(service);
  r.ds = kPathBufferSegment;
  r.dx = 0;
  return Dos(machine, r);
}
bool ChangeDirectory(pc::Machine& machine, std::string_view path) { return PathService(machine, 0x3B, path) == 0; }
bool MakeDirectory(pc::Machine& machine, std::string_view path) { return PathService(machine, 0x39, path) == 0; }

std::string UpperCase(std::string text) {
  for (char& c : text) c = char(std::toupper(uint8_t(c)));
  return text;
}

// ---- The steps

// The typed directory as a path of the target drive: one backslash in front and one at the end
// are the user's way of writing the same directory.
std::string TargetPath(char drive, std::string directory) {
  if (!directory.empty() && directory.front() == '\\') directory.erase(0, 1);
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
  std::string path = std::string(1, drive) + ":\\" + directory;
  if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
  return UpperCase(path);
}

// Asks until the target directory exists and is the current directory.
std::string ChooseTarget(Console& console, char sourceDrive, char highestDrive) {
  pc::Machine& machine = console.tk.machine;
  for (;;) {
    console.Clear();
    console.WriteAt(2, 2, "Auf welchen Laufwerk soll die Dobrana installiert werden ? ");
    char drive;
    for (;;) {
      uint8_t c = console.UpperKey();
      if (c >= 'A' && c <= highestDrive && c != sourceDrive) {
        drive = char(c);
        break;
      }
    }
    console.Write(std::string(1, drive));
    console.WriteAt(7, 7, "In welches Unterverzeichnis soll das Programm installiert werden ?");
    console.WriteAt(4, 9, "(maximal 50 Zeichen): " + std::string(kMaxPathLength, '.'));
    std::string path = TargetPath(drive, console.Line(26, 9, kMaxPathLength));

    console.Clear();
    console.WriteAt(27, 5, "Installation erfolgt nach:");
    console.WriteAt(15, 9, std::string(kMaxPathLength, '.'));
    console.WriteAt(15, 9, path);
    if (!console.Confirmed()) continue;

    SelectDrive(machine, drive);
    if (ChangeDirectory(machine, path)) return path;
    console.Clear();
    console.WriteAt(21, 2, "Das Unterverzeichnis existiert nicht !");
    console.WriteAt(24, 4, "Soll es angelegt werden (j/n) ?");
    if (console.YesNo() != 'J') continue;
    if (!MakeDirectory(machine, path)) {
      console.Colour(kRed);
      console.WriteAt(20, 2, "Verzeichnis kann nicht angelegt werden !");
      console.WriteAt(25, 4, "Bitte w\x84hlen Sie ein anderes !");
      console.Colour(kWhite);
      console.AnyKey();
    } else if (ChangeDirectory(machine, path)) {
      return path;
    } else {
      console.Colour(kRed);
      console.WriteAt(18, 2, "Es ist ein Festplatten-Defekt aufgetreten !");
      console.WriteAt(17, 4, "Das erstellte Verzeichnis ist nicht nutzbar !");
      console.WriteAt(2, 7, "Bitte w\x84hlen Sie ein anderes, und entfernen Sie das defekte sp\x84ter !");
      console.Colour(kWhite);
      console.AnyKey();
    }
  }
}

// Copies one file of the diskette; a missing one is skipped or ends the installer.
void CopyFromDiskette(Console& console, char sourceDrive, std::string_view name, std::string_view targetName,
                      const std::string& target, int exitCode) {
  pc::DosFiles& files = console.tk.machine.files();
  const std::string source = std::string(1, sourceDrive) + ":\\" + std::string(name);
  if (!dobrana::FileExists(files, source)) {
    console.Line();
    console.Line();
    console.Line("F E H L E R   !");
    console.Line("Datei \"" + source + "\" fehlt auf der Installations-Diskette !");
    console.Output("Soll die Installation trotzdem fortgesetzt werden (j/n) ? ");
    char answer = console.YesNo();
    console.Output(std::string(1, answer) + "\r\n\r\n");
    if (answer == 'N') throw pc::ProgramExit{exitCode, ""};
    return;
  }
  // A destination that cannot be made is passed over: the rest of the installation still helps.
  dobrana::CopyFile(files, source, target + "\\" + std::string(targetName));
}

// Copies the program files, and the sample files where the directory has none of its own: the
// letters that reckon in the house's currency (those of a DM house are in the diskette's DM
// folder). The sample letters copied, for their sender lines.
std::vector<std::string> CopyFiles(Console& console, char sourceDrive, const std::string& target, uint8_t currency) {
  console.Clear();
  console.WriteAt(20, 2, "Bitte warten ...");
  console.WriteAt(40, 5, "... kopiere Dateien !");
  for (size_t i = 0; i < kProgramFiles.size(); ++i)
    CopyFromDiskette(console, sourceDrive, kProgramFiles[i], kProgramFiles[i], target, int(100 + i));
  CopyFromDiskette(console, sourceDrive, kExportSource, kExportFile, target, int(100 + kProgramFiles.size() - 1));

  pc::DosFiles& files = console.tk.machine.files();
  std::vector<std::string> letters;
  for (std::string_view name : kSampleFiles) {
    const bool letter = name != kSamplePrinterFile;
    const std::string folder = letter && !(currency & formats::knf::flag::kEuro) ? std::string(kDMSampleFolder) + "\\" : "";
    const std::string source = std::string(1, sourceDrive) + ":\\" + folder + std::string(name);
    const std::string destination = target + "\\" + std::string(name);
    if (dobrana::FileExists(files, source) && !files.Size(destination) && dobrana::CopyFile(files, source, destination) &&
        letter)
      letters.push_back(destination);
  }
  return letters;
}

// The house name in the sender lines of the sample letters just copied. A letter that is no
// template (or a byte of the name that a letter would take for a code) is left as it came.
void WriteHouseNameIntoLetters(pc::Machine& machine, const std::vector<std::string>& letters,
                               const std::string& houseName) {
  std::string value = houseName;
  for (char& c : value)
    if (!formats::IsPlainValueByte(uint8_t(c))) c = ' ';
  pc::DosFiles& files = machine.files();
  for (const std::string& path : letters) {
    std::string bytes;
    if (files.TryRead(path, bytes) != 0) continue;
    formats::TemplateDecoding decoding = formats::DecodeTemplate(bytes);
    if (decoding.error != formats::TemplateError::kNone) continue;
    formats::LetterTemplate& letter = decoding.letterTemplate;
    for (std::string& line : letter.body) line = formats::FillSenderFields(line, {{formats::sender::kHouse, value}});
    std::string filled = formats::EncodeTemplate(letter);
    if (filled != bytes) files.TryReplace(path, filled);
  }
}

std::string AskHouseName(Console& console) {
  for (;;) {
    console.Clear();
    console.WriteAt(12, 2, "In der Dobrana wird der Name Ihres Hauses");
    console.WriteAt(25, 3, "auf dem Bildschirm ausgegeben.");
    console.WriteAt(10, 6, "Bitte geben Sie den Namen ein, der dort benutzt werden soll !");
    console.WriteAt(25, 8, std::string(30, '.'));
    std::string name = console.Line(25, 8, kMaxHouseNameLength);
    console.Clear();
    console.WriteAt(16, 5, "Ihre Dobrana soll unter dem Namen");
    console.WriteAt(int(40 - name.size() / 2), 8, name);
    console.WriteAt(37, 11, "laufen.");
    if (console.Confirmed()) return name;
  }
}

// A codeword typed blind: a "*" for every character, Backspace takes the last one back.
std::string MaskedEntry(Console& console, int x, int y) {
  console.WriteAt(x, y, std::string(30, '.'));
  console.At(x, y);
  std::string text;
  for (;;) {
    uint8_t c = toolkit::ReadKey(console.tk);
    if (c == 0) {
      toolkit::ReadKey(console.tk);  // an extended key types nothing
    } else if (c == toolkit::key::kEnter) {
      return text;
    } else if (c == toolkit::key::kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      int column = toolkit::WhereX(console.tk);
      int row = toolkit::WhereY(console.tk);
      console.At(column, row + 1);
      console.Write(".");
      console.At(column, row + 1);
    } else if (c >= 32 && text.size() < kMaxCodewordLength) {
      text += char(c);
      console.Write("*");
    }
  }
}

std::string AskCodeword(Console& console) {
  for (;;) {
    console.Clear();
    console.WriteAt(1, 2, "Geben Sie das Codewort ein, das die Kundendaten sch\x81tzen soll !");
    std::string first = MaskedEntry(console, 25, 5);
    console.WriteAt(7, 12, "Wiederholen Sie bitte zur Sicherheit die Eingabe des Codewortes !");
    std::string second = MaskedEntry(console, 25, 15);
    if (first == second) return first;
    console.Clear();
    console.WriteAt(19, 8, "Die beiden Eingaben sind nicht identisch !");
    console.WriteAt(18, 12, "Bitte geben Sie das Code-Wort nochmals ein !");
    console.WaitForReturn();
  }
}

uint8_t AskNumberOfFlats(Console& console) {
  for (;;) {
    console.Clear();
    console.WriteAt(2, 4, "Wieviele Appartements soll das Programm verwalten (1 -> 9) ? ");
    uint8_t c;
    do c = console.UpperKey();
    while (c < '1' || c > '9');
    const std::string digit(1, char(c));
    console.Write(digit);
    console.Clear();
    console.WriteAt(7, 4, "Durch die Dobrana sollen " + digit + " Wohnungen betreut werden.");
    if (console.Confirmed()) return uint8_t(c - '0');
  }
}

// The currency of the amounts already stored in the directory: an earlier DOBRANA.KNF says it;
// without one (or one too short to hold the flags) the house starts in euro.
uint8_t CurrencyOfEarlierHouse(pc::Machine& machine, const std::string& target) {
  std::optional<std::string> old = machine.files().ReadIfPresent(target + "\\DOBRANA.KNF");
  if (!old || old->size() <= formats::knf::kFlagsOffset) return formats::knf::flag::kEuro;
  return uint8_t((*old)[formats::knf::kFlagsOffset]) & formats::knf::flag::kEuro;
}

formats::ConfigurationBytes FirstConfiguration(std::string_view houseName, std::string_view codeword,
                                               uint16_t year, uint8_t numberOfFlats, uint8_t currency) {
  formats::ConfigurationRecord record;
  record.codeword = formats::ScrambleCodeword(codeword);
  record.houseName = std::string(houseName);
  record.accountingYear = year;
  record.numberOfFlats = numberOfFlats;
  record.flags = uint8_t((kNewHouseFlags & ~formats::knf::flag::kEuro) | currency);
  record.depositAmount = 0;
  record.terminationCode = formats::knf::kEndedNormally;
  formats::ConfigurationBytes bytes = formats::EncodeConfiguration(record);
  // No editor yet: its length byte 0, the rest of the field blank.
  std::fill(bytes.begin() + formats::knf::kExternalEditorOffset + 1, bytes.end(), uint8_t(' '));
  return bytes;
}

// Writes the new DOBRANA.KNF; an old one is kept beside it first. True when there was one and
// it was kept, false when there was none; the text of the outcome for the final message.
std::string WriteFirstConfiguration(pc::Machine& machine, const std::string& target,
                                    const formats::ConfigurationBytes& bytes) {
  pc::DosFiles& files = machine.files();
  const std::string path = target + "\\DOBRANA.KNF";
  std::string note;
  if (files.Size(path)) {
    note = dobrana::CopyFile(files, path, target + "\\" + std::string(kOldConfigurationFile))
               ? "Die bisherige DOBRANA.KNF ist als DOBRANA.ALT erhalten."
               : "Die bisherige DOBRANA.KNF konnte nicht als DOBRANA.ALT erhalten werden !";
  }
  files.Replace(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return note;
}

void FinalMessage(Console& console, const std::string& target, const std::string& note) {
  console.Clear();
  console.Line("Die Installation der Dobrana ist jetzt beendet !");
  console.Line();
  console.Line("Um das Programm jetzt zu starten, geben Sie an der DOS-Eingabeaufforderung");
  console.Line("          DOBRANA  <<Return>>");
  console.Line("ein.");
  console.Line();
  console.Line("Um das Programm bei einem sp\x84teren Aufruf zu starten geben tippen Sie:");
  console.Line("          " + target.substr(0, 1) + ":  <<Return>>");
  console.Line("          CD " + target.substr(2) + "  <<Return>>");
  console.Line("          DOBRANA  <<Return>>");
  console.Line();
  if (!note.empty()) console.Line(note);
  // The sample letters name no sender until the owner's own is written into them.
  console.Line("Als Erstes tragen Sie Ihren Absender in die Briefvorlagen ein:");
  console.Line("          EDITOR absender  <<Return>>");
  console.Line("(Anschrift, Telefon, E-Mail, Bankverbindung und Steuernummer).");
}

}  // namespace

void Install(pc::Machine& machine) {
  toolkit::Toolkit tk(machine);
  toolkit::InitialiseToolkit(tk);
  Console console{tk};

  const char sourceDrive = CurrentDrive(machine);
  const char highestDrive = char('A' + SelectDrive(machine, sourceDrive) - 1);
  console.Colour(kWhite);

  const std::string target = ChooseTarget(console, sourceDrive, highestDrive);
  // Nothing goes into a house that a DOBRANA run (or another installer) writes at the moment.
  if (std::string refusal = machine.files().LockHouse(target, "INSTALL"); !refusal.empty())
    throw pc::ProgramExit{house::kExitHouseInUse, refusal};
  const uint8_t currency = CurrencyOfEarlierHouse(machine, target);
  const std::vector<std::string> letters = CopyFiles(console, sourceDrive, target, currency);
  const std::string houseName = AskHouseName(console);
  WriteHouseNameIntoLetters(machine, letters, houseName);
  const std::string codeword = AskCodeword(console);
  const uint8_t numberOfFlats = AskNumberOfFlats(console);
  const std::string note = WriteFirstConfiguration(
      machine, target,
      FirstConfiguration(houseName, codeword, toolkit::bios::Today(machine).year, numberOfFlats, currency));
  FinalMessage(console, target, note);
}

}  // namespace install
