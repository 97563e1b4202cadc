// Where the installer's drives lie on this host.
#include <string>

#include "install/install.h"

namespace install {
namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

pc::HardwareProfile InstallerProfile(pc::Host& host) {
  pc::HardwareProfile profile = pc::HardwareProfile::FromHost(host);
  const std::string start = WithoutTrailingSlash(host.WorkingDirectory());

  // The hard disk the user installs onto is the home directory, not the whole file system.
  if (host.Environment("DOBRANA_DRIVE_C").value_or("").empty()) {
    std::string home = host.Environment("HOME").value_or("");
    profile.drives['C'] = home.empty() ? std::string("/") : WithoutTrailingSlash(home);
  }

  // The diskette is the start directory itself: its root holds the files of the table.
  char source = 0;
  for (const auto& [letter, root] : profile.drives)
    if (WithoutTrailingSlash(root) == start) source = letter;
  if (source == 0) {
    source = 'A';
    while (profile.drives.count(source) && source < 'Z') ++source;
    profile.drives[source] = start;
  }
  profile.currentDrive = source;
  return profile;
}

}  // namespace install
