// The address list printout: every customer in file order as a block of three to five lines.
#include <string>
#include <utility>

#include "addresses/address_record.h"
#include "addresses/address_screen.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace addresses {
namespace {

using namespace toolkit;

// Asked after the printed lines of a customer's block, so an aborted printout ends within the
// block instead of at the next customer.
bool Stopped(Toolkit& tk) { return PrinterStatus(tk) == kPrinterAborted; }

// One customer's block; false when the printer stopped on the way.
bool PrintCustomer(Toolkit& tk, const AddressRecord& r) {
  const std::string indent(6, ' ');
  PrintLine(tk, indent + r.surname + ", " + r.firstName + " (" + r.customerNumber + ")", false);
  if (Stopped(tk)) return false;
  // Name and numbers share one printed line. The calls with false leave it open and the empty
  // PrintLine with true closes it. Without e-mail, www and comments a block is three lines: name,
  // street and a blank one.
  const std::pair<const char*, const std::string*> numbers[] = {
      {" ;  Tel.(privat): ", &r.telephonePrivate},
      {" ;  Tel.(arbeit): ", &r.telephoneWork},
      {" ;  Fax (privat): ", &r.faxPrivate},
      {" ;  Fax (arbeit): ", &r.faxWork},
  };
  for (const auto& [label, number] : numbers)
    if (!number->empty()) PrintLine(tk, label + *number, false);
  PrintLine(tk, "", true);
  if (Stopped(tk)) return false;
  // E-mail and www share a line too, which is left out when both are empty, so it leaves no gap in
  // the block.
  if (!r.email.empty() || !r.www.empty()) {
    if (!r.email.empty()) PrintText(tk, indent + "eMail: " + r.email, false);
    if (!r.www.empty()) PrintText(tk, indent + "www: " + r.www, false);
    PrintLine(tk, "", true);
    if (Stopped(tk)) return false;
  }
  PrintLine(tk, indent + r.street + "   ;   " + r.postcodeAndTown, true);
  if (Stopped(tk)) return false;
  if (!r.comments.empty()) {
    PrintLine(tk, indent + "Kommentare: " + r.comments, true);
    if (Stopped(tk)) return false;
  }
  PrintLine(tk, "", true);
  return !Stopped(tk);
}

}  // namespace

void PrintAddressList(Toolkit& tk, AddressFile& file) {
  constexpr std::string_view kQuestion = "Sollen die Adressen wirklich ausgedruckt werden (j/n) ?";
  Dialog dialog;
  dialog.place = {21, 23, 57};
  dialog.frame = {1, ColourTable[kWhite], ColourTable[kBlue]};
  dialog.colour = kWhite;
  dialog.lines = {DialogLine::Centred(22, std::string(kQuestion))};
  // The answer's column follows from the question's length: for 55 characters it is 40 - 27 + 55 -
  // 1 = 67.
  const bool yes = AskYesNo(tk, dialog, uint8_t(40 - kQuestion.size() / 2 + kQuestion.size() - 1), 22,
                            AnswerReading::kWithSearch);
  GotoXY(tk, 0, 0);
  if (!yes) return;

  PrintWhole(tk, [&] {
    // The walk starts at the first line whatever was read before, and leaves the file's cursor
    // where it ended.
    file.Rewind();
    FileEntry entry;
    AddressRecord record;
    while (file.NextEntry(entry)) {
      record = AddressRecord{};
      // An entry that does not split into its fields is left out and the walk goes on; a stopped
      // printer ends it with false.
      if (!UnpackAddress(entry, record)) continue;
      if (!PrintCustomer(tk, record)) return false;
    }
    return true;
  }, "Adressliste");
}

}  // namespace addresses
