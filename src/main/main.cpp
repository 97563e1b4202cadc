// DOBRANA: the program for the owner of the holiday flats. No command line; it works on the data
// files of the current directory.
#include "main/dobrana.h"
#include "pc/front/runner.h"

int main() {
  return pc::RunProgram(pc::ProgramOptions{}, [](pc::Machine& machine) { dobrana::RunDobrana(machine); });
}
