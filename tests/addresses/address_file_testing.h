// Address files for the tests: a check of every invariant of the format (formats/address_format.h)
// written apart from the engine's reader and naming the invariants by their numbers, the entries a
// file holds, and valid files built from a list of entry texts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/address_file.h"

namespace addresses::testing {

// Empty when `bytes` is a consistent address file, else what is wrong with it.
std::string CheckInvariants(std::string_view bytes);

// Identifier -> entry text of a file that passes CheckInvariants.
std::map<CustomerNumber, std::string> EntriesOf(std::string_view bytes);

// A consistent file with `texts` under the identifiers 1, 2, ... in the order AddEntry gives them.
std::string BuildAddressFile(const std::vector<std::string>& texts);
// The same with the identifiers given; N is the highest of them.
std::string BuildAddressFileWithIdentifiers(const std::map<CustomerNumber, std::string>& entries);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);

}  // namespace addresses::testing
