// Menu entry 4: the form, every field's keys, and what each change writes into DOBRANA.KNF.
#include "dobrana_fixture.h"
#include "formats/configuration_format.h"
#include "pc/keys.h"
#include "toolkit/keyboard.h"

namespace dobrana::testing {
namespace {

namespace key = toolkit::key;

class ConfigurationScreenTest : public DobranaTest {
 protected:
  // Queues the start with the codeword typed (the protected set when it is the house's) and menu
  // entry 4; what is queued next is typed once the form is drawn.
  void ToTheForm(std::string_view codeword = "Geheim", const Configuration& house = House()) {
    WriteConfigurationFile(house);
    Pc().MoveMouse(79, 0);
    Pc().Type(codeword);
    Pc().Key(13);
    Pc().Later();
    Pc().Key('4');
    Pc().Later();
  }
  // The form with `keys` typed on it; "|" waits for the next screen.
  Outcome OpenForm(std::string_view codeword, std::string_view keys, const Configuration& house = House()) {
    ToTheForm(codeword, house);
    for (char c : keys) c == '|' ? Pc().Later() : Pc().Key(uint8_t(c));
    return Run();
  }
  void Down(int times = 1) {
    for (int i = 0; i < times; ++i) Pc().Extended(key::kDown);
  }
  formats::ConfigurationRecord FileRecord() {
    std::string bytes = ReadFile(kConfigurationFileName);
    EXPECT_EQ(bytes.size(), formats::knf::kFileSize);
    bytes.resize(formats::knf::kFileSize);
    return formats::DecodeConfiguration(
        std::span<const uint8_t, formats::knf::kFileSize>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                           formats::knf::kFileSize));
  }
  // Starts the form on the field `field` and types `keys` there.
  Outcome OnField(int field, std::string_view keys, const Configuration& house = House(),
                  std::string_view codeword = "Geheim") {
    ToTheForm(codeword, house);
    Down(field);
    // "|" waits for the next screen; "\0" and a scan code make an extended key.
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == '|') Pc().Later();
      else if (keys[i] == '\0' && i + 1 < keys.size()) Pc().Extended(uint8_t(keys[++i]));
      else Pc().Key(uint8_t(keys[i]));
    }
    return Run();
  }
};

TEST_F(ConfigurationScreenTest, DrawsTheFormOverTheMenu) {
  Configuration house = House();
  house.flags = flag::kPrintIntern | flag::kAskPrintAfterChange | (2 << flag::kMouseModeShift);
  house.externalEditor = "winword";
  ASSERT_TRUE(OpenForm("Geheim", "", house).waiting);
  EXPECT_EQ(Pc().machine.ActivePage(), 1);
  const std::string bar = std::string(1, '\xBA');
  EXPECT_EQ(Row(8).substr(7, 67), "\xC9\xCD[\xFE]" + Times(61, '\xCD') + "\xBB");
  EXPECT_EQ(Row(9).substr(7, 67), bar + RowOf({{24, "DOBRANA-Konfiguration"}}).substr(0, 65) + bar);
  const std::string rows[] = {
      "Hausname:                 Haus Seeblick",
      "Codewort:                 ******************************",
      "Appartment-Anzahl:        4",
      "Druck-Modus:              [X] (i)ntern,   [ ] via Ms(W)ord",
      "Druckfrage nach \x8Enderung: [X] (j)a,  [ ] (n)ein",
      "Ext. Editor Sofortstart:  [ ] (j)a,  [X] (n)ein",
      "Externer Editor:          winword",
      "Maus-Cursor Emulation:    [ ] au(s), [ ] (W)in, [X] (A)uto",
      "Anzahlungsbetrag:         200,- DM",
  };
  for (int i = 0; i < 9; ++i) {
    std::string expected = rows[i] + std::string(65 - rows[i].size(), ' ');
    EXPECT_EQ(Row(11 + i).substr(8, 65), expected) << "row " << 11 + i;
  }
  EXPECT_EQ(Row(20).substr(7, 67), "\xC8" + Times(65, '\xCD') + "\xBC");
  EXPECT_EQ(Attr(34, 11), 0x1F);  // values in white on blue
  EXPECT_EQ(Attr(8, 11), 0x1A);   // labels in light green
  EXPECT_EQ(Pc().CursorX(), 34);
  EXPECT_EQ(Pc().CursorY(), 11);
}

TEST_F(ConfigurationScreenTest, PrintModeNeverBecomesNeither) {
  const struct {
    uint8_t before;
    std::string keys;
    uint8_t after;
  } cases[] = {
      {1, "I", 2}, {2, "I", 3}, {3, "i", 2}, {1, "W", 3}, {2, "w", 1}, {3, "W", 1}, {1, "x", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys + " from " + std::to_string(c.before));
    Configuration house = House();
    house.flags = uint8_t(c.before | flag::kEuro);
    ASSERT_TRUE(OnField(3, c.keys, house).waiting);
    EXPECT_EQ(FileRecord().flags, uint8_t(c.after | flag::kEuro));  // the other bits kept
    EXPECT_EQ(Row(14).substr(34, 3), (c.after & 1) ? "[X]" : "[ ]");
    EXPECT_EQ(Row(14).substr(50, 3), (c.after & 2) ? "[X]" : "[ ]");
    pc_.reset();
  }
}

TEST_F(ConfigurationScreenTest, SwitchesAndMouseModeAreWrittenAsFlagBits) {
  // Field 4 "j", field 5 Tab (toggles to yes), field 7 "S" (mouse off).
  ToTheForm();
  Down(4);
  Pc().Key('j');
  Down();
  Pc().Key(key::kTab);
  Down(2);
  Pc().Key('S');
  ASSERT_TRUE(Run().waiting);
  const uint8_t flags = FileRecord().flags;
  EXPECT_EQ(flags & flag::kAskPrintAfterChange, flag::kAskPrintAfterChange);
  EXPECT_EQ(flags & flag::kEditorStartsAtOnce, flag::kEditorStartsAtOnce);
  EXPECT_EQ(flags & flag::kMouseModeMask, 0);
  EXPECT_EQ(flags & flag::kPrintModes, flag::kPrintIntern);
  EXPECT_EQ(Row(15).substr(34, 15), "[X] (j)a,  [ ] ");
  EXPECT_EQ(Row(16).substr(34, 15), "[X] (j)a,  [ ] ");
  EXPECT_EQ(Row(18).substr(34, 3), "[X]");
  EXPECT_EQ(Pc().CursorY(), 18);
}

TEST_F(ConfigurationScreenTest, FlatsDepositAndEditorGoToTheirOffsets) {
  // Flats "7"; deposit: "abc" keeps 200, then "42" is taken; the editor path typed.
  ASSERT_TRUE(OnField(2, "7").waiting);
  EXPECT_EQ(FileRecord().numberOfFlats, 7);
  EXPECT_EQ(Row(13).substr(34, 1), "7");
  pc_.reset();

  ToTheForm();
  Down(8);
  // Clear the field and type letters: refused, the old amount stays and is written again.
  Pc().Extended(key::kEnd);
  for (int i = 0; i < 3; ++i) Pc().Key(key::kBackspace);
  Pc().Type("abc");
  Pc().Key(13);
  Pc().Later();
  Pc().Extended(key::kEnd);
  for (int i = 0; i < 3; ++i) Pc().Key(key::kBackspace);
  Pc().Key(13);  // empty: kept as well
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(FileRecord().depositAmount, 200);
  EXPECT_EQ(Row(19).substr(34, 3), "200");
  pc_.reset();

  // The editor overwrites from the first column: End first, then the old digits taken back.
  ASSERT_TRUE(OnField(8, std::string("\0\x4F", 2) + "\x08\x08\x08" + "42\r").waiting);
  EXPECT_EQ(FileRecord().depositAmount, 42);
  EXPECT_EQ(Row(19).substr(34, 3), " 42");
  pc_.reset();

  ASSERT_TRUE(OnField(6, "/usr/bin/editor\r").waiting);
  EXPECT_EQ(FileRecord().externalEditor, "/usr/bin/editor");
  EXPECT_EQ(FileRecord().houseName, "Haus Seeblick");  // nothing else touched
}

// A path that the editor's start would refuse is kept as typed, and said so at once.
TEST_F(ConfigurationScreenTest, AnEditorPathThatWouldBeRefusedIsSaidSoAtOnce) {
  for (const char* typed : {"winword -n", "touch gehackt;true"}) {
    SCOPED_TRACE(typed);
    pc_.reset();
    ASSERT_TRUE(OnField(6, std::string(typed) + "\r").waiting);
    EXPECT_EQ(FileRecord().externalEditor, typed);
    bool said = false;
    for (int y = 0; y < 25; ++y) said = said || Row(y).find("Der externe Editor wird nicht aufgerufen.") != std::string::npos;
    EXPECT_EQ(said, std::string_view(typed) != "winword -n");
  }
}

TEST_F(ConfigurationScreenTest, HouseNameIsRepaintedInTheMenuAndWritten) {
  ASSERT_TRUE(OnField(0, std::string("\0\x4F", 2) + "\x08\x08\x08\x08\x08\x08\x08\x08" + "Meer\r|\x1B").waiting);
  EXPECT_EQ(FileRecord().houseName, "Haus Meer");
  EXPECT_EQ(Row(5).substr(0, 34), RowOf({{18, "Haus Meer"}}).substr(0, 34));
  EXPECT_EQ(Row(6).substr(0, 34), RowOf({{17, Times(11, '\xCD')}}).substr(0, 34));
}

TEST_F(ConfigurationScreenTest, CodewordChangeIsRefusedInThePublicSet) {
  ASSERT_TRUE(OnField(1, "x", House(), "falsch").waiting);
  EXPECT_EQ(Row(15).substr(41, 33), "\xB3" "Der Codewort-Schutz steht z.Zt.\xB3");
  EXPECT_EQ(Row(16).substr(42, 28), "leider nicht zur Verf\x81gung !");
  EXPECT_EQ(formats::UnscrambleCodeword(FileRecord().codeword), "Geheim");
}

TEST_F(ConfigurationScreenTest, CodewordChange) {
  struct Case {
    std::string name, old, fresh, repeated, message, stored;
  };
  const Case cases[] = {
      {"wrong old codeword", "Falsch", "", "", "Das von Ihnen eingegebene Codewort ist falsch.", "Geheim"},
      {"two different entries", "Geheim", "Neu1", "Neu2", "Die beiden Eingaben stimmen nicht \x81" "berein !",
       "Geheim"},
      {"changed", "Geheim", "Ganz neues Wort", "Ganz neues Wort", "Das Codewort wurde ge\x84ndert.",
       "Ganz neues Wort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToTheForm();
    Pc().Extended(key::kDown);
    // The key that starts the change is the first character of the old codeword.
    Pc().Type(c.old);
    Pc().Key(13);
    if (!c.fresh.empty()) {
      Pc().Later();
      Pc().Type(c.fresh);
      Pc().Key(13);
      Pc().Later();
      Pc().Type(c.repeated);
      Pc().Key(13);
    }
    ASSERT_TRUE(Run().waiting);
    std::string screen;
    for (int y = 14; y <= 17; ++y) screen += Row(y) + "\n";
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_EQ(screen.find(c.old), std::string::npos) << "the codeword is never shown";
    EXPECT_EQ(formats::UnscrambleCodeword(FileRecord().codeword), c.stored);
    pc_.reset();
  }
}

TEST_F(ConfigurationScreenTest, ChangedCodewordOpensTheProtectedSetAtTheNextStart) {
  ToTheForm();
  Pc().Extended(key::kDown);
  Pc().Type("Geheim\r");
  Pc().Later();
  Pc().Type("Sonne\r");
  Pc().Later();
  Pc().Type("Sonne\r");
  Pc().Later();
  Pc().Key(13);
  Pc().Later();
  Pc().Key(key::kEsc);
  Pc().Later();
  Pc().Type("0j");
  Outcome end = Run();
  ASSERT_FALSE(end.waiting);
  pc_.reset();

  // The next start: the new codeword chooses the protected set.
  dobrana::Dobrana d(Pc().machine);
  Pc().Type("Sonne\r");
  ASSERT_TRUE(RunToTheMainMenu(d));
  EXPECT_TRUE(d.codewordAccepted);
  EXPECT_EQ(d.configuration.codeword, "Sonne");
}

}  // namespace
}  // namespace dobrana::testing
