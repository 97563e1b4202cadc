// DOBRANA.KNF: the house, the scrambled codeword, the accounting year, the number of flats, the
// option flags, the deposit, the external editor and the termination code that tells the next start
// whether the last run stopped inside a critical section.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "formats/configuration_format.h"

#include "pc/dos_files.h"

namespace dobrana {

inline constexpr const char* kConfigurationFileName = "DOBRANA.KNF";

// The layout lives in the format module; these are its names as the program uses them.
namespace knf = formats::knf;
namespace flag = formats::knf::flag;
using formats::ConfigurationRecord;
using formats::knf::kEndedInCriticalSection;
using formats::knf::kEndedNormally;

// The values of the file as the program uses them; the codeword is plain text.
struct Configuration {
  std::string houseName;  // at most 29 characters
  std::string codeword;   // at most 29 characters
  uint16_t accountingYear = 0;
  uint8_t numberOfFlats = 1;
  uint8_t flags = 0;
  uint16_t depositAmount = 0;
  std::string externalEditor;  // at most 39 characters
};

// The record and its plain values. `terminationCode` of the result of reading is the file's.
Configuration ConfigurationFromRecord(const ConfigurationRecord& record);
ConfigurationRecord RecordFromConfiguration(const Configuration& configuration,
                                            uint8_t terminationCode = kEndedNormally);

// Reads the whole file; an I/O error (a short file included) ends the program with the
// run-time error of that error.
ConfigurationRecord ReadConfiguration(pc::DosFiles& files, std::string_view path);

// Writes a whole new file (the installer does, nobody else).
void WriteConfiguration(pc::DosFiles& files, std::string_view path, const ConfigurationRecord& record);

// Writes one field into the existing file, at once and to the disk; an I/O error ends the program
// with its run-time error.
void WriteConfigurationField(pc::DosFiles& files, std::string_view path, size_t offset, std::span<const uint8_t> bytes);
uint8_t ReadConfigurationByte(pc::DosFiles& files, std::string_view path, size_t offset);
// Changes the flag bits of `mask` to those of `bits` as the file holds them, so that bits the caller
// does not handle keep their value.
void ChangeConfigurationFlags(pc::DosFiles& files, std::string_view path, uint8_t mask, uint8_t bits);

// A change of data files that must not be interrupted: 255 in the termination code before it and
// 0 after it. When `change` does not return (a run-time error, a kill), the 255 stays and the next
// start warns with ERROR 3.
void RunCriticalSection(pc::DosFiles& files, std::string_view configurationPath,
                        const std::function<void()>& change);

// The texts of the termination check, each line ending in "\r\n".
std::string IllegalTerminationCodeText();
std::string CriticalSectionWarningText();

}  // namespace dobrana
