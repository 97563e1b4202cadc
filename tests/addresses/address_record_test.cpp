/*
 * Checks how a customer record becomes the single text of a file entry and how it comes back.
 * Packing writes twelve fields, each with ", " behind it, and puts the customer number into the
 * entry's identifier instead of the text; unpacking reverses both. Full() supplies the record that
 * tests pack, stretch beyond the limit, or unpack into so that leftover values show which fields
 * were not written. Field extraction, telephone clean-up and salutation wording are also checked
 * on their own.
 */
#include "addresses/address_record.h"

#include <gtest/gtest.h>

namespace addresses {
namespace {

AddressRecord Full() {
  AddressRecord r;
  r.customerNumber = "17";
  r.firstName = "Hans";
  r.surname = "M\x81ller";
  r.salutationCode = '1';
  // The literal is split because a hex escape takes every hex digit after it: the "e" would
  // otherwise join \xE1.
  r.street = "Hauptstra\xE1" "e 5";
  r.postcodeAndTown = "30159 Hannover";
  r.telephonePrivate = "0511/123";
  r.telephoneWork = "0511/456";
  r.faxPrivate = "0511/789";
  r.faxWork = "";
  r.email = "hans@example.org";
  r.www = "www.example.org";
  r.comments = "Stammgast,Hund";
  return r;
}

TEST(AddressRecordTest, AnEmptyRecordPacksToTwentyFiveCharacters) {
  AddressRecord empty;
  empty.salutationCode = '2';
  FileEntry entry;
  ASSERT_TRUE(PackAddress(empty, entry));
  EXPECT_EQ(entry.text, ", , , , , , , , , , , 2, ");
  // Twelve separators of two characters make 24, and the salutation code is the one character
  // more.
  EXPECT_EQ(entry.text.size(), 25u);
  EXPECT_EQ(entry.identifier, 0);

  entry.identifier = 5;
  // A filled target proves that empty fields overwrite old values; the number 5 can come from the
  // identifier alone.
  AddressRecord back = Full();
  ASSERT_TRUE(UnpackAddress(entry, back));
  EXPECT_EQ(back.surname, "");
  EXPECT_EQ(back.firstName, "");
  EXPECT_EQ(back.comments, "");
  EXPECT_EQ(back.salutationCode, '2');
  EXPECT_EQ(back.customerNumber, "5");
}

TEST(AddressRecordTest, PackingAndUnpackingKeepEveryField) {
  const AddressRecord record = Full();
  FileEntry entry;
  ASSERT_TRUE(PackAddress(record, entry));
  EXPECT_EQ(entry.text,
            "M\x81ller, Hans, Hauptstra\xE1" "e 5, 30159 Hannover, 0511/123, 0511/456, 0511/789, , "
            "hans@example.org, www.example.org, Stammgast,Hund, 1, ");
  EXPECT_EQ(entry.identifier, 17);
  AddressRecord back;
  ASSERT_TRUE(UnpackAddress(entry, back));
  // The salutation code is a char, not a string, so it can't join this list of member pointers and
  // is compared separately below.
  for (auto field : {&AddressRecord::customerNumber, &AddressRecord::firstName, &AddressRecord::surname,
                     &AddressRecord::street, &AddressRecord::postcodeAndTown, &AddressRecord::telephonePrivate,
                     &AddressRecord::telephoneWork, &AddressRecord::faxPrivate, &AddressRecord::faxWork,
                     &AddressRecord::email, &AddressRecord::www, &AddressRecord::comments})
    EXPECT_EQ(back.*field, record.*field);
  EXPECT_EQ(back.salutationCode, '1');
}

TEST(AddressRecordTest, ACommaWithoutSpaceBelongsToTheField) {
  AddressRecord record;
  record.firstName = "Anna,Maria";
  record.surname = "Schulz";
  FileEntry entry;
  ASSERT_TRUE(PackAddress(record, entry));
  AddressRecord back;
  ASSERT_TRUE(UnpackAddress(entry, back));
  EXPECT_EQ(back.firstName, "Anna,Maria");
  EXPECT_EQ(back.street, "");
}

TEST(AddressRecordTest, TooFewSeparatorsFailKeepingTheFieldsNotReached) {
  AddressRecord back = Full();
  ASSERT_FALSE(UnpackAddress(FileEntry{"Neu, Eva, Weg 1", 3}, back));
  EXPECT_EQ(back.surname, "Neu");
  EXPECT_EQ(back.firstName, "Eva");
  EXPECT_EQ(back.street, "");  // the field the text ran out in
  EXPECT_EQ(back.postcodeAndTown, "30159 Hannover");
  // The entry's identifier is 3, yet the old number stays: a failed unpacking doesn't take it
  // over.
  EXPECT_EQ(back.customerNumber, "17");
  // Eleven separators: every text field, but no salutation code behind the last one.
  back = Full();
  EXPECT_FALSE(UnpackAddress(FileEntry{", , , , , , , , , , , ", 3}, back));
  EXPECT_EQ(back.comments, "");
  EXPECT_EQ(back.salutationCode, '1');
}

TEST(AddressRecordTest, ExtractFieldLeavesThePositionOnTheComma) {
  // The position counts characters from 1, with 0 before the start. The first comma is character
  // 3; stepping over the space gives 4, from where "c,d" runs up to the comma at 8. From 9, the
  // text's length, nothing is left, and a position beyond 9 reports that.
  int position = 0;
  EXPECT_EQ(ExtractField(position, "ab, c,d, "), "ab");
  EXPECT_EQ(position, 3);
  ++position;
  EXPECT_EQ(ExtractField(position, "ab, c,d, "), "c,d");
  EXPECT_EQ(position, 8);
  ++position;
  EXPECT_EQ(ExtractField(position, "ab, c,d, "), "");
  EXPECT_GT(position, 9);
}

TEST(AddressRecordTest, AnEntryAboveTwoHundredFiftyCharactersNeverReachesTheFile) {
  AddressRecord record = Full();
  record.comments = std::string(55, 'c');
  record.email = std::string(40, 'e');
  record.www = std::string(40, 'w');
  record.street = std::string(30, 's');
  record.postcodeAndTown = std::string(30, 't');
  record.firstName = std::string(30, 'f');
  record.surname = "M" + std::string(29, 'm');
  FileEntry entry;
  EXPECT_FALSE(PackAddress(record, entry));
  // The fields add up to 279 characters, plus 24 for separators and 1 for the code: 304. The text
  // stops at 255, so the message reports 255 and not the full length.
  EXPECT_EQ(entry.text.size(), 255u);
  EXPECT_EQ(TooLongMessage(record, 255), "Error: Address file entry for \"M" + std::string(29, 'm') +
                                             "\" too long (255>250) !");
}

TEST(AddressRecordTest, TelephoneNumbersAreCleanedUp) {
  // With an area code (one leading 0) the first space, dash or dot becomes the slash and later
  // spaces between digits go. A space before a letter stays, as in "12 abends".
  const std::pair<const char*, const char*> cases[] = {
      {"030 12 3", "030/123"},
      {"030-12 3", "030/123"},
      {"+49 30 123", "0049 30 123"},
      {"(030) 12-34", "(030) 12/34"},
      {"0511.12 3", "0511/123"},
      {"0511/12 3", "0511/123"},
      {"0511/12/34", "0511/12/34"},
      {"0511 12 abends", "0511/12 abends"},
      {"7", "7"},
      {"", ""},
      {"12 34-56", "12 34/56"},      // no area code: the spaces stay
      {"0049 511 12", "0049 511 12"},  // international: the spaces stay
      {"0511 1 2 ", "0511/12 "},     // the last character is never looked at
  };
  for (auto [in, out] : cases) {
    std::string number = in;
    NormalisePhoneNumber(number);
    EXPECT_EQ(number, out) << in;
  }
}

TEST(AddressRecordTest, SalutationsAndOpenings) {
  EXPECT_EQ(Salutation('1'), "Herrn");
  EXPECT_EQ(Salutation('4'), "Familie");
  EXPECT_EQ(LetterOpening('2'), "Sehr geehrte Frau");
  EXPECT_EQ(Salutation('3'), "Herrn und Frau");
  // Code 3 addresses two people: the letter opens with the woman's line and SecondOpening adds the
  // man's.
  EXPECT_EQ(LetterOpening('3'), "Sehr geehrte Frau");
  EXPECT_EQ(SecondOpening('3'), "Sehr geehrter Herr");
  EXPECT_EQ(SecondOpening('1'), "");
  EXPECT_EQ(Salutation('5'), "");
}

}  // namespace
}  // namespace addresses
