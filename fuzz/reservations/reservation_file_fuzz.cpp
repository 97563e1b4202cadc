// Arbitrary bytes as a reservation file: loading must read the whole records, walk the flats and
// write the list back without a crash, and what it writes must load again to the same list.
#include <cstdint>
#include <string>

#include "pc/files.h"
#include "pc/pc.h"
#include "pc/testing_host.h"
#include "reservations/reservation_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::testing::MemoryHost host;
  static pc::DosFiles files(host, pc::HardwareProfile{});
  host.PutFile("/LISTEN.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    reservations::ReservationList list = reservations::LoadReservations(files, "LISTEN.DAT");
    for (int flat = 1; flat <= 9; ++flat)
      for (auto* r = reservations::FirstInFlat(list, flat); r; r = reservations::NextInFlat(*r, flat))
        (void)reservations::GetLast(list, *r);
    reservations::SaveReservations(files, list, "LISTE.DAT");
    const std::string first = host.FileContents("/LISTE.DAT").value_or("");
    reservations::SaveReservations(files, reservations::LoadReservations(files, "LISTE.DAT"), "LISTE.DAT");
    if (host.FileContents("/LISTE.DAT").value_or("") != first) __builtin_trap();
  } catch (const pc::ProgramExit&) {
    // A run-time error is a clean end of the program, not a fault.
  }
  return 0;
}
