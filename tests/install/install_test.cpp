// The installer driven on the scripted front end, on a disk in memory: the diskette in /diskette
// (the start directory), the home directory /home/anna as drive C:.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/configuration_format.h"
#include "formats/sender_format.h"
#include "formats/template_format.h"
#include "house/house_lock.h"
#include "install/install.h"
#include "main/dobrana.h"
#include "pc/testing.h"
#include "pc/testing_host.h"

namespace {

using pc::testing::MemoryHost;

constexpr const char* kDiskette = "/diskette";
constexpr const char* kHome = "/home/anna";
constexpr uint8_t kWhite = 0x0F, kRed = 0x04;

std::string Dots(size_t n) { return std::string(n, '.'); }
// The row from column `x` (counted from 1) on, as long as `text`.
std::string At(const std::string& row, int x, size_t length) { return row.substr(size_t(x - 1), length); }

// Every run starts the installer afresh on a fresh disk: a test types all keys up to the screen
// it looks at.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  void Reset() {
    pc_.reset();
    host_ = std::make_unique<MemoryHost>();
    host_->MakeDirectories(kDiskette);
    host_->MakeDirectories(kHome);
    host_->SetWorkingDirectory(kDiskette);
    host_->SetEnvironment("HOME", kHome);
    for (std::string_view name : install::kProgramFiles) PutOnDiskette(name);
    for (std::string_view name : install::kSampleFiles) PutOnDiskette(name);
  }

  MemoryHost& Host() { return *host_; }
  void PutOnDiskette(std::string_view name) {
    host_->PutFile(std::string(kDiskette) + "/" + std::string(name), "bytes of " + std::string(name));
  }
  void RemoveFromDiskette(std::string_view name) { host_->Remove(std::string(kDiskette) + "/" + std::string(name)); }
  std::optional<std::string> Installed(std::string_view name) const {
    return host_->FileContents(std::string(kHome) + "/DOBRANA/" + std::string(name));
  }

  pc::testing::ScriptedPc& Pc() {
    if (!pc_) pc_ = std::make_unique<pc::testing::ScriptedPc>(install::InstallerProfile(*host_), *host_);
    return *pc_;
  }
  void Type(std::string_view keys) { Pc().Type(keys); }

  struct Outcome {
    bool waiting = false;
    std::optional<int> exitCode;  // 0 at the normal end
  };
  Outcome Run() {
    Outcome outcome;
    try {
      outcome.waiting = Pc().RunUntilInputWait([&] { install::Install(Pc().machine); });
      if (!outcome.waiting) outcome.exitCode = 0;
    } catch (const pc::ProgramExit& exit) {
      outcome.exitCode = exit.code;
    }
    return outcome;
  }
  // Afresh with `keys`; true when the installer then waits for more.
  bool RunWith(std::string_view keys) {
    Reset();
    Type(keys);
    return Run().waiting;
  }
  std::string Row(int y) { return Pc().Row(y - 1); }  // rows counted from 1, as the installer's

  // Up to the house name question: C:\DOBRANA, created.
  static constexpr std::string_view kTarget = "CDOBRANA\rJJ";
  static std::string AnswersAfterTheCopy(std::string_view house = "Haus Seeblick",
                                         std::string_view codeword = "Geheim") {
    return std::string(house) + "\rJ" + std::string(codeword) + "\r" + std::string(codeword) + "\r4J";
  }

  std::unique_ptr<MemoryHost> host_;
  std::unique_ptr<pc::testing::ScriptedPc> pc_;
};

TEST_F(InstallTest, DriveQuestionRefusesTheSourceAndLettersBeyondTheLastDrive) {
  // A: is the diskette; DOS reports five drive letters, so F: and Z: do not exist.
  ASSERT_TRUE(RunWith("AFZ\x1b" "1c"));
  EXPECT_EQ(Row(2), " Auf welchen Laufwerk soll die Dobrana installiert werden ? C" + std::string(19, ' '));
  EXPECT_EQ(At(Row(7), 7, 66), "In welches Unterverzeichnis soll das Programm installiert werden ?");
  EXPECT_EQ(At(Row(9), 4, 72), "(maximal 50 Zeichen): " + Dots(50));
  EXPECT_EQ(Pc().CursorX(), 25);
  EXPECT_EQ(Pc().CursorY(), 8);
  EXPECT_EQ(Pc().Attr(1, 1), kWhite);
}

// The source drive is the folder of the diskette the installer belongs to, wherever it starts.
TEST(InstallerProfileTest, TheDisketteIsTheOwnFolderElseTheInstalledOneElseTheStartDirectory) {
  struct Case {
    const char* what;
    const char* programDirectory;
    std::vector<const char*> diskettes;  // folders that hold DOBRANA.EXE
    const char* source;
  };
  const std::vector<Case> cases{
      {"the diskette's INSTALL.EXE", "/media/stick", {"/media/stick", "/usr/share/dobrana/diskette"}, "/media/stick"},
      {"an installed dobrana-install", "/usr/bin", {"/usr/share/dobrana/diskette"}, "/usr/share/dobrana/diskette"},
      {"one installed under a prefix", "/home/anna/.local/bin", {"/home/anna/.local/share/dobrana/diskette"},
       "/home/anna/.local/share/dobrana/diskette"},
      {"no diskette beside it", "/opt/x/bin", {}, "/home/anna/haus"},
      {"a program directory unknown", "", {"/usr/share/dobrana/diskette"}, "/home/anna/haus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryHost host;
    host.MakeDirectories("/home/anna/haus");
    host.SetWorkingDirectory("/home/anna/haus");
    host.SetEnvironment("HOME", "/home/anna");
    host.SetProgramDirectory(c.programDirectory);
    for (const char* diskette : c.diskettes) {
      host.MakeDirectories(diskette);
      host.PutFile(std::string(diskette) + "/" + (std::string_view(diskette) == "/media/stick" ? "dobrana.exe" : "DOBRANA.EXE"), "");
    }
    const pc::HardwareProfile profile = install::InstallerProfile(host);
    EXPECT_EQ(profile.drives.at(profile.currentDrive), c.source);
    EXPECT_EQ(profile.drives.at('C'), "/home/anna");
  }
}

TEST_F(InstallTest, DirectoryWithOrWithoutBackslashesGivesTheSameTarget) {
  for (const char* typed : {"dobrana", "\\DOBRANA", "DOBRANA\\", "\\dobrana\\"}) {
    ASSERT_TRUE(RunWith("C" + std::string(typed) + "\r")) << typed;
    EXPECT_EQ(At(Row(5), 27, 26), "Installation erfolgt nach:");
    EXPECT_EQ(At(Row(9), 15, 50), "C:\\DOBRANA" + Dots(40)) << typed;
    EXPECT_EQ(At(Row(18), 31, 19), "Ist dies korrekt ? ");
  }
  // Longer than 50 with the drive: cut.
  ASSERT_TRUE(RunWith("C" + std::string(50, 'a') + "\r"));
  EXPECT_EQ(At(Row(9), 15, 51), "C:\\" + std::string(47, 'A') + " ");
}

TEST_F(InstallTest, NoAtTheConfirmationAsksAgainFromTheDrive) {
  ASSERT_TRUE(RunWith("CDOBRANA\rN"));
  EXPECT_EQ(At(Row(2), 2, 59), "Auf welchen Laufwerk soll die Dobrana installiert werden ? ");
  EXPECT_EQ(Row(5), std::string(80, ' '));
  EXPECT_FALSE(Host().Stat(std::string(kHome) + "/DOBRANA"));
}

TEST_F(InstallTest, MissingDirectoryIsCreatedOnRequestAnExistingOneIsTaken) {
  ASSERT_TRUE(RunWith("CDOBRANA\rJ"));
  EXPECT_EQ(At(Row(2), 21, 38), "Das Unterverzeichnis existiert nicht !");
  EXPECT_EQ(At(Row(4), 24, 31), "Soll es angelegt werden (j/n) ?");

  // "N" asks for the target again.
  ASSERT_TRUE(RunWith("CDOBRANA\rJN"));
  EXPECT_EQ(At(Row(2), 2, 59), "Auf welchen Laufwerk soll die Dobrana installiert werden ? ");
  EXPECT_FALSE(Host().Stat(std::string(kHome) + "/DOBRANA"));

  // "J" creates it, and the copy follows; the target is then the current drive and directory.
  ASSERT_TRUE(RunWith(kTarget));
  EXPECT_TRUE(Host().Stat(std::string(kHome) + "/DOBRANA")->directory);
  EXPECT_EQ(At(Row(2), 12, 41), "In der Dobrana wird der Name Ihres Hauses");
  EXPECT_EQ(Pc().machine.files().CurrentDrive(), 'C');
  EXPECT_EQ(Pc().machine.files().CurrentDirectory(), std::string(kHome) + "/DOBRANA/");

  // An existing directory is taken without a question.
  Reset();
  Host().MakeDirectories(std::string(kHome) + "/HAUS");
  Type("CHAUS\rJ");
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(At(Row(2), 12, 41), "In der Dobrana wird der Name Ihres Hauses");
  EXPECT_TRUE(Host().FileContents(std::string(kHome) + "/HAUS/DOBRANA.EXE"));
}

TEST_F(InstallTest, DirectoryThatCannotBeCreatedIsRefusedInRed) {
  // D: is a letter DOS knows but no drive stands behind it.
  ASSERT_TRUE(RunWith("DDOBRANA\rJJ"));
  EXPECT_EQ(At(Row(2), 20, 40), "Verzeichnis kann nicht angelegt werden !");
  EXPECT_EQ(At(Row(4), 25, 30), "Bitte w\x84hlen Sie ein anderes !");
  EXPECT_EQ(Pc().Attr(19, 1), kRed);
  EXPECT_EQ(Pc().Attr(24, 3), kRed);
  // A key, and the target question again, in white.
  ASSERT_TRUE(RunWith("DDOBRANA\rJJ "));
  EXPECT_EQ(At(Row(2), 2, 59), "Auf welchen Laufwerk soll die Dobrana installiert werden ? ");
  EXPECT_EQ(Pc().Attr(1, 1), kWhite);
}

TEST_F(InstallTest, MissingFileEndsWithItsNumberOrIsSkipped) {
  struct Case {
    std::string_view missing;
    std::string answers;
    int exitCode;  // 0: the installation went on
  };
  const Case cases[] = {
      {"DOBRANA.EXE", "N", 100},
      {"EDITOR.EXE", "n", 101},
      {"HP.OVL", "N", 115},
      {"ADR2WORD.STR", "JN", 115},  // its second copy, to ADR2W.TXT, asks again
      {"SETUP.TXT", "j", 0},
  };
  for (const Case& c : cases) {
    // Under the copy message, before the answer.
    Reset();
    RemoveFromDiskette(c.missing);
    Type(kTarget);
    ASSERT_TRUE(Run().waiting);
    const std::string line = "Datei \"A:\\" + std::string(c.missing) + "\" fehlt auf der Installations-Diskette !";
    const std::string question = "Soll die Installation trotzdem fortgesetzt werden (j/n) ? ";
    EXPECT_EQ(At(Row(5), 40, 21), "... kopiere Dateien !");
    EXPECT_EQ(Row(6), std::string(80, ' '));
    EXPECT_EQ(Row(7), "F E H L E R   !" + std::string(65, ' '));
    EXPECT_EQ(Row(8), line + std::string(80 - line.size(), ' ')) << c.missing;
    EXPECT_EQ(Row(9), question + std::string(80 - question.size(), ' '));

    Reset();
    RemoveFromDiskette(c.missing);
    Type(kTarget);
    Type(c.answers);
    Outcome outcome = Run();
    if (c.exitCode == 0) {
      ASSERT_TRUE(outcome.waiting) << c.missing;
      EXPECT_EQ(At(Row(2), 12, 41), "In der Dobrana wird der Name Ihres Hauses");
      EXPECT_FALSE(Installed(c.missing));
      EXPECT_TRUE(Installed("VERWALTU.TXT"));
    } else {
      EXPECT_EQ(outcome.exitCode, c.exitCode) << c.missing;
      // The answer echoed, two lines on.
      EXPECT_EQ(Row(9).substr(0, question.size() + 2), question + char(std::toupper(uint8_t(c.answers[0]))) + " ");
      if (c.answers.size() == 1) {
        EXPECT_EQ(Pc().CursorY(), 10);
      }
    }
  }
}

TEST_F(InstallTest, DestinationThatCannotBeCreatedIsPassedOver) {
  // Where EDITOR.EXE would go stands a directory with a file in it.
  Host().PutFile(std::string(kHome) + "/DOBRANA/EDITOR.EXE/x", "x");
  Type("CDOBRANA\rJ");  // the directory exists: no creation question
  ASSERT_TRUE(Run().waiting);
  EXPECT_EQ(At(Row(2), 12, 41), "In der Dobrana wird der Name Ihres Hauses");
  EXPECT_EQ(Host().FileContents(std::string(kHome) + "/DOBRANA/EDITOR.EXE/x"), "x");
  EXPECT_EQ(Installed("DRUCKEN.EXE"), "bytes of DRUCKEN.EXE");
  EXPECT_EQ(Installed("ADR2W.TXT"), "bytes of ADR2WORD.STR");
}

TEST_F(InstallTest, HouseNameIsConfirmedCentred) {
  ASSERT_TRUE(RunWith(std::string(kTarget) + "Haus Seeblick\r"));
  EXPECT_EQ(At(Row(5), 16, 33), "Ihre Dobrana soll unter dem Namen");
  EXPECT_EQ(Row(8), std::string(33, ' ') + "Haus Seeblick" + std::string(34, ' '));  // from column 40 - 13 div 2
  EXPECT_EQ(At(Row(11), 37, 7), "laufen.");
  EXPECT_EQ(At(Row(18), 31, 19), "Ist dies korrekt ? ");

  // "N": the name again, on its dots; at most 29 characters are taken.
  ASSERT_TRUE(RunWith(std::string(kTarget) + "Haus Seeblick\rN"));
  EXPECT_EQ(At(Row(6), 10, 61), "Bitte geben Sie den Namen ein, der dort benutzt werden soll !");
  EXPECT_EQ(At(Row(8), 25, 30), Dots(30));
  ASSERT_TRUE(RunWith(std::string(kTarget) + "Haus Seeblick\rN" + std::string(31, 'x') + "\r"));
  EXPECT_EQ(Row(8), std::string(25, ' ') + std::string(29, 'x') + std::string(26, ' '));
}

TEST_F(InstallTest, CodewordsMustMatchAndAreTypedBlind) {
  const std::string toCodeword = std::string(kTarget) + "Haus\rJ";
  // Backspace takes a character back and puts its dot again; nothing is shown but stars.
  ASSERT_TRUE(RunWith(toCodeword + "\x08" "ab\x08" "c"));
  EXPECT_EQ(At(Row(2), 1, 63), "Geben Sie das Codewort ein, das die Kundendaten sch\x81tzen soll !");
  EXPECT_EQ(At(Row(5), 25, 30), "**" + Dots(28));
  EXPECT_EQ(Pc().CursorX(), 26);
  ASSERT_TRUE(RunWith(toCodeword + std::string(31, 'k')));
  EXPECT_EQ(At(Row(5), 25, 31), std::string(29, '*') + ". ");

  ASSERT_TRUE(RunWith(toCodeword + "Geheim\r"));
  EXPECT_EQ(At(Row(12), 7, 65), "Wiederholen Sie bitte zur Sicherheit die Eingabe des Codewortes !");
  EXPECT_EQ(At(Row(15), 25, 30), Dots(30));

  ASSERT_TRUE(RunWith(toCodeword + "Geheim\rGeheIm\r"));
  EXPECT_EQ(At(Row(8), 19, 42), "Die beiden Eingaben sind nicht identisch !");
  EXPECT_EQ(At(Row(12), 18, 44), "Bitte geben Sie das Code-Wort nochmals ein !");
  // Only Return goes on, to both entries afresh.
  ASSERT_TRUE(RunWith(toCodeword + "Geheim\rGeheIm\rx"));
  EXPECT_EQ(At(Row(8), 19, 42), "Die beiden Eingaben sind nicht identisch !");
  ASSERT_TRUE(RunWith(toCodeword + "Geheim\rGeheIm\rx\r"));
  EXPECT_EQ(At(Row(5), 25, 30), Dots(30));
  ASSERT_TRUE(RunWith(toCodeword + "Geheim\rGeheIm\r\rGeheim\rGeheim\r"));
  EXPECT_EQ(At(Row(4), 2, 61), "Wieviele Appartements soll das Programm verwalten (1 -> 9) ? ");
}

TEST_F(InstallTest, NumberOfFlatsIsADigitFromOneToNine) {
  const std::string toFlats = std::string(kTarget) + "Haus\rJ\r\r";
  ASSERT_TRUE(RunWith(toFlats + "0a"));
  EXPECT_EQ(Row(4), " Wieviele Appartements soll das Programm verwalten (1 -> 9) ? " + std::string(18, ' '));
  ASSERT_TRUE(RunWith(toFlats + "0a4"));
  EXPECT_EQ(At(Row(4), 7, 52), "Durch die Dobrana sollen 4 Wohnungen betreut werden.");
  EXPECT_EQ(At(Row(18), 31, 19), "Ist dies korrekt ? ");
  ASSERT_TRUE(RunWith(toFlats + "4N"));
  EXPECT_EQ(At(Row(4), 2, 61), "Wieviele Appartements soll das Programm verwalten (1 -> 9) ? ");
}

TEST_F(InstallTest, InstallationWritesTheFilesAndTheFirstConfiguration) {
  const std::string longest = "Ferien am See mit Blick 1997!";  // 29 characters: scrambled whole
  Type(kTarget);
  Type(AnswersAfterTheCopy("Haus Seeblick", longest));
  Outcome outcome = Run();
  ASSERT_EQ(outcome.exitCode, 0);

  for (std::string_view name : install::kProgramFiles)
    EXPECT_EQ(Installed(name), "bytes of " + std::string(name)) << name;
  EXPECT_EQ(Installed("ADR2W.TXT"), "bytes of ADR2WORD.STR");
  for (std::string_view name : install::kSampleFiles) EXPECT_EQ(Installed(name), "bytes of " + std::string(name));

  std::string expected;
  expected += char(29 + formats::kCodewordScrambleOffset);
  for (size_t i = 0; i < longest.size(); ++i)
    expected += char(uint8_t(longest[i]) - uint8_t(i == 0 ? 29 : longest[i - 1]) + formats::kCodewordScrambleOffset);
  expected += char(13) + std::string("Haus Seeblick") + std::string(16, '\0');
  expected += std::string("\xCD\x07", 2);       // 1997, the year of the system date
  // Flats; flags: printed by the program, mouse cursor automatic, amounts in euro; deposit;
  // termination code.
  expected += std::string("\x04\x49\0\0\0", 5);
  expected += '\0' + std::string(39, ' ');      // no external editor
  EXPECT_EQ(Installed("DOBRANA.KNF"), expected);
  EXPECT_FALSE(Installed("DOBRANA.ALT"));

  const char* lines[] = {
      "Die Installation der Dobrana ist jetzt beendet !",
      "",
      "Um das Programm jetzt zu starten, geben Sie an der DOS-Eingabeaufforderung",
      "          DOBRANA  <<Return>>",
      "ein.",
      "",
      "Um das Programm bei einem sp\x84teren Aufruf zu starten geben tippen Sie:",
      "          C:  <<Return>>",
      "          CD \\DOBRANA  <<Return>>",
      "          DOBRANA  <<Return>>",
      "",
      "Als Erstes tragen Sie Ihren Absender in die Briefvorlagen ein:",
      "          EDITOR absender  <<Return>>",
      "(Anschrift, Telefon, E-Mail, Bankverbindung und Steuernummer).",
      "",
  };
  for (int y = 1; y <= 15; ++y) {
    std::string line = lines[y - 1];
    EXPECT_EQ(Row(y), line + std::string(80 - line.size(), ' '));
  }
}

// A house that another program writes gets nothing: the installer ends with the refusal before
// its first copy, whether it found the directory or made it.
TEST_F(InstallTest, HouseInUseIsRefusedBeforeAnythingIsWritten) {
  const std::string target = std::string(kHome) + "/DOBRANA";
  const std::string refusal = "Das Datenverzeichnis " + target + " wird gerade von DOBRANA benutzt (Prozess 4711).\n";
  for (bool existing : {false, true}) {
    Reset();
    if (existing) Host().MakeDirectories(target);
    Host().housesInUse[target] = refusal;
    Type(existing ? "CDOBRANA\rJ" : kTarget);
    try {
      Pc().RunUntilInputWait([&] { install::Install(Pc().machine); });
      ADD_FAILURE() << "the installer went on";
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(exit.code, house::kExitHouseInUse);
      EXPECT_EQ(exit.message, "Das Datenverzeichnis " + target + " wird gerade von DOBRANA benutzt (Prozess 4711).\r\n");
    }
    EXPECT_TRUE(Host().Stat(target)->directory) << existing;
    EXPECT_TRUE(Host().List(target).empty()) << existing;
    EXPECT_TRUE(Host().lockedHouses.empty());
  }
  Reset();
  Type(kTarget);
  Type(AnswersAfterTheCopy());
  ASSERT_EQ(Run().exitCode, 0);
  EXPECT_EQ(Host().lockedHouses, std::vector<std::string>{target + " INSTALL"});
}

TEST_F(InstallTest, InstalledHouseStartsWithItsCodewordOrAnEmptyOne) {
  for (const std::string& codeword : {std::string("Ferien am See mit Blick 1997!"), std::string()}) {
    Reset();
    RemoveFromDiskette("DRUCKER.KNF");  // the stand-in bytes are no printer settings
    Type(kTarget);
    Type(AnswersAfterTheCopy("Haus Seeblick", codeword));
    ASSERT_EQ(Run().exitCode, 0);

    for (bool typedRight : {true, false}) {
      Host().SetWorkingDirectory(std::string(kHome) + "/DOBRANA");
      pc::testing::ScriptedPc dobranaPc(pc::HardwareProfile::FromHost(Host()), Host());
      dobranaPc.Type(typedRight ? codeword : codeword + "x");
      dobranaPc.Key(13);
      dobrana::Dobrana d(dobranaPc.machine);
      try {
        dobranaPc.RunUntilInputWait([&] {
          StartUp(d);
          WelcomeScreen(d.tk, d.programSettings(), d.session());
        });
      } catch (const pc::ProgramExit& exit) {
        FAIL() << exit.code << " " << exit.message << dobranaPc.machine.TakeStandardOutput();
      }
      EXPECT_EQ(d.configuration.houseName, "Haus Seeblick");
      EXPECT_EQ(d.configuration.numberOfFlats, 4);
      EXPECT_EQ(d.codewordAccepted, typedRight) << codeword;
      Host().SetWorkingDirectory(kDiskette);
    }
  }
}

TEST_F(InstallTest, EarlierInstallationKeepsItsConfigurationAndItsOwnFiles) {
  const std::string dir = std::string(kHome) + "/DOBRANA";
  Host().PutFile(dir + "/DOBRANA.KNF", std::string(107, 'k'));
  Host().PutFile(dir + "/RESERV.APT", "my own letter");
  Host().PutFile(dir + "/ADRESSEN.DAT", "my customers");
  Type("CDOBRANA\rJ");
  Type(AnswersAfterTheCopy());
  ASSERT_EQ(Run().exitCode, 0);
  EXPECT_EQ(Installed("DOBRANA.ALT"), std::string(107, 'k'));
  EXPECT_EQ(Installed("DOBRANA.KNF")->size(), 107u);
  EXPECT_NE(Installed("DOBRANA.KNF"), std::string(107, 'k'));
  EXPECT_EQ(Installed("RESERV.APT"), "my own letter");
  EXPECT_EQ(Installed("RESBEST.APT"), "bytes of RESBEST.APT");
  EXPECT_EQ(Installed("ADRESSEN.DAT"), "my customers");
  EXPECT_EQ(Installed("DOBRANA.EXE"), "bytes of DOBRANA.EXE");
  EXPECT_EQ(At(Row(12), 1, 55), "Die bisherige DOBRANA.KNF ist als DOBRANA.ALT erhalten.");
}

// The sample letters reckon in the house's currency and carry the house name typed; letters of
// the owner's own stay as they are.
TEST_F(InstallTest, SampleLettersInTheHousesCurrencyWithItsName) {
  auto letter = [](std::string_view text) {
    formats::LetterTemplate t;
    t.body[0] = "\x9D" + formats::EncodeSenderField(formats::sender::kHouse, "[Haus]") + "\x9C";
    t.body[1] = formats::EncodeSenderField(formats::sender::kStreet, "[Stra\xE1" "e]");
    t.body[2] = std::string(text);
    return formats::EncodeTemplate(t);
  };
  struct Case {
    const char* what;
    std::optional<uint8_t> oldFlags;
    const char* reckons;
  };
  for (const Case& c : {Case{"new house", std::nullopt, "Euro"}, Case{"DM house", uint8_t(0x09), "DM"},
                        Case{"euro house", uint8_t(0x49), "Euro"}}) {
    Reset();
    for (std::string_view name : {"RESERV.APT", "RECHNUNG.APT"}) {
      Host().PutFile(std::string(kDiskette) + "/" + std::string(name), letter("Euro"));
      Host().PutFile(std::string(kDiskette) + "/DM/" + std::string(name), letter("DM"));
    }
    Host().Remove(std::string(kDiskette) + "/RESBEST.APT");
    const std::string dir = std::string(kHome) + "/DOBRANA";
    Host().MakeDirectories(dir);
    Host().PutFile(dir + "/RECHNUNG.APT", "the owner's own invoice");
    if (c.oldFlags) {
      std::string old(107, '\0');
      old[63] = char(*c.oldFlags);
      Host().PutFile(dir + "/DOBRANA.KNF", old);
    }
    Type("CDOBRANA\rJ");
    Type(AnswersAfterTheCopy("Pension M\x94we"));
    ASSERT_EQ(Run().exitCode, 0) << c.what;
    formats::TemplateDecoding reserv = formats::DecodeTemplate(Installed("RESERV.APT").value_or(""));
    ASSERT_EQ(reserv.error, formats::TemplateError::kNone) << c.what;
    EXPECT_EQ(reserv.letterTemplate.body[0],
              "\x9D" + formats::EncodeSenderField(formats::sender::kHouse, "Pension M\x94we") + "\x9C")
        << c.what;
    EXPECT_EQ(reserv.letterTemplate.body[1], formats::EncodeSenderField(formats::sender::kStreet, "[Stra\xE1" "e]"));
    EXPECT_EQ(reserv.letterTemplate.body[2], c.reckons) << c.what;
    EXPECT_EQ(Installed("RECHNUNG.APT"), "the owner's own invoice") << c.what;
    EXPECT_FALSE(Installed("RESBEST.APT")) << c.what;
  }
}

// The amounts in the directory's data files stay in the currency they were stored in: a house
// kept in DM stays in DM, one in euro (and a directory without a configuration) is in euro. Only
// the currency bit is taken over; the other options are those of a new house.
TEST_F(InstallTest, EarlierConfigurationGivesTheNewOneItsCurrency) {
  struct Case {
    const char* what;
    std::optional<uint8_t> oldFlags;  // none: no DOBRANA.KNF before
    size_t oldSize;
    uint8_t newFlags;
  };
  for (const Case& c : {Case{"DM house", uint8_t(0x3B), 107, 0x09}, Case{"euro house", uint8_t(0x40), 107, 0x49},
                        Case{"too short to say", std::nullopt, 63, 0x49}, Case{"none", std::nullopt, 0, 0x49}}) {
    Reset();
    const std::string dir = std::string(kHome) + "/DOBRANA";
    Host().MakeDirectories(dir);
    if (c.oldSize > 0) {
      std::string old(c.oldSize, '\0');
      if (c.oldFlags) old[63] = char(*c.oldFlags);
      Host().PutFile(dir + "/DOBRANA.KNF", old);
    }
    Type("CDOBRANA\rJ");
    Type(AnswersAfterTheCopy());
    ASSERT_EQ(Run().exitCode, 0) << c.what;
    std::optional<std::string> knf = Installed("DOBRANA.KNF");
    ASSERT_TRUE(knf && knf->size() == 107) << c.what;
    EXPECT_EQ(uint8_t((*knf)[63]), c.newFlags) << c.what;
    EXPECT_EQ(Installed("DOBRANA.ALT").has_value(), c.oldSize > 0) << c.what;
  }
}

// A run killed while it copied left its temporary files; the next one clears those of the files it
// writes, and nothing else.
TEST_F(InstallTest, LeftoversOfAKilledInstallationGo) {
  const std::string dir = std::string(kHome) + "/DOBRANA/";
  Host().MakeDirectories(dir);
  Host().PutFile(dir + "DOBRANA.KNF", std::string(107, 'k'));
  const char* leftovers[] = {"DOBRANA.ALT.NEW", "DOBRANA.KNF.NEW", "DOBRANA.EXE.NEW-a8Xk2Q", "SETUP.TXT.NEW"};
  for (const char* name : leftovers) Host().PutFile(dir + name, "half");
  Host().PutFile(dir + "DOBRANA.KNF.alt", "the owner's own");
  Type("CDOBRANA\rJ");
  Type(AnswersAfterTheCopy());
  ASSERT_EQ(Run().exitCode, 0);
  for (const char* name : leftovers) EXPECT_FALSE(Installed(name)) << name;
  EXPECT_EQ(Installed("DOBRANA.KNF.alt"), "the owner's own");
  EXPECT_EQ(Installed("DOBRANA.ALT"), std::string(107, 'k'));
  EXPECT_EQ(Installed("DOBRANA.EXE"), "bytes of DOBRANA.EXE");
}

}  // namespace
