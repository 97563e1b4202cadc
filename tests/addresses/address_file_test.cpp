/*
 * Drives the address file engine through its public calls and checks what it leaves on a test
 * disk. The fixture owns the disk, the path and the engine, so a case opens the file, changes it
 * and compares bytes, scanned lines or the error code. A file that a case writes itself takes
 * effect at the next Init, which is what reads it. Later cases damage files for Init to refuse,
 * and the last one plays random changes on the engine and on a simple list model side by side,
 * comparing the whole file after each step.
 */
#include "addresses/address_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "address_file_testing.h"
#include "test_support.h"
#include "pc/pc.h"

namespace addresses {
namespace {

using testing::BuildAddressFile;
using testing::CheckInvariants;
using testing::EntriesOf;
using testing::ReadBytes;
using testing::WriteBytes;

// Right-aligns a number in six characters, the form of the index fields: 556 becomes three spaces
// and 556. The value may have at most six characters, since a longer one would make the space
// count wrap to a huge unsigned number.
std::string Field(int value) {
  std::string digits = std::to_string(value);
  return std::string(6 - digits.size(), ' ') + digits;
}

// Holds one engine over one file on a disk of its own. Open must come before Add or Scan, which
// use the engine it creates.
class AddressFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every case leaves a file that satisfies every invariant.
    if (!ReadBytes(path).empty()) {
      // The file is judged after the body of the case has ended, so path must then name the file
      // the case worked on. A file without bytes is skipped.
      EXPECT_EQ(CheckInvariants(ReadBytes(path)), "");
    }
  }
  // Replaces the engine held so far, so a reference from an earlier call is no longer valid.
  AddressFile& Open() {
    file = std::make_unique<AddressFile>(disk.Files(), "ADRESSEN.DAT");
    EXPECT_TRUE(file->Init()) << file->LastError();
    return *file;
  }
  // The engine writes the number it assigned into the entry, which starts with 0, and that number
  // is passed on.
  CustomerNumber Add(std::string text) {
    FileEntry entry{std::move(text), 0};
    EXPECT_TRUE(file->AddEntry(entry)) << file->LastError();
    return entry.identifier;
  }
  std::string Bytes() const { return ReadBytes(path); }
  // Reads from the start to the end and joins text and identifier again, which gives the lines as
  // they stand in the file. It moves the cursor, so a case that checks the cursor must do so
  // before scanning.
  std::vector<std::string> Scan() {
    std::vector<std::string> lines;
    file->Rewind();
    FileEntry entry;
    while (file->NextEntry(entry)) lines.push_back(entry.text + std::to_string(entry.identifier));
    EXPECT_EQ(file->LastError(), kNoNextEntry);
    return lines;
  }
  // The fields start with character 65 and take six characters each, so the one for 'B' (66) is
  // read at offset 6. The conversion skips the leading spaces.
  int StaticValue(uint8_t character) { return std::stoi(Bytes().substr(size_t(character - 65) * 6, 6)); }

  testing_support::TestDisk disk;
  // Initialised from disk, which therefore has to be declared above it. The engine comes last, so
  // it is destroyed while the disk still exists.
  std::string path = disk.HostPath("ADRESSEN.DAT");
  std::unique_ptr<AddressFile> file;
};

TEST_F(AddressFileTest, InitCreatesTheEmptyFile) {
  AddressFile& f = Open();
  std::string expected;
  // An empty file is 550 bytes: 90 fields of 6, CR LF, N in 6 characters and CR LF. Without
  // entries each block starts at the end of the file, hence 550 in every field.
  for (int k = 0; k < 90; ++k) expected += "   550";
  expected += "\r\n     0\r\n";
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(NewAddressFileBytes(), expected);
  EXPECT_EQ(f.EntryCount(), 0);
  EXPECT_EQ(f.Cursor(), -1);
  // The preset text shows that a failed read clears it.
  FileEntry entry{"x", 7};
  EXPECT_FALSE(f.NextEntry(entry));
  EXPECT_EQ(f.LastError(), kNoNextEntry);
  EXPECT_EQ(entry.text, "");
}

TEST_F(AddressFileTest, InitFindsTheFileWhateverItsLetterCase) {
  WriteBytes(disk.HostPath("adressen.dat"), BuildAddressFile({"Meier, "}));
  AddressFile& f = Open();
  EXPECT_EQ(f.EntryCount(), 1);
  EXPECT_EQ(f.path(), disk.HostPath("adressen.dat"));
  // TearDown has to check the file that was found, not the upper-case name the fixture starts
  // with.
  path = f.path();
}

TEST_F(AddressFileTest, FirstEntryAndItsDeletionGiveTheDocumentedBytes) {
  AddressFile& f = Open();
  const std::string text = "Meier, Hans, , , , , , , , , , 1, ";
  EXPECT_EQ(Add(text), 1);
  const std::string bytes = Bytes();
  EXPECT_EQ(bytes.substr(542, 6), "     1");
  // Slot 1 adds 6 bytes to the 550 of the empty file, so the first line starts at 556.
  EXPECT_EQ(bytes.substr(548, 6), "   556");
  EXPECT_EQ(bytes.substr(554, 2), "\r\n");
  EXPECT_EQ(bytes.substr(556), text + "1\r\n");
  const int length = int(text.size()) + 1 + 2;
  // A field holds the offset of the first line that begins with its character or a higher one. Up
  // to 'M' that is the single line at 556; from 'N' on nothing follows, so the fields hold the end
  // of the file.
  for (int c = 65; c <= 154; ++c)
    EXPECT_EQ(bytes.substr(size_t(c - 65) * 6, 6), Field(c <= 'M' ? 556 : 556 + length)) << c;
  EXPECT_EQ(f.Cursor(), -1);
  EXPECT_EQ(f.EntryCount(), 1);

  EXPECT_TRUE(f.DeleteEntry(1));
  // Removing the highest identifier takes its slot away too, so the file shrinks back to 550
  // bytes.
  EXPECT_EQ(Bytes(), NewAddressFileBytes());
  EXPECT_EQ(f.EntryCount(), 0);
}

TEST_F(AddressFileTest, FreedIdentifiersAreGivenAgainAndTheTopShrinks) {
  AddressFile& f = Open();
  Add("Anton, ");
  Add("Berta, ");
  Add("Caesar, ");
  EXPECT_TRUE(f.DeleteEntry(2));
  // Identifier 2 is below the top, so N stays 3 and slot 2, at 554, is set to 0 to mark it free.
  EXPECT_EQ(Bytes().substr(542, 6), "     3");
  EXPECT_EQ(Bytes().substr(548 + 6, 6), "     0");
  EXPECT_EQ(f.EntryCount(), 2);
  EXPECT_EQ(Add("Dora, "), 2);
  EXPECT_TRUE(f.DeleteEntry(2));
  // With 2 already free, deleting 3 drops N past both, from 3 to 1. The next entry then gets 2 as
  // a new top slot, not as a reused one.
  EXPECT_TRUE(f.DeleteEntry(3));
  EXPECT_EQ(Bytes().substr(542, 6), "     1");
  EXPECT_EQ(EntriesOf(Bytes()), (std::map<CustomerNumber, std::string>{{1, "Anton, "}}));
  EXPECT_EQ(Add("Emil, "), 2);
}

TEST_F(AddressFileTest, FirstCharacterOutOfScopeIsRefusedWithoutChange) {
  AddressFile& f = Open();
  CustomerNumber id = Add("Meier, ");
  const std::string before = Bytes();
  // Accepted first characters run from 65 to 154. The samples lie outside: '1' is 49, the space
  // 32, '@' 64 and \xE1 225, and the empty text has none. The literal is split so that the 'a' is
  // not read as part of the hex escape.
  for (const std::string& text : std::vector<std::string>{"1Meier, ", " Meier, ", "\xE1" "a, ", "@, ", ""}) {
    FileEntry add{text, 0};
    EXPECT_FALSE(f.AddEntry(add));
    EXPECT_EQ(f.LastError(), kStaticOutOfScope);
    EXPECT_FALSE(f.ModifyEntry(FileEntry{text, id}));
    EXPECT_EQ(f.LastError(), kStaticOutOfScope);
    // An empty key is left out because FindFirst accepts it as a match for the first entry.
    if (!text.empty()) {
      FileEntry found;
      EXPECT_FALSE(f.FindFirst(text, found));
      EXPECT_EQ(f.LastError(), kStaticOutOfScope);
    }
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(AddressFileTest, EntriesTheFileCouldNotTakeBackAreRefusedWithoutChange) {
  AddressFile& f = Open();
  CustomerNumber id = Add("Meier, ");
  const std::string before = Bytes();
  // The identifier is appended straight to the text, so a text ending in a digit would merge with
  // it: "Meier, 5" under 2 would read back as identifier 52. A CR is part of the line end, and 251
  // characters are one over the limit. The backspace in the third text breaks none of these rules
  // and is accepted.
  for (std::string text : {std::string("M") + std::string(250, 'x'), std::string("Meier, 5"),
                           std::string("Mei\ber, "), std::string("Mei\rer, ")}) {
    FileEntry add{text, 0};
    bool storable = text.find('\r') == std::string::npos && text.size() <= 250 && text.back() != '5';
    EXPECT_EQ(f.AddEntry(add), storable) << text;
    if (storable) {
      // Deletion must bring back the earlier bytes, because the next text is compared with them.
      EXPECT_TRUE(f.DeleteEntry(add.identifier));
      continue;
    }
    EXPECT_EQ(f.LastError(), kEntryNotStorable);
    EXPECT_FALSE(f.ModifyEntry(FileEntry{text, id}));
    EXPECT_EQ(f.LastError(), kEntryNotStorable);
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(AddressFileTest, LongestEntriesReadBackWithSixDigitIdentifiers) {
  // The 120 short entries push the identifier of the long one to 121.
  std::vector<std::string> texts(120, "Filler, ");
  WriteBytes(path, BuildAddressFile(texts));
  AddressFile& f = Open();
  // 1 + 247 + 2 characters make 250, the longest text the engine takes.
  const std::string longest = "Z" + std::string(247, 'y') + ", ";
  ASSERT_EQ(longest.size(), 250u);
  EXPECT_EQ(Add(longest), 121);
  FileEntry entry{"", 121};
  ASSERT_TRUE(f.LoadDynamic(entry));
  EXPECT_EQ(entry.text, longest);

  AddressFile reopened(disk.Files(), "ADRESSEN.DAT");
  ASSERT_TRUE(reopened.Init());
  EXPECT_TRUE(reopened.DeleteEntry(121));

  // A 250-character entry with a six-digit identifier: the line is 256 characters long.
  WriteBytes(path, testing::BuildAddressFileWithIdentifiers({{100000, longest}}));
  // N is the highest identifier, so this file holds 100000 slots, 600,000 bytes of index, for a
  // single line.
  AddressFile sixDigits(disk.Files(), "ADRESSEN.DAT");
  ASSERT_TRUE(sixDigits.Init());
  entry = FileEntry{"", 100000};
  ASSERT_TRUE(sixDigits.LoadDynamic(entry));
  EXPECT_EQ(entry.text, longest);
  ASSERT_TRUE(sixDigits.FindFirst("Zy", entry));
  EXPECT_EQ(entry.identifier, 100000);
  FileEntry added{"Anton, ", 0};
  ASSERT_TRUE(sixDigits.AddEntry(added));
  // The lowest free slot is used, not N + 1, and the count below covers entries in use rather than
  // slots.
  EXPECT_EQ(added.identifier, 1);
  EXPECT_EQ(sixDigits.EntryCount(), 2);
}

TEST_F(AddressFileTest, ChangesThatWouldNeedSevenDigitsAreRefused) {
  // Close to 999,999 bytes; the next entry or a longer one does not fit the six-digit offsets.
  std::vector<std::string> texts(3849, std::string("K") + std::string(245, 'k') + ", ");
  texts[0] = "Kurz, ";
  const std::string bytes = BuildAddressFile(texts);
  // The index part takes 550 + 6 * 3849 = 23,644 bytes. The lines take 976,297: 9 for the short
  // first one, and 248 characters of text plus digits and CR LF for each of the others.
  ASSERT_EQ(bytes.size(), 999941u);
  WriteBytes(path, bytes);
  AddressFile& f = Open();
  // This entry would need a slot of 6 bytes and a line of 254, giving 1,000,201.
  FileEntry entry{std::string("L") + std::string(245, 'l') + ", ", 0};
  EXPECT_FALSE(f.AddEntry(entry));
  EXPECT_EQ(f.LastError(), kFileFull);
  // The line would grow from 9 to 253 bytes and the file to 1,000,185.
  EXPECT_FALSE(f.ModifyEntry(FileEntry{std::string("L") + std::string(247, 'l') + ", ", 1}));
  EXPECT_EQ(f.LastError(), kFileFull);
  // Compared inside EXPECT_TRUE so that a failure does not print two files of almost a megabyte.
  EXPECT_TRUE(Bytes() == bytes);
  // A growth of 47 bytes, to 999,988, still fits, so a nearly full file can be changed as long as
  // the result stays within six digits.
  EXPECT_TRUE(f.ModifyEntry(FileEntry{std::string("L") + std::string(50, 'l') + ", ", 1}));
}

TEST_F(AddressFileTest, FindFirstMatchesTheStartWithCaseAndUmlauts) {
  AddressFile& f = Open();
  Add("Mustermann, ");
  Add("Meier, ");
  Add("Meiser, ");
  Add("Maier, ");
  Add("meier, ");
  Add("\x99" "zdemir, ");
  FileEntry entry;
  // The key must be the start of the line, not the other way round, so the shorter surname is no
  // match.
  EXPECT_FALSE(f.FindFirst("Meierhofer", entry));
  EXPECT_EQ(f.LastError(), kNoMatchingEntry);
  EXPECT_EQ(f.Cursor(), -1);
  ASSERT_TRUE(f.FindFirst("Mei", entry));
  EXPECT_EQ(entry.text, "Meier, ");
  EXPECT_EQ(entry.identifier, 2);
  // FindFirst leaves the cursor behind the line it found, so reading goes on with the next line in
  // file order, whether it matches the key or not.
  ASSERT_TRUE(f.NextEntry(entry));
  EXPECT_EQ(entry.text, "Meiser, ");
  ASSERT_TRUE(f.NextEntry(entry));
  EXPECT_EQ(entry.text, "Mustermann, ");
  // Case counts: 'm' is 109 and 'M' is 77, so the lower-case name lies in another block.
  ASSERT_TRUE(f.FindFirst("meier", entry));
  EXPECT_EQ(entry.identifier, 5);
  ASSERT_TRUE(f.FindFirst("\x99", entry));
  EXPECT_EQ(f.Cursor(), -1);  // the last line of the file
  EXPECT_FALSE(f.FindFirst("\x9A", entry));
  EXPECT_EQ(f.LastError(), kNoMatchingEntry);
  // The empty key finds the first entry of the file.
  ASSERT_TRUE(f.FindFirst("", entry));
  EXPECT_EQ(entry.text, "Maier, ");
  EXPECT_EQ(Scan(), (std::vector<std::string>{"Maier, 4", "Meier, 2", "Meiser, 3", "Mustermann, 1",
                                               "meier, 5", "\x99" "zdemir, 6"}));
}

TEST_F(AddressFileTest, ByteOrderWithoutFoldingAndEqualTextsByIdentifierDigits) {
  AddressFile& f = Open();
  // New lines are placed by their bytes, digits included, so equal texts follow the digits as
  // characters: 10, 11 and 12 stand before 2.
  for (int i = 0; i < 12; ++i) Add("Gleich, ");
  Add("Zander, ");
  Add("adler, ");
  Add("\x8E" "rger, ");
  Add("\x9A" "bel, ");
  Add("\x98" "zen, ");
  // Bytes above 127 sort as unsigned values, which puts \x8E (142), \x98 (152) and \x9A (154)
  // after 'a' (97).
  EXPECT_EQ(Scan(), (std::vector<std::string>{"Gleich, 1", "Gleich, 10", "Gleich, 11", "Gleich, 12",
                                               "Gleich, 2", "Gleich, 3", "Gleich, 4", "Gleich, 5",
                                               "Gleich, 6", "Gleich, 7", "Gleich, 8", "Gleich, 9",
                                               "Zander, 13", "adler, 14", "\x8E" "rger, 15",
                                               "\x98" "zen, 17", "\x9A" "bel, 16"}));
  // A rewritten entry goes before the lines that begin with its text.
  EXPECT_TRUE(f.ModifyEntry(FileEntry{"Gleich, ", 9}));
  EXPECT_EQ(Scan()[0], "Gleich, 9");
  // Ordinals count from 1 in file order and are independent of the identifier: 16 is the last of
  // 17 lines. An identifier that is not in the file gives -1.
  EXPECT_EQ(f.EntryOrdinal(9), 1);
  EXPECT_EQ(f.EntryOrdinal(1), 2);
  EXPECT_EQ(f.EntryOrdinal(16), 17);
  EXPECT_EQ(f.EntryOrdinal(99), -1);
}

TEST_F(AddressFileTest, PreviousEntryStopsAtTheStartKeepingTheCursor) {
  AddressFile& f = Open();
  Add("Anton, ");
  Add("Berta, ");
  Add("Caesar, ");
  FileEntry entry;
  f.Rewind();
  const int32_t start = f.Cursor();
  EXPECT_FALSE(f.PreviousEntry(entry));
  EXPECT_EQ(f.LastError(), kNoPreviousEntry);
  EXPECT_EQ(f.Cursor(), start);
  ASSERT_TRUE(f.NextEntry(entry));
  const int32_t second = f.Cursor();
  // One line has been read and nothing stands before it. PreviousEntry goes to the line before the
  // one last read, so it fails here although the cursor is no longer at the start.
  EXPECT_FALSE(f.PreviousEntry(entry));
  EXPECT_EQ(f.LastError(), kNoPreviousEntry);
  EXPECT_EQ(f.Cursor(), second);
  ASSERT_TRUE(f.NextEntry(entry));
  ASSERT_TRUE(f.NextEntry(entry));
  EXPECT_EQ(f.Cursor(), -1);
  // The cursor is behind Caesar, the last line, which shows as -1. Stepping back gives Berta and
  // leaves the cursor behind it, so the next read gives Caesar again.
  ASSERT_TRUE(f.PreviousEntry(entry));
  EXPECT_EQ(entry.text, "Berta, ");
  ASSERT_TRUE(f.NextEntry(entry));
  EXPECT_EQ(entry.text, "Caesar, ");
}

TEST_F(AddressFileTest, ModifyMovesASurnameFromZToA) {
  // Identifiers follow the list, so Zeppelin is 3 and Ziege 5. The lines are laid out in byte
  // order, which puts Zeppelin fifth in the file, at 626, and Ziege after it at 645.
  WriteBytes(path, BuildAddressFile({"Anton, ", "Berta, ", "Zeppelin, Graf, ", "Xaver, ", "Ziege, ", "Moser, "}));
  AddressFile& f = Open();
  auto slots = [&] {
    std::vector<int> values;
    // Slot i lies at 542 + 6 * i, since N takes the field at 542.
    for (int i = 1; i <= 6; ++i) values.push_back(std::stoi(Bytes().substr(size_t(542 + 6 * i), 6)));
    return values;
  };
  const std::vector<int> before = slots();
  const int oldLength = int(std::string("Zeppelin, Graf, 3").size()) + 2;
  const std::string text = "Aaron, ";
  const int newLength = int((text + "3").size()) + 2;
  ASSERT_TRUE(f.ModifyEntry(FileEntry{text, 3}));
  const std::vector<int> after = slots();
  const int oldPlace = before[2];
  const int newPlace = before[0];  // before "Anton, 1"
  for (int i = 0; i < 6; ++i) {
    if (i == 2) continue;
    // The new line pushes back what starts at or after its place, and the removed one pulls up
    // what came after it. Ziege moves to 645 + 10 - 19 = 636 and Anton to 586 + 10 = 596. Both
    // conditions test the offsets from before the change.
    int expected = before[size_t(i)] + (before[size_t(i)] >= newPlace ? newLength : 0) -
                   (before[size_t(i)] > oldPlace ? oldLength : 0);
    EXPECT_EQ(after[size_t(i)], expected) << "slot " << i + 1;
  }
  EXPECT_EQ(after[2], newPlace);
  EXPECT_EQ(StaticValue('A'), newPlace);
  EXPECT_EQ(StaticValue('B'), before[1] + newLength);
  EXPECT_EQ(StaticValue('Z'), after[4]);  // "Ziege, 5" now starts the block of Z
  EXPECT_EQ(Scan(), (std::vector<std::string>{"Aaron, 3", "Anton, 1", "Berta, 2", "Moser, 6", "Xaver, 4", "Ziege, 5"}));
  FileEntry entry;
  // Puts the cursor away from the end first, so that the -1 below comes from the change, which
  // leaves the cursor behind the moved line.
  f.Rewind();
  f.NextEntry(entry);
  ASSERT_TRUE(f.ModifyEntry(FileEntry{"Zz, ", 3}));
  EXPECT_EQ(f.Cursor(), -1);
  EXPECT_EQ(Scan().back(), "Zz, 3");
}

TEST_F(AddressFileTest, LoadDynamicOfFreeAndTooLargeIdentifiers) {
  AddressFile& f = Open();
  Add("Anton, ");
  Add("Berta, ");
  Add("Caesar, ");
  ASSERT_TRUE(f.DeleteEntry(2));
  // 2 was freed below the top, 4 is above N, and 0 and -1 are no slots. Reading, deleting and
  // modifying have to refuse them with the same code.
  for (CustomerNumber id : {2, 4, 0, -1}) {
    FileEntry entry{"x", id};
    EXPECT_FALSE(f.LoadDynamic(entry)) << id;
    EXPECT_EQ(f.LastError(), kNoSuchIdentifier);
    EXPECT_EQ(entry.text, "");
    EXPECT_FALSE(f.DeleteEntry(id));
    EXPECT_EQ(f.LastError(), kNoSuchIdentifier);
    EXPECT_FALSE(f.ModifyEntry(FileEntry{"Dora, ", id}));
    EXPECT_EQ(f.LastError(), kNoSuchIdentifier);
  }
  FileEntry entry{"", 1};
  ASSERT_TRUE(f.LoadDynamic(entry));
  EXPECT_EQ(entry.text, "Anton, ");
  // Loading by identifier also places the cursor, so a sequential read goes on from the loaded
  // line.
  ASSERT_TRUE(f.NextEntry(entry));
  EXPECT_EQ(entry.text, "Caesar, ");
}

TEST_F(AddressFileTest, InitRefusesFilesItCannotTrust) {
  // Two entries put Anton at 562 and Berta at 572 in a file of 582 bytes. The cases below cut and
  // patch at known places: 542 is N, 548 and 554 are the slots, and 560 is the CR LF after them.
  const std::string good = BuildAddressFile({"Anton, ", "Berta, "});
  struct Case {
    const char* what;
    std::string bytes;
    uint16_t code;
  } cases[] = {
      {"marker", "FIEFiI" + good.substr(6), kFileInconsistency},
      {"marker in a later field", good.substr(0, 60) + "FIEFiI" + good.substr(66), kFileInconsistency},
      {"short", good.substr(0, 541), kStaticInconsistent},
      {"static not a number", "   5x0" + good.substr(6), kStaticInconsistent},
      {"static beyond the entries", good.substr(0, 6) + "   999" + good.substr(12), kStaticInconsistent},
      {"block starting inside a line", good.substr(0, 6) + Field(std::stoi(good.substr(0, 6)) + 3) + good.substr(12),
       kStaticInconsistent},
      {"count not a number", good.substr(0, 542) + "     x" + good.substr(548), kDynamicInconsistent},
      {"slot into a line", good.substr(0, 548) + Field(std::stoi(good.substr(548, 6)) + 1) + good.substr(554),
       kDynamicInconsistent},
      {"no CR LF after the slots", good.substr(0, 560) + "xx" + good.substr(562), kDynamicInconsistent},
      {"last line cut", good.substr(0, good.size() - 1), kStaticInconsistent},
      {"slot of another line", good.substr(0, 548) + good.substr(554, 6) + good.substr(548, 6) + good.substr(560),
       kDynamicInconsistent},
      {"line without identifier", good.substr(0, good.size() - 3) + "x\r\n", kDynamicInconsistent},
      // Lines the reader cannot take back are damage like the rest, not a reason to end at once.
      {"line longer than the reader takes", good.substr(0, good.size() - 9) + std::string(300, 'n') + "2\r\n",
       kDynamicInconsistent},
      {"identifier beyond 32 bits", good.substr(0, good.size() - 3) + "99999999999\r\n", kDynamicInconsistent},
  };
  // Cutting the last byte counts as damage to the static index, because the fields from 'C' on
  // still hold 582 while the file has 581 bytes.
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    AddressFile f(disk.Files(), "ADRESSEN.DAT");
    EXPECT_FALSE(f.Init()) << c.what;
    EXPECT_EQ(f.LastError(), c.code) << c.what;
    // A refused Init must leave the damaged file as it was.
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
  }
  // TearDown needs a consistent file again.
  WriteBytes(path, good);
}

TEST_F(AddressFileTest, IndexFieldsWithLeadingZerosAreWrittenAgainByTheNextChange) {
  // The same values as the engine writes them, but with zeros in place of the leading spaces.
  std::string bytes = BuildAddressFile({"Anton, ", "Berta, "});
  // 542 holds N and 548 slot 1, so these fields become 000002 and 000562.
  for (size_t at : {size_t(542), size_t(548)})
    std::replace(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at) + 6, ' ', '0');
  WriteBytes(path, bytes);
  AddressFile& f = Open();
  ASSERT_TRUE(f.ModifyEntry(FileEntry{"Bertha, ", 2}));  // moves neither N nor slot 1
  // Equality of the whole file shows that fields whose values did not change were written again
  // with spaces.
  EXPECT_EQ(Bytes(), BuildAddressFile({"Anton, ", "Bertha, "}));
}

TEST_F(AddressFileTest, ASecondInitReadsTheFileAfresh) {
  AddressFile& f = Open();
  Add("Anton, ");
  // Replaces the file behind the engine's back, so what the engine knew about Anton is out of date
  // until Init runs again.
  WriteBytes(path, BuildAddressFile({"Xaver, ", "Yvonne, "}));
  ASSERT_TRUE(f.Init());
  EXPECT_EQ(f.EntryCount(), 2);
  FileEntry entry{"", 2};
  ASSERT_TRUE(f.LoadDynamic(entry));
  EXPECT_EQ(entry.text, "Yvonne, ");
}

TEST(ErrorTextTest, Texts) {
  EXPECT_EQ(ErrorText(1), "static index is out of scope");
  EXPECT_EQ(ErrorText(13), "file inconsistency detected (cc)");
  EXPECT_EQ(ErrorText(0), "");
  EXPECT_EQ(ErrorText(16), "");
}

// ---------------------------------------------------------------------------------------------
// The engine against a plain model of the file: a list of lines in file order, placed by reading
// every line from the start as the file is read, and the indexes written out from it.

struct Model {
  std::vector<std::string> lines;   // file order, identifier digits included
  std::map<CustomerNumber, size_t> unused;
  int32_t n = 0;

  // Walks back over the trailing digits: "A, 5, 12" gives 12, since the space stops the walk. The
  // line must end in a digit, or stoi throws. The cast keeps isdigit from getting a negative char.
  static CustomerNumber IdOf(const std::string& line) {
    size_t d = line.size();
    while (d > 0 && isdigit(uint8_t(line[d - 1]))) --d;
    return std::stoi(line.substr(d));
  }
  std::set<CustomerNumber> Used() const {
    std::set<CustomerNumber> ids;
    for (auto& l : lines) ids.insert(IdOf(l));
    return ids;
  }
  CustomerNumber Add(const std::string& text) {
    auto used = Used();
    CustomerNumber id = 1;
    while (id < n && used.count(id)) ++id;
    // The loop stops at n at the latest. With 1 and 3 used it has found 2; with 1, 2 and 3 used it
    // stands at 3, which is taken, so 4 becomes the new top.
    if (id >= n && used.count(id)) id = n + 1;
    if (id > n) n = id;
    std::string line = text + std::to_string(id);
    // Stops at the first line greater than the new one, digits included. The search has to go from
    // the start, because rewritten lines can stand out of full byte order and a binary search
    // could land elsewhere.
    size_t i = 0;
    while (i < lines.size() && !(lines[i] > line)) ++i;
    lines.insert(lines.begin() + std::ptrdiff_t(i), line);
    return id;
  }
  // Gives the number of lines when the identifier is missing. Delete and Modify pass the result to
  // erase, so they need an identifier in use.
  size_t IndexOf(CustomerNumber id) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (IdOf(lines[i]) == id) return i;
    return lines.size();
  }
  void Delete(CustomerNumber id) {
    lines.erase(lines.begin() + std::ptrdiff_t(IndexOf(id)));
    // The top falls past identifiers that were freed earlier, down to 0 when none is left: with 1
    // and 3 used, deleting 3 leaves n at 1.
    if (id == n) {
      auto used = Used();
      while (n > 0 && !used.count(n)) --n;
    }
  }
  void Modify(const std::string& text, CustomerNumber id) {
    size_t old = IndexOf(id);
    // Compares just as many characters as the new text has, so the line goes before those that
    // begin with that text, whatever their digits. The old line is still in the list at this
    // point.
    size_t j = 0;
    while (j < lines.size() && lines[j].substr(0, text.size()) < text) ++j;
    lines.erase(lines.begin() + std::ptrdiff_t(old));
    // Erasing a line in front of the target moved the target up by one: in A, B, C with old 0 and
    // j 2, the place becomes 1, between B and C.
    if (j > old) --j;
    lines.insert(lines.begin() + std::ptrdiff_t(j), text + std::to_string(id));
  }
  std::string Bytes() const {
    // Index 0 stays unused so that slot i sits at i. Free identifiers keep the value 0.
    std::vector<long> slots(size_t(n) + 1, 0);
    long offset = 550 + 6 * n;
    std::string body, statics;
    int next = 65;
    for (auto& l : lines) {
      // Fills the fields up to this line's first character that are not written yet, so characters
      // without lines point at the next block. With "B, 1" alone, A and B get 556, and the loop
      // after the lines gives the rest 562.
      for (; next <= uint8_t(l[0]); ++next) statics += Field(int(offset));
      slots[size_t(IdOf(l))] = offset;
      body += l + "\r\n";
      offset += long(l.size()) + 2;
    }
    for (; next <= 154; ++next) statics += Field(int(offset));
    std::string file = statics + "\r\n" + Field(n);
    for (int i = 1; i <= n; ++i) file += Field(int(slots[size_t(i)]));
    return file + "\r\n" + body;
  }
};

TEST_F(AddressFileTest, RandomChangesGiveTheBytesOfTheModel) {
  AddressFile& f = Open();
  Model model;
  // A fixed seed repeats the same changes in each run, so a reported step can be reached again.
  std::mt19937 random(20261230);
  // Few distinct texts, so equal texts, shared prefixes and rewritten duplicates are common.
  const std::vector<std::string> names = {"A", "Ab", "Abc", "B", "Ba", "M", "Me", "Mei", "Z", "a", "\x8E", "\x9A"};
  // The "5" puts a digit into the text, but the comma and space added after it keep it apart from
  // the identifier.
  const std::vector<std::string> rests = {"", "x", "5", "y, z"};
  auto randomText = [&] {
    return names[random() % names.size()] + ", " + rests[random() % rests.size()] + ", ";
  };
  for (int step = 0; step < 600; ++step) {
    auto ids = model.Used();
    int op = int(random() % 10);
    // An empty model must add, because picking an identifier takes the remainder by the size of
    // the set. Otherwise about four steps in ten add, three modify and three delete.
    if (ids.empty() || op < 4) {
      std::string text = randomText();
      FileEntry entry{text, 0};
      ASSERT_TRUE(f.AddEntry(entry));
      // The model assigns its own number, so the choice of identifier is checked as well as the
      // bytes.
      ASSERT_EQ(entry.identifier, model.Add(text)) << step;
    } else {
      auto it = ids.begin();
      std::advance(it, random() % ids.size());
      if (op < 7) {
        std::string text = randomText();
        ASSERT_TRUE(f.ModifyEntry(FileEntry{text, *it}));
        model.Modify(text, *it);
      } else {
        ASSERT_TRUE(f.DeleteEntry(*it));
        model.Delete(*it);
      }
    }
    ASSERT_EQ(Bytes(), model.Bytes()) << "step " << step;
    // The cursor stands behind the changed line.
    FileEntry next;
    // -1 means that the changed line is the last one. From any other position a line must be
    // readable.
    if (f.Cursor() != -1) {
      ASSERT_TRUE(f.NextEntry(next));
    }
    std::string key = names[random() % names.size()];
    FileEntry found;
    size_t i = 0;
    while (i < model.lines.size() && model.lines[i].substr(0, key.size()) < key) ++i;
    // The scan has stopped at the first line not below the key, which is a hit if it begins with
    // the key.
    bool expected = i < model.lines.size() && model.lines[i].compare(0, key.size(), key) == 0;
    ASSERT_EQ(f.FindFirst(key, found), expected) << key;
    if (expected) {
      ASSERT_EQ(found.text + std::to_string(found.identifier), model.lines[i]);
    }
    ASSERT_EQ(f.EntryCount(), int32_t(model.lines.size()));
  }
  // A fresh engine must accept what the long-running one wrote.
  AddressFile reopened(disk.Files(), "ADRESSEN.DAT");
  ASSERT_TRUE(reopened.Init());
  ASSERT_EQ(reopened.EntryCount(), int32_t(model.lines.size()));
}

}  // namespace
}  // namespace addresses
