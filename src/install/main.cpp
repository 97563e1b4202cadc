// INSTALL: interactive, no arguments; started in the folder of the installation diskette.
#include "install/install.h"
#include "pc/front/runner.h"
#include "pc/host.h"

int main() {
  pc::PosixHost host;
  pc::ProgramOptions options;
  options.profile = install::InstallerProfile(host);
  return pc::RunProgram(options, [](pc::Machine& machine) { install::Install(machine); });
}
