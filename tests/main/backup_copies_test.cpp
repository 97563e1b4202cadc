// Menu entry 5: what the overview lists, which copies are made where, and that a copy that fails
// or is cut off leaves the previous backup whole.
#include <filesystem>
#include <string>
#include <vector>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "dobrana_fixture.h"
#include "main/file_copy.h"
#include "reservations/reservation_list.h"

namespace dobrana::testing {
namespace {

class BackupTest : public DobranaTest {
 protected:
  void SetUp() override {
    DobranaTest::SetUp();
    stick_ = directory_ + "/stick";
    std::filesystem::create_directory(stick_);
  }
  // An address file with one customer, a stay and, for the protected set, a year-end record.
  void DataFiles(const std::string& addresses, const std::string& stays, const std::string& yearEnd) {
    addresses::AddressFile file(Files(), addresses);
    ASSERT_TRUE(file.Init());
    addresses::AddressRecord customer;
    customer.surname = "Mustermann";
    customer.firstName = "Hans";
    customer.salutationCode = '1';
    addresses::FileEntry entry;
    ASSERT_TRUE(addresses::PackAddress(customer, entry));
    ASSERT_TRUE(file.AddEntry(entry));
    if (!stays.empty()) {
      reservations::ReservationList list;
      auto record = std::make_unique<reservations::ReservationRecord>();
      record->flat = '1';
      record->arrival = toolkit::DateRecord{1, 7, 0, 1997};
      record->departure = toolkit::DateRecord{8, 7, 0, 1997};
      reservations::InsertSorted(list, std::move(record), 1997);
      reservations::SaveReservations(Files(), list, stays);
    }
    if (!yearEnd.empty()) WriteFile(yearEnd, std::string(55, 'J'));
  }
  // Starts with the codeword, opens the backups and types `keys`; "|" waits for the next screen.
  Outcome Backup(std::string_view codeword, std::string_view keys) {
    WriteConfigurationFile(House());
    Pc().MoveMouse(79, 0);
    Pc().Type(codeword);
    Pc().Key(13);
    Pc().Later();
    Pc().Key('5');
    for (char c : keys) c == '|' ? Pc().Later() : Pc().Key(uint8_t(c));
    return Run();
  }
  std::string Screen(int from, int to) {
    std::string text;
    for (int y = from; y <= to; ++y) text += Row(y) + "\n";
    return text;
  }
  std::string stick_;
};

TEST_F(BackupTest, OverviewOfTheProtectedAndThePublicSet) {
  DataFiles("ADRESSEN.DAT", "LISTEN.DAT", "JEAR.DAT");
  ASSERT_TRUE(Backup("Geheim", "|").waiting);
  // A centred window 61 wide: interior from column 10.
  EXPECT_EQ(Row(3).substr(10, 52), "Sicherungs-Kopien folgender Dateien werden erstellt.");
  EXPECT_EQ(Row(5).substr(10, 35), "- LISTEN.DAT     Reservierungsdaten");
  EXPECT_EQ(Row(6).substr(10, 31), "- ADRESSEN.DAT   Kundenadressen");
  EXPECT_EQ(Row(7).substr(10, 50), "- JEAR.DAT       Daten f\x81r die Jahresendabrechnung");
  EXPECT_EQ(Row(9).substr(32, 17), "A C H T U N G   !");      // the warning one row lower
  EXPECT_EQ(Row(18).substr(20, 44), "erstellt werden. Soll dies geschehen (j/n) ?");
  EXPECT_EQ(Pc().CursorX(), 65);
  EXPECT_EQ(Pc().CursorY(), 18);
  pc_.reset();

  // The public set: no "N" in the names, no year-end file even when one is there.
  DataFiles("ADRESSE.DAT", "", "JEAR.DAT");
  ASSERT_TRUE(Backup("falsch", "|").waiting);
  EXPECT_EQ(Row(5).substr(10, 47), "- LISTE.DAT      z.Zt. leer, wird nicht kopiert");
  EXPECT_EQ(Row(6).substr(10, 31), "- ADRESSE.DAT    Kundenadressen");
  EXPECT_EQ(Row(8).substr(32, 17), "A C H T U N G   !");
  EXPECT_EQ(Screen(0, 24).find("JEAR"), std::string::npos);
}

TEST_F(BackupTest, OnlyTheHardDiskWithoutTheDiskette) {
  DataFiles("ADRESSEN.DAT", "LISTEN.DAT", "JEAR.DAT");
  WriteFile("LISTEN.RES", "an old backup");
  ASSERT_TRUE(Backup("Geheim", "|n").waiting);
  for (std::string name : {"ADRESSEN", "LISTEN", "JEAR"})
    EXPECT_EQ(ReadFile(name + ".RES"), ReadFile(name + ".DAT")) << name;
  EXPECT_TRUE(std::filesystem::is_empty(stick_));
  // Back in the menu, whose title no longer blinks.
  EXPECT_EQ(Row(18).substr(45, 20), "Sicherungskopien (5)");
  EXPECT_EQ(Attr(45, 18), 0x1A);
  pc_.reset();

  // Without a reservation file nothing of it is copied.
  std::filesystem::remove(Path("LISTEN.DAT"));
  std::filesystem::remove(Path("LISTEN.RES"));
  ASSERT_TRUE(Backup("Geheim", "|n").waiting);
  EXPECT_FALSE(std::filesystem::exists(Path("LISTEN.RES")));
  EXPECT_TRUE(std::filesystem::exists(Path("ADRESSEN.RES")));
}

TEST_F(BackupTest, DisketteCopiesThenTheHardDisk) {
  profile_.drives['A'] = stick_;
  DataFiles("ADRESSE.DAT", "LISTE.DAT", "");
  // The address file is opened again after its copy: the screen after it still finds the customer.
  ASSERT_TRUE(Backup("falsch", "|j|a|\r|1").waiting);
  for (std::string name : {"ADRESSE.DAT", "LISTE.DAT"})
    EXPECT_EQ(ReadFile("stick/" + name), ReadFile(name)) << name;
  EXPECT_EQ(ReadFile("ADRESSE.RES"), ReadFile("ADRESSE.DAT"));
  EXPECT_EQ(Row(0).substr(0, 14), "  1 Mustermann");
  EXPECT_EQ(Row(2).substr(37, 10), "Mustermann");
}

TEST_F(BackupTest, DriveWithoutRoomIsSkipped) {
  // B: is not configured: it has no space at all.
  DataFiles("ADRESSE.DAT", "LISTE.DAT", "");
  ASSERT_TRUE(Backup("falsch", "|j|b|\r").waiting);
  const std::string screen = Screen(18, 22);
  EXPECT_NE(screen.find("In Laufwerk \"B:\" ist keine Diskette mit ausreichend freiem Speicherplatz !"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Die Sicherung auf diesem Laufwerk wurde unterbrochen."), std::string::npos);
}

TEST_F(BackupTest, WriteProtectedDisketteIsTriedTwiceThenOnlyTheHardDisk) {
  // A drive whose directory cannot take files: a file stands where it should be.
  WriteFile("not-a-directory", "x");
  profile_.drives['A'] = Path("not-a-directory");
  DataFiles("ADRESSE.DAT", "LISTE.DAT", "");
  ASSERT_TRUE(Backup("falsch", "|j|a|\r").waiting);
  EXPECT_EQ(Row(14).substr(5, 49), "Wahrscheinlich ist die Diskette schreibgesch\x81tzt.");
  pc_.reset();
  ASSERT_TRUE(Backup("falsch", "|j|a|\r| ").waiting);
  EXPECT_EQ(Row(13).substr(5, 49), "Sichern auf Laufwerk \"A:\" ist erneut gescheitert:");
  EXPECT_EQ(Row(14).substr(5, 67), "Die Sicherungskopien werden nur auf der Festplatte erstellt werden.");
  pc_.reset();
  ASSERT_TRUE(Backup("falsch", "|j|a|\r| | ").waiting);
  EXPECT_EQ(ReadFile("ADRESSE.RES"), ReadFile("ADRESSE.DAT"));
  EXPECT_EQ(ReadFile("LISTE.RES"), ReadFile("LISTE.DAT"));
}

TEST_F(BackupTest, FailedOrCutOffCopyLeavesThePreviousBackupWhole) {
  DataFiles("ADRESSE.DAT", "LISTE.DAT", "");
  WriteFile("ADRESSE.RES", "the backup of yesterday");
  WriteConfigurationFile(House());
  Pc().MoveMouse(79, 0);
  Pc().Key(13);
  Pc().Later();
  Pc().Key('5');
  Pc().LaterDo([&] { disk_.FailWrite(1, ENOSPC); });
  Pc().Key('n');
  ASSERT_TRUE(Run().waiting);
  EXPECT_NE(Screen(7, 10).find("Fehler beim Sichern von ADRESSE.DAT"), std::string::npos) << Screen(7, 10);
  EXPECT_NE(Screen(7, 10).find("im aktuellen Verzeichnis."), std::string::npos);
  EXPECT_EQ(ReadFile("ADRESSE.RES"), "the backup of yesterday");
  pc_.reset();

  WriteConfigurationFile(House());
  Pc().MoveMouse(79, 0);
  Pc().Key(13);
  Pc().Later();
  Pc().Key('5');
  Pc().LaterDo([&] { disk_.KillAtWrite(1); });
  Pc().Key('n');
  EXPECT_THROW(Run(), pc::testing::Killed);
  EXPECT_EQ(ReadFile("ADRESSE.RES"), "the backup of yesterday");
}

// A backup is written under a name nobody can plant anything at: a link at the fixed temporary
// name of earlier versions is not followed, and what killed runs left beside a backup goes.
TEST_F(BackupTest, ALinkAtTheTemporaryNameIsNotFollowedAndLeftoversGo) {
  namespace fs = std::filesystem;
  DataFiles("ADRESSEN.DAT", "LISTEN.DAT", "JEAR.DAT");
  WriteFile("stick/victim", "not yours");
  fs::create_symlink(stick_ + "/victim", Path("LISTEN.RES.NEW"));
  WriteFile("ADRESSEN.RES.NEW-a8Xk2Q", "half a copy");
  WriteFile("JEAR.RES.NEW", "half a copy");
  WriteFile("JEAR.RES.alt", "the owner's own");
  ASSERT_TRUE(Backup("Geheim", "|n").waiting);
  EXPECT_EQ(ReadFile("stick/victim"), "not yours");
  for (std::string name : {"ADRESSEN", "LISTEN", "JEAR"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path(name + ".RES")))) << name;
    EXPECT_EQ(ReadFile(name + ".RES"), ReadFile(name + ".DAT")) << name;
  }
  std::vector<std::string> temporaries;
  for (const auto& entry : fs::directory_iterator(directory_)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".NEW") != std::string::npos) temporaries.push_back(name);
  }
  EXPECT_EQ(temporaries, std::vector<std::string>{});
  EXPECT_EQ(ReadFile("JEAR.RES.alt"), "the owner's own");
}

// A backup that is a link (to a stick, say) is treated as the data files are: the link stays and
// the file it leads to becomes the new copy. A link that leads nowhere is reported and left alone.
TEST_F(BackupTest, ABackupThatIsALinkIsReplacedWhereItLeads) {
  namespace fs = std::filesystem;
  DataFiles("ADRESSEN.DAT", "LISTEN.DAT", "JEAR.DAT");
  WriteFile("stick/LISTEN.RES", "an old backup");
  fs::create_symlink(stick_ + "/LISTEN.RES", Path("LISTEN.RES"));
  fs::create_symlink(directory_ + "/gone/JEAR.RES", Path("JEAR.RES"));
  ASSERT_TRUE(Backup("Geheim", "|n").waiting);
  EXPECT_TRUE(fs::is_symlink(Path("LISTEN.RES")));
  EXPECT_EQ(ReadFile("stick/LISTEN.RES"), ReadFile("LISTEN.DAT"));
  EXPECT_EQ(ReadFile("ADRESSEN.RES"), ReadFile("ADRESSEN.DAT"));
  EXPECT_NE(Screen(7, 10).find("Fehler beim Sichern von JEAR.DAT"), std::string::npos) << Screen(7, 10);
  EXPECT_TRUE(fs::is_symlink(Path("JEAR.RES")));
  EXPECT_FALSE(fs::exists(Path("gone")));
}

TEST_F(BackupTest, AnEmptyFileDoesNotExist) {
  WriteFile("LEER.DAT", "");
  WriteFile("VOLL.DAT", "x");
  EXPECT_FALSE(FileExists(Files(), "LEER.DAT"));
  EXPECT_FALSE(FileExists(Files(), "FEHLT.DAT"));
  EXPECT_TRUE(FileExists(Files(), "VOLL.DAT"));
  EXPECT_TRUE(FileExists(Files(), "voll.dat"));
}

}  // namespace
}  // namespace dobrana::testing
