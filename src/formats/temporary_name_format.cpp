/*
 * Builds a random name for a temporary file beside its target and recognises such names again.
 * Maker and matcher share the alphabet, length and suffix, so changing one of these also changes
 * which leftovers are recognised.
 */
#include "formats/temporary_name_format.h"

#include <algorithm>

namespace formats {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLength = 6;
constexpr std::string_view kFixedSuffix = ".NEW";

bool IsLetterOrDigit(char c) { return kAlphabet.find(c) != std::string_view::npos; }

// `entry` is `head` followed by exactly six letters or digits.
bool IsHeadAndRandomPart(std::string_view entry, std::string_view head) {
  if (entry.size() != head.size() + kRandomLength || entry.substr(0, head.size()) != head) return false;
  const std::string_view random = entry.substr(head.size());
  return std::all_of(random.begin(), random.end(), IsLetterOrDigit);
}

}  // namespace

std::string TemporaryNameBeside(std::string_view fileName, uint64_t random) {
  std::string name = std::string(fileName) + std::string(kFixedSuffix) + "-";
  // Takes base-62 digits, lowest first: 63 gives "B", then "B", then four "A". What remains of
  // `random` after six digits is unused.
  for (size_t i = 0; i < kRandomLength; ++i) {
    name += kAlphabet[random % kAlphabet.size()];
    random /= kAlphabet.size();
  }
  return name;
}

bool IsLeftoverTemporary(std::string_view entry, std::string_view fileName) {
  const std::string fixed = std::string(fileName) + std::string(kFixedSuffix);
  return entry == fixed || IsHeadAndRandomPart(entry, fixed + "-");
}

// Never overlaps with IsLeftoverTemporary for the same file: behind "<name>." those names have
// three or ten characters, this form six.
bool HasOldToolTemporaryForm(std::string_view entry, std::string_view fileName) {
  return IsHeadAndRandomPart(entry, std::string(fileName) + ".");
}

}  // namespace formats
