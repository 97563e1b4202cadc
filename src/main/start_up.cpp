// From the start of DOBRANA to the welcome screen, and the orderly end.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "addresses/customer_search.h"
#include "formats/printer_configuration_format.h"
#include "formats/reservation_format.h"
#include "desk/external_editor.h"
#include "house/house_lock.h"
#include "main/dobrana.h"
#include "main/reminders.h"
#include "main/year_end.h"
#include "pc/cp437.h"
#include "pc/dos_files.h"
#include "printing/printer_dialog.h"
#include "reservations/money.h"
#include "settings/printer_settings.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"
#include "toolkit/video.h"

namespace dobrana {
namespace {

using namespace toolkit;


void CheckTerminationCode(Toolkit& tk, uint8_t code) {
  if (code == kEndedNormally) return;
  if (code != kEndedInCriticalSection) throw pc::ProgramExit{4, IllegalTerminationCodeText()};
  // The warning has to be read before the answer, so it goes to the screen as DOS shows it.
  ClearScreen(tk);
  tk.machine.WriteStandardOutput(CriticalSectionWarningText());
  uint8_t key = ReadKey(tk);
  if (key == 0) ReadKey(tk);
  if (key != 'c') throw pc::ProgramExit{3, ""};
}

void SelectConfiguredPrinter(Toolkit& tk) {
  settings::Reading<uint8_t> printer = settings::ReadActivePrinter(tk.machine.files());
  if (!printer && printer.failure.code != 0) pc::EndWith(printer.failure);
  if (printer) SelectPrinter(tk, *printer.value);
}

void ApplyConfiguredFlags(Toolkit& tk, ProgramSettings& settings) {
  uint8_t flags = settings.configuration.flags;
  settings.currencyText = std::string(reservations::CurrencyText(flags));
  settings.askPrintAfterChange = flags & flag::kAskPrintAfterChange;
  settings.editorStartsAtOnce = flags & flag::kEditorStartsAtOnce;
  switch ((flags & flag::kMouseModeMask) >> flag::kMouseModeShift) {
    case 2:
      SetMousePosition(tk, 40, 12);
      OwnCursorAuto(tk);
      break;
    case 1:
      OwnCursorOff(tk);
      break;
    default:
      break;
  }
  settings.configuration.flags = flags & flag::kPrintModes;
}


}  // namespace

std::string MissingConfigurationText(const std::string& workingDirectory, bool empty) {
  return std::string("\r\n"
                     "W A R N I N G   !\r\n") +
         (empty ? "ERROR 1:  The configuration-file \"DOBRANA.KNF\" is empty !\r\n"
                : "ERROR 1:  The configuration-file \"DOBRANA.KNF\" could not be found !\r\n") +
         "The Dobrana cannot be run like this !\r\n"
         "\r\n"
         "Unless you have a backup of this file in some other directory, recovery\r\n"
         "from this error is only possible by installing the progr\r\n"
         "All information regarding clients and reservation dates will be preserved\r\n"
         "though, if this new installation is done in the old directory:\r\n" +
         workingDirectory + ".\r\n";
}

std::string AddressFileInitErrorText(const addresses::AddressFile& file, const std::string& fileForMessages) {
  return "Addressfile error " + std::to_string(file.LastError() + 100) + " during \"Init\": " +
         std::string(addresses::ErrorText(file.LastError())) + " !\r\nFile: " + pc::Utf8ToCp437(fileForMessages) +
         "\r\nAborting ...\r\n";
}

void StartUp(Dobrana& d) {
  Toolkit& tk = d.tk;
  // One run per house, before anything of it is read or the screen is touched: a second run
  // would show the first one's crash marker as ERROR 3, and the later save would undo the other's.
  if (std::string refusal = d.machine.files().LockHouse("", "DOBRANA"); !refusal.empty())
    throw pc::ProgramExit{house::kExitHouseInUse, refusal};
  InitialiseToolkit(tk);
  if (std::optional<pc::Failure> failure = printing::XmsConnect(d.machine, d.xms)) pc::EndWith(*failure);

  d.configurationPath = kConfigurationFileName;
  if (!d.machine.files().Exists(d.configurationPath)) {
    // The host names the directory in UTF-8; the report is code page 437 text like every other.
    std::string shown = pc::Utf8ToCp437(d.machine.files().CurrentDirectory());
    shown.pop_back();
    ClearScreen(tk);
    throw pc::ProgramExit{1, MissingConfigurationText(shown, d.machine.files().Size(d.configurationPath) == 0u)};
  }

  uint8_t currentKind = 0, otherKind = 0;
  if (!DisplayKindsIn(tk, {kVga, kCga}, currentKind, otherKind))
    throw pc::ProgramExit{2, "ERROR 2:  No VGA-system detected !\r\n"
                             "          The Dobrana cannot be run like this !\r\n"};
  if (otherKind == kVga || otherKind == kCga) SelectDisplay(tk, 2);

  ConfigurationRecord record = ReadConfiguration(d.machine.files(), d.configurationPath);
  CheckTerminationCode(tk, record.terminationCode);
  d.configuration = ConfigurationFromRecord(record);

  SelectConfiguredPrinter(tk);

  SetPage(tk, 0);
  UseBackgroundColour(tk, kBlue);
  SetPrinterNotReadyHandler(tk, printing::PrinterNotReadyDialog);
  d.ownPrinterDialogInstalled = true;

  SetBorderColour(tk, ColourTable[kBlue]);
  UseBackgroundColour(tk, kBlue);
  ClearInColour(tk, kLightGreen);
  if (MouseDetect(tk) != 0)
    DefineMouseCursor(tk, kMouseCursorCharacter, 2, 15, 1);
  else
    DefineMouseCursor(tk, 0, 0, 0, 0);
  ApplyConfiguredFlags(tk, d.programSettings());
  HideMouse(tk);

  d.today = SystemDate(tk);
  d.currentYear = d.today.year;
  d.todayKey = DayKey(d.today, d.currentYear);
}

void WelcomeScreen(Toolkit& tk, const ProgramSettings& settings, Session& session) {
  UseColour(tk, kWhite);
  WriteAt(tk, 1, 1, "Willkommen in der");
  UseColour(tk, kLightRed);
  WriteCentred(tk, 40, 5, "D O B R A N A");
  WriteAt(tk, 18, 6, std::string(45, '\xC4'));
  WriteHouseName(tk, settings.configuration.houseName, 40, 8);
  UseColour(tk, kWhite);
  WriteAt(tk, 2, 13, "Heute ist der " + FormatDate(session.today, 4) + " .");

  UseColour(tk, kLightGrey);
  WriteAt(tk, 0, 24, std::string(80, ' '));
  WriteAt(tk, 50, 24, "Weiter durch  << RETURN >>  !");
  GotoXY(tk, 0, 24);
  std::string typed = ReadCodeword(tk);
  WriteAt(tk, 0, 23, std::string(80, ' '));

  session.codewordAccepted = CodewordMatches(typed, settings.configuration.codeword);
  session.dataFileSet = session.codewordAccepted ? DataFileSet::Protected : DataFileSet::Public;
}

std::string ReadCodeword(Toolkit& tk) {
  constexpr size_t kMaxTyped = 30;
  std::string typed;
  for (;;) {
    uint8_t key = ReadKey(tk);
    if (key == 0) {
      ReadKey(tk);  // extended keys are no part of a codeword
      continue;
    }
    if (key == key::kEnter) return typed;
    if (key == key::kBackspace) {
      if (typed.empty()) continue;
      typed.pop_back();
      GotoXY(tk, uint8_t(WhereX(tk) - 1), WhereY(tk));
      WriteAt(tk, WhereX(tk), WhereY(tk), " ");
    } else if (key >= 32 && typed.size() < kMaxTyped) {
      typed += char(key);
      WriteText(tk, "*");
    }
  }
}

// An address file refused because a change of it was cut off (a crash, a kill): the change
// protocol leaves it repairable, so the user is asked first. True once it is repaired and open.
namespace {

template <size_t n>
size_t LongestLine(const std::string (&lines)[n]) {
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return longest;
}

// The start's questions and messages: white on red in a double white frame at the columns left
// to right, the lines one a row from `firstRow` on, two columns in from the frame.
template <size_t n>
Dialog WhiteOnRed(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right, uint8_t firstRow,
                  const std::string (&lines)[n]) {
  Dialog dialog;
  dialog.place = {top, bottom, 0, left, right};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.colour = kWhite;
  dialog.background = kRed;
  for (size_t i = 0; i < n; ++i) dialog.lines.push_back(DialogLine::Inside(uint8_t(firstRow + i), lines[i], -1, 1));
  return dialog;
}

bool OfferAddressFileRepair(Toolkit& tk, DataFiles& data) {
  const std::string& name = data.files.addressFile;
  const std::string copy = CopyNameFor(tk.machine.files(), name, tk.machine.files().Read(name));
  const std::string lines[] = {
      "Die Adressdatei " + name + " ist bei einer \x8Enderung",
      "unterbrochen worden. Sie kann repariert werden; die",
      "unver\x84nderte Datei bleibt als " + copy + " erhalten.",
      "",
      "Soll die Adressdatei repariert werden (j/n) ?",
  };
  Beep(tk);
  const uint8_t key = AskChoice(tk, WhiteOnRed(8, 14, 10, 67, 9, lines), kCursorStays, 0, "jJnN\x1B");
  return (key == 'j' || key == 'J') && data.addressFile->RepairInterruptedChange(copy);
}

// How a data file of whole records is named in the window about a damaged one.
struct RecordFileWords {
  std::string_view file;     // "Reservierungsdatei"
  std::string_view record;   // "Reservierung"
  std::string_view dropped;  // when the tail goes: "beim nächsten Speichern"
};

// A data file that does not end with a whole record (a copy cut short, a stray write, a crash in
// the middle of an append) loses its tail. Its bytes are kept first, then the user is told what is
// kept where.
void KeepDamagedRecordFile(Toolkit& tk, const std::string& name, const std::string& bytes, size_t recordSize,
                           const RecordFileWords& words) {
  pc::DosFiles& files = tk.machine.files();
  const std::string copy = CopyNameFor(files, name, bytes);
  if (int code = files.TryReplace(copy, bytes); code != 0) pc::RuntimeError(code, "write", files.NameForMessages(copy));
  const std::string lines[] = {
      "Die " + std::string(words.file) + " " + name + " ist besch\x84" "digt: ihre",
      "L\x84nge (" + std::to_string(bytes.size()) + " Bytes) ist kein Vielfaches von " + std::to_string(recordSize) +
          ".",
      "Die letzten " + std::to_string(bytes.size() % recordSize) + " Bytes sind keine ganze " +
          std::string(words.record) + " und",
      "fallen " + std::string(words.dropped) + " weg. Die unver\x84nderte",
      "Datei bleibt als " + copy + " erhalten.",
      "",
      "Weiter mit beliebiger Taste !",
  };
  Beep(tk);
  ShowMessage(tk, WhiteOnRed(8, 16, 10, uint8_t(12 + LongestLine(lines) + 1), 9, lines));
}

void KeepDamagedReservationFile(Toolkit& tk, const DataFiles& data, const std::string& bytes) {
  KeepDamagedRecordFile(tk, data.files.reservationFile, bytes, formats::kReservationRecordSize,
                        {"Reservierungsdatei", "Reservierung", "beim n\x84" "chsten Speichern"});
}

// A reservation file that cannot be read (a directory of that name, no permission) is no empty
// list: the start stops with what is wrong, before anything is written.
[[noreturn]] void ReservationFileUnreadable(Toolkit& tk, const DataFiles& data, int code, std::string_view operation) {
  pc::DosFiles& files = tk.machine.files();
  const std::string& name = data.files.reservationFile;
  const std::optional<pc::HostEntry> entry =
      files.HostPath(name) ? files.host().Stat(*files.HostPath(name)) : std::nullopt;
  const std::string lines[] = {
      "Die Reservierungsdatei " + name + (entry && entry->directory ? " ist ein Verzeichnis" : " kann nicht gelesen"),
      entry && entry->directory ? std::string("und keine Datei. Ohne sie kann die Dobrana nicht arbeiten;")
                                : "werden (Fehler " + std::to_string(code) + "). Ohne sie kann die Dobrana nicht arbeiten;",
      "das Programm wird beendet, es wurde nichts ge\x84ndert.",
      "Stellen Sie die Datei wieder her, z.B. aus der Sicherungskopie.",
      "",
      "Weiter mit beliebiger Taste !",
  };
  Beep(tk);
  ShowMessage(tk, WhiteOnRed(8, 15, 8, uint8_t(10 + LongestLine(lines) + 1), 9, lines));
  pc::RuntimeError(code, operation, files.NameForMessages(name));
}

// A stay needs an arrival and a departure; a letter date is none (not printed) or a date.
bool DatesAreDates(const formats::ReservationRecord& r) {
  const auto letter = [](const formats::DateRecord& date) { return date.day == 0 || IsValidDate(date); };
  return IsValidDate(r.arrival) && IsValidDate(r.departure) && letter(r.reservationLetterDate) &&
         letter(r.confirmationLetterDate) && letter(r.invoiceDate);
}

// Records whose dates are no dates (zeros, bytes of something else) are named before anything of
// them is shown or written: the user goes on without them, which a copy of the file keeps, or ends
// the program with the file untouched.
void OfferToDropRecordsWithoutDates(Toolkit& tk, DataFiles& data, const std::string& bytes) {
  std::vector<size_t> bad;
  size_t count = 0;
  for (const reservations::ReservationRecord& r : data.reservations) {
    if (!DatesAreDates(r)) bad.push_back(count);
    ++count;
  }
  if (bad.empty()) return;
  pc::DosFiles& files = tk.machine.files();
  const std::string& name = data.files.reservationFile;
  const std::string copy = CopyNameFor(files, name, bytes);
  constexpr size_t kNamed = 5;
  std::vector<std::string> lines = {
      "In der Reservierungsdatei " + name + " haben " + std::to_string(bad.size()) + " von " +
          std::to_string(count) + " Reservierungen",
      "kein g\x81ltiges Datum:",
  };
  size_t index = 0, named = 0;
  for (const reservations::ReservationRecord& r : data.reservations) {
    if (named < kNamed && std::binary_search(bad.begin(), bad.end(), index)) {
      std::string who = r.customerNumber.substr(0, 6) + " " + r.surname.substr(0, 12);
      for (char& c : who)
        if (uint8_t(c) < 0x20) c = '?';
      std::string number = std::to_string(index + 1);
      number.resize(5, ' ');
      who.resize(19, ' ');
      lines.push_back("  Nr. " + number + "Kunde " + who + " " + FormatDate(r.arrival, 4) + " - " +
                      FormatDate(r.departure, 4));
      ++named;
    }
    ++index;
  }
  if (bad.size() > kNamed) lines.push_back("  ... und " + std::to_string(bad.size() - kNamed) + " weitere");
  lines.insert(lines.end(), {"",
                             "Wird ohne sie weitergearbeitet, fallen sie beim n\x84" "chsten Speichern",
                             "weg; die unver\x84nderte Datei bleibt dann als " + copy + " erhalten.",
                             "",
                             "<< RETURN >>  ohne diese Reservierungen weiterarbeiten",
                             "<< ESC >>     beenden, die Datei bleibt unver\x84ndert"});
  Dialog dialog;
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const uint8_t top = uint8_t(std::max<int>(1, 12 - int(lines.size() + 1) / 2));
  dialog.place = {top, uint8_t(top + lines.size() + 1), 0, 4, uint8_t(std::min<size_t>(4 + 3 + longest, 79))};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.colour = kWhite;
  dialog.background = kRed;
  for (size_t i = 0; i < lines.size(); ++i) dialog.lines.push_back(DialogLine::Inside(uint8_t(top + 1 + i), lines[i], -1, 1));
  Beep(tk);
  if (AskChoice(tk, dialog, kCursorStays, 0, "\r\x1B") != key::kEnter)
    throw pc::ProgramExit{1, "Die Reservierungsdatei " + pc::Utf8ToCp437(files.NameForMessages(name)) + " ist unver\x84ndert: " +
                                 std::to_string(bad.size()) + " Reservierungen ohne g\x81ltiges Datum.\r\n"};
  if (int code = files.TryReplace(copy, bytes); code != 0) pc::RuntimeError(code, "write", files.NameForMessages(copy));
  std::string kept;
  kept.reserve(bytes.size());
  for (size_t i = 0; i < count; ++i)
    if (!std::binary_search(bad.begin(), bad.end(), i))
      kept.append(bytes, i * formats::kReservationRecordSize, formats::kReservationRecordSize);
  data.reservations = reservations::ReservationsFromBytes(kept);
}

// The year-end file gets its records appended: a piece at its end would make every later record
// of the file a misread one, so it is cut off at once, once the user has been told.
void CutDamagedYearEndFile(Toolkit& tk, DataFiles& data) {
  pc::DosFiles& files = tk.machine.files();
  const std::string& name = data.files.yearEndFile;
  const std::string bytes = files.Read(name);
  const size_t whole = bytes.size() - bytes.size() % formats::kYearEndRecordSize;
  if (whole == bytes.size()) return;
  KeepDamagedRecordFile(tk, name, bytes, formats::kYearEndRecordSize, {"Jahresabrechnungsdatei", "Buchung", "jetzt"});
  files.Replace(name, std::string_view(bytes).substr(0, whole));
  data.yearEndFilePresent = whole > 0;
}

}  // namespace

void OpenDataFiles(Dobrana& d) {
  pc::DosFiles& files = d.machine.files();
  d.files = DataFilesOf(d.dataFileSet);
  d.reservationFilePresent = files.Exists(d.files.reservationFile);
  d.yearEndFilePresent = d.dataFileSet == DataFileSet::Protected && files.Exists(d.files.yearEndFile);
  d.addressFile.emplace(files, d.files.addressFile, pc::EndWith);  // the run-time error ends the run
  if (!d.addressFile->Init() && !(d.addressFile->LastError() == addresses::kFileInconsistency &&
                                   OfferAddressFileRepair(d.tk, d.dataFiles()))) {
    throw pc::ProgramExit{d.addressFile->LastError() + 100,
                          AddressFileInitErrorText(*d.addressFile, files.NameForMessages(d.files.addressFile))};
  }
  d.addressesPresent = d.addressFile->EntryCount() > 0;
  // From now on every prompt that reads with search can look customers up.
  d.tk.customerSearch = [&d](Toolkit& tk) { addresses::SearchCustomer(tk, *d.addressFile); };
  PlugInLetters(d.letterParts());
  std::string bytes;
  std::string_view operation;
  if (int code = files.TryRead(d.files.reservationFile, bytes, &operation);
      code != 0 && code != pc::kFileNotFound && code != pc::kPathNotFound)
    ReservationFileUnreadable(d.tk, d.dataFiles(), code, operation);
  if (!bytes.empty()) {
    if (bytes.size() % formats::kReservationRecordSize != 0) KeepDamagedReservationFile(d.tk, d.dataFiles(), bytes);
    d.reservations = reservations::ReservationsFromBytes(bytes);
    OfferToDropRecordsWithoutDates(d.tk, d.dataFiles(), bytes);
  }
  if (d.yearEndFilePresent) CutDamagedYearEndFile(d.tk, d.dataFiles());
  d.reservationsLoaded = true;
  d.exportedLetters = {};
}

void EndProgram(Dobrana& d) {
  Toolkit& tk = d.tk;
  if (d.reservationsLoaded) SaveReservationList(tk, d.programSettings(), d.dataFiles());
  HideMouse(tk);
  SetPage(tk, 0);
  SetBorderColour(tk, 0);
  SetForeground(tk, false, 7);
  SetBackground(tk, 0);
  ClearScreen(tk);
  SelectDisplay(tk, 1);
  RestorePrinterNotReadyVector(tk);
  d.ownPrinterDialogInstalled = false;
}

void OpenDocumentsOfTheReminders(Toolkit& tk, const ProgramSettings& settings, LetterServices& services) {
  if (services.exportedLetters[letters::kInvoice - 1])
    letters::OpenExportedDocuments(tk, settings.configuration.externalEditor, settings.editorStartsAtOnce,
                                   services.exportedLetters);
}

void RemindersAndYearEnd(Dobrana& d) {
  ArrivalReminder(d.tk, d.session(), d.dataFiles());
  DepartureReminder(d.letterParts());
  OpenDocumentsOfTheReminders(d.tk, d.programSettings(), d.letterServices());
  if (d.currentYear > d.configuration.accountingYear) YearEndAccounting(d.tk, d.programSettings(), d.dataFiles());
}

namespace {

// An error that ends the program once the list is open (a damaged letterhead, driver or template,
// a printer type it does not know, a disk full at some write) keeps its message and exit code, but
// the list is saved first, as at a normal end. Not when the error cut a change of several files
// short: the marker it left tells the next start, and the list is part of that change.
void SaveTheListBeforeTheError(Dobrana& d) {
  if (!d.reservationsLoaded) return;
  try {
    if (ReadConfigurationByte(d.machine.files(), d.configurationPath, knf::kTerminationCodeOffset) != kEndedNormally)
      return;
    SaveReservationList(d.tk, d.programSettings(), d.dataFiles());
  } catch (const pc::ProgramExit&) {
    // The save failed as well; the first error is the one to report.
  } catch (const pc::EndRequested&) {
    // Ended while the retry was asked: the old file is whole, the marker says so.
  }
}

}  // namespace

void RunDobrana(pc::Machine& machine) {
  Dobrana d(machine);
  try {
    std::optional<pc::EndRequested> request;
    try {
      StartUp(d);
      WelcomeScreen(d.tk, d.programSettings(), d.session());
      OpenDataFiles(d);
      RemindersAndYearEnd(d);
      DrawMainMenu(d.tk, d.programSettings());
      RunMainMenu(d);
    } catch (const pc::EndRequested& end) {
      // A hang-up, a termination signal or Ctrl+C: the same end as after the exit question, so
      // nothing entered since the last save is lost.
      request = end;
    } catch (const pc::ProgramExit&) {
      SaveTheListBeforeTheError(d);
      throw;
    }
    EndProgram(d);
    if (request) throw *request;
  } catch (...) {
    // However the run ends, the printer-not-ready vector is the one found at the start.
    if (d.ownPrinterDialogInstalled) RestorePrinterNotReadyVector(d.tk);
    throw;
  }
}

}  // namespace dobrana
