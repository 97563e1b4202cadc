// Arbitrary bytes as DOBRANA.KNF: decoding never reads past a field, the codeword unscrambles, and
// a record written back decodes to the same values.
#include <algorithm>
#include <cstdint>

#include "formats/configuration_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::ConfigurationBytes bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  const formats::ConfigurationRecord record = formats::DecodeConfiguration(bytes);
  (void)formats::UnscrambleCodeword(record.codeword);
  const formats::ConfigurationBytes written = formats::EncodeConfiguration(record);
  if (formats::EncodeConfiguration(formats::DecodeConfiguration(written)) != written) __builtin_trap();
  return 0;
}
