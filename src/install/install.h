// INSTALL: copies the system from the distribution diskette into a directory of the hard disk and
// writes the first DOBRANA.KNF there.
#pragma once

#include <array>
#include <string_view>

#include "pc/pc.h"

namespace install {

// The files copied from the root of the source drive, in this order; a missing one that the user
// does not skip ends the installer with exit code 100 + its place here.
inline constexpr std::array<std::string_view, 16> kProgramFiles = {
    "DOBRANA.EXE", "EDITOR.EXE",  "DRUCKEN.EXE", "HANDBUCH.BAT", "SETUP.TXT",   "VERWALTU.TXT",
    "APP2WORD.STR", "ADR2WORD.STR", "EPSON8.DRV", "EPSON24.DRV", "EPSONBJ.DRV", "HP.DRV",
    "EPSON8.OVL",  "EPSON24.OVL", "EPSONBJ.OVL", "HP.OVL"};

// The word processor's first export file: a second copy of the address header.
inline constexpr std::string_view kExportSource = "ADR2WORD.STR";
inline constexpr std::string_view kExportFile = "ADR2W.TXT";

// Files a working house needs and the user changes (the sample letters, the printer settings):
// copied only into a directory that has none, so an earlier installation keeps its own.
inline constexpr std::array<std::string_view, 4> kSampleFiles = {"RESERV.APT", "RESBEST.APT", "RECHNUNG.APT",
                                                                 "DRUCKER.KNF"};

inline constexpr std::string_view kSamplePrinterFile = "DRUCKER.KNF";
// The sample letters of a house that keeps its amounts in DM, in this folder of the diskette; those
// in its root reckon in euro.
inline constexpr std::string_view kDMSampleFolder = "DM";

// A DOBRANA.KNF that was there before keeps its codeword and accounting year under this name.
inline constexpr std::string_view kOldConfigurationFile = "DOBRANA.ALT";

// The installer on the PC: asks, copies, writes DOBRANA.KNF. Returns at the normal end (exit
// code 0); the end after a missing file leaves through pc::ProgramExit.
void Install(pc::Machine& machine);

// The PC of this host as the installer sees it: the diskette folder is the source drive, A:
// unless a DOBRANA_DRIVE_x names it; C: is DOBRANA_DRIVE_C or the home directory. The diskette
// folder is the installer's own folder when that holds the diskette, else the diskette installed
// with it (share/dobrana/diskette beside its bin/), else the start directory.
pc::HardwareProfile InstallerProfile(pc::Host& host);
pc::HardwareProfile InstallerProfile(pc::Host& host);

}  // namespace install
