// DOBRANA, the main program: its state for the whole run and one procedure per screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "addresses/address_file.h"
#include "main/configuration.h"
#include "main/data_files.h"
#include "main/letter_desk.h"
#include "main/save_policy.h"
#include "main/state.h"
#include "desk/letter_output.h"
#include "pc/pc.h"
#include "printing/driver_code.h"
#include "printing/xms.h"
#include "reservations/reservation_list.h"
#include "reservations/reservation_screen.h"
#include "toolkit/dates.h"
#include "toolkit/toolkit.h"

namespace dobrana {

// Everything the program keeps from the start to the end of a run: the machine and its toolkit,
// and the parts of the state by concern (main/state.h).
struct Dobrana : Session, ProgramSettings, DataFiles, LetterServices {
  explicit Dobrana(pc::Machine& pc) : machine(pc), tk(pc) {}
  Dobrana(const Dobrana&) = delete;
  Dobrana& operator=(const Dobrana&) = delete;

  Session& session() { return *this; }
  ProgramSettings& programSettings() { return *this; }
  DataFiles& dataFiles() { return *this; }
  LetterServices& letterServices() { return *this; }
  LetterParts letterParts() { return {tk, *this, *this, *this, *this}; }

  pc::Machine& machine;
  toolkit::Toolkit tk;
  bool ownPrinterDialogInstalled = false;  // interrupt 78h is to be put back at the end
};

// The whole program: start-up, welcome, main menu, end. Ends through pc::ProgramExit on every
// failure of the start; returns after the user confirmed the exit.
void RunDobrana(pc::Machine& machine);

// The steps of the run, each usable on its own by the tests.
// StartUp, OpenDataFiles, RunMainMenu, EndProgram and RemindersAndYearEnd compose every part of
// the run (the machine, the settings, the session, the data files, the letter services) and take
// the whole; the screens under them are given the parts they work on.
void StartUp(Dobrana& d);  // up to the welcome screen
// Greets, reads the codeword, sets the session's data-file set.
void WelcomeScreen(toolkit::Toolkit& tk, const ProgramSettings& settings, Session& session);
void OpenDataFiles(Dobrana& d);  // address file and reservation list of the set
void DrawMainMenu(toolkit::Toolkit& tk, const ProgramSettings& settings);
void RunMainMenu(Dobrana& d);  // until the exit is confirmed
bool ConfirmExit(toolkit::Toolkit& tk);
void EndProgram(Dobrana& d);  // saves the list once the data files are open, resets the screen

// After the list is loaded: the arrival and departure reminders, then the year-end accounting at
// the first start in a later year.
void RemindersAndYearEnd(Dobrana& d);
// The codeword typed at the cursor: up to 30 characters until Return, each shown as "*".
std::string ReadCodeword(toolkit::Toolkit& tk);

// Menu entry 2: the reservation table on page 0.
void RunReservationScreen(toolkit::Toolkit& tk, const Session& session, const ProgramSettings& settings,
                          DataFiles& data, const reservations::TablePlugs& plugs);
// Menu entry 3: the letters menu on the menu page.
void RunLettersMenu(const LetterParts& parts);
// Menu entry 6: the external editor on the documents of the letters exported in this run.
void RunEditorOnExportedLetters(toolkit::Toolkit& tk, const ProgramSettings& settings, LetterServices& services);
// Start-up, after the reminders: the documents of an invoice they exported, when the switch
// "Ext. Editor Sofortstart" is on.
void OpenDocumentsOfTheReminders(toolkit::Toolkit& tk, const ProgramSettings& settings, LetterServices& services);
// The directory the data files are in, as the host names it, ending in "/".
std::string WorkingDirectory(toolkit::Toolkit& tk);

void NoAddressesNotice(toolkit::Toolkit& tk);
void NoReservationsNotice(toolkit::Toolkit& tk);
void NoPrintJobsNotice(toolkit::Toolkit& tk);

// Menu entry 4: the settings in a form over the menu, each change written to DOBRANA.KNF at once.
void ConfigurationScreen(toolkit::Toolkit& tk, const Session& session, ProgramSettings& settings);

// Menu entry 5: the data files of the set copied to ".RES" files beside them and, on request, to
// a diskette drive; the address file is opened again afterwards.
void BackupCopies(toolkit::Toolkit& tk, const Session& session, DataFiles& data);
// One copy that failed; drive ' ' for the hard disk.
void BackupErrorBox(toolkit::Toolkit& tk, const std::string& name, char drive);

// The house name centred on `column` of `row`, with a double line two characters longer under it.
void WriteHouseName(toolkit::Toolkit& tk, const std::string& name, uint8_t column, uint8_t row);

// The ERROR 1 report for a data directory without a configuration.
// The ERROR 1 report for a data directory without a configuration, or with an empty one.
std::string MissingConfigurationText(const std::string& workingDirectory, bool empty = false);

// "Addressfile error N during "Init": ... !" for the address file's last error, the file named.
std::string AddressFileInitErrorText(const addresses::AddressFile& file, const std::string& fileForMessages);

}  // namespace dobrana
