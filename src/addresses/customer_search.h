// Three small dialogs around the address file that other screens use: looking customers up by the
// start of the surname from any prompt, confirming the customer behind a number, and the end of
// the program when a number taken from the program's own data cannot be read.
#pragma once

#include <string_view>

#include "addresses/address_file.h"
#include "pc/failure.h"
#include "toolkit/toolkit.h"

namespace addresses {

// The search dialog that Ctrl+A and the right mouse button open from every prompt: shows the
// customers whose surname begins with the typed key, one at a time, and selects nothing. An empty
// key shows every customer from the first one on. The attribute, the cursor, the hotspots and the
// engine's read position are as before afterwards.
void SearchCustomer(toolkit::Toolkit& tk, AddressFile& file);

// Shows the customer with the number `numberText` (under `heading` when it is not empty) and asks
// whether the choice is correct: 'j' or 'n' (Esc and the close box answer 'n'). Clears the
// hotspots; the caller sets its own again. A number the file cannot give ends the program through
// ReportLoadFailure.
char ConfirmCustomer(toolkit::Toolkit& tk, AddressFile& file, std::string_view numberText,
                     std::string_view heading);

// The report for an entry that LoadDynamic could not read, named after the calling routine, on
// row 22 and standard output; ends the program with exit code 1.
[[noreturn]] void ReportLoadFailure(toolkit::Toolkit& tk, const FileEntry& entry, std::string_view routine);
// The same report, with the end of the program left to the caller: the failure it ends with.
pc::Failure WriteLoadFailureReport(toolkit::Toolkit& tk, const FileEntry& entry, std::string_view routine);

// The identifier a customer number text stands for; 0 (no customer) for anything but digits.
CustomerNumber CustomerNumberOf(std::string_view numberText);

}  // namespace addresses
