// The address file: one text file of CR LF lines. Every number of the two indexes is a field of six
// characters, decimal, right-aligned with leading spaces ("   550", "     0").
//
//   offset     size   field
//   0          540    static index: 90 fields; field k is where the block of the entries whose
//                     first character has code 65 + k begins
//   540        2      CR LF
//   542        6      N, the number of identifier slots
//   548        6 × N  dynamic index: slot i (1..N) is the offset of the line of identifier i, 0 if free
//   548 + 6N   2      CR LF
//   550 + 6N   rest   the entries, one line each: entry text, the identifier's digits, CR LF
//
// A new file is 90 fields of 550, CR LF, the field 0, CR LF: 550 bytes. While a change is under way
// the first static field holds the marker "FIEFiI"; the change's last step writes the field again.
// A change that writes over lines first puts a copy of what it will write behind the end of the
// file (see ChangeCopy), and cuts it off when the lines are written.
//
// Invariants (numbered; the engine's reader and the tests' checker name them by these numbers):
//   1. Each of the 90 static fields is a number (spaces, then digits); CR LF follows them (the
//      reader does not need it). A static field "FIEFiI" is the marker of a change that was cut off.
//   2. N is a number, each of the N slots is one, and CR LF follows the last slot.
//   3. The first static field is 550 + 6N, the static fields do not decrease, and none lies beyond
//      the end of the file.
//   4. Slot N is not free: deleting the highest identifier shrinks N past every free slot on top.
//   5. Every line ends in CR LF, its first character has a code of 65..154, and it lies in the block
//      of that character: from its static field up to the next one (code 154: to the end of the file).
//   6. Every line ends in the decimal digits of its identifier, whose slot holds the line's start;
//      every slot that is not 0 holds the start of exactly one line.
//   7. Every static field is the start of a line or the end of the file.
//   8. The lines stand in byte order (unsigned bytes, a prefix first, no folding of case or
//      umlauts). Every change keeps it; a file read with lines out of order is taken as it is.
//   9. Every field is written right-aligned with leading spaces. Reading accepts leading zeros as
//      well; such a field is written anew by the next change that touches its value's place.
//  10. Offsets, N and identifiers fit six digits (at most 999999).
//  11. An entry text has at most 250 characters, no CR and no trailing digit, so a line with its
//      identifier has at most 256 characters and reads back whole.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// The pieces of the layout, for the engine that changes the file in place.
namespace address {

inline constexpr int kFieldWidth = 6;
inline constexpr int kStaticFields = 90;        // first characters 65..154
inline constexpr uint8_t kFirstCharacter = 65;
inline constexpr uint8_t kLastCharacter = 154;
inline constexpr int32_t kCountOffset = 542;    // N, then the slots
inline constexpr int32_t kEmptyFileSize = 550;
inline constexpr int32_t kMaxFieldValue = 999999;
inline constexpr size_t kMaxEntryText = 250;
// The longest line a reader takes: 250 characters of text, six digits, CR.
inline constexpr size_t kLineRead = 257;
inline constexpr std::string_view kInconsistencyMarker = "FIEFiI";

// The value of a six-character field: leading spaces (or zeros), then at least one digit.
std::optional<int32_t> DecodeField(std::string_view field);
// Writes the six characters of `value` (0..999999) to `out`.
inline void EncodeField(int32_t value, char* out);

// The line at `position`: its text without CR LF and the position behind it.
struct EntryLine {
  int32_t start = 0;
  int32_t next = 0;
  std::string_view text;
};
// An empty line at the end of the bytes; none when no CR comes within kLineRead bytes.
std::optional<EntryLine> LineAt(std::string_view bytes, int32_t position);

// A line's text and identifier: every trailing digit belongs to the identifier.
struct SplitLine {
  enum class Status { kSplit, kNoIdentifier, kIdentifierTooLarge } status = Status::kSplit;
  std::string_view text;
  int32_t identifier = 0;
};
SplitLine SplitIdentifier(std::string_view line);

bool InScope(std::string_view text);  // begins with a character of code 65..154
bool StorableText(std::string_view text);  // invariant 11

// A change's copy of the bytes it writes over lines with: a kill may cut a large write between two
// pages, leaving new bytes up to there and old ones behind, lines torn apart that may still read as
// lines. The copy stands behind the end of the file (of before and of after the change), written
// whole before the change's writes over lines begin; its record closes it, so a copy cut off has
// none. Record: the marker, the fields `from`, `to` (the bytes [from, to) of the file after the
// change) and `size` (that file's size), and eight hexadecimal digits of a check sum over the copy
// and those fields.
struct ChangeCopy {
  int32_t from = 0, to = 0, size = 0;
  std::string_view bytes;  // the file's bytes [from, to) after the change
};
inline constexpr size_t kChangeCopyRecord = 6 + 3 * 6 + 8;
// The copy and its record for the bytes [from, to) of `after`, a file of `after.size()` bytes.
std::string EncodeChangeCopy(std::string_view after, int32_t from, int32_t to);
// The copy that closes `file`, if a whole one does.
std::optional<ChangeCopy> FindChangeCopy(std::string_view file);

}  // namespace address

// What a file's bytes say, or the first thing they break.
struct AddressIndex {
  enum class Defect {
    kNone,
    kStaticIndex,        // invariants 1, 3, 7 (or a file too large to address)
    kDynamicIndex,       // invariants 2, 4, 5, 6
    kMarked,             // the marker of a change cut off
    kLineWithoutEnd,     // no CR within address::kLineRead bytes of `at`
    kIdentifierTooLarge  // trailing digits beyond 32 bits, in the line at `at`
  } defect = Defect::kNone;
  int invariant = 0;  // the number of the invariant broken
  int32_t at = 0;
  std::array<int32_t, address::kStaticFields> statics{};
  std::vector<int32_t> dynamic{0};  // element 0 is N, 1..N the slots
  std::vector<int32_t> lineStarts;  // in file order
};

// Checks invariants 1 to 7 in the order a reader meets them.
AddressIndex DecodeAddressFile(std::string_view bytes);

// A file holding `entries` (identifier -> entry text) in the order the engine gives them: by line,
// text and identifier digits together; N is the highest identifier. Identifiers below 1 have no slot
// and are left out; texts are written as given, so one the file cannot hold gives bytes that
// DecodeAddressFile refuses.
std::string EncodeAddressFile(const std::map<int32_t, std::string>& entries);

// A file that a change left with the marker, put right. A whole copy of the change closing it is
// written over the bytes it copies, and the file cut to its size: the lines are those of after the
// change. Then its index describes its lines: the marker's field is the start of the entries
// (550 + 6N, N as the file holds it), and the bytes behind the last line a slot refers to are cut
// (a shrinking change stopped before its cut). Or the index does not (one written in part, or
// that of after the change over the lines of before it): the index the lines imply is written over
// it, N kept. Nothing unless the result passes every check of DecodeAddressFile. The engine writes
// its copy, then a change's index, then its lines, behind the marker, so a change cut off anywhere,
// even inside a write, leaves a file that this gets back to the one of before or of after it.
std::optional<std::string> RepairMarkedAddressFile(std::string_view bytes);
std::string NewAddressFileBytes();

// ---- EncodeField, inline: every change formats the fields of all the lines it moved, by three
// digits at a time.
namespace address::detail {

// The three characters of 0..999, once with leading spaces and once with leading zeros.
struct Triples {
  char spaced[1000][3];
  char padded[1000][3];
  constexpr Triples() : spaced{}, padded{} {
    for (int v = 0; v < 1000; ++v) {
      const char digits[3] = {char('0' + v / 100), char('0' + v / 10 % 10), char('0' + v % 10)};
      for (int k = 0; k < 3; ++k) {
        padded[v][k] = digits[k];
        spaced[v][k] = (k == 0 && v < 100) || (k == 1 && v < 10) ? ' ' : digits[k];
      }
    }
  }
};
inline constexpr Triples kTriples;

}  // namespace address::detail

inline void address::EncodeField(int32_t value, char* out) {
  const int32_t high = value / 1000;
  const int32_t low = value % 1000;
  if (high == 0) {
    std::memset(out, ' ', 3);
    std::memcpy(out + 3, detail::kTriples.spaced[low], 3);
  } else {
    std::memcpy(out, detail::kTriples.spaced[high], 3);
    std::memcpy(out + 3, detail::kTriples.padded[low], 3);
  }
}

}  // namespace formats
