// Arbitrary bytes as a reservation file: loading must read the whole records, walk the flats and
// write the list back without a crash, and what it writes must load again to the same list.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/files.h"
#include "pc/pc.h"
#include "reservations/reservation_list.h"

namespace {

std::string Scratch(const char* name) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/reservation-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir + "/" + name;
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Scratch("LISTEN.DAT"), output = Scratch("LISTE.DAT");
  if (!pc::ReplaceFileContents(input, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  try {
    reservations::ReservationList list = reservations::LoadReservations(input);
    for (int flat = 1; flat <= 9; ++flat)
      for (auto* r = reservations::FirstInFlat(list, flat); r; r = reservations::NextInFlat(*r, flat))
        (void)reservations::GetLast(list, *r);
    reservations::SaveReservations(list, output);
    const std::string first = ReadAll(output);
    reservations::SaveReservations(reservations::LoadReservations(output), output);
    if (ReadAll(output) != first) __builtin_trap();
  } catch (const pc::ProgramExit&) {
    // A run-time error is a clean end of the program, not a fault.
  }
  return 0;
}
