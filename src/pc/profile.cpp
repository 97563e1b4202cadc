// The hardware profile of this Linux host, from the few environment variables that configure it.
#include <strings.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/pc.h"

namespace pc {
namespace {

std::string Absolute(const std::string& path, const std::string& cwd) {
  if (path.empty() || path[0] == '/') return path;
  return cwd + "/" + path;
}

bool Below(const std::string& path, std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return path == root || root == "/" || path.rfind(root + "/", 0) == 0;
}

// The entry of `directory` named `name` in any letter case (an exact match wins), else `name` in it.
std::string EntryIn(Host& host, const std::string& directory, const std::string& name) {
  std::string found = name;
  for (const std::string& entry : host.List(directory)) {
    if (entry == name) return JoinHostPath(directory, name);
    if (found == name && ::strcasecmp(entry.c_str(), name.c_str()) == 0) found = entry;
  }
  return JoinHostPath(directory, found);
}

}  // namespace

HardwareProfile HardwareProfile::FromHost(Host& host) {
  HardwareProfile profile;
  const std::string cwd = host.WorkingDirectory();
  auto Environment = [&host](const std::string& name) { return host.Environment(name).value_or(""); };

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
  // Without any, LPT1 files each printout as a PDF in the data directory, which every desktop opens.
  if (profile.printers.empty()) profile.printers.push_back(PrinterPort{EntryIn(host, cwd, "Ausdrucke"), true, true});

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

  // Only digits: strtoul would take "-1" as a huge number and "5abc" as 5 without a word.
  std::string xms = Environment("DOBRANA_XMS_KB");
  if (!xms.empty()) {
    if (xms.size() > 5 || xms.find_first_not_of("0123456789") != std::string::npos || std::stoul(xms) > 65535)
      throw ProgramExit{1, "The setting DOBRANA_XMS_KB=\"" + Utf8ToCp437(xms) +
                               "\" is not a number of kilobytes (0 to 65535).\r\n"};
    profile.xmsKilobytes = uint32_t(std::stoul(xms));
  }
  return profile;
}

}  // namespace pc
