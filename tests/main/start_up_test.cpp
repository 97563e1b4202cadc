// The start of DOBRANA: its failures, the welcome screen and the codeword.
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "addresses/address_file.h"
#include "formats/fields.h"
#include "formats/printer_configuration_format.h"
#include "formats/reservation_format.h"
#include "house/house_lock.h"
#include "dobrana_fixture.h"
#include "main/demo_data.h"
#include "pc/dos_files.h"
#include "toolkit/printer.h"

namespace dobrana::testing {
namespace {

// Starts the program on a simulated PC and checks how it fails, greets, reads the codeword and
// opens its data files. The tests put files into a data directory and queue keys and screen probes
// beforehand, because a run goes on by itself until it ends or finds no more input. Some call
// Run() and judge its outcome; others hold their own Dobrana, so that its fields can still be read
// afterwards. The PC keeps its screen and keys until pc_.reset(), so a loop over cases resets it
// between runs, and changes to profile_ come before the PC is first used.
constexpr uint8_t kWhiteOnRed = 0x4F, kWhiteOnBlue = 0x1F, kLightRedOnBlue = 0x1C, kGreyOnBlue = 0x17;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class StartUpTest : public DobranaTest {};

// An empty DOBRANA.KNF is there, only of no use: it is said so, with the same way out.
TEST_F(StartUpTest, WithoutConfigurationEndsWithError1NamingTheDirectory) {
  // The pass without a file has to come first, since the second one leaves an empty DOBRANA.KNF
  // behind in the same directory.
  for (bool empty : {false, true}) {
    if (empty) WriteFile("DOBRANA.KNF", "");
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.exit);
    EXPECT_EQ(outcome.exit->code, 1);
    EXPECT_EQ(outcome.exit->message,
              std::string("\r\nW A R N I N G   !\r\n") +
              (empty ? "ERROR 1:  The configuration-file \"DOBRANA.KNF\" is empty !\r\n"
                     : "ERROR 1:  The configuration-file \"DOBRANA.KNF\" could not be found !\r\n") +
              "The Dobrana cannot be run like this !\r\n\r\n"
              "Unless you have a backup of this file in some other directory, recovery\r\n"
              "from this error is only possible by installing the progr\r\n"
              "All information regarding clients and reservation dates will be preserved\r\n"
              "though, if this new installation is done in the old directory:\r\n" +
                  std::filesystem::canonical(directory_).string() + ".\r\n");
    pc_.reset();
  }
}

TEST_F(StartUpTest, Error1NamesADirectoryWithUmlautsInItsOwnLetters) {
  // The name is given as UTF-8, where the u-umlaut is the two bytes C3 BC. The message has to show
  // it as the single byte 81, its place in the DOS character set, so a path copied through
  // unchanged would fail here.
  std::filesystem::path directory = std::filesystem::path(directory_) / "M\xC3\xBCller";
  std::filesystem::create_directory(directory);
  // The message names the current directory, so the run has to start inside the new one.
  std::filesystem::current_path(directory);
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exit->code, 1);
  const std::string shown = std::filesystem::canonical(directory_).string() + "/M\x81ller.\r\n";
  // Without this check a message shorter than the expected ending would make the unsigned
  // subtraction below wrap round, and substr would throw instead of the test failing with a
  // readable result.
  ASSERT_GE(outcome.exit->message.size(), shown.size());
  EXPECT_EQ(outcome.exit->message.substr(outcome.exit->message.size() - shown.size()), shown);
}

TEST_F(StartUpTest, WithoutXmsDriverEndsAtOnce) {
  WriteConfigurationFile();
  // The configuration is valid and the display is left alone, so the missing extended memory is
  // the one reason left for the run to end.
  profile_.xmsKilobytes = 0;
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exit->code, 1);
  EXPECT_EQ(outcome.exit->message, "XMS not accessible, program aborted !\r\n");
}

TEST_F(StartUpTest, WithoutColourDisplayEndsWithError2) {
  WriteConfigurationFile();
  // A monochrome card alone, in its text mode 7. SecondDisplayIsUsedWhenItIsTheColourOne has the
  // same first card and mode but adds a second adapter, and there the start succeeds.
  profile_.displays = {pc::DisplayAdapter{pc::Adapter::Hercules, pc::Monitor::Mono}};
  profile_.videoMode = 7;
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exit->code, 2);
  EXPECT_EQ(outcome.exit->message,
            "ERROR 2:  No VGA-system detected !\r\n          The Dobrana cannot be run like this !\r\n");
}

// What the screen showed before the program started, in the middle of page 0.
void MarkScreen(pc::Machine& machine) { machine.memory().Byte(0xB800, (12 * 80 + 40) * 2) = 'X'; }
// Reads the cell that MarkScreen wrote. Row 12, column 40 is cell 12 * 80 + 40 = 1000, and with
// two bytes to a cell its character is at offset 2000 of the colour text memory. 'X' means that
// nothing has drawn there, a blank that the screen was cleared.
uint8_t Mark(pc::Machine& machine) { return machine.memory().Byte(0xB800, (12 * 80 + 40) * 2); }

TEST_F(StartUpTest, IllegalTerminationCodeEndsWithError4) {
  // The 1 is the termination code, which is neither of the two values the other tests use,
  // kEndedNormally and kEndedInCriticalSection. An unknown code ends the run outright, without the
  // question that the crash marker brings.
  WriteConfigurationFile(House(), 1);
  MarkScreen(Pc().machine);
  Outcome outcome = Run();
  EXPECT_EQ(Mark(Pc().machine), 'X') << "the screen is left as it was";
  ASSERT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exit->code, 4);
  EXPECT_EQ(outcome.exit->message,
            "ERROR 4:  Illegal termination code in \"DOBRANA.KNF\" !\r\n          Program aborted !\r\n");
  // The text travels in the exit message only. The crash warning differs: it goes to standard
  // output, because the run may continue after it.
  EXPECT_EQ(outcome.standardOutput, "");
}

// A second writer of the house is refused before anything else: before the crash marker of the
// run that holds it is read (it would show as ERROR 3) and before the screen is touched.
TEST_F(StartUpTest, HouseInUseIsRefusedBeforeAnythingIsReadOrShown) {
  for (bool withMarker : {false, true}) {
    WriteConfigurationFile(House(), withMarker ? kEndedInCriticalSection : kEndedNormally);
    const std::string before = ReadFile("DOBRANA.KNF");
    // The lock is taken by this same process under another program's name, which is why the
    // message below is expected to carry getpid(). It has to stay in scope until Run() has
    // returned; it is given up at the end of the loop body, so that the next pass can take it
    // again.
    auto other = house::HouseLock::Take(directory_, "INSTALL");
    ASSERT_EQ(other.outcome(), house::HouseLock::Outcome::Held);
    MarkScreen(Pc().machine);
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.exit);
    EXPECT_EQ(outcome.exit->code, house::kExitHouseInUse);
    const std::string& message = outcome.exit->message;
    // A match at position 0 makes this a test of how the message begins. The expected text stops
    // after "seit " because the time that follows differs from run to run.
    EXPECT_EQ(message.rfind("Das Datenverzeichnis " + directory_ + " wird gerade von INSTALL benutzt (Prozess " +
                                std::to_string(getpid()) + ", seit ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("\r\nEs darf immer nur ein Programm die Daten eines Hauses \x84ndern."), std::string::npos)
        << message;
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(Mark(Pc().machine), 'X') << "nothing of the screen is drawn";
    // A refused run must not write either: the marker in the file belongs to the program that
    // holds the house.
    EXPECT_EQ(ReadFile("DOBRANA.KNF"), before);
    pc_.reset();
  }
}

TEST_F(StartUpTest, RunHoldsTheHouseUntilItEnds) {
  WriteConfigurationFile();
  Outcome outcome = Run();
  // The run has stopped at the codeword and is still alive, so its lock must still be held. The
  // second attempt comes from the same process and is refused all the same.
  ASSERT_TRUE(outcome.waiting);
  auto second = house::HouseLock::Take(directory_, "DOBRANA");
  EXPECT_EQ(second.outcome(), house::HouseLock::Outcome::InUse);
  EXPECT_EQ(second.holder().program, "DOBRANA");
}

TEST_F(StartUpTest, CrashMarkerWarnsAndOnlyLowerCaseCContinues) {
  struct Case {
    uint8_t character;
    bool continues;
  };
  // Return is among the cases so that a habitual key press cannot carry the user past the warning;
  // it ends the program just as the capital C does.
  for (Case c : {Case{'c', true}, Case{'C', false}, Case{13, false}}) {
    WriteConfigurationFile(House(), kEndedInCriticalSection);
    Pc().Key(c.character);
    MarkScreen(Pc().machine);
    Outcome outcome = Run();
    // Checked only where the run ends at the warning. After 'c' the welcome screen is drawn on the
    // same page, so a missing mark would no longer show who removed it.
    if (!c.continues) {
      EXPECT_EQ(Mark(Pc().machine), ' ') << "the warning clears the screen first";
    }
    EXPECT_NE(outcome.standardOutput.find("ERROR 3:  Possible severe inconsistency in the data files !\r\n"),
              std::string::npos);
    // The warning has to be the very first output, hence the match at position 0; the ERROR 3 line
    // may stand anywhere after it.
    EXPECT_EQ(outcome.standardOutput.rfind("\r\nW A R N I N G   !\r\n", 0), 0u);
    if (c.continues) {
      EXPECT_TRUE(outcome.waiting) << "waits for the codeword";
      EXPECT_EQ(Row(1), RowOf({{1, "Willkommen in der"}}));
      // Continuing leaves the marker for the next start.
      EXPECT_EQ(uint8_t(ReadFile("DOBRANA.KNF")[66]), 255);
    } else {
      ASSERT_TRUE(outcome.exit) << int(c.character);
      EXPECT_EQ(outcome.exit->code, 3);
    }
    pc_.reset();
  }
}

TEST_F(StartUpTest, UnreadableFilesEndWithTheirRuntimeError) {
  struct Case {
    const char* file;
    std::string bytes;
  };
  // A hundred bytes reach past the termination code at offset 66 but not to the end of the record.
  // The file is therefore neither missing nor empty, which would be ERROR 1, and the read itself
  // has to fail.
  std::string shortKnf = std::string(100, '\0');
  const Case cases[] = {
      {"DOBRANA.KNF", shortKnf},
      {"DRUCKER.KNF", std::string(formats::kActivePrinterOffset, '\0')},  // one byte short of the active printer
  };
  for (const Case& c : cases) {
    // Written anew in each pass: the first case then overwrites it with the short file, while the
    // second needs it whole so that the start gets as far as DRUCKER.KNF.
    WriteConfigurationFile();
    WriteFile(c.file, c.bytes);
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.exit) << c.file;
    EXPECT_EQ(outcome.exit->code, pc::kDiskReadError) << c.file;
    EXPECT_EQ(outcome.exit->message.rfind("Runtime error 100 ", 0), 0u) << outcome.exit->message;
    EXPECT_NE(outcome.exit->message.find(c.file), std::string::npos) << outcome.exit->message;
    // A damaged file left behind would spoil the next case, so each pass takes its own away.
    std::filesystem::remove(Path(c.file));
    pc_.reset();
  }
}

TEST_F(StartUpTest, PrinterOfTheConfigurationIsSelected) {
  profile_.printers = {pc::PrinterPort{""}, pc::PrinterPort{""}};
  WriteConfigurationFile();
  formats::PrinterConfiguration printers = formats::DefaultPrinterConfiguration();
  printers.activePrinter = 2;
  WriteFile("DRUCKER.KNF", formats::EncodePrinterConfiguration(printers));
  Configuration house = House();
  dobrana::Dobrana d(Pc().machine);
  // No key is queued, so WelcomeScreen stops at the codeword and the call returns true. The
  // printer is checked between the two steps, which shows that StartUp alone selects it.
  EXPECT_TRUE(Pc().RunUntilInputWait([&] {
    StartUp(d);
    EXPECT_EQ(toolkit::CurrentPrinter(d.tk), 2);
    WelcomeScreen(d.tk, d.programSettings(), d.session());
  }));
}

TEST_F(StartUpTest, AddressFileWithTheInconsistencyMarkerIsRepairedWhenTheUserAgrees) {
  WriteConfigurationFile();
  {
    addresses::AddressFile file(Files(), "ADRESSE.DAT");
    ASSERT_TRUE(file.Init());
    // Real entries are added through AddressFile, so that the repaired file can later be compared
    // byte for byte with one the program wrote itself.
    for (std::string text : {"Meier, Hans, ", "Albrecht, Eva, "}) {
      addresses::FileEntry entry{text, 0};
      ASSERT_TRUE(file.AddEntry(entry));
    }
  }
  const std::string whole = ReadFile("ADRESSE.DAT");
  std::string marked = whole;
  // Only the first six bytes differ from the whole file. A repair that succeeds must therefore
  // give back exactly those bytes and leave the entries alone.
  marked.replace(0, 6, addresses::kInconsistencyMarker);
  std::string broken = marked;
  broken.replace(broken.size() - 4, 2, "xx");  // an identifier no slot refers to

  struct Case {
    const std::string* file;
    char answer;
    bool repaired;
  };
  // The third case agrees to a repair that cannot succeed. It has to end just like a refusal:
  // error 113, the file unchanged and no copy left beside it.
  for (Case c : {Case{&marked, 'j', true}, Case{&marked, 'n', false}, Case{&broken, 'j', false}}) {
    pc_.reset();
    // The first case leaves its copy here. If it stayed, a later copy would get the next free
    // name, as the last part of this test shows with ADRESSE.D01, and the check that no
    // ADRESSE.DEF exists would fail.
    std::filesystem::remove(Path("ADRESSE.DEF"));
    WriteFile("ADRESSE.DAT", *c.file);
    Pc().Key(13);
    Pc().Later();
    Pc().Key(uint8_t(c.answer));
    Outcome outcome = Run();
    if (c.repaired) {
      ASSERT_TRUE(outcome.waiting) << "the main menu";
      EXPECT_EQ(ReadFile("ADRESSE.DAT"), whole);
      EXPECT_EQ(ReadFile("ADRESSE.DEF"), marked) << "the refused file is kept";
      continue;
    }
    ASSERT_TRUE(outcome.exit) << c.answer;
    EXPECT_EQ(outcome.exit->code, 113);
    // The exit code is the address file's own error number plus 100: error 13 supplies the text
    // and is reported as 113.
    EXPECT_EQ(outcome.exit->message, "Addressfile error 113 during \"Init\": " +
                                         std::string(addresses::ErrorText(13)) + " !\r\nFile: " +
                                         Path("ADRESSE.DAT") + "\r\nAborting ...\r\n");
    EXPECT_EQ(ReadFile("ADRESSE.DAT"), *c.file);
    EXPECT_FALSE(std::filesystem::exists(Path("ADRESSE.DEF")));
  }
  // The question as it stands; a copy kept at an earlier repair keeps its name and bytes.
  pc_.reset();
  WriteFile("ADRESSE.DAT", marked);
  WriteFile("ADRESSE.DEF", "older");
  Pc().Key(13);
  std::vector<std::string> question;
  // The rows are collected while the question is on the screen, before the 'j' queued below
  // answers it; once the run goes on they would be drawn over.
  Pc().LaterDo([&] {
    for (int y : {9, 11, 13}) question.push_back(Row(y));
  });
  Pc().Key('j');
  ASSERT_TRUE(Run().waiting);
  ASSERT_EQ(question.size(), 3u);
  EXPECT_NE(question[0].find("Die Adressdatei ADRESSE.DAT ist bei einer \x8Enderung"), std::string::npos) << question[0];
  EXPECT_NE(question[1].find("unver\x84nderte Datei bleibt als ADRESSE.D01 erhalten."), std::string::npos) << question[1];
  EXPECT_NE(question[2].find("Soll die Adressdatei repariert werden (j/n) ?"), std::string::npos) << question[2];
  EXPECT_EQ(ReadFile("ADRESSE.DAT"), whole);
  EXPECT_EQ(ReadFile("ADRESSE.DEF"), "older");
  EXPECT_EQ(ReadFile("ADRESSE.D01"), marked);
}

// A reservation file that does not end with a whole record is kept byte for byte before the end of
// the run trims it, and the user is told where; an earlier copy is never written over.
TEST_F(StartUpTest, DamagedReservationFileIsKeptBesideItBeforeItIsTrimmed) {
  WriteConfigurationFile();
  const std::string whole = Stay("1", "Meier") + Stay("2", "Albrecht");
  // Two records of 78 bytes make 156, and the added text has 19, so the file is 175 bytes long.
  // The window has to report these same two numbers, 175 and 19.
  const std::string damaged = whole + "Rest eines Eintrags";
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string codeword, list, contents;
    Files earlier;     // copies there before the start
    std::string copy;  // where the file is kept; none for a whole file
  };
  // The copy takes the first free name, DEF and then D01. In the third case LISTE.D01 already
  // holds the same bytes, so it serves as the copy and no further one is needed. The last case is
  // a whole file and must bring neither window nor copy.
  const Case cases[] = {
      {"Geheim", "LISTEN.DAT", damaged, {}, "LISTEN.DEF"},
      {"", "LISTE.DAT", damaged, {{"LISTE.DEF", "older"}}, "LISTE.D01"},
      {"", "LISTE.DAT", damaged, {{"LISTE.DEF", "older"}, {"LISTE.D01", damaged}}, "LISTE.D01"},
      {"Geheim", "LISTEN.DAT", whole, {{"LISTEN.DEF", "older"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " " + std::to_string(c.earlier.size()));
    pc_.reset();
    // The prefix LISTE also covers LISTEN, so the lists and copies of both data sets go before the
    // next case lays out its own.
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      if (entry.path().filename().string().starts_with("LISTE")) std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : c.earlier) WriteFile(name, bytes);
    WriteFile(c.list, c.contents);
    std::vector<std::string> window;
    uint8_t textAttribute = 0;
    std::optional<std::string> listAtTheWindow, copyAtTheWindow;
    Pc().Type(c.codeword + "\r");
    Pc().LaterDo([&] {
      for (int y = 9; y <= 15; ++y) window.push_back(Row(y));
      textAttribute = Attr(12, 9);
      listAtTheWindow = ReadFile(c.list);
      // The value stays unset if the copy is not there yet, and the comparison below then fails.
      // That is how the order is proved: first the copy, then the window.
      if (!c.copy.empty() && std::filesystem::exists(Path(c.copy))) copyAtTheWindow = ReadFile(c.copy);
    });
    Pc().Key(' ');
    dobrana::Dobrana d(Pc().machine);
    ASSERT_TRUE(RunToTheMainMenu(d));
    // The trimming happens here and not at the start: saving the list writes back only the whole
    // records that were loaded.
    EndProgram(d);
    EXPECT_EQ(ReadFile(c.list), whole) << "the end of the run keeps the whole records";
    for (const auto& [name, bytes] : c.earlier) EXPECT_EQ(ReadFile(name), bytes) << name;
    if (c.copy.empty()) {
      // LISTEN.DEF is already taken in this case, so a copy made by mistake would have appeared as
      // LISTEN.D01.
      EXPECT_FALSE(std::filesystem::exists(Path("LISTEN.D01"))) << "no copy";
      EXPECT_EQ(window[0].find("Reservierungsdatei"), std::string::npos) << "no window";
      continue;
    }
    EXPECT_EQ(listAtTheWindow, damaged) << "untouched while the user reads";
    EXPECT_EQ(copyAtTheWindow, damaged) << "kept before the user is told";
    EXPECT_EQ(ReadFile(c.copy), damaged);
    // Some literals are split after \x84 because the next letter, such as the d of "digt", is also
    // a hexadecimal digit and would be read as part of the escape.
    const std::vector<std::string> expected = {
        "Die Reservierungsdatei " + c.list + " ist besch\x84" "digt: ihre",
        "L\x84nge (175 Bytes) ist kein Vielfaches von 78.",
        "Die letzten 19 Bytes sind keine ganze Reservierung und",
        "fallen beim n\x84" "chsten Speichern weg. Die unver\x84nderte",
        "Datei bleibt als " + c.copy + " erhalten.",
        "",
        "Weiter mit beliebiger Taste !",
    };
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(window[i].substr(12, expected[i].size()), expected[i]) << window[i];
    EXPECT_EQ(textAttribute, kWhiteOnRed);
  }
}

// A reservation file that is a directory is no empty list: the start says so and ends, with the
// run-time error of the read, before the list could be saved over it.
TEST_F(StartUpTest, AReservationFileThatIsADirectoryEndsTheStart) {
  WriteConfigurationFile();
  std::filesystem::create_directory(Path("LISTE.DAT"));
  std::vector<std::string> window;
  Pc().Type("\r");
  Pc().LaterDo([&] {
    for (int y = 9; y <= 14; ++y) window.push_back(Row(y).substr(10, 63));
  });
  Pc().Key(' ');
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exit->code, pc::kDiskReadError);
  EXPECT_EQ(outcome.exit->message, "Runtime error 100 during read of " + Path("LISTE.DAT") + "\r\n");
  const std::vector<std::string> expected = {
      "Die Reservierungsdatei LISTE.DAT ist ein Verzeichnis",
      "und keine Datei. Ohne sie kann die Dobrana nicht arbeiten;",
      "das Programm wird beendet, es wurde nichts ge\x84ndert.",
      "Stellen Sie die Datei wieder her, z.B. aus der Sicherungskopie.",
  };
  ASSERT_EQ(window.size(), 6u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(window[i].substr(0, expected[i].size()), expected[i]) << i;
  EXPECT_TRUE(std::filesystem::is_directory(Path("LISTE.DAT")));
  // The start stops before the marker is set, so the next start does not add a crash warning to
  // the real trouble.
  EXPECT_EQ(uint8_t(ReadFile("DOBRANA.KNF")[66]), kEndedNormally);
}

// Records whose dates are no dates (zeros, the bytes of something else) are named at the start,
// and nothing is written until the user decides: Esc ends with the file as it was, Return goes on
// without them, the file kept beside it first.
TEST_F(StartUpTest, RecordsWithoutDatesAreNamedAndTheUserDecides) {
  std::string random(78, '\0');
  // A fixed sequence, so the dates it yields are known. Five neighbouring bytes are 74, 225, 125,
  // 25 and 176: day 74, month 225, one byte that is not shown, and the year, low byte first, 176 *
  // 256 + 25 = 45081. The next five give 76.227.45595 in the same way.
  for (size_t i = 0; i < random.size(); ++i) random[i] = char((i * 151 + 7) % 251);
  const std::string good = Stay("1", "Meier") + Stay("2", "Albrecht");
  const std::string file = Stay("1", "Meier") + std::string(78, '\0') + random + Stay("2", "Albrecht");
  std::string many = good;
  // Seven bad records after two good ones: the window names five of them, Nr. 3 to Nr. 7, and sums
  // up the rest as "2 weitere".
  for (int i = 0; i < 7; ++i) many += std::string(78, '\0');
  struct Case {
    std::string contents;
    uint8_t key;
    std::vector<std::pair<size_t, std::string>> named;  // on the lines after the first two
  } cases[] = {
      {file, 27, {{0, "Nr. 2 "}, {0, " 0. 0.0000 -  0. 0.0000"}, {1, "Nr. 3 "}, {1, "74.225.45081 - 76.227.45595"}}},
      {file, 13, {}},
      {many, 13, {{0, "Nr. 3 "}, {4, "Nr. 7 "}, {4, " 0. 0.0000 -  0. 0.0000"}, {5, "  ... und 2 weitere"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    pc_.reset();
    WriteConfigurationFile();
    std::filesystem::remove(Path("LISTE.DEF"));
    WriteFile("LISTE.DAT", c.contents);
    std::vector<std::string> window;
    std::optional<std::string> listAtTheWindow;
    // Starts as true so that the check below fails if the probe never ran.
    bool copyAtTheWindow = true;
    uint8_t textAttribute = 0;
    Pc().Type("\r");
    Pc().LaterDo([&] {
      // All 25 rows are taken because the height of the window depends on how many records it
      // names; its first line is looked up afterwards.
      for (int y = 0; y < 25; ++y) window.push_back(Row(y));
      listAtTheWindow = ReadFile("LISTE.DAT");
      copyAtTheWindow = std::filesystem::exists(Path("LISTE.DEF"));
      for (int y = 0; y < 25; ++y)
        if (Row(y).find("In der Reservierungsdatei") != std::string::npos) textAttribute = Attr(7, y);
    });
    Pc().Key(c.key);
    dobrana::Dobrana d(Pc().machine);
    std::optional<pc::ProgramExit> exit;
    // Esc ends the program by throwing ProgramExit out of the run. It is caught here so that the
    // checks on the window apply to both answers.
    try {
      ASSERT_TRUE(RunToTheMainMenu(d));
    } catch (const pc::ProgramExit& e) {
      exit = e;
    }
    EXPECT_EQ(listAtTheWindow, c.contents) << "nothing written while the user reads";
    EXPECT_FALSE(copyAtTheWindow);
    // Each file holds exactly two good records, so the rest are bad: 4 - 2 = 2 for the first two
    // cases, 9 - 2 = 7 for the third.
    const size_t bad = c.contents.size() / 78 - 2;
    size_t first = 0;
    while (first < window.size() && window[first].find("In der Reservierungsdatei") == std::string::npos) ++first;
    // Fails when the heading was not found, and keeps the row indexes used below, at most first +
    // 7, inside the screen.
    ASSERT_LT(first + 8, window.size());
    EXPECT_NE(window[first].find("In der Reservierungsdatei LISTE.DAT haben " + std::to_string(bad) + " von " +
                                 std::to_string(bad + 2) + " Reservierungen"),
              std::string::npos);
    EXPECT_NE(window[first + 1].find("kein g\x81ltiges Datum:"), std::string::npos);
    for (const auto& [line, text] : c.named)
      EXPECT_NE(window[first + 2 + line].find(text), std::string::npos) << window[first + 2 + line];
    EXPECT_EQ(textAttribute, kWhiteOnRed);
    if (c.key == 27) {
      ASSERT_TRUE(exit);
      EXPECT_EQ(exit->code, 1);
      EXPECT_EQ(exit->message, "Die Reservierungsdatei " + Path("LISTE.DAT") +
                                   " ist unver\x84ndert: 2 Reservierungen ohne g\x81ltiges Datum.\r\n");
      EXPECT_EQ(ReadFile("LISTE.DAT"), c.contents);
      EXPECT_FALSE(std::filesystem::exists(Path("LISTE.DEF")));
      continue;
    }
    ASSERT_FALSE(exit);
    EXPECT_EQ(ReadFile("LISTE.DEF"), c.contents);
    EXPECT_EQ(ReadFile("LISTE.DAT"), c.contents) << "the list is written at the next save only";
    EndProgram(d);
    // Only now do the bad records disappear: the list in memory holds just the two good ones, and
    // the end of the run writes it out.
    EXPECT_EQ(ReadFile("LISTE.DAT"), good);
  }
}

// An address file on a stick that is not mounted: the start stops, and no empty file takes its place.
TEST_F(StartUpTest, AnAddressFileLinkThatLeadsNowhereStopsTheStart) {
  WriteConfigurationFile();
  // The target is relative to the link's own directory, and no "stick" exists there. That is why
  // the error is 3, path not found, and not a missing file, which would simply be created.
  ASSERT_EQ(::symlink("stick/ADRESSE.DAT", Path("ADRESSE.DAT").c_str()), 0);
  Pc().Key(13);
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exit->code, pc::kPathNotFound);
  EXPECT_EQ(outcome.exit->message, "Runtime error 3 during open of " + Path("ADRESSE.DAT") + "\r\n");
  // is_symlink looks at the link itself, whereas exists would follow it. The check shows that no
  // ordinary file has replaced the link.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("ADRESSE.DAT")));
  EXPECT_FALSE(std::filesystem::exists(Path("stick")));
}

TEST_F(StartUpTest, WelcomeScreenGreetsWithTheHouseAndToday) {
  struct Case {
    std::string house;
    // The double line is one column wider than the name on each side. For the 13 letters of "Haus
    // Seeblick" the name starts at 40 - 6 = 34 and the line at 39 - 6 = 33, with 15 characters. An
    // empty name still gets a line of two.
    int lineFrom;
  };
  const Case cases[] = {
      {"Haus Seeblick", 39 - 13 / 2},
      {"", 39},
      {std::string(29, 'W'), 39 - 29 / 2},
  };
  for (const Case& c : cases) {
    WriteConfigurationFile(House(c.house));
    // Without a Return the run stays at the codeword, so the screen can be examined. The three
    // letters show as three stars and leave the cursor in column 3.
    Pc().Type("abc");
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.waiting);
    EXPECT_EQ(Row(1), RowOf({{1, "Willkommen in der"}}));
    EXPECT_EQ(Row(5), RowOf({{34, "D O B R A N A"}}));
    EXPECT_EQ(Row(6), RowOf({{18, Times(45, '\xC4')}}));
    EXPECT_EQ(Row(8), RowOf({{int(40 - c.house.size() / 2), c.house}}));
    EXPECT_EQ(Row(9), RowOf({{c.lineFrom, Times(c.house.size() + 2, '\xCD')}})) << c.house;
    EXPECT_EQ(Row(13), RowOf({{2, "Heute ist der  5. 3.1997 ."}}));
    EXPECT_EQ(Row(24), RowOf({{0, "***"}, {50, "Weiter durch  << RETURN >>  !"}}));
    EXPECT_EQ(Attr(1, 1), kWhiteOnBlue);
    EXPECT_EQ(Attr(34, 5), kLightRedOnBlue);
    EXPECT_EQ(Attr(c.lineFrom, 9), kLightRedOnBlue);
    EXPECT_EQ(Attr(2, 13), kWhiteOnBlue);
    EXPECT_EQ(Attr(50, 24), kGreyOnBlue);
    EXPECT_EQ(Pc().CursorX(), 3);
    EXPECT_EQ(Pc().CursorY(), 24);
    pc_.reset();
  }
}

TEST_F(StartUpTest, CodewordChoosesTheDataFileSet) {
  struct Case {
    std::string configured, typed;
    bool accepted;
  };
  // The comparison is exact in case and length, and an empty codeword matches only an empty entry.
  // The last pair guards the upper end: a thirtieth letter must count as a difference and not be
  // dropped, which would turn the entry into a match.
  const Case cases[] = {
      {"Geheim", "Geheim", true},
      {"Geheim", "geheim", false},
      {"Geheim", "", false},
      {"Geheim", "Geheim2", false},
      {"", "", true},
      {"", "x", false},
      {"\x84\x94\x81" "b", "\x84\x94\x81" "b", true},
      {std::string(29, 'k'), std::string(29, 'k'), true},
      {std::string(29, 'k'), std::string(30, 'k'), false},
  };
  for (const Case& c : cases) {
    pc_.reset();  // the last case's run is over with its Dobrana
    WriteConfigurationFile(House("Haus", c.configured));
    Pc().Type(c.typed);
    Pc().Key(13);
    dobrana::Dobrana d(Pc().machine);
    ASSERT_TRUE(RunToTheMainMenu(d));
    EXPECT_EQ(d.codewordAccepted, c.accepted) << c.configured << " / " << c.typed;
    EXPECT_EQ(d.dataFileSet, c.accepted ? DataFileSet::Protected : DataFileSet::Public);
    EXPECT_EQ(std::filesystem::path(d.files.addressFile).filename(), c.accepted ? "ADRESSEN.DAT" : "ADRESSE.DAT");
    EXPECT_EQ(std::filesystem::path(d.files.reservationFile).filename(), c.accepted ? "LISTEN.DAT" : "LISTE.DAT");
    EXPECT_EQ(d.files.yearEndFile.empty(), !c.accepted);
    // The typed text is never shown.
    EXPECT_EQ(Pc().Row(24, 0).substr(0, 31), Times(std::min<size_t>(c.typed.size(), 30), '*') +
                                                 Times(31 - std::min<size_t>(c.typed.size(), 30), ' '));
  }
}

TEST_F(StartUpTest, CodewordEditingKeepsTheStarsInStep) {
  WriteConfigurationFile(House("Haus", "ab"));
  Pc().Key(8);  // nothing to take back yet
  // Two letters too many, taken back by the two backspaces that follow. With the ignored keys in
  // between, what remains is "ab", the configured codeword, shown as two stars.
  Pc().Type("axx");
  Pc().Key(8);
  Pc().Key(8);
  Pc().Extended(0x4B);  // cursor left is no part of the codeword
  Pc().Type("b");
  Pc().Key(27);  // neither is Esc
  Pc().Key(13);
  dobrana::Dobrana d(Pc().machine);
  ASSERT_TRUE(Pc().RunUntilInputWait([&] {
    StartUp(d);
    WelcomeScreen(d.tk, d.programSettings(), d.session());
    EXPECT_TRUE(d.codewordAccepted);
    EXPECT_EQ(Row(24).substr(0, 5), "**   ");
    EXPECT_EQ(Row(24).substr(50), "Weiter durch  << RETURN >>  !" + Times(1, ' '));
    // All queued keys are used up by now, so this call is what makes the run wait for input;
    // otherwise the body would simply finish and the outer check would not see a wait.
    ReadCodeword(d.tk);
  }));
}

TEST_F(StartUpTest, ConfigurationFlagsAreTakenOverAtTheStart) {
  Configuration house = House();
  // This gives 0xF3. After the start the options live in fields of their own, such as
  // askPrintAfterChange, and only the print modes are left in configuration.flags.
  house.flags = 0xFF & ~0x0C;  // every option, mouse cursor mode off
  WriteConfigurationFile(house);
  dobrana::Dobrana d(Pc().machine);
  ASSERT_TRUE(Pc().RunUntilInputWait([&] {
    StartUp(d);
    WelcomeScreen(d.tk, d.programSettings(), d.session());
  }));
  EXPECT_EQ(d.currencyText, "EU");
  EXPECT_TRUE(d.askPrintAfterChange);
  EXPECT_TRUE(d.editorStartsAtOnce);
  EXPECT_EQ(d.configuration.flags, flag::kPrintModes);
  EXPECT_EQ(d.currentYear, 1997);
  // Each month counts as 31 days, so 5 March becomes 3 * 31 + 5 = 98. The key puts days of a year
  // in order but is no count of days.
  EXPECT_EQ(d.todayKey, 3 * 31 + 5);
  EXPECT_EQ(d.machine.files().CurrentDirectory(), std::filesystem::canonical(directory_).string() + "/");
}

TEST_F(StartUpTest, DemoDirectoryOpensWithItsGuestsInBothSets) {
  // The demo brings its own DOBRANA.KNF, so no configuration is written first; with one present
  // the call would refuse, as the end of this test shows.
  ASSERT_TRUE(WriteDemoData(Files(), 1997));
  for (std::string codeword : {std::string(kDemoCodeword), std::string()}) {
    pc_.reset();  // the last case's run is over with its Dobrana
    Pc().Type(codeword + "\r");
    dobrana::Dobrana d(Pc().machine);
    ASSERT_TRUE(RunToTheMainMenu(d));
    EXPECT_EQ(d.codewordAccepted, !codeword.empty());
    EXPECT_TRUE(d.addressesPresent);
    // The protected set has more guests, so the codeword visibly chooses.
    const int guests = codeword.empty() ? 3 : 5;
    EXPECT_EQ(d.addressFile->EntryCount(), guests);
    EXPECT_EQ(std::distance(d.reservations.begin(), d.reservations.end()), guests);
    EXPECT_EQ(d.configuration.houseName, "Ferienhaus Seeblick");
    EXPECT_EQ(d.currencyText, "EU");
  }
  pc_.reset();
  std::string before = ReadFile("ADRESSE.DAT");
  EXPECT_FALSE(WriteDemoData(Files(), 1997)) << "a directory with data is left alone";
  // With the configuration gone, the address and reservation files alone must still make the call
  // refuse, and it must not put a new configuration beside them.
  std::filesystem::remove(Path("DOBRANA.KNF"));
  EXPECT_FALSE(WriteDemoData(Files(), 1997)) << "so are data files without a configuration";
  EXPECT_EQ(ReadFile("ADRESSE.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists(Path("DOBRANA.KNF")));
}

// The demo's first arrival is on 20 June: from that day on its stays move to the next year, so
// that the demo never opens with reminders, and the accounting year stays the current one.
TEST_F(StartUpTest, DemoStaysLieAheadOfTheDayTheDemoIsMade) {
  struct Case {
    uint8_t month, day;
    uint16_t stayYear;
  };
  // The two middle cases stand on either side of the limit: on 19 June the stays are still in
  // 1997, on 20 June, the day of the first arrival, they are already in 1998.
  for (Case c : {Case{1, 1, 1997}, Case{6, 19, 1997}, Case{6, 20, 1998}, Case{12, 30, 1998}}) {
    pc_.reset();
    // WriteDemoData refuses a directory that holds data, so the files of the previous case have to
    // go first.
    for (const char* name : {"DOBRANA.KNF", "ADRESSEN.DAT", "ADRESSE.DAT", "LISTEN.DAT", "LISTE.DAT"})
      std::filesystem::remove(Path(name));
    ASSERT_TRUE(WriteDemoData(Files(), 1997, c.month, c.day));
    for (const char* list : {"LISTEN.DAT", "LISTE.DAT"}) {
      reservations::ReservationList stays = reservations::LoadReservations(Files(), list);
      // An empty list would pass the loop below without a single check.
      ASSERT_NE(stays.begin(), stays.end());
      for (const reservations::ReservationRecord& stay : stays) {
        EXPECT_EQ(stay.arrival.year, c.stayYear) << list << " made on " << int(c.day) << "." << int(c.month) << ".";
        EXPECT_EQ(stay.departure.year, c.stayYear);
      }
    }
    EXPECT_EQ(ConfigurationFromRecord(ReadConfiguration(Files(), "DOBRANA.KNF")).accountingYear, 1997);
  }
}

TEST_F(StartUpTest, SecondDisplayIsUsedWhenItIsTheColourOne) {
  // The monochrome card is the first one and the PC comes up in its mode 7, so the program has to
  // move to the other display by itself. Displays are counted from 1, hence the 2 below.
  profile_.displays = {pc::DisplayAdapter{pc::Adapter::Hercules, pc::Monitor::Mono}, pc::DisplayAdapter{}};
  profile_.videoMode = 7;
  WriteConfigurationFile();
  dobrana::Dobrana d(Pc().machine);
  ASSERT_TRUE(Pc().RunUntilInputWait([&] {
    StartUp(d);
    WelcomeScreen(d.tk, d.programSettings(), d.session());
  }));
  EXPECT_EQ(d.tk.currentDisplay, 2);
  EXPECT_EQ(Pc().Row(1, 0), RowOf({{1, "Willkommen in der"}}));
}

}  // namespace
}  // namespace dobrana::testing
