// DOBRANA.KNF: the house, the scrambled codeword, the accounting year, the number of flats, the
// option flags, the deposit, the external editor and the termination code that tells the next start
// whether the last run stopped inside a critical section.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/files.h"

namespace dobrana {

inline constexpr const char* kConfigurationFileName = "DOBRANA.KNF";

// The file: 107 bytes, no header, 16-bit values little-endian, texts with a length byte.
namespace knf {
inline constexpr size_t kCodewordOffset = 0, kCodewordSize = 30;
inline constexpr size_t kHouseNameOffset = 30, kHouseNameSize = 30;
inline constexpr size_t kAccountingYearOffset = 60;
inline constexpr size_t kNumberOfFlatsOffset = 62;
inline constexpr size_t kFlagsOffset = 63;
inline constexpr size_t kDepositAmountOffset = 64;
inline constexpr size_t kTerminationCodeOffset = 66;
inline constexpr size_t kExternalEditorOffset = 67, kExternalEditorSize = 40;
inline constexpr size_t kFileSize = 107;
}  // namespace knf

// Option bits of the flags byte.
namespace flag {
inline constexpr uint8_t kPrintIntern = 0x01;
inline constexpr uint8_t kPrintViaWord = 0x02;
inline constexpr uint8_t kPrintModes = kPrintIntern | kPrintViaWord;
inline constexpr uint8_t kMouseModeMask = 0x0C;  // 0 off, 1 Windows, 2 automatic
inline constexpr int kMouseModeShift = 2;
inline constexpr uint8_t kEditorStartsAtOnce = 0x10;
inline constexpr uint8_t kAskPrintAfterChange = 0x20;
inline constexpr uint8_t kEuro = 0x40;
}  // namespace flag

// Termination codes.
inline constexpr uint8_t kEndedNormally = 0;
inline constexpr uint8_t kEndedInCriticalSection = 255;

// The scrambled codeword as it is stored: length, then 29 character positions.
using StoredCodeword = std::array<uint8_t, knf::kCodewordSize>;
inline constexpr size_t kMaxCodewordLength = knf::kCodewordSize - 1;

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

// The file's 107 bytes field by field, the codeword still scrambled.
struct ConfigurationRecord {
  StoredCodeword codeword{};
  std::string houseName;
  uint16_t accountingYear = 0;
  uint8_t numberOfFlats = 0;
  uint8_t flags = 0;
  uint16_t depositAmount = 0;
  uint8_t terminationCode = 0;
  std::string externalEditor;
};

ConfigurationRecord DecodeConfigurationRecord(std::span<const uint8_t, knf::kFileSize> bytes);
std::array<uint8_t, knf::kFileSize> EncodeConfigurationRecord(const ConfigurationRecord& record);

// A text field of `size` bytes: the length byte, the characters, zeros after them. Longer texts are
// cut to size - 1 characters.
std::vector<uint8_t> EncodeTextField(std::string_view text, size_t size);
// The text of such a field; a length byte beyond the field's room is taken as the room.
std::string DecodeTextField(std::span<const uint8_t> field);

// Scrambling with the program's fixed offset; the same in DOBRANA and INSTALL.
inline constexpr uint8_t kCodewordScrambleOffset = 0x4B;

// `filler` supplies the positions after the codeword (plain text first, then filler, 29 in all;
// missing filler counts as 0). A codeword longer than 29 characters is cut.
StoredCodeword ScrambleCodeword(std::string_view plain, std::string_view filler);
// The same with random filler of codes 32 to 121, so the stored bytes do not show the length.
StoredCodeword ScrambleCodeword(std::string_view plain);
std::string RandomCodewordFiller(size_t count);
// A stored length above 29 is taken as 29: the field has no more room.
std::string UnscrambleCodeword(const StoredCodeword& stored);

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
