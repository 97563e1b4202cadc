#include "main/configuration.h"

#include <algorithm>
#include <random>

#include "pc/files.h"

namespace dobrana {
namespace {

uint16_t Word(std::span<const uint8_t> bytes, size_t offset) {
  return uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutWord(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

void PutField(std::span<uint8_t> bytes, size_t offset, std::span<const uint8_t> field) {
  std::copy(field.begin(), field.end(), bytes.begin() + offset);
}

}  // namespace

std::vector<uint8_t> EncodeTextField(std::string_view text, size_t size) {
  std::vector<uint8_t> field(size, 0);
  size_t length = std::min(text.size(), size - 1);
  field[0] = uint8_t(length);
  std::copy_n(text.begin(), length, field.begin() + 1);
  return field;
}

std::string DecodeTextField(std::span<const uint8_t> field) {
  size_t length = std::min<size_t>(field[0], field.size() - 1);
  return std::string(field.begin() + 1, field.begin() + 1 + length);
}

ConfigurationRecord DecodeConfigurationRecord(std::span<const uint8_t, knf::kFileSize> bytes) {
  ConfigurationRecord record;
  std::copy_n(bytes.begin() + knf::kCodewordOffset, knf::kCodewordSize, record.codeword.begin());
  record.houseName = DecodeTextField(bytes.subspan(knf::kHouseNameOffset, knf::kHouseNameSize));
  record.accountingYear = Word(bytes, knf::kAccountingYearOffset);
  record.numberOfFlats = bytes[knf::kNumberOfFlatsOffset];
  record.flags = bytes[knf::kFlagsOffset];
  record.depositAmount = Word(bytes, knf::kDepositAmountOffset);
  record.terminationCode = bytes[knf::kTerminationCodeOffset];
  record.externalEditor =
      DecodeTextField(bytes.subspan(knf::kExternalEditorOffset, knf::kExternalEditorSize));
  return record;
}

std::array<uint8_t, knf::kFileSize> EncodeConfigurationRecord(const ConfigurationRecord& record) {
  std::array<uint8_t, knf::kFileSize> bytes{};
  PutField(bytes, knf::kCodewordOffset, record.codeword);
  PutField(bytes, knf::kHouseNameOffset, EncodeTextField(record.houseName, knf::kHouseNameSize));
  PutWord(bytes, knf::kAccountingYearOffset, record.accountingYear);
  bytes[knf::kNumberOfFlatsOffset] = record.numberOfFlats;
  bytes[knf::kFlagsOffset] = record.flags;
  PutWord(bytes, knf::kDepositAmountOffset, record.depositAmount);
  bytes[knf::kTerminationCodeOffset] = record.terminationCode;
  PutField(bytes, knf::kExternalEditorOffset,
           EncodeTextField(record.externalEditor, knf::kExternalEditorSize));
  return bytes;
}

StoredCodeword ScrambleCodeword(std::string_view plain, std::string_view filler) {
  std::array<uint8_t, knf::kCodewordSize> text{};
  size_t length = std::min(plain.size(), kMaxCodewordLength);
  text[0] = uint8_t(length);
  for (size_t i = 1; i <= length; ++i) text[i] = uint8_t(plain[i - 1]);
  for (size_t i = length + 1, f = 0; i < text.size() && f < filler.size(); ++i, ++f) text[i] = uint8_t(filler[f]);
  StoredCodeword stored{};
  stored[0] = uint8_t(text[0] + kCodewordScrambleOffset);
  for (size_t i = 1; i < text.size(); ++i) stored[i] = uint8_t(text[i] - text[i - 1] + kCodewordScrambleOffset);
  return stored;
}

std::string RandomCodewordFiller(size_t count) {
  std::random_device device;
  std::uniform_int_distribution<int> code(32, 121);
  std::string filler(count, ' ');
  for (char& c : filler) c = char(code(device));
  return filler;
}

StoredCodeword ScrambleCodeword(std::string_view plain) {
  return ScrambleCodeword(plain, RandomCodewordFiller(kMaxCodewordLength));
}

std::string UnscrambleCodeword(const StoredCodeword& stored) {
  size_t length = std::min<size_t>(uint8_t(stored[0] - kCodewordScrambleOffset), kMaxCodewordLength);
  std::string plain;
  uint8_t previous = uint8_t(length);
  for (size_t i = 1; i <= length; ++i) {
    previous = uint8_t(stored[i] - kCodewordScrambleOffset + previous);
    plain += char(previous);
  }
  return plain;
}

Configuration ConfigurationFromRecord(const ConfigurationRecord& record) {
  return Configuration{record.houseName,      UnscrambleCodeword(record.codeword),
                       record.accountingYear, record.numberOfFlats,
                       record.flags,          record.depositAmount,
                       record.externalEditor};
}

ConfigurationRecord RecordFromConfiguration(const Configuration& configuration, uint8_t terminationCode) {
  return ConfigurationRecord{ScrambleCodeword(configuration.codeword),
                             configuration.houseName,
                             configuration.accountingYear,
                             configuration.numberOfFlats,
                             configuration.flags,
                             configuration.depositAmount,
                             terminationCode,
                             configuration.externalEditor};
}

ConfigurationRecord ReadConfiguration(pc::DosFiles& files, std::string_view path) {
  pc::File file = files.Open(path, pc::File::Mode::Read);
  if (!file.IsOpen()) pc::RuntimeError(file.error(), "open", file.path());
  std::array<uint8_t, knf::kFileSize> bytes{};
  if (!file.ReadExactAt(0, bytes.data(), bytes.size())) pc::RuntimeError(file.error(), "read", file.path());
  return DecodeConfigurationRecord(bytes);
}

void WriteConfiguration(pc::DosFiles& files, std::string_view path, const ConfigurationRecord& record) {
  auto bytes = EncodeConfigurationRecord(record);
  files.Replace(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteConfigurationField(pc::DosFiles& files, std::string_view path, size_t offset,
                             std::span<const uint8_t> bytes) {
  pc::File file = files.Open(path, pc::File::Mode::ReadWrite);
  if (!file.IsOpen()) pc::RuntimeError(file.error(), "open", file.path());
  if (!file.WriteAt(offset, bytes.data(), bytes.size()) || !file.Flush())
    pc::RuntimeError(file.error(), "write", file.path());
}

uint8_t ReadConfigurationByte(pc::DosFiles& files, std::string_view path, size_t offset) {
  pc::File file = files.Open(path, pc::File::Mode::Read);
  if (!file.IsOpen()) pc::RuntimeError(file.error(), "open", file.path());
  uint8_t value = 0;
  if (!file.ReadExactAt(offset, &value, 1)) pc::RuntimeError(file.error(), "read", file.path());
  return value;
}

void ChangeConfigurationFlags(pc::DosFiles& files, std::string_view path, uint8_t mask, uint8_t bits) {
  uint8_t flags = ReadConfigurationByte(files, path, knf::kFlagsOffset);
  flags = uint8_t((flags & ~mask) | (bits & mask));
  WriteConfigurationField(files, path, knf::kFlagsOffset, std::span<const uint8_t>(&flags, 1));
}

void RunCriticalSection(pc::DosFiles& files, std::string_view configurationPath, const std::function<void()>& change) {
  const uint8_t inside = kEndedInCriticalSection, done = kEndedNormally;
  WriteConfigurationField(files, configurationPath, knf::kTerminationCodeOffset, std::span<const uint8_t>(&inside, 1));
  change();
  WriteConfigurationField(files, configurationPath, knf::kTerminationCodeOffset, std::span<const uint8_t>(&done, 1));
}

std::string IllegalTerminationCodeText() {
  return "ERROR 4:  Illegal termination code in \"DOBRANA.KNF\" !\r\n"
         "          Program aborted !\r\n";
}

std::string CriticalSectionWarningText() {
  return "\r\n"
         "W A R N I N G   !\r\n"
         "ERROR 3:  Possible severe inconsistency in the data files !\r\n"
         "During the last execution, the program was aborted within\r\n"
         "a critical section. This CAN have damaged the data files !\r\n"
         "Before continuing, make copies of the (up to) five data files,\r\n"
         "otherwise you might incur severe loss of data.\r\n"
         "\r\n"
         "In case of doubt, please contact the author (see manual).\r\n"
         "Press \"c\" to continue, any other key aborts the program.\r\n";
}

}  // namespace dobrana
