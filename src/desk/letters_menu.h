// Main menu entry 3: the letters of a customer's stay by customer number, or "B" for a form letter
// to customers chosen from the address file.
#pragma once

#include <string>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "desk/letter_output.h"
#include "reservations/reservation_list.h"

namespace letters {

// What the letters menu works on besides the desk.
struct LettersMenuContext {
  LetterDesk& desk;
  reservations::ReservationList& list;
  std::string editorPath;        // "Externer Editor"
  bool editorStartsAtOnce = false;  // "Ext. Editor Sofortstart"
  std::string documentDirectory;  // in front of the form letter's document name
};

// Asks for the customer number, lets the user confirm the customer and pick one of the stays,
// produces the chosen letters and then opens the exported documents when the switch says so.
void LettersMenu(LettersMenuContext& context);

// The form letter: customers marked in a list of the address file, ADR2W.TXT written for them,
// the word processor started on documentDirectory + "KdAn.DOC".
void FormLetter(LettersMenuContext& context);

// The text of a customer's row in the form letter's list: the number right-aligned in 3 columns
// (a number above 999 takes the columns it needs), ": ", the first name and a blank when there is
// one, the surname, ", " and the town without the postcode, 47 characters at most.
inline constexpr size_t kFormLetterRowWidth = 47;
std::string FormLetterRow(addresses::CustomerNumber number, const addresses::AddressRecord& customer);

}  // namespace letters
