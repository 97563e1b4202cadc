// DOBRANA.KNF: 107 bytes, no header, numbers little-endian, texts with a length byte in front whose
// bytes after the length are ignored on reading.
//
//   offset  size  field
//   0       30    codeword, scrambled (see below); the plain codeword has at most 29 characters
//   30      30    house name: length byte, up to 29 characters
//   60      2     accounting year: the year the year-end file collects
//   62      1     number of flats
//   63      1     flags, bits below
//   64      2     deposit amount, whole currency units
//   66      1     termination code: 0 ended normally, 255 ended inside a critical section
//   67      40    external editor: length byte, up to 39 characters
//
// Flags: bit 0 letters printed by the program itself, bit 1 letters exported for the word
// processor, bits 2-3 mouse cursor mode (0 off, 1 Windows, 2 automatic), bit 4 the external editor
// starts at once after an export, bit 5 ask for letters after a reservation changed, bit 6 amounts in
// euros, bit 7 reserved (0).
//
// Codeword: with p[0] the plain length and p[1..29] the characters, then filler, the stored byte i
// is p[i] - p[i-1] + K (mod 256), s[0] = p[0] + K; unscrambling runs the other way up to the length.
//
// Invariants, checked by the start-up and kept by every writer:
//   1. The termination code is 0 or 255; anything else ends the start with ERROR 4.
//   2. The number of flats is 1..9.
//   3. The file is written as a whole only by the installer; everyone else changes single fields
//      at their offsets, and the flags byte only in the bits the writer handles.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace formats {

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
}  // namespace knf

using ConfigurationBytes = std::array<uint8_t, knf::kFileSize>;

// The scrambled codeword as it is stored: length, then 29 character positions.
using StoredCodeword = std::array<uint8_t, knf::kCodewordSize>;
inline constexpr size_t kMaxCodewordLength = knf::kCodewordSize - 1;

// The file field by field, the codeword still scrambled.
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

ConfigurationRecord DecodeConfiguration(std::span<const uint8_t, knf::kFileSize> bytes);
// Texts longer than their room are cut; the bytes after a text are zeros.
ConfigurationBytes EncodeConfiguration(const ConfigurationRecord& record);

// The program's fixed scrambling offset K; the same in DOBRANA and INSTALL.
inline constexpr uint8_t kCodewordScrambleOffset = 0x4B;

// `filler` supplies the positions after the codeword (plain text first, then filler, 29 in all;
// missing filler counts as 0). A codeword longer than 29 characters is cut.
StoredCodeword ScrambleCodeword(std::string_view plain, std::string_view filler);
// The same with random filler of codes 32 to 121, so the stored bytes do not show the length.
StoredCodeword ScrambleCodeword(std::string_view plain);
std::string RandomCodewordFiller(size_t count);
// A stored length above 29 is taken as 29: the field has no more room.
std::string UnscrambleCodeword(const StoredCodeword& stored);

}  // namespace formats
