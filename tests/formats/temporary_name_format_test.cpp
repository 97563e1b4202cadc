/*
 * Checks the names of temporary files made beside a target file and how they are recognised later.
 * A name made from a random number must pass IsLeftoverTemporary, as must the bare ".NEW" ending,
 * while near misses in length, characters or case must not. HasOldToolTemporaryForm tests a
 * separate form, a dot and six letters or digits.
 */
#include "formats/temporary_name_format.h"

#include <gtest/gtest.h>

#include <set>

namespace formats {
namespace {

TEST(TemporaryName, RandomPartOfSixLettersOrDigits) {
  std::set<std::string> names;
  // Letters of both cases and digits make 62 characters, so 61 and 62 lie on either side of a
  // carry to the next place. A name built from the last place alone would give 0 and 62 the same
  // ending.
  for (uint64_t random : {uint64_t(0), uint64_t(1), uint64_t(61), uint64_t(62), ~uint64_t(0), uint64_t(0x123456789ABCDEF)}) {
    const std::string name = TemporaryNameBeside("LISTEN.DAT", random);
    ASSERT_EQ(name.size(), std::string("LISTEN.DAT.NEW-").size() + 6) << name;
    EXPECT_EQ(name.substr(0, 15), "LISTEN.DAT.NEW-");
    for (char c : name.substr(15)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    EXPECT_TRUE(IsLeftoverTemporary(name, "LISTEN.DAT")) << name;
    names.insert(name);
  }
  // The set drops duplicates, so six entries mean that no two numbers collided.
  EXPECT_EQ(names.size(), 6u) << "different random numbers give different names";
}

TEST(TemporaryName, LeftoversOfTheSameFileOnly) {
  struct Case {
    const char* entry;
    bool leftover;
    bool oldToolForm;
  } cases[] = {
      {"LISTEN.DAT.NEW", true, false},
      {"LISTEN.DAT.NEW-a8Xk2Q", true, false},
      {"LISTEN.DAT.NEW-a8Xk2", false, false},    // one short
      {"LISTEN.DAT.NEW-a8Xk2Qz", false, false},  // one too many
      {"LISTEN.DAT.NEW-a8X.2Q", false, false},
      {"LISTEN.DAT", false, false},
      {"LISTEN.DAT.new", false, false},  // another file, of the owner's
      {"listen.dat.NEW", false, false},
      {"LISTE.DAT.NEW", false, false},
      {"XLISTEN.DAT.NEW", false, false},
      {"LISTEN.DAT.alt", false, false},
      {"LISTEN.DAT.a8Xk2Q", false, true},
      {"LISTEN.DAT.Kopie1", false, true},  // the form alone, not yet a leftover
      {"LISTEN.DAT.Kopie", false, false},
      {"LISTEN.DAT.Kopie-1", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLeftoverTemporary(c.entry, "LISTEN.DAT"), c.leftover) << c.entry;
    EXPECT_EQ(HasOldToolTemporaryForm(c.entry, "LISTEN.DAT"), c.oldToolForm) << c.entry;
  }
}

}  // namespace
}  // namespace formats
