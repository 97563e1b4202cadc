// Arbitrary bytes as the address file: Init and the operations after it must neither crash nor hang,
// and a file that Init accepted must still be accepted after the engine's own changes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "addresses/address_file.h"
#include "pc/dos_files.h"
#include "pc/pc.h"
#include "pc/testing_host.h"

namespace {

// The address file on a disk in memory.
struct Disk {
  pc::testing::MemoryHost host;
  pc::DosFiles files{host, pc::HardwareProfile{}};
};

Disk& TheDisk() {
  static Disk disk;
  return disk;
}

void Exercise(addresses::AddressFile& file, uint8_t choice) {
  using addresses::FileEntry;
  FileEntry entry;
  file.Rewind();
  for (int32_t i = 0; i <= file.EntryCount() && file.NextEntry(entry); ++i) {
  }
  file.PreviousEntry(entry);
  for (addresses::CustomerNumber id = 0; id < 4; ++id) {
    entry.identifier = id;
    file.LoadDynamic(entry);
    file.EntryOrdinal(id);
  }
  file.FindFirst("", entry);
  file.FindFirst(std::string(1, char('A' + choice % 26)), entry);
  FileEntry added{std::string(1, char(65 + choice % 90)) + "uzz, " + std::string(choice % 7, 'z') + ", ", 0};
  file.AddEntry(added);
  if (choice & 1) file.ModifyEntry(FileEntry{"Anders, ", 1});
  if (choice & 2) file.DeleteEntry(added.identifier);
  if (choice & 4) file.DeleteEntry(1);
  file.PreviousEntry(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  Disk& disk = TheDisk();
  disk.host.PutFile("/ADRESSEN.DAT", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    addresses::AddressFile file(disk.files, "ADRESSEN.DAT");
    if (!file.Init()) return 0;
    Exercise(file, choice);
    addresses::AddressFile reopened(disk.files, "ADRESSEN.DAT");
    if (!reopened.Init()) std::abort();  // the engine's own changes broke a file it had accepted
  } catch (const pc::ProgramExit&) {
    // The program-ending conditions of a damaged file.
  }
  return 0;
}
