/*
 * Converts the configuration file between its fixed-size bytes and a record, each field at its own
 * offset, and scrambles or unscrambles the codeword held in it. The two conversions carry the
 * codeword in its stored, scrambled form, so a caller wanting the plain text passes that field
 * through the unscrambling separately. Scrambling stores differences between neighbouring bytes,
 * and unscrambling sums them up again.
 */
#include "formats/configuration_format.h"

#include <algorithm>
#include <random>

#include "formats/fields.h"

namespace formats {

ConfigurationRecord DecodeConfiguration(std::span<const uint8_t, knf::kFileSize> bytes) {
  ConfigurationRecord record;
  std::copy_n(bytes.begin() + knf::kCodewordOffset, knf::kCodewordSize, record.codeword.begin());
  record.houseName = GetText(bytes.subspan(knf::kHouseNameOffset, knf::kHouseNameSize));
  record.accountingYear = GetWord(bytes, knf::kAccountingYearOffset);
  record.numberOfFlats = bytes[knf::kNumberOfFlatsOffset];
  record.flags = bytes[knf::kFlagsOffset];
  record.depositAmount = GetWord(bytes, knf::kDepositAmountOffset);
  record.terminationCode = bytes[knf::kTerminationCodeOffset];
  record.externalEditor = GetText(bytes.subspan(knf::kExternalEditorOffset, knf::kExternalEditorSize));
  return record;
}

ConfigurationBytes EncodeConfiguration(const ConfigurationRecord& record) {
  // Zeroed first, so a byte that no field covers is written as 0, not as an earlier file had it.
  ConfigurationBytes bytes{};
  std::span<uint8_t> all(bytes);
  std::copy(record.codeword.begin(), record.codeword.end(), bytes.begin() + knf::kCodewordOffset);
  PutText(all.subspan(knf::kHouseNameOffset, knf::kHouseNameSize), record.houseName);
  PutWord(all, knf::kAccountingYearOffset, record.accountingYear);
  bytes[knf::kNumberOfFlatsOffset] = record.numberOfFlats;
  bytes[knf::kFlagsOffset] = record.flags;
  PutWord(all, knf::kDepositAmountOffset, record.depositAmount);
  bytes[knf::kTerminationCodeOffset] = record.terminationCode;
  PutText(all.subspan(knf::kExternalEditorOffset, knf::kExternalEditorSize), record.externalEditor);
  return bytes;
}

// The same text and filler give the same bytes; text beyond the maximum length is cut off.
StoredCodeword ScrambleCodeword(std::string_view plain, std::string_view filler) {
  std::array<uint8_t, knf::kCodewordSize> text{};
  size_t length = std::min(plain.size(), kMaxCodewordLength);
  text[0] = uint8_t(length);
  for (size_t i = 1; i <= length; ++i) text[i] = uint8_t(plain[i - 1]);
  for (size_t i = length + 1, f = 0; i < text.size() && f < filler.size(); ++i, ++f) text[i] = uint8_t(filler[f]);
  StoredCodeword stored{};
  stored[0] = uint8_t(text[0] + kCodewordScrambleOffset);
  // Differences wrap modulo 256. "AB" with its length is 2, 65, 66 and is stored as 2, 63, 1, each
  // plus the offset.
  for (size_t i = 1; i < text.size(); ++i) stored[i] = uint8_t(text[i] - text[i - 1] + kCodewordScrambleOffset);
  return stored;
}

std::string RandomCodewordFiller(size_t count) {
  std::random_device device;
  // Both bounds are included: codes from the space to 'y'.
  std::uniform_int_distribution<int> code(32, 121);
  std::string filler(count, ' ');
  for (char& c : filler) c = char(code(device));
  return filler;
}

StoredCodeword ScrambleCodeword(std::string_view plain) {
  return ScrambleCodeword(plain, RandomCodewordFiller(kMaxCodewordLength));
}

std::string UnscrambleCodeword(const StoredCodeword& stored) {
  // The clamp keeps a damaged length byte from driving the loop past the codeword.
  size_t length = std::min<size_t>(uint8_t(stored[0] - kCodewordScrambleOffset), kMaxCodewordLength);
  std::string plain;
  // The first difference was taken against the length byte, so the sum starts there.
  uint8_t previous = uint8_t(length);
  for (size_t i = 1; i <= length; ++i) {
    previous = uint8_t(stored[i] - kCodewordScrambleOffset + previous);
    plain += char(previous);
  }
  return plain;
}

}  // namespace formats
