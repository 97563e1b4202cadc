// The reservation table: one screen per flat with its stays as rows, a cell cursor over them, and
// the actions on them (new stay, changes cell by cell, deleting, moving, free dates, printing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "addresses/address_file.h"
#include "pc/failure.h"
#include "reservations/reservation_list.h"
#include "toolkit/toolkit.h"

namespace reservations {

// Table header and separator; the printout's separator has one dash more in its second segment.
inline constexpr std::string_view kTableHeader =
    "KdNr\xB3Nachname \xB3" "Anreise \xB3" "Abreise \xB3" "DM \xB3" "EU \xB3P\xB3Reservie\xB3Res-Best\xB3Rechnung\xB3"
    "eDM\xB3" "eEU\xB3" "A";
std::string TableSeparator(size_t surnameDashes);
inline constexpr size_t kScreenSurnameDashes = 9;
inline constexpr size_t kPrintedSurnameDashes = 10;

// The text of one stay as the table and the printout show it, 79 characters.
std::string ReservationRow(const ReservationRecord& record, std::string_view currencyText);

// What the letters and the printer layer add to the table. A part left unset does nothing, except
// the line printing, which then sends the line and its line end straight to the printer.
struct TablePlugs {
  // "B": the letters of the stay, chosen and printed.
  std::function<void(toolkit::Toolkit&, ReservationRecord&)> chooseLetters;
  // Leaving a changed row while the letter question is enabled: asks whether letters are due. It
  // gets the screen row of the stay (to highlight it and keep its window clear of it); the table
  // draws the row anew afterwards, as the letter dates may have changed.
  std::function<void(toolkit::Toolkit&, ReservationRecord&, uint8_t screenRow)> askForLetters;
  // One line of a printout with its line end; the outcome is in PrinterStatus.
  std::function<void(toolkit::Toolkit&, std::string_view)> printLine;
};

// Everything the table works on, handed over by the main program.
struct ReservationDesk {
  ReservationList& list;
  toolkit::DateRecord today;
  uint16_t baseYear = 0;
  int flats = 1;
  std::string currencyText = "DM";
  bool askLettersAfterChange = false;
  addresses::AddressFile& addressFile;
  std::function<void()> save;  // the list to its file, as the program saves it
  TablePlugs plugs;
  // Told of an internal error of the table (GetLast of a record the list does not hold); the
  // program gives pc::EndWith.
  pc::FailureHandler onFailure;
};

// Runs the table from flat 1 until Esc; every change acts on the list in place.
void ReservationScreen(toolkit::Toolkit& tk, ReservationDesk& desk);

// The overview of one flat on the printer. Flat "0" asks for the flat first; any other asks
// whether the list is to be printed.
void PrintFlatOverview(toolkit::Toolkit& tk, const ReservationList& list, char flat, int flats,
                       std::string_view currencyText, const TablePlugs& plugs);

// "F": the search mask, then the free periods of the chosen flats.
void SearchFreeDates(toolkit::Toolkit& tk, const ReservationList& list, const toolkit::DateRecord& today,
                     int flats, uint16_t baseYear);

// "U": the guests of the record into another flat when their stay fits there. True when moved.
bool MoveGuests(toolkit::Toolkit& tk, const ReservationList& list, ReservationRecord& record, int flats,
                uint16_t baseYear);

}  // namespace reservations
