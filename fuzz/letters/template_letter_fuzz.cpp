// Arbitrary bytes as a letter template: read as the program reads a .APT file and printed for a
// stay with a customer. The first three bytes are the margin, the print width and the page length
// of the printer profile, the rest is the file. A template that cannot be read ends through
// pc::ProgramExit, a dialog waiting for a key ends the run; nothing may crash, hang or read or
// write past a buffer. A template that reads encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "addresses/address_record.h"
#include "formats/template_format.h"
#include "letters/template_letter.h"
#include "pc/testing.h"
#include "pc/testing_host.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace {

// The address file lives on a PC of its own for the whole run, on a disk in memory: a run that is
// killed leaves nothing behind.
pc::testing::MemoryHost officeDisk;
std::optional<pc::testing::ScriptedPc> office;
std::optional<addresses::AddressFile> customers;
std::string customerNumber;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  office.emplace(pc::testing::TestProfile(), officeDisk);
  customers.emplace(office->machine.files(), "ADRESSEN.DAT");
  if (!customers->Init()) std::abort();
  addresses::AddressRecord couple;
  couple.firstName = "Anna";
  couple.surname = "Berg";
  couple.salutationCode = '3';
  couple.street = "Hauptstr. 1";
  couple.email = "anna@berg.de";
  addresses::FileEntry entry;
  if (!addresses::PackAddress(couple, entry) || !customers->AddEntry(entry)) std::abort();
  customerNumber = std::to_string(entry.identifier);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

  formats::TemplateDecoding decoded = formats::DecodeTemplate(bytes);
  if (decoded.error == formats::TemplateError::kNone && formats::EncodeTemplate(decoded.letterTemplate) != bytes)
    std::abort();

  pc::testing::MemoryHost disk;
  pc::testing::ScriptedPc pc(pc::testing::TestProfile(), disk);
  toolkit::Toolkit tk(pc.machine);
  toolkit::InitialiseToolkit(tk);
  letters::LetterData letter;
  letter.reservation.customerNumber = customerNumber;
  letter.reservation.arrival = {5, 3, 0, 1997};
  letter.reservation.departure = {12, 3, 0, 1997};
  letter.reservation.p = '2';
  letter.reservation.flat = char(data[0] % 12 + '0' - 1);
  letter.today = {5, 3, 0, 1997};
  letter.profile = formats::DefaultPrinterConfiguration().profiles[0];
  letter.profile.margin = data[0];
  letter.profile.width = data[1];
  letter.profile.pageLength = data[2];
  letter.profile.fonts[0].command.Set("\x1B" "E");
  letter.phones[0].Set("0123/456");
  try {
    letters::FilledTemplate t = letters::ReadTemplate("FUZZ", "FUZZ.APT", bytes, letter.profile.width);
    letters::PrintFilledTemplate(tk, *customers, t, letter);
  } catch (const pc::ProgramExit&) {
  } catch (const pc::InputExhausted&) {
  }
  pc.machine.TakeStandardOutput();
  return 0;
}
