/*
 * Judges an address file by parsing it from front to back, and builds, reads and writes such files
 * for the tests. Parse does the judging: it takes the static fields, then N and the slots, then
 * the lines, and stops at the first broken rule. CheckInvariants hands out its error text, while
 * EntriesOf needs a file without one. Built files come from the format encoder, not from this
 * parser.
 */
#include "address_file_testing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "formats/address_format.h"

namespace addresses::testing {
namespace {

// Numbers of seven digits or more are not cut; min keeps the space count from wrapping.
std::string Field(long value) {
  std::string digits = std::to_string(value);
  return std::string(6 - std::min<size_t>(6, digits.size()), ' ') + digits;
}

// The value of a field written exactly as the engine writes it; -1 for no number, -2 for a number
// written otherwise (invariant 9).
long ValueOf(std::string_view field) {
  if (field.size() != 6) return -1;
  size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos) return -1;
  long value = 0;
  for (; i < 6; ++i) {
    if (field[i] < '0' || field[i] > '9') return -1;
    value = value * 10 + (field[i] - '0');
  }
  // "000562" has the value 562 but would be written with spaces, so it gives -2.
  return Field(value) == field ? value : -2;
}

struct Parsed {
  std::string error;
  std::map<CustomerNumber, std::string> entries;
};

Parsed Parse(std::string_view f) {
  Parsed p;
  // Records the message and returns a copy of the result. Its entries may hold the lines read so
  // far and count only while error is empty.
  auto fail = [&](int invariant, std::string what) {
    p.error = "invariant " + std::to_string(invariant) + ": " + what;
    return p;
  };
  // 550 bytes are the size without entries. Checking this first lets the fixed fields up to N be
  // cut out of the bytes.
  if (f.size() < 550) return fail(1, "shorter than 550 bytes");
  std::vector<long> statics;
  for (int k = 0; k < 90; ++k) {
    long v = ValueOf(f.substr(size_t(k) * 6, 6));
    if (v < 0) return fail(v == -2 ? 9 : 1, "static field " + std::to_string(k) + " is '" + std::string(f.substr(size_t(k) * 6, 6)) + "'");
    statics.push_back(v);
  }
  if (f.substr(540, 2) != "\r\n") return fail(1, "no CR LF after the static index");
  long n = ValueOf(f.substr(542, 6));
  if (n < 0) return fail(n == -2 ? 9 : 2, "N is not a field");
  const long entries = 550 + 6 * n;
  // Must precede the slot loop, whose last field ends 2 bytes before the entries. For N = 2 these
  // start at 562.
  if (long(f.size()) < entries) return fail(2, "shorter than its dynamic index");
  std::vector<long> slots(size_t(n) + 1, 0);
  for (long i = 1; i <= n; ++i) {
    slots[size_t(i)] = ValueOf(f.substr(size_t(542 + 6 * i), 6));
    if (slots[size_t(i)] < 0) return fail(slots[size_t(i)] == -2 ? 9 : 2, "slot " + std::to_string(i) + " is not a field");
  }
  if (f.substr(size_t(entries) - 2, 2) != "\r\n") return fail(2, "no CR LF after the dynamic index");
  if (n > 0 && slots[size_t(n)] == 0) return fail(4, "slot N is free");
  // 65 is the lowest first character allowed, so its block begins with the first line, or at the
  // end of the file when there is none.
  if (statics[0] != entries) return fail(3, "first static field is not the start of the entries");
  if (!std::is_sorted(statics.begin(), statics.end())) return fail(3, "static fields decrease");
  // As the fields do not decrease, checking the last one covers the others.
  if (statics.back() > long(f.size())) return fail(3, "static field beyond the end");

  std::map<long, CustomerNumber> referenced;  // offset -> identifier
  for (long i = 1; i <= n; ++i)
    if (slots[size_t(i)] != 0 && !referenced.emplace(slots[size_t(i)], CustomerNumber(i)).second)
      return fail(6, "two slots hold offset " + std::to_string(slots[size_t(i)]));
  std::string previousText;
  size_t lines = 0;
  for (size_t at = size_t(entries); at < f.size();) {
    // Searching for the pair leaves a lone CR inside the line, where the check below finds it.
    size_t cr = f.find("\r\n", at);
    if (cr == std::string_view::npos) return fail(5, "last line has no CR LF");
    std::string_view line = f.substr(at, cr - at);
    if (line.find('\r') != std::string_view::npos) return fail(11, "CR inside a line");
    if (line.size() > 256) return fail(11, "line longer than 256 characters");
    if (line.empty()) return fail(5, "empty line at " + std::to_string(at));
    auto first = uint8_t(line[0]);
    if (first < 65 || first > 154) return fail(5, "first character out of scope at " + std::to_string(at));
    // 154 has no field after it, so its block runs to the end of the file.
    long blockEnd = first == 154 ? long(f.size()) : statics[size_t(first - 65 + 1)];
    if (long(at) < statics[size_t(first - 65)] || long(at) >= blockEnd)
      return fail(5, "line at " + std::to_string(at) + " outside its block");
    size_t digits = line.size();
    while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
    if (digits == line.size()) return fail(6, "line without identifier");
    long id = std::stol(std::string(line.substr(digits)));
    auto ref = referenced.find(long(at));
    if (ref == referenced.end()) return fail(6, "line at " + std::to_string(at) + " has no slot");
    if (ref->second != id) return fail(6, "line at " + std::to_string(at) + " carries another identifier");
    std::string text(line.substr(0, digits));
    // Identifiers are left out of the comparison, since a rewritten entry may stand before equal
    // texts with lower numbers.
    if (text < previousText) return fail(8, "entry texts out of order at " + std::to_string(at));
    previousText = text;
    p.entries[CustomerNumber(id)] = text;
    ++lines;
    at = cr + 2;
  }
  // Slot offsets are distinct and each line read has matched one, so a smaller line count means a
  // slot without a line.
  if (lines != referenced.size()) return fail(6, "a slot points at no line");
  return p;
}

}  // namespace

std::string CheckInvariants(std::string_view bytes) { return Parse(bytes).error; }

std::map<CustomerNumber, std::string> EntriesOf(std::string_view bytes) {
  Parsed p = Parse(bytes);
  // Throwing keeps a case from comparing a half-filled map.
  if (!p.error.empty()) throw std::runtime_error("inconsistent address file: " + p.error);
  return p.entries;
}

std::string BuildAddressFile(const std::vector<std::string>& texts) {
  std::map<CustomerNumber, std::string> entries;
  for (size_t i = 0; i < texts.size(); ++i) entries[CustomerNumber(i + 1)] = texts[i];
  return BuildAddressFileWithIdentifiers(entries);
}

std::string BuildAddressFileWithIdentifiers(const std::map<CustomerNumber, std::string>& entries) {
  return formats::EncodeAddressFile(entries);
}

// A missing file gives an empty string, which TearDown of the address file test takes as nothing
// to check. Binary mode keeps CR LF as it is.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Drops the old contents first. The stream closes on return, so an engine opened next reads the
// new bytes.
void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace addresses::testing
