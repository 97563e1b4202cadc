// Where the installer's drives lie on this host.
#include <strings.h>

#include <string>
#include <string_view>

#include "install/install.h"

namespace install {
namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "/usr/bin" and "../share/dobrana/diskette" → "/usr/share/dobrana/diskette".
std::string Beside(std::string directory, std::string_view relative) {
  while (!relative.empty()) {
    const size_t slash = relative.find('/');
    const std::string_view part = relative.substr(0, slash);
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    if (part == "..") {
      const size_t last = directory.find_last_of('/');
      directory.resize(last == 0 || last == std::string::npos ? 1 : last);
    } else if (!part.empty() && part != ".") {
      directory += (directory.back() == '/' ? "" : "/") + std::string(part);
    }
  }
  return directory;
}

// A diskette folder holds the main program under its diskette name, in any letter case.
bool HoldsDiskette(pc::Host& host, const std::string& directory) {
  if (directory.empty()) return false;
  for (const std::string& entry : host.List(directory))
    if (::strcasecmp(entry.c_str(), std::string(kProgramFiles[0]).c_str()) == 0) return true;
  return false;
}

// The diskette: the installer's own folder when it is the diskette's INSTALL.EXE; else the diskette
// installed with the programs (share/dobrana/diskette beside the bin/ of dobrana-install), so it
// works from any directory; else, as on DOS, the directory it was started in.
std::string DisketteDirectory(pc::Host& host, const std::string& start) {
  const std::string own = WithoutTrailingSlash(host.ProgramDirectory());
  if (HoldsDiskette(host, own)) return own;
  if (!own.empty()) {
    const std::string installed = Beside(own, DOBRANA_DISKETTE_FROM_PROGRAMS);
    if (HoldsDiskette(host, installed)) return installed;
  }
  return start;
}

}  // namespace

pc::HardwareProfile InstallerProfile(pc::Host& host) {
  pc::HardwareProfile profile = pc::HardwareProfile::FromHost(host);
  const std::string diskette = DisketteDirectory(host, WithoutTrailingSlash(host.WorkingDirectory()));

  // The hard disk the user installs onto is the home directory, not the whole file system.
  if (host.Environment("DOBRANA_DRIVE_C").value_or("").empty()) {
    std::string home = host.Environment("HOME").value_or("");
    profile.drives['C'] = home.empty() ? std::string("/") : WithoutTrailingSlash(home);
  }

  // The diskette is a drive of its own: its root holds the files of the table.
  char source = 0;
  for (const auto& [letter, root] : profile.drives)
    if (WithoutTrailingSlash(root) == diskette) source = letter;
  if (source == 0) {
    source = 'A';
    while (profile.drives.count(source) && source < 'Z') ++source;
    profile.drives[source] = diskette;
  }
  profile.currentDrive = source;
  return profile;
}

}  // namespace install
