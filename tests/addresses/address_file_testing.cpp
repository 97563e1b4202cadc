#include "address_file_testing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace addresses::testing {
namespace {

std::string Field(long value) {
  std::string digits = std::to_string(value);
  return std::string(6 - std::min<size_t>(6, digits.size()), ' ') + digits;
}

// The value of a field written exactly as the engine writes it, or -1.
long ValueOf(std::string_view field) {
  if (field.size() != 6) return -1;
  size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos) return -1;
  long value = 0;
  for (; i < 6; ++i) {
    if (field[i] < '0' || field[i] > '9') return -1;
    value = value * 10 + (field[i] - '0');
  }
  return Field(value) == field ? value : -1;
}

struct Parsed {
  std::string error;
  std::map<CustomerNumber, std::string> entries;
};

Parsed Parse(std::string_view f) {
  Parsed p;
  auto fail = [&](std::string what) {
    p.error = what;
    return p;
  };
  if (f.size() < 550) return fail("shorter than 550 bytes");
  std::vector<long> statics;
  for (int k = 0; k < 90; ++k) {
    long v = ValueOf(f.substr(size_t(k) * 6, 6));
    if (v < 0) return fail("static field " + std::to_string(k) + " is '" + std::string(f.substr(size_t(k) * 6, 6)) + "'");
    statics.push_back(v);
  }
  if (f.substr(540, 2) != "\r\n") return fail("no CR LF after the static index");
  long n = ValueOf(f.substr(542, 6));
  if (n < 0) return fail("N is not a field");
  const long entries = 550 + 6 * n;
  if (long(f.size()) < entries) return fail("shorter than its dynamic index");
  std::vector<long> slots(size_t(n) + 1, 0);
  for (long i = 1; i <= n; ++i) {
    slots[size_t(i)] = ValueOf(f.substr(size_t(542 + 6 * i), 6));
    if (slots[size_t(i)] < 0) return fail("slot " + std::to_string(i) + " is not a field");
  }
  if (f.substr(size_t(entries) - 2, 2) != "\r\n") return fail("no CR LF after the dynamic index");
  if (n > 0 && slots[size_t(n)] == 0) return fail("slot N is free");
  if (statics[0] != entries) return fail("first static field is not the start of the entries");
  if (!std::is_sorted(statics.begin(), statics.end())) return fail("static fields decrease");
  if (statics.back() > long(f.size())) return fail("static field beyond the end");

  std::map<long, CustomerNumber> referenced;  // offset -> identifier
  for (long i = 1; i <= n; ++i)
    if (slots[size_t(i)] != 0 && !referenced.emplace(slots[size_t(i)], CustomerNumber(i)).second)
      return fail("two slots hold offset " + std::to_string(slots[size_t(i)]));
  std::string previousText;
  size_t lines = 0;
  for (size_t at = size_t(entries); at < f.size();) {
    size_t cr = f.find("\r\n", at);
    if (cr == std::string_view::npos) return fail("last line has no CR LF");
    std::string_view line = f.substr(at, cr - at);
    if (line.find('\r') != std::string_view::npos) return fail("CR inside a line");
    if (line.size() > 256) return fail("line longer than 256 characters");
    if (line.empty()) return fail("empty line at " + std::to_string(at));
    auto first = uint8_t(line[0]);
    if (first < 65 || first > 154) return fail("first character out of scope at " + std::to_string(at));
    long blockEnd = first == 154 ? long(f.size()) : statics[size_t(first - 65 + 1)];
    if (long(at) < statics[size_t(first - 65)] || long(at) >= blockEnd)
      return fail("line at " + std::to_string(at) + " outside its block");
    size_t digits = line.size();
    while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
    if (digits == line.size()) return fail("line without identifier");
    long id = std::stol(std::string(line.substr(digits)));
    auto ref = referenced.find(long(at));
    if (ref == referenced.end()) return fail("line at " + std::to_string(at) + " has no slot");
    if (ref->second != id) return fail("line at " + std::to_string(at) + " carries another identifier");
    std::string text(line.substr(0, digits));
    if (text < previousText) return fail("entry texts out of order at " + std::to_string(at));
    previousText = text;
    p.entries[CustomerNumber(id)] = text;
    ++lines;
    at = cr + 2;
  }
  if (lines != referenced.size()) return fail("a slot points at no line");
  return p;
}

}  // namespace

std::string CheckInvariants(std::string_view bytes) { return Parse(bytes).error; }

std::map<CustomerNumber, std::string> EntriesOf(std::string_view bytes) {
  Parsed p = Parse(bytes);
  if (!p.error.empty()) throw std::runtime_error("inconsistent address file: " + p.error);
  return p.entries;
}

std::string BuildAddressFile(const std::vector<std::string>& texts) {
  std::map<CustomerNumber, std::string> entries;
  for (size_t i = 0; i < texts.size(); ++i) entries[CustomerNumber(i + 1)] = texts[i];
  return BuildAddressFileWithIdentifiers(entries);
}

std::string BuildAddressFileWithIdentifiers(const std::map<CustomerNumber, std::string>& entries) {
  std::vector<std::pair<std::string, CustomerNumber>> lines;
  for (const auto& [id, text] : entries) lines.emplace_back(text + std::to_string(id), id);
  std::stable_sort(lines.begin(), lines.end());
  const long n = entries.empty() ? 0 : long(entries.rbegin()->first);
  long offset = 550 + 6 * n;
  std::vector<long> slots(size_t(n) + 1, 0), statics(90, -1);
  std::string body;
  for (auto& [line, id] : lines) {
    slots[size_t(id)] = offset;
    for (int c = 65; c <= uint8_t(line[0]); ++c)
      if (statics[size_t(c - 65)] < 0) statics[size_t(c - 65)] = offset;
    body += line + "\r\n";
    offset += long(line.size()) + 2;
  }
  std::string file;
  for (long s : statics) file += Field(s < 0 ? offset : s);
  file += "\r\n" + Field(n);
  for (long i = 1; i <= n; ++i) file += Field(slots[size_t(i)]);
  return file + "\r\n" + body;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace addresses::testing
