// dobrana-demo DIRECTORY: makes a data directory for a demonstration house, written by the
// program's own file code, so DOBRANA can be tried without an installation.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>

#include "formats/program_info.h"
#include "house/house_lock.h"
#include "main/demo_data.h"
#include "pc/dos_files.h"
#include "pc/pc.h"

constexpr const char* kUsage =
    "Aufruf: dobrana-demo VERZEICHNIS\n"
    "  Legt ein Datenverzeichnis für ein Beispielhaus an (Codewort siehe Ausgabe).\n"
    "Usage: dobrana-demo DIRECTORY\n"
    "  Makes a data directory for a demonstration house (the codeword is printed).\n";

int main(int argc, char** argv) {
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-demo", kUsage)) return 0;
  if (argc != 2) {
    std::fprintf(stderr, "usage: dobrana-demo DIRECTORY\n");
    return 1;
  }
  std::string directory = argv[1];
  pc::PosixHost host;
  if (int error = host.MakeDirectory(directory, false); error != 0 && error != EEXIST) {
    std::fprintf(stderr, "dobrana-demo: %s: %s\n", directory.c_str(), std::strerror(error));
    return 1;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  try {
    // The directory is the hard disk of a PC of its own, so the program's file code finds it.
    pc::HardwareProfile profile;
    profile.drives['C'] = directory[0] == '/' ? directory : host.WorkingDirectory() + "/" + directory;
    pc::DosFiles files(host, profile);
    if (files.ChangeDirectory("C:\\") != 0) throw std::runtime_error("the directory cannot be entered");
    if (std::string refusal = host.LockHouse(profile.drives['C'], "dobrana-demo"); !refusal.empty()) {
      std::fputs(refusal.c_str(), stderr);
      return house::kExitHouseInUse;
    }
    if (!dobrana::WriteDemoData(files, uint16_t(local.tm_year + 1900), uint8_t(local.tm_mon + 1),
                                 uint8_t(local.tm_mday))) {
      std::fprintf(stderr, "dobrana-demo: %s already holds data files; nothing changed\n", directory.c_str());
      return 1;
    }
  } catch (const pc::ProgramExit& exit) {
    std::fputs(exit.message.c_str(), stderr);
    return exit.code;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dobrana-demo: %s\n", error.what());
    return 1;
  }
  std::printf("Demo-Datenverzeichnis %s angelegt. Codewort: %s\n", directory.c_str(), dobrana::kDemoCodeword);
  return 0;
}
