// The pieces the stored layouts are made of: little-endian numbers and text fields with a length
// byte in front. Shared by the *_format modules so that each layout says only where its fields are.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace formats {

uint16_t GetWord(std::span<const uint8_t> bytes, size_t at);
void PutWord(std::span<uint8_t> bytes, size_t at, uint16_t value);
void PutLong(std::span<uint8_t> bytes, size_t at, uint32_t value);

// A text field, given as its whole span: the length byte, the characters, zeros after them. A text
// longer than the field's room (its size - 1) is cut; a stored length beyond the room reads as the room.
std::string GetText(std::span<const uint8_t> field);
void PutText(std::span<uint8_t> field, std::string_view text);

}  // namespace formats
