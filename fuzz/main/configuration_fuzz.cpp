// Arbitrary bytes as DOBRANA.KNF: decoding never reads past a field, the codeword unscrambles, and
// a record written back decodes to the same values.
#include <algorithm>
#include <array>
#include <cstdint>

#include "main/configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<uint8_t, dobrana::knf::kFileSize> bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  const dobrana::ConfigurationRecord record = dobrana::DecodeConfigurationRecord(bytes);
  (void)dobrana::UnscrambleCodeword(record.codeword);
  (void)dobrana::ConfigurationFromRecord(record);
  const auto written = dobrana::EncodeConfigurationRecord(record);
  if (dobrana::EncodeConfigurationRecord(dobrana::DecodeConfigurationRecord(written)) != written) __builtin_trap();
  return 0;
}
