// Arbitrary bytes as the address file: decoding never reads outside the bytes, and the entries of a
// file it accepts, encoded again, make a file it accepts with the same entries.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "formats/address_format.h"

namespace {

std::map<int32_t, std::string> Entries(std::string_view bytes, const formats::AddressIndex& index) {
  std::map<int32_t, std::string> entries;
  for (int32_t start : index.lineStarts) {
    const formats::address::SplitLine split = formats::address::SplitIdentifier(formats::address::LineAt(bytes, start)->text);
    entries[split.identifier] = std::string(split.text);
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const formats::AddressIndex index = formats::DecodeAddressFile(bytes);
  if (index.defect != formats::AddressIndex::Defect::kNone) return 0;
  const std::map<int32_t, std::string> entries = Entries(bytes, index);
  if (entries.size() != index.lineStarts.size()) __builtin_trap();
  const std::string again = formats::EncodeAddressFile(entries);
  const formats::AddressIndex reread = formats::DecodeAddressFile(again);
  if (reread.defect != formats::AddressIndex::Defect::kNone || Entries(again, reread) != entries) __builtin_trap();
  return 0;
}
