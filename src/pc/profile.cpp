// The hardware profile of this Linux host, from the few environment variables that configure it.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/files.h"
#include "pc/pc.h"

namespace pc {
namespace {

std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

std::string WorkingDirectoryPath() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

std::string Absolute(const std::string& path, const std::string& cwd) {
  if (path.empty() || path[0] == '/') return path;
  return cwd + "/" + path;
}

bool Below(const std::string& path, std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return path == root || root == "/" || path.rfind(root + "/", 0) == 0;
}

}  // namespace

HardwareProfile HardwareProfile::FromHost() {
  HardwareProfile profile;
  const std::string cwd = WorkingDirectoryPath();

  // Only the configured printer ports exist; one configured above an unconfigured one leaves a
  // gap in the BIOS port table, as a machine with its card at the second address.
  profile.printers.clear();
  for (int n = 1; n <= 4; ++n) {
    std::string value = Environment("DOBRANA_LPT" + std::to_string(n));
    if (value.empty()) {
      profile.printers.push_back(PrinterPort{"", false});
    } else {
      // A file name stays where it was meant when the program changes its directory.
      profile.printers.push_back(PrinterPort{value[0] == '|' ? value : Absolute(value, cwd), true});
    }
  }
  while (!profile.printers.empty() && !profile.printers.back().present) profile.printers.pop_back();
  if (profile.printers.empty()) profile.printers.push_back(PrinterPort{ResolveFileName("LPT1.PRN", cwd), true});

  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string value = Environment(std::string("DOBRANA_DRIVE_") + letter);
    if (!value.empty()) profile.drives[letter] = Absolute(value, cwd);
  }
  // The hard disk is the drive of the current directory: a configured drive that holds it (the
  // deepest), else C: as the whole file system, else the first free letter after it.
  char current = 0;
  size_t deepest = 0;
  for (const auto& [letter, root] : profile.drives)
    if (Below(cwd, root) && root.size() >= deepest) {
      current = letter;
      deepest = root.size();
    }
  if (current == 0) {
    current = 'C';
    while (profile.drives.count(current) && current < 'Z') ++current;
    profile.drives[current] = "/";
  }
  profile.currentDrive = current;

  std::string xms = Environment("DOBRANA_XMS_KB");
  if (!xms.empty()) {
    char* end = nullptr;
    unsigned long kilobytes = std::strtoul(xms.c_str(), &end, 10);
    if (end != xms.c_str() && *end == '\0') profile.xmsKilobytes = uint32_t(std::min(kilobytes, 65535ul));
  }
  return profile;
}

}  // namespace pc
