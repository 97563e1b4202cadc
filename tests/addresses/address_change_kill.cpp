// For the end-to-end tests: rewrites one entry of an address file in DIRECTORY and dies by SIGKILL
// at the change's n-th write, truncation or flush, leaving the file as such a kill leaves it.
//   address-change-kill DIRECTORY FILE IDENTIFIER TEXT N
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addresses/address_file.h"
#include "pc/dos_files.h"
#include "pc/pc.h"
#include "pc/testing_host.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s DIRECTORY FILE IDENTIFIER TEXT N\n", argv[0]);
    return 2;
  }
  pc::PosixHost disk;
  pc::testing::FaultyHost host(disk);
  pc::HardwareProfile profile;
  profile.drives['C'] = argv[1];
  pc::DosFiles files(host, profile);
  addresses::AddressFile file(files, argv[2]);
  if (!file.Init()) {
    std::fprintf(stderr, "Init failed with %d\n", file.LastError());
    return 1;
  }
  host.KillAtWrite(std::atoi(argv[5]));
  try {
    if (!file.ModifyEntry({argv[4], std::atoi(argv[3])})) {
      std::fprintf(stderr, "ModifyEntry failed with %d\n", file.LastError());
      return 1;
    }
  } catch (const pc::testing::Killed&) {
    ::kill(::getpid(), SIGKILL);
  }
  std::fprintf(stderr, "the change made fewer writes\n");
  return 1;
}
