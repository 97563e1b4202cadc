// A letter on the printer: the letterhead graphic of its kind, the sheet put back in when the
// printer cannot move the paper back, then the text of the template.
#pragma once

#include <string_view>

#include "pc/dos_files.h"

#include "addresses/address_file.h"
#include "printing/letterhead.h"
#include "reservations/reservation_record.h"

namespace printing {

// Writes the default DRUCKER.KNF into the current directory when there is none; a write that fails
// ends the program with its run-time error.
void EnsurePrinterConfiguration(pc::DosFiles& files);

// kindIndex 0..2: reservation letter, confirmation, invoice (the graphic position used). False when
// the printout was aborted.
bool PrintLetter(GraphicsPrinter& g, addresses::AddressFile& addressFile, std::string_view stem,
                 const reservations::ReservationRecord& reservation, int kindIndex);

}  // namespace printing
