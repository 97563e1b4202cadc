// The state of a DOBRANA run, split by concern. The program (Dobrana) is made of these parts; a
// screen is given the parts it works on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "addresses/address_file.h"
#include "main/configuration.h"
#include "main/data_files.h"
#include "printing/driver_code.h"
#include "printing/xms.h"
#include "reservations/reservation_list.h"
#include "reservations/reservation_screen.h"
#include "toolkit/dates.h"

namespace dobrana {

// Who works with what, and when: the codeword's answer, the set of data files it chose, today.
struct Session {
  bool codewordAccepted = false;
  DataFileSet dataFileSet = DataFileSet::Public;
  toolkit::DateRecord today;
  int32_t todayKey = 0;
  uint16_t currentYear = 0;
};

// DOBRANA.KNF as the run uses it: the file, its contents (the flags keep only the print-mode bits
// after the start) and what the start made of the flags.
struct ProgramSettings {
  std::string configurationPath;  // DOS name in the current directory
  Configuration configuration;
  std::string currencyText = "DM";
  bool askPrintAfterChange = false;
  bool editorStartsAtOnce = false;
};

// The data files of the set: their names and which are there, the address file open from the
// start to the end, the reservation list in memory (saved by SaveReservationList, the one way it
// reaches its file).
struct DataFiles {
  DataFileNames files;
  bool addressesPresent = false;
  bool reservationFilePresent = false;
  bool yearEndFilePresent = false;
  std::optional<addresses::AddressFile> addressFile;
  reservations::ReservationList reservations;
  bool reservationsLoaded = false;  // the list stands for the file of the set and is saved at the end
};

// What producing letters needs besides the data: the letterhead's extended memory and driver, the
// letters exported for the word processor in this run, the letters' parts of the reservation table.
struct LetterServices {
  printing::XmsAccess xms;
  printing::PrinterDriverLayer drivers;  // the letterhead's driver code while it is loaded
  // Per letter kind (reservation letter, confirmation, invoice): exported for the word processor in
  // this run, its document not opened yet.
  std::array<bool, 3> exportedLetters{};
  // What the letters add to the reservation table ("B", the letter question, line printing).
  reservations::TablePlugs tablePlugs;
};

}  // namespace dobrana
