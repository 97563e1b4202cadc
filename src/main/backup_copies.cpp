// Menu entry 5: copies of the data files of the chosen set, beside them as ".RES" files and, on
// request, on a diskette in A: or B:. Only what is in the files is copied: changes of the
// reservation list not yet saved are not, which the screen says.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "main/dobrana.h"
#include "main/file_copy.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace dobrana {
namespace {

using namespace toolkit;

constexpr uint64_t kAllocationUnit = 512;

struct DataFile {
  std::string name;          // DOS name in the program's directory
  std::string backupName;    // the ".RES" copy beside it
  bool present = false;
};

// Integer division rounds up to whole units: 513 gives (513 + 511) / 512 * 512 = 1024, 512 stays
// 512 and 0 stays 0.
uint64_t RoundedUp(uint64_t size) { return (size + kAllocationUnit - 1) / kAllocationUnit * kAllocationUnit; }

// One pass through the menu entry. Run fills the three files and the row shift first, because the
// space check, the copying and the window positions all rest on them. The object keeps references
// to the session, the data and the toolkit and must not outlive them.
class Backup {
 public:
  Backup(Toolkit& tk, const Session& session, DataFiles& data)
      : session_(session), data_(data), tk_(tk), files_(tk.machine.files()) {}
  void Run();

 private:
  // Row for what stands below the file list, one lower when the year-end file takes a line of it:
  // Row(18) is 18 without that file and 19 with it.
  uint8_t Row(int offset) const { return uint8_t(extraRow_ + offset); }
  uint64_t SpaceNeeded() const;
  uint64_t FreeSpace(char drive) const {
    // An absent drive, or one whose space cannot be read, has nothing free.
    return files_.FreeBytes(drive).value_or(0);
  }
  void LinesWindow(uint8_t y1, uint8_t y2, uint8_t style, uint8_t foreground, uint8_t background,
                   std::initializer_list<std::string> lines);
  void NoRoomMessage(const std::string& firstLine);
  void ReopenAddressFile();
  bool Copy(const DataFile& file, char drive);  // drive '\0': beside the file
  void DiskettePart();
  void HardDiskPart();

  const Session& session_;
  DataFiles& data_;
  Toolkit& tk_;
  pc::DosFiles& files_;
  DataFile addresses_, reservations_, yearEnd_;
  int extraRow_ = 0;  // 1 when the year-end file is listed
};

// Each file is rounded up by itself because files do not share a unit: 700 and 100 bytes need 1024
// + 512 = 1536, not 1024. A size that cannot be read counts as 0.
uint64_t Backup::SpaceNeeded() const {
  uint64_t needed = 0;
  for (const DataFile* f : {&addresses_, &reservations_, &yearEnd_})
    if (f->present) needed += RoundedUp(files_.Size(f->name).value_or(0));
  return needed;
}

// Makes the window as wide as the longest line and writes from the row below its top edge. The
// window stays open; closing it is left to the caller.
void Backup::LinesWindow(uint8_t y1, uint8_t y2, uint8_t style, uint8_t foreground, uint8_t background,
                         std::initializer_list<std::string> lines) {
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const uint8_t c = OpenCentredWindow(tk_, uint8_t(longest), y1, y2, style, foreground, background, GetPage(tk_));
  uint8_t row = uint8_t(y1 + 1);
  for (const std::string& line : lines) WriteAt(tk_, c, row++, line);
}

void Backup::NoRoomMessage(const std::string& firstLine) {
  Dialog dialog;
  dialog.place = {Row(18), Row(22)};
  dialog.colour = kWhite;
  dialog.background = -1;
  dialog.lines = {DialogLine::Inside(Row(19), firstLine),
                  DialogLine::Inside(Row(20), "Die Sicherung auf diesem Laufwerk wurde unterbrochen."),
                  DialogLine::Inside(Row(21), "Weiter mit beliebiger Taste !")};
  ShowMessage(tk_, dialog);
}

// Called once the address file has been copied. If the engine cannot open it again, the program
// ends with the engine's error raised by 100: error 5 gives 105.
void Backup::ReopenAddressFile() {
  // The copy read the file behind the engine's back: it opens it again, as at the start.
  if (data_.addressFile->Init()) return;
  throw pc::ProgramExit{data_.addressFile->LastError() + 100,
                        AddressFileInitErrorText(*data_.addressFile, files_.NameForMessages(data_.files.addressFile))};
}

// Shows the error box itself on failure, so a caller may ignore the result and go on with the next
// file. On a drive the copy lands in the root directory under the file's own name, without ".RES".
bool Backup::Copy(const DataFile& file, char drive) {
  const std::string destination =
      drive == '\0' ? file.backupName : std::string(1, drive) + ":\\" + file.name;
  if (CopyFile(files_, file.name, destination)) return true;
  BackupErrorBox(tk_, file.name, drive == '\0' ? ' ' : drive);
  return false;
}

// The address file goes first and serves as the test whether the diskette can be written; the
// other two follow only when it has succeeded. A failed diskette copy does not keep Run from going
// on to the hard disk.
void Backup::DiskettePart() {
  const uint8_t attribute = GetAttribute(tk_);
  UseColour(tk_, kLightGreen);
  LinesWindow(Row(15), Row(18), 1, ColourTable[kWhite], ColourTable[kBlue],
              {"Ferner wird jede der Dateien auf eine Sicherungsdiskette",
               "in einem Laufwerk Ihrer Wahl (\"A\" oder \"B\") kopiert."});

  Dialog question;
  question.place = {Row(18), Row(20), 0, 15, 78};
  question.frame = {2, ColourTable[kWhite], ColourTable[kBlue]};
  question.colour = kWhite;
  question.background = -1;
  question.lines = {DialogLine::Inside(Row(19), "Auf welchem Laufwerk soll die zweite Kopie erstellt werden ?")};
  char drive = char(AskChoice(tk_, question, 77, Row(19), "ABab"));
  // Small letters become capitals for the paths and messages: 'b' gives 98 - 97 + 65 = 66, which
  // is 'B'.
  if (drive >= 'a') drive = char(drive - 'a' + 'A');

  Dialog insert;
  insert.place = {Row(18), Row(22), 0, 19, 77};
  insert.frame = {1, ColourTable[kLightGreen], ColourTable[kBlue]};
  insert.colour = kLightGreen;
  insert.background = -1;
  insert.lines = {DialogLine::Inside(Row(19), "Bitte legen Sie die Diskette, auf der die Sicherungskopie"),
                  DialogLine::Inside(Row(20), std::string("erstellt werden soll in Laufwerk \"") + drive + ":\" ein !"),
                  DialogLine::At(48, Row(21), "Weiter durch  << RETURN >>  !")};
  // Return is the one key offered, so the answer is not looked at. The space check has to come
  // after this, as it must measure the diskette just inserted.
  AskChoice(tk_, insert, 76, Row(21), "\r");

  // Room for the sum of the files is checked before the first one is written; exactly enough is
  // accepted.
  if (FreeSpace(drive) < SpaceNeeded()) {
    NoRoomMessage(std::string("In Laufwerk \"") + drive + ":\" ist keine Diskette mit ausreichend freiem Speicherplatz !");
  } else {
    UseColour(tk_, kWhite);
    const uint8_t c = OpenCentredWindow(tk_, 64, 8, 12, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
    (void)c;
    WriteCentred(tk_, 40, 10, "Bitte warten, erstelle Kopien auf der Sicherungsdiskette ...");
    // Calls CopyFile directly instead of Copy, because a failure here leads to the message and the
    // single retry below, not to the error box.
    bool copied = CopyFile(files_, addresses_.name, std::string(1, drive) + ":\\" + addresses_.name);
    if (!copied) {
      const std::string lines[] = {"Wahrscheinlich ist die Diskette schreibgesch\x81tzt.",
                                   "Entfernen Sie den Schreibschutz oder wechseln Sie die Diskette,",
                                   "bet\x84tigen Sie dann eine beliebige Taste um es erneut zu versuchen !"};
      size_t longest = 0;
      for (const std::string& line : lines) longest = std::max(longest, line.size());
      Dialog protectedDisk;
      // The longest line has 67 characters, so the window spans columns 4 to 5 + 67 = 72: the text
      // and one column on either side.
      protectedDisk.place = {12, 17, 0, 4, uint8_t(5 + longest)};
      protectedDisk.colour = kWhite;
      protectedDisk.background = -1;
      for (int i = 0; i < 3; ++i) protectedDisk.lines.push_back(DialogLine::Inside(uint8_t(14 + i), lines[i]));
      ShowMessage(tk_, protectedDisk);
      copied = CopyFile(files_, addresses_.name, std::string(1, drive) + ":\\" + addresses_.name);
    }
    if (copied) {
      // A failure of one of these two does not stop the other. The address file is opened again
      // once, after the last diskette copy.
      if (reservations_.present) Copy(reservations_, drive);
      if (yearEnd_.present) Copy(yearEnd_, drive);
      ReopenAddressFile();
    } else {
      const std::string first = std::string("Sichern auf Laufwerk \"") + drive + ":\" ist erneut gescheitert:";
      const std::string second = "Die Sicherungskopien werden nur auf der Festplatte erstellt werden.";
      OpenWindow(tk_, 4, 12, uint8_t(5 + LongerLength(first, second)), 15, 2, ColourTable[kWhite],
                 ColourTable[kRed], GetPage(tk_));
      UseColour(tk_, kWhite);
      UseBackgroundColour(tk_, kRed);
      WriteAt(tk_, 5, 13, first);
      WriteAt(tk_, 5, 14, second);
      WaitForKey(tk_);
      CloseWindow(tk_);
      UseBackgroundColour(tk_, kBlue);
    }
    CloseWindow(tk_);
  }
  CloseWindow(tk_);  // the window of the diskette's lines
  SetAttribute(tk_, attribute);
}

// Makes the copies beside the files. The return for lack of room comes before the colours are
// changed and the window is opened, so it has nothing to undo.
void Backup::HardDiskPart() {
  if (FreeSpace(files_.CurrentDrive()) < SpaceNeeded()) {
    NoRoomMessage("Auf der Festplatte ist nicht mehr ausreichend freier Speicherplatz !");
    return;
  }
  const uint8_t attribute = GetAttribute(tk_);
  UseColour(tk_, kWhite);
  OpenCentredWindow(tk_, 64, 8, 12, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
  WriteCentred(tk_, 40, 10, "Bitte warten, erstelle Sicherungskopien auf der Festplatte !");
  // When this copy fails, Copy has already shown the error and the other files are still tried.
  if (Copy(addresses_, '\0')) ReopenAddressFile();
  if (reservations_.present) Copy(reservations_, '\0');
  if (yearEnd_.present) Copy(yearEnd_, '\0');
  CloseWindow(tk_);
  SetAttribute(tk_, attribute);
}

void Backup::Run() {
  const DataFileNames& names = data_.files;
  // The address file is taken as present without a look at the disk. The reservation file may be
  // absent and is then listed as empty and not copied.
  addresses_ = {names.addressFile, WithExtension(names.addressFile, ".RES"), true};
  reservations_ = {names.reservationFile, WithExtension(names.reservationFile, ".RES"),
                   FileExists(files_, names.reservationFile)};
  // Without an accepted codeword or a file name, yearEnd_ keeps its default: it is not listed,
  // counted or copied.
  if (session_.codewordAccepted && !names.yearEndFile.empty())
    yearEnd_ = {names.yearEndFile, WithExtension(names.yearEndFile, ".RES"), FileExists(files_, names.yearEndFile)};
  // Has to be set before the first call of Row, or the windows would be placed for the wrong list
  // length.
  extraRow_ = yearEnd_.present ? 1 : 0;
  const uint8_t attribute = GetAttribute(tk_);
  // The depth to return to: the loop at the end closes what was opened above it, such as the file
  // list and the warning box.
  const size_t windowsBefore = tk_.windowStack.size();

  // The overview.
  const uint8_t c = OpenCentredWindow(tk_, 61, 2, Row(14), 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk_));
  UseColour(tk_, kLightGreen);
  WriteAt(tk_, c, 3, "Sicherungs-Kopien folgender Dateien werden erstellt.");
  WriteAt(tk_, uint8_t(c + 2), 4, "Name:");
  WriteAt(tk_, uint8_t(c + 17), 4, "Inhalt:");
  WriteAt(tk_, c, 5, "- " + reservations_.name);
  WriteAt(tk_, uint8_t(c + 17), 5, reservations_.present ? "Reservierungsdaten" : "z.Zt. leer, wird nicht kopiert");
  WriteAt(tk_, c, 6, "- " + addresses_.name);
  WriteAt(tk_, uint8_t(c + 17), 6, "Kundenadressen");
  // The additional line uses row 7; the warning box then starts at Row(7) = 8 and leaves it
  // visible.
  if (yearEnd_.present) {
    WriteAt(tk_, c, 7, "- " + yearEnd_.name);
    WriteAt(tk_, uint8_t(c + 17), 7, "Daten f\x81r die Jahresendabrechnung");
  }

  OpenWindow(tk_, c, Row(7), uint8_t(c + 60), Row(11), 2, ColourTable[kLightRed], ColourTable[kBlue], GetPage(tk_));
  WriteCentred(tk_, 40, Row(8), "A C H T U N G   !");
  WriteCentred(tk_, 40, Row(9), "Es werden nur die Dateien kopiert, nicht eventuelle");
  WriteCentred(tk_, 40, Row(10), "\x8Enderungen der aktuellen Liste im Arbeitsspeicher !");
  WriteAt(tk_, c, Row(12), "Von jeder dieser Dateien wird eine Kopie gleichen Namens aber");
  WriteAt(tk_, c, Row(13), "mit der Endung \".RES\" im gleichen Unterverzeichnis erstellt.");

  Dialog diskette;
  diskette.place = {Row(15), Row(18), 0, 19, 77};
  diskette.frame = {1, ColourTable[kWhite], ColourTable[kBlue]};
  diskette.colour = kWhite;
  diskette.background = -1;
  diskette.lines = {DialogLine::Inside(Row(16), "Es kann zus\x84tzlich auch eine Sicherungskopie auf Diskette"),
                    DialogLine::Inside(Row(17), "erstellt werden. Soll dies geschehen (j/n) ?")};
  if (AskYesNo(tk_, diskette, 65, Row(17))) DiskettePart();
  HardDiskPart();

  while (tk_.windowStack.size() > windowsBefore) CloseWindow(tk_);
  SetAttribute(tk_, attribute);
}

}  // namespace

void BackupErrorBox(Toolkit& tk, const std::string& name, char drive) {
  Dialog dialog;
  // 24 is the length of "Fehler beim Sichern von " and 25 that of "im aktuellen Verzeichnis.", so
  // the longer line decides: a name of 12 characters gives 36.
  dialog.place = {7, 10, std::max<size_t>(name.size() + 24, 25)};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.colour = kWhite;
  dialog.background = kRed;
  dialog.lines = {
      DialogLine::Inside(8, "Fehler beim Sichern von " + name),
      DialogLine::Inside(9, drive == ' ' ? std::string("im aktuellen Verzeichnis.") : std::string("auf Laufwerk ") + drive + "."),
      DialogLine::Centred(10, " Weiter mit beliebiger Taste ! ")};
  ShowMessage(tk, dialog);
}

// A new object for each call, so that the files and the row shift start from their defaults.
void BackupCopies(Toolkit& tk, const Session& session, DataFiles& data) { Backup(tk, session, data).Run(); }

}  // namespace dobrana
