/*
 * Turns the stored configuration into plain values and back, and changes single fields of the file
 * in place. Whole files pass through the format module's decoder and encoder, while the field
 * functions work on raw bytes at an offset and leave the rest as it is. The flag change and the
 * critical section are built on these field functions. Each function opens the file by its path,
 * so nothing read earlier is kept here between calls.
 */
#include "main/configuration.h"

#include "pc/dos_files.h"

namespace dobrana {

Configuration ConfigurationFromRecord(const ConfigurationRecord& record) {
  // The values are matched by position and must follow the field order of Configuration. The
  // termination code has no place there and is dropped.
  return Configuration{record.houseName,      formats::UnscrambleCodeword(record.codeword),
                       record.accountingYear, record.numberOfFlats,
                       record.flags,          record.depositAmount,
                       record.externalEditor};
}

ConfigurationRecord RecordFromConfiguration(const Configuration& configuration, uint8_t terminationCode) {
  // The record's order differs from Configuration's: the codeword comes first, then the house
  // name.
  return ConfigurationRecord{formats::ScrambleCodeword(configuration.codeword),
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
  formats::ConfigurationBytes bytes{};
  if (!file.ReadExactAt(0, bytes.data(), bytes.size())) pc::RuntimeError(file.error(), "read", file.path());
  return formats::DecodeConfiguration(bytes);
}

void WriteConfiguration(pc::DosFiles& files, std::string_view path, const ConfigurationRecord& record) {
  auto bytes = formats::EncodeConfiguration(record);
  files.Replace(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteConfigurationField(pc::DosFiles& files, std::string_view path, size_t offset,
                             std::span<const uint8_t> bytes) {
  pc::File file = files.Open(path, pc::File::Mode::ReadWrite);
  if (!file.IsOpen()) pc::RuntimeError(file.error(), "open", file.path());
  // The flush belongs to the write: RunCriticalSection relies on its mark having been flushed
  // before the change starts.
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
  // Clears the masked bits, then sets those wanted: flags 0101 with mask 0011 and bits 0010 give
  // 0100 | 0010 = 0110. Bits outside the mask are ignored.
  flags = uint8_t((flags & ~mask) | (bits & mask));
  WriteConfigurationField(files, path, knf::kFlagsOffset, std::span<const uint8_t>(&flags, 1));
}

// Sections must not be nested: the end of the inner one would write the normal code while the
// outer change is still running.
void RunCriticalSection(pc::DosFiles& files, std::string_view configurationPath, const std::function<void()>& change) {
  const uint8_t inside = kEndedInCriticalSection, done = kEndedNormally;
  WriteConfigurationField(files, configurationPath, knf::kTerminationCodeOffset, std::span<const uint8_t>(&inside, 1));
  // An exception from here skips the second write as well, so the mark stays in the file.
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
