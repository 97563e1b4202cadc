/*
 * Checks the byte format of the address file: writing it, reading it back, naming what is wrong
 * with a damaged one, and repairing one left in the middle of a change. Fields are six characters
 * wide. 90 static fields give the place where each first character's lines begin; after CR LF come
 * a count N and N slots, one for each identifier; after another CR LF stand the sorted lines, each
 * ending in its identifier. Many tests cut and paste at fixed offsets, so they depend on this
 * layout: the count at 542, the first slot at 548, the lines at 550 + 6 * N.
 */
#include "formats/address_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace formats {
namespace {

using Defect = AddressIndex::Defect;
using namespace address;

// Builds the expected field independently of the encoder under test. It takes at most six digits;
// with a seventh the unsigned pad length would wrap round.
std::string Field(int value) {
  std::string digits = std::to_string(value);
  return std::string(6 - digits.size(), ' ') + digits;
}

// 90 * 6 bytes, CR LF, the count and CR LF make 550. That is where lines would start and also the
// end of the file, so every static field points there. The decoded slots begin with the count
// itself, which is why an empty index is one 0 and not an empty list.
TEST(AddressFormat, NewFileIsNinetyFieldsOf550AndAnEmptyDynamicIndex) {
  std::string expected;
  for (int k = 0; k < 90; ++k) expected += "   550";
  expected += "\r\n     0\r\n";
  EXPECT_EQ(NewAddressFileBytes(), expected);
  AddressIndex index = DecodeAddressFile(expected);
  EXPECT_EQ(index.defect, Defect::kNone);
  EXPECT_EQ(index.dynamic, std::vector<int32_t>{0});
  EXPECT_TRUE(index.lineStarts.empty());
  for (int32_t value : index.statics) EXPECT_EQ(value, 550);
}

TEST(AddressFormat, EntriesStandByLineWithTheirSlotsAndBlocks) {
  // Two equal texts order by their identifier digits as text: 12 before 3.
  const std::string file = EncodeAddressFile({{3, "Meier, "}, {12, "Meier, "}, {1, "Anton, "}});
  // N is the highest identifier, 12, not the number of entries, 3: the twelve slots move the lines
  // to 550 + 72 = 622.
  const int32_t entries = 550 + 6 * 12;
  const std::string anton = "Anton, 1\r\n", meier12 = "Meier, 12\r\n", meier3 = "Meier, 3\r\n";
  EXPECT_EQ(file.substr(size_t(entries)), anton + meier12 + meier3);
  EXPECT_EQ(file.substr(540, 8), "\r\n" + Field(12));
  const int32_t a = entries, m12 = a + int32_t(anton.size()), m3 = m12 + int32_t(meier12.size());
  EXPECT_EQ(file.substr(548, 6), Field(a));
  // The slot of identifier k stands at 548 + 6 * (k - 1), so identifier 3 is two fields on.
  EXPECT_EQ(file.substr(548 + 6 * 2, 6), Field(m3));
  EXPECT_EQ(file.substr(548 + 6 * 11, 6), Field(m12));
  EXPECT_EQ(file.substr(548 + 6 * 3, 6), Field(0));  // free identifiers
  // A static field holds the start of the first line whose first character is not below its own.
  // "A" gives the Anton line, "B" to "M" give the first Meier line, and from "N" on the fields
  // point to the end of the file.
  for (int c = 65; c <= 154; ++c) {
    const int32_t expected = c == 'A' ? a : c <= 'M' ? m12 : int32_t(file.size());
    EXPECT_EQ(file.substr(size_t(c - 65) * 6, 6), Field(expected)) << c;
  }

  AddressIndex index = DecodeAddressFile(file);
  ASSERT_EQ(index.defect, Defect::kNone) << index.invariant;
  EXPECT_EQ(index.lineStarts, (std::vector<int32_t>{a, m12, m3}));
  // Element 0 is the count, so 12 slots give 13 elements and an identifier is its own index.
  EXPECT_EQ(index.dynamic.size(), 13u);
  EXPECT_EQ(index.dynamic[3], m3);
  EXPECT_EQ(index.statics['M' - 65], m12);
}

// Each case spoils one place of a good file and expects the kind of defect together with the
// number of the rule it breaks.
TEST(AddressFormat, DecodeNamesTheFirstInvariantAFileBreaks) {
  const std::string good = EncodeAddressFile({{1, "Anton, "}, {2, "Berta, "}});
  // With two entries the lines start at 562, which the first static field and the slot of
  // identifier 1 both hold; Berta's line starts at 572 and the file ends at 582. The offsets in
  // the cases follow from this: 554 is the slot of identifier 2, which as N must not be free, and
  // 560 is the CR LF after the slots. Cutting the last byte is named as a static defect because
  // the fields for "C" and above still say 582.
  const int first = std::stoi(good.substr(0, 6)), slot1 = std::stoi(good.substr(548, 6));
  struct Case {
    const char* what;
    std::string bytes;
    Defect defect;
    int invariant;
  } cases[] = {
      {"marker", "FIEFiI" + good.substr(6), Defect::kMarked, 1},
      {"marker in a later field", good.substr(0, 60) + "FIEFiI" + good.substr(66), Defect::kMarked, 1},
      {"short", good.substr(0, 541), Defect::kStaticIndex, 1},
      {"static not a number", "   5x0" + good.substr(6), Defect::kStaticIndex, 1},
      {"static beyond the entries", good.substr(0, 6) + "   999" + good.substr(12), Defect::kStaticIndex, 3},
      {"first static not the entries", Field(first + 3) + good.substr(6), Defect::kStaticIndex, 3},
      {"block starting inside a line", good.substr(0, 6) + Field(first + 3) + good.substr(12), Defect::kStaticIndex, 7},
      {"count not a number", good.substr(0, 542) + "     x" + good.substr(548), Defect::kDynamicIndex, 2},
      {"no CR LF after the slots", good.substr(0, 560) + "xx" + good.substr(562), Defect::kDynamicIndex, 2},
      {"slot N free", good.substr(0, 554) + Field(0) + good.substr(560), Defect::kDynamicIndex, 4},
      {"slot into a line", good.substr(0, 548) + Field(slot1 + 1) + good.substr(554), Defect::kDynamicIndex, 6},
      {"slot of another line", good.substr(0, 548) + good.substr(554, 6) + good.substr(548, 6) + good.substr(560),
       Defect::kDynamicIndex, 6},
      {"line without identifier", good.substr(0, good.size() - 3) + "x\r\n", Defect::kDynamicIndex, 6},
      {"last line cut", good.substr(0, good.size() - 1), Defect::kStaticIndex, 3},
      {"line in the wrong block", good.substr(0, size_t(first)) + "Z" + good.substr(size_t(first) + 1),
       Defect::kDynamicIndex, 5},
  };
  for (const Case& c : cases) {
    AddressIndex index = DecodeAddressFile(c.bytes);
    EXPECT_EQ(index.defect, c.defect) << c.what;
    EXPECT_EQ(index.invariant, c.invariant) << c.what;
  }
}

TEST(AddressFormat, LinesTheReaderCannotTakeAreNamedWithTheirPlace) {
  const std::string good = EncodeAddressFile({{1, "Anton, "}});
  // One slot puts the first line at 556. 300 characters are more than the longest line the reader
  // takes, 256, so it finds no line end in reach.
  AddressIndex index = DecodeAddressFile(good.substr(0, 556) + std::string(300, 'n') + "1\r\n");
  EXPECT_EQ(index.defect, Defect::kLineWithoutEnd);
  EXPECT_EQ(index.at, 556);
  // The digits exceed a signed 32-bit number. That gets a defect of its own, apart from a line
  // that has no identifier at all.
  index = DecodeAddressFile(good.substr(0, good.size() - 3) + "99999999999\r\n");
  EXPECT_EQ(index.defect, Defect::kIdentifierTooLarge);
  EXPECT_EQ(index.at, 556);
}

TEST(AddressFormat, FieldsAndLines) {
  struct FieldCase {
    const char* text;
    std::optional<int32_t> value;
  } fields[] = {{"   550", 550}, {"     0", 0}, {"000556", 556}, {"999999", 999999},
                {"   5x0", std::nullopt}, {"      ", std::nullopt}, {"FIEFiI", std::nullopt}};
  for (const FieldCase& c : fields) EXPECT_EQ(DecodeField(c.text), c.value) << c.text;
  // The values lie around changes in the number of digits, where padding goes wrong most easily.
  for (int32_t value : {0, 7, 42, 99, 550, 999, 1000, 1005, 12345, 100000, 999999}) {
    char out[6];
    EncodeField(value, out);
    // The encoder's six characters have no terminating zero, so the length must be given.
    EXPECT_EQ(std::string(out, 6), Field(value));
  }

  // The identifier is the whole run of digits at the end of the line. 2147483647 is the last value
  // that fits; one more is refused, and a refused line gives neither text nor identifier.
  struct SplitCase {
    std::string line;
    SplitLine::Status status;
    std::string text;
    int32_t identifier;
  } splits[] = {
      {"Meier, 17", SplitLine::Status::kSplit, "Meier, ", 17},
      {"12", SplitLine::Status::kSplit, "", 12},
      {"Meier, ", SplitLine::Status::kNoIdentifier, "", 0},
      {"Meier, 2147483648", SplitLine::Status::kIdentifierTooLarge, "", 0},
      {"Meier, 2147483647", SplitLine::Status::kSplit, "Meier, ", 2147483647},
  };
  for (const SplitCase& c : splits) {
    SplitLine split = SplitIdentifier(c.line);
    EXPECT_EQ(split.status, c.status) << c.line;
    EXPECT_EQ(split.text, c.text) << c.line;
    EXPECT_EQ(split.identifier, c.identifier) << c.line;
  }

  // The second line starts at 4 and its text ends at 260; with CR LF the third starts at 262. That
  // one has 257 characters and no line end, so nothing is returned for it. At the very end of the
  // file an empty line is returned instead, which tells the end apart from a line that cannot be
  // read.
  const std::string bytes = "ab\r\n" + std::string(256, 'x') + "\r\n" + std::string(257, 'y');
  EXPECT_EQ(LineAt(bytes, 0)->text, "ab");
  EXPECT_EQ(LineAt(bytes, 0)->next, 4);
  EXPECT_EQ(LineAt(bytes, 4)->text.size(), 256u);  // the longest line with its CR in reach
  EXPECT_FALSE(LineAt(bytes, 262).has_value());
  EXPECT_EQ(LineAt(bytes, int32_t(bytes.size()))->text, "");
}

TEST(AddressFormat, RepairOfAMarkedFileGivesTheFileBeforeOrAfterTheChange) {
  const std::string before = EncodeAddressFile({{1, "Anton, "}, {2, "Berta, "}, {3, "Zeno, "}});
  // The highest identifier stays in use, so the slots keep their size and the lines stay at 568;
  // in the file with a fourth entry they move on by one field, to 574.
  const std::string after = EncodeAddressFile({{1, "Anton, "}, {3, "Zeno, "}});  // N stays 3
  const std::string grown = EncodeAddressFile({{1, "Anton, "}, {2, "Berta, "}, {3, "Zeno, "}, {4, "Carl, "}});
  // The marker overwrites just the first static field, so a repair has to find that value again
  // from the rest of the file.
  auto marked = [](std::string bytes) { return bytes.replace(0, 6, kInconsistencyMarker); };
  // The delete of 2 written, but not cut yet: the old file's last bytes stay behind its end.
  const std::string uncut = after + before.substr(after.size());
  // The index of the delete written, its lines not yet; and that of a rewrite of 2 to a longer text.
  const size_t index = size_t(kEmptyFileSize) + 3 * kFieldWidth;
  // The line of 2 is still in the file although its slot is already cleared. The lines decide, so
  // the result is the file before the delete.
  const std::string unmoved = after.substr(0, index) + before.substr(index);
  const std::string longer = EncodeAddressFile({{1, "Anton, "}, {2, "Bertram, "}, {3, "Zeno, "}});
  const std::string unwritten = longer.substr(0, index) + before.substr(index);
  std::string damaged = marked(after);
  damaged[damaged.size() - 3] = 'x';  // the last line loses its identifier
  // The rewrite of 2 cut inside its write of the lines, six bytes into the line: "Bertra" of after,
  // then the old bytes (" 2" and the rest), a line that reads. Its copy of the lines, whole, behind
  // the end of the file; cut off; spoilt.
  const int32_t second = int32_t(index) + 10;
  // The torn line reads "Bertra 2", a valid line with the right identifier but a text nobody
  // entered. The lines alone cannot reveal this, which is why the copy is needed.
  const std::string torn = marked(longer.substr(0, size_t(second) + 6) + before.substr(size_t(second) + 6));
  const std::string copy = address::EncodeChangeCopy(longer, second, int32_t(longer.size()));
  // Pads with zero bytes up to the size of the finished file and puts the copy there. The file
  // passed in must not be longer than that, or the unsigned difference would wrap round; the old
  // file is two bytes shorter.
  auto behind = [&](std::string file, std::string_view tail) { return file.append(longer.size() - file.size(), '\0').append(tail); };
  std::string spoilt = copy;
  spoilt[3] = 'x';
  // A result without a value means that the file is not repaired: it bears no marker in its first
  // field, it is shorter than an empty file, or a line cannot be read and no copy helps.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> repaired;
  } cases[] = {
      {"before the change", marked(before), before},
      {"after a change that grew N", marked(grown), grown},
      {"after, before the cut", marked(uncut), after},
      {"the index of a delete, not its lines", marked(unmoved), before},
      {"the index of a rewrite, not its lines", marked(unwritten), before},
      {"a line broken", damaged, std::nullopt},
      {"lines torn, their copy whole", behind(torn, copy), longer},
      {"the copy whole, the lines not written", behind(marked(before), copy), longer},
      {"the copy cut off", behind(marked(before), copy.substr(0, copy.size() - 1)), before},
      {"the copy spoilt, the lines not written", behind(marked(before), spoilt), before},
      {"no marker", before, std::nullopt},
      {"marker in a later field", before.substr(0, 60) + "FIEFiI" + before.substr(66), std::nullopt},
      {"too short", marked(before).substr(0, 549), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RepairMarkedAddressFile(c.bytes), c.repaired) << c.what;
}

// The identifier is written directly behind the text, so a text must not end in a digit: "Meier,
// 5" with identifier 12 would read back as 512. A CR inside would disturb the search for the
// line's end. 250 characters leave six of the 256 in a line for the identifier.
TEST(AddressFormat, StorableTexts) {
  EXPECT_TRUE(StorableText(std::string(250, 'M')));
  EXPECT_FALSE(StorableText(std::string(251, 'M')));
  EXPECT_FALSE(StorableText("Mei\rer, "));
  EXPECT_FALSE(StorableText("Meier, 5"));
  // The first character must have a static field, from "A" (65) to \x9A (154); an empty text has
  // none to look up.
  EXPECT_TRUE(InScope("A") && InScope("\x9A") && !InScope("@") && !InScope("\x9B") && !InScope(""));
}

}  // namespace
}  // namespace formats
