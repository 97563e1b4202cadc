/*
 * Checks that PutText cuts a text to the room behind the length byte and clears the rest, and that
 * GetText caps a length beyond the field.
 */
#include "formats/fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace formats {
namespace {

std::string Bytes(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Fields, TextFieldsKeepTheirRoom) {
  std::array<uint8_t, 4> field;
  field.fill(0xEE);
  PutText(field, "");
  EXPECT_EQ(Bytes(field), std::string("\0\0\0\0", 4));
  PutText(field, "abcdef");
  EXPECT_EQ(Bytes(field), "\x03" "abc");
  const uint8_t overlong[] = {200, 'a', 'b', 'c'};
  EXPECT_EQ(GetText(overlong), "abc");
}

}  // namespace
}  // namespace formats
