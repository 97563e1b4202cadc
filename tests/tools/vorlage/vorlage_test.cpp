/*
 * Runs the dobrana-vorlage command in-process through RunVorlage, on files in a temporary
 * directory made for each test. Run and Ask pass the arguments, and for Ask the typed answers, and
 * collect output and errors in string streams; the tests then compare exit code, messages and the
 * bytes left on disk. Covered are conversion of templates and printer settings to text and back,
 * refusals that must leave existing files alone, replacement of a file by way of a temporary name,
 * and the sender fields and tax settings kept inside the templates.
 */
#include "tools/vorlage/vorlage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "formats/printer_configuration_format.h"
#include "formats/template_format.h"

namespace vorlage {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, so that a check on the complete list of files can reveal a
// temporary file left behind.
class VorlageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable buffer. dir_ is set after it has
    // succeeded; TearDown also runs after a failed SetUp and then finds an empty path with nothing
    // to remove.
    std::string pattern = (fs::temp_directory_path() / "vorlage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Replaces a file that exists. The stream is a temporary and closes at the end of the statement,
  // so the bytes are on disk before the next command reads them.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Both streams are emptied first, so a message found afterwards comes from this run. A test that
  // needs the output of an earlier run must look at it before calling again.
  int Run(std::vector<std::string> arguments) {
    out_.str("");
    error_.str("");
    return RunVorlage(arguments, out_, error_);
  }
  // Sorted because a directory is listed in no fixed order. The comparison goes by bytes, which
  // puts capitals before small letters: RESERV.APT comes before brief.txt.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::ostringstream out_;
  std::ostringstream error_;
};

TEST_F(VorlageTest, TemplateToTextAndBack) {
  Write("brief.txt",
        "{Briefanrede}\n\nvom {Anreisetag}.{Anreisemonat}. an {Formel 1} DM\n{Formeln}\n"
        "{Formel 1} Breite 5, Höchstlänge 0: {Preis}*{Nächte}\n");
  ASSERT_EQ(Run({"schreiben", Path("brief.txt"), Path("RESERV.APT")}), kExitDone) << error_.str();
  formats::TemplateDecoding decoding = formats::DecodeTemplate(Read("RESERV.APT"));
  ASSERT_EQ(decoding.error, formats::TemplateError::kNone);
  // The mark for the day of arrival is the byte 0A, the same as a line feed. It can stand inside a
  // line because each stored line begins with its length.
  EXPECT_EQ(decoding.letterTemplate.body[2], "vom \x0A.\x0B. an \xE2 DM");
  // Columns 1 to 3 hold the width, 5 to 7 the maximum length; the formula starts in column 10 and
  // a blank closes the line.
  EXPECT_EQ(decoding.letterTemplate.formulaLines, std::vector<std::string>{"  5   0  \x12*\x11 "});

  ASSERT_EQ(Run({"zeigen", Path("RESERV.APT")}), kExitDone);
  // The text written above is already in the form the command itself prints, including the spacing
  // in the formula line; any other spelling would fail this comparison.
  EXPECT_EQ(out_.str(), Read("brief.txt"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"RESERV.APT", "brief.txt"}));
}

TEST_F(VorlageTest, PrinterConfigurationToTextAndBack) {
  formats::PrinterConfiguration c = formats::DefaultPrinterConfiguration();
  // The index counts from 0, the text from 1, so phones[1] appears as "Appartement 2".
  c.phones[1].Set("0381 4711");
  Write("DRUCKER.KNF", formats::EncodePrinterConfiguration(c));
  ASSERT_EQ(Run({"drucker", "zeigen", Path("DRUCKER.KNF")}), kExitDone);
  EXPECT_NE(out_.str().find("Appartement 2: 0381 4711\n"), std::string::npos);
  Write("drucker.txt", out_.str());
  // Written under a second name, so that the result can be compared with the configuration it came
  // from.
  ASSERT_EQ(Run({"drucker", "schreiben", Path("drucker.txt"), Path("NEU.KNF")}), kExitDone) << error_.str();
  EXPECT_EQ(Read("NEU.KNF"), Read("DRUCKER.KNF"));
}

TEST_F(VorlageTest, ARefusedTextWritesNothing) {
  // Not a valid template, just a marker: if these three bytes are still there at the end, the
  // refused command did not touch its target.
  Write("RESERV.APT", "alt");
  Write("brief.txt", "gut\n{Nachnahme}\n");
  EXPECT_EQ(Run({"schreiben", Path("brief.txt"), Path("RESERV.APT")}), kExitRefused);
  EXPECT_EQ(error_.str(),
            "dobrana-vorlage: " + Path("brief.txt") + ":2: Unbekannte Marke {Nachnahme}. Nichts geschrieben.\n");
  Write("drucker.txt", "[Drucker 1]\nBreite: 90\n");
  EXPECT_EQ(Run({"drucker", "schreiben", Path("drucker.txt"), Path("DRUCKER.KNF")}), kExitRefused);
  EXPECT_NE(error_.str().find("drucker.txt:2: Die Breite ist 1 bis 80"), std::string::npos);
  EXPECT_EQ(Read("RESERV.APT"), "alt");
  // DRUCKER.KNF must not appear, since the refused command had no file to replace, and neither may
  // a temporary file.
  EXPECT_EQ(Files(), (std::vector<std::string>{"RESERV.APT", "brief.txt", "drucker.txt"}));
}

TEST_F(VorlageTest, FilesThatCannotBeReadOrWritten) {
  // The length byte promises five characters but four bytes follow, CR LF included. The literal is
  // split because the a and b would otherwise be read as further digits of the hexadecimal escape.
  Write("KAPUTT.APT",
        "\x05"
        "ab\r\n");
  EXPECT_EQ(Run({"zeigen", Path("KAPUTT.APT")}), kExitRefused);
  EXPECT_NE(error_.str().find("Zeile 1 der Vorlage ist beschädigt"), std::string::npos) << error_.str();
  Write("KURZ.KNF", std::string(100, '\0'));
  EXPECT_EQ(Run({"drucker", "zeigen", Path("KURZ.KNF")}), kExitRefused);
  EXPECT_NE(error_.str().find("hat 100 Bytes statt 3639"), std::string::npos);
  EXPECT_EQ(Run({"zeigen", Path("FEHLT.APT")}), kExitRefused);
  EXPECT_NE(error_.str().find("FEHLT.APT lässt sich nicht lesen"), std::string::npos);
  Write("brief.txt", "Hallo\n");
  ASSERT_EQ(Run({"schreiben", Path("brief.txt"), Path("RESERV.APT")}), kExitDone);
  std::ostringstream full;  // as a redirection onto a full disk
  // With badbit set, each write to the stream fails. The command has to notice this and report it,
  // or a truncated text would pass for a complete one.
  full.setstate(std::ios::badbit);
  std::vector<std::string> show = {"zeigen", Path("RESERV.APT")};
  EXPECT_EQ(RunVorlage(show, full, error_), kExitRefused);
  EXPECT_NE(error_.str().find("Die Ausgabe lässt sich nicht schreiben."), std::string::npos);
  // The directory "fehlt" does not exist; the command is expected to report that and not to create
  // it.
  EXPECT_EQ(Run({"schreiben", Path("brief.txt"), Path("fehlt/RESERV.APT")}), kExitRefused);
  EXPECT_NE(error_.str().find("RESERV.APT lässt sich nicht schreiben"), std::string::npos);
}

// The template is written under a new name beside it, made exclusively. What killed runs left
// beside the same file goes: a link planted at the fixed name (not followed), a file of the random
// form, and one of the form earlier versions made (mkstemp's), told from an owner's copy of the same
// form by the mode 0600 a killed run left it with.
TEST_F(VorlageTest, ALinkAtATemporaryNameIsNotFollowedAndLeftoversGo) {
  fs::create_directory(dir_ / "elsewhere");
  Write("elsewhere/victim", "not yours");
  Write("RECHNUNG.APT", "alt");
  // The link sits at the name made by appending .NEW to the target. Opening that name for writing
  // without further care would overwrite the victim.
  ASSERT_EQ(::symlink(Path("elsewhere/victim").c_str(), Path("RECHNUNG.APT.NEW").c_str()), 0);
  Write("RECHNUNG.APT.NEW-b9Yl3R", "half");
  Write("RECHNUNG.APT.a8Xk2Q", "half");
  // "Kopie1" has six characters like "a8Xk2Q", so the name alone cannot tell the two apart. The
  // modes are set explicitly below because those of freshly written files depend on the umask.
  Write("RECHNUNG.APT.Kopie1", "the owner's own");
  // Belongs to another target. A cleanup that looked just for the ending .NEW would take it along.
  Write("RESERV.APT.NEW", "another file's");
  fs::permissions(Path("RECHNUNG.APT"), fs::perms(0644));
  fs::permissions(Path("RECHNUNG.APT.a8Xk2Q"), fs::perms(0600));
  fs::permissions(Path("RECHNUNG.APT.Kopie1"), fs::perms(0644));
  Write("brief.txt", "Hallo\n");
  ASSERT_EQ(Run({"schreiben", Path("brief.txt"), Path("RECHNUNG.APT")}), kExitDone) << error_.str();
  EXPECT_EQ(Read("elsewhere/victim"), "not yours");
  // symlink_status looks at the name itself. A plain status would follow a link and report the
  // regular file behind it.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("RECHNUNG.APT"))));
  EXPECT_EQ(formats::DecodeTemplate(Read("RECHNUNG.APT")).error, formats::TemplateError::kNone);
  EXPECT_EQ(Files(), (std::vector<std::string>{"RECHNUNG.APT", "RECHNUNG.APT.Kopie1", "RESERV.APT.NEW",
                                               "brief.txt", "elsewhere"}));
  // The new letter must be as readable as the old one was, not left with the narrow mode of a
  // temporary file.
  EXPECT_EQ(fs::status(Path("RECHNUNG.APT")).permissions(), fs::perms(0644));
}

TEST_F(VorlageTest, HelpAndUsage) {
  EXPECT_EQ(Run({"--help"}), kExitDone);
  EXPECT_NE(out_.str().find("Aufruf: dobrana-vorlage zeigen VORLAGE.APT"), std::string::npos);
  // German first, then English, as the other programs; every line fits an 80-column terminal.
  EXPECT_LT(out_.str().find("Aufruf: dobrana-vorlage"), out_.str().find("\nUsage: dobrana-vorlage zeigen TEMPLATE.APT\n"));
  // The order check above would also pass if the English part were absent, because npos is larger
  // than any position. This line rules that out.
  EXPECT_NE(out_.str().find("\nUsage: dobrana-vorlage zeigen TEMPLATE.APT\n"), std::string::npos);
  std::istringstream help(out_.str());
  for (std::string line; std::getline(help, line);) {
    // Counts characters, not bytes: continuation bytes of UTF-8 have the form 10xxxxxx and are
    // skipped, so ö, stored as C3 B6, counts as one column.
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
    EXPECT_LE(columns, 80) << line;
  }
  // Too few arguments, an unknown command and an unknown option. Each must end with the usage code
  // and a hint on the error stream, leaving standard output empty for a caller that redirects it.
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {}, {"zeigen"}, {"schreiben", "a"}, {"drucker"}, {"drucker", "zeigen"}, {"loeschen", "a"}, {"--hilfe"}}) {
    EXPECT_EQ(Run(wrong), kExitUsage);
    EXPECT_NE(error_.str().find("Hilfe mit: dobrana-vorlage --help"), std::string::npos);
    EXPECT_TRUE(out_.str().empty());
  }
}

// The owner's sender block: two sample letters with fields and one of the owner's without.
class SenderTest : public VorlageTest {
 protected:
  // The base class comes first, as it creates the directory used here. "Rechnung.apt" is in small
  // letters so that the search for templates is tried with that spelling too. The source texts are
  // removed again, leaving three templates.
  void SetUp() override {
    VorlageTest::SetUp();
    Write("brief.txt",
          "{Schrift 2}{Absender Haus: Pension Möwe}{Schrift 1}\n"
          "{Absender Straße: [Straße]} - {Absender PLZ Ort: [PLZ Ort]}\n"
          "Tel. {Absender Telefon: [Telefon]}, {Absender E-Mail: [E-Mail]}\n"
          "{Briefanrede}\n{Formeln}\n{Formel 1} Breite 5, Höchstlänge 0: {Preis}\n");
    ASSERT_EQ(Run({"schreiben", Path("brief.txt"), Path("RESERV.APT")}), kExitDone) << error_.str();
    Write("rechnung.txt", "Konto: {Absender Bankverbindung: [Bankverbindung]}\n{Absender Steuernummer: [Steuernummer]}\n");
    ASSERT_EQ(Run({"schreiben", Path("rechnung.txt"), Path("Rechnung.apt")}), kExitDone) << error_.str();
    Write("EIGEN.APT", formats::EncodeTemplate({}));
    fs::remove(Path("brief.txt"));
    fs::remove(Path("rechnung.txt"));
  }
  // Each line of the answers stands for one typed reply and an empty line for just pressing Enter.
  // The word "absender" is put in front of the arguments, so callers pass the directory and, if
  // wanted, the file of values.
  int Ask(const std::string& answers, std::vector<std::string> arguments) {
    std::istringstream in(answers);
    out_.str("");
    error_.str("");
    arguments.insert(arguments.begin(), "absender");
    return RunVorlage(arguments, in, out_, error_);
  }
  // Runs the command again and so replaces the contents of out_. What Ask printed has to be
  // checked before this is called.
  std::string Shown(const std::string& name) {
    EXPECT_EQ(Run({"zeigen", Path(name)}), kExitDone);
    return out_.str();
  }
};

TEST_F(SenderTest, AsksForEachFieldAndWritesItIntoEveryTemplate) {
  const std::string own = Read("EIGEN.APT");
  const std::string before = Read("RESERV.APT");
  // Street, postcode and town, telephone, e-mail (too long first), bank account, tax number (kept).
  ASSERT_EQ(Ask("Am Deich 12\n25938 Wyk auf Föhr\n04681 5555\n" + std::string(41, 'x') +
                    "\nmoewe@example.org\nIBAN DE12 3456 7890 1234 5678 90\n\n",
                {dir_.string()}),
            kExitDone)
      << error_.str();
  EXPECT_NE(out_.str().find("Straße (höchstens 30 Zeichen): "), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("Der Wert für E-Mail ist 41 Zeichen lang; das Feld hat 40."), std::string::npos);
  EXPECT_EQ(out_.str().find("Haus ("), std::string::npos);  // INSTALL's, not asked
  EXPECT_EQ(Shown("RESERV.APT"),
            "{Schrift 2}{Absender Haus: Pension Möwe}{Schrift 1}\n"
            "{Absender Straße: Am Deich 12} - {Absender PLZ Ort: 25938 Wyk auf Föhr}\n"
            "Tel. {Absender Telefon: 04681 5555}, {Absender E-Mail: moewe@example.org}\n"
            "{Briefanrede}\n{Formeln}\n{Formel 1} Breite 5, Höchstlänge 0: {Preis}\n");
  EXPECT_EQ(Shown("Rechnung.apt"),
            "Konto: {Absender Bankverbindung: IBAN DE12 3456 7890 1234 5678 90}\n"
            "{Absender Steuernummer: [Steuernummer]}\n{Formeln}\n");
  // This template has no sender fields and must stay identical to the last byte.
  EXPECT_EQ(Read("EIGEN.APT"), own);
  // Every byte but the values' as it was: the same lines with the old values put back.
  formats::LetterTemplate now = formats::DecodeTemplate(Read("RESERV.APT")).letterTemplate;
  formats::LetterTemplate old = formats::DecodeTemplate(before).letterTemplate;
  // The values are given in the template's code page 437, where ß is E1 and ö is 94, since the
  // decoded body is searched directly.
  for (auto [value, unfilled] : {std::pair{"Am Deich 12", "[Stra\xE1" "e]"}, {"25938 Wyk auf F\x94hr", "[PLZ Ort]"},
                                 {"04681 5555", "[Telefon]"}, {"moewe@example.org", "[E-Mail]"}}) {
    bool found = false;
    for (std::string& line : now.body) {
      size_t at = line.find(value);
      if (at == std::string::npos) continue;
      // The replacement changes the length of the line. EncodeTemplate below works out the length
      // bytes anew, so the file can match the earlier one exactly.
      line.replace(at, std::string(value).size(), unfilled);
      found = true;
    }
    // Makes sure each value was really stored; the comparison below would not say which one was
    // not.
    EXPECT_TRUE(found) << value;
  }
  EXPECT_EQ(now.body, old.body);
  EXPECT_EQ(now.formulaLines, old.formulaLines);
  EXPECT_EQ(formats::EncodeTemplate(now), before);

  // Asked again, the values now are offered; empty answers keep them, "-" empties a field.
  ASSERT_EQ(Ask("\n\n-\n\n\n\n", {dir_.string()}), kExitDone) << error_.str();
  EXPECT_NE(out_.str().find("Straße (höchstens 30 Zeichen) [Am Deich 12]: "), std::string::npos) << out_.str();
  EXPECT_NE(Shown("RESERV.APT").find("Tel. {Absender Telefon: }, {Absender E-Mail: moewe@example.org}"),
            std::string::npos);
  // Six empty answers for six fields: all values are kept, and the command reports that nothing
  // changed.
  ASSERT_EQ(Ask("\n\n\n\n\n\n", {dir_.string()}), kExitDone);
  EXPECT_NE(out_.str().find("nichts geändert"), std::string::npos);
}

// The house's settings live in formulas that begin with their number: the tax form chooses lines
// by a condition, the tourist tax is a rate the formulas reckon with.
TEST_F(SenderTest, TaxFormAndTouristTaxAreTheNumbersTheirFormulasBeginWith) {
  // The stored 0 makes 0=1 false and 0=0 true, which selects the Kleinunternehmer line. With 1 the
  // same formulas read 1=1 and 1=0, and the choice turns round. In the same way 0>0 drops the
  // Kurtaxe line and 1.50>0 keeps it.
  Write("rechnung.txt",
        "{Formel 1}USt.\n{Formel 2}Kleinunternehmer\n{Formel 3}Kurtaxe {Formel 4}\n{Formeln}\n"
        "{Formel 1} Breite 0, Höchstlänge 0, Absender Umsatzsteuer: 0=1\n"
        "{Formel 2} Breite 0, Höchstlänge 0, Absender Umsatzsteuer: 0=0\n"
        "{Formel 3} Breite 0, Höchstlänge 0, Absender Kurtaxe: 0>0\n"
        "{Formel 4} Breite 6, Höchstlänge 0, Absender Kurtaxe: 0*{Personen}*{Nächte}+0.5\n");
  ASSERT_EQ(Run({"schreiben", Path("rechnung.txt"), Path("STEUER.APT")}), kExitDone) << error_.str();
  formats::FormulaDefinition stored =
      formats::DecodeFormulaDefinition(formats::DecodeTemplate(Read("STEUER.APT")).letterTemplate.formulaLines[3]);
  EXPECT_EQ(stored.setting, 'K');  // column 4, which the letters do not read
  // Asked after the sender fields; the current values are offered.
  ASSERT_EQ(Ask("\n\n\n\n\n\nvielleicht\nj\n1,50\n", {dir_.string()}), kExitDone) << error_.str();
  EXPECT_NE(out_.str().find("Umsatzsteuer: j = 7 % ausweisen, n = Kleinunternehmer (§ 19 UStG) [n]: "),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("Umsatzsteuer: j (7 % in der Rechnung ausweisen) oder n"), std::string::npos);
  EXPECT_NE(out_.str().find("Kurtaxe je Person und Nacht in EUR, 0 = keine [0]: "), std::string::npos);
  EXPECT_EQ(Shown("STEUER.APT"),
            "{Formel 1}USt.\n{Formel 2}Kleinunternehmer\n{Formel 3}Kurtaxe {Formel 4}\n{Formeln}\n"
            "{Formel 1} Breite 0, Höchstlänge 0, Absender Umsatzsteuer: 1=1\n"
            "{Formel 2} Breite 0, Höchstlänge 0, Absender Umsatzsteuer: 1=0\n"
            "{Formel 3} Breite 0, Höchstlänge 0, Absender Kurtaxe: 1.50>0\n"
            "{Formel 4} Breite 6, Höchstlänge 0, Absender Kurtaxe: 1.50*{Personen}*{Nächte}+0.5\n");
  // In a file the tax form can be given by its word; it is stored as the number 0.
  Write("werte.txt", "Umsatzsteuer: Kleinunternehmer\nKurtaxe: 0\n");
  ASSERT_EQ(Ask("", {dir_.string(), Path("werte.txt")}), kExitDone) << error_.str();
  EXPECT_NE(Shown("STEUER.APT").find("Absender Umsatzsteuer: 0=1\n"), std::string::npos);
  EXPECT_NE(Shown("STEUER.APT").find("Absender Kurtaxe: 0*{Personen}"), std::string::npos);
  // Two commas, a negative rate, and a tax rate other than the one the invoice knows.
  for (const char* wrong : {"Kurtaxe: 1,5,0\n", "Kurtaxe: -1\n", "Umsatzsteuer: 19 %\n"}) {
    Write("werte.txt", wrong);
    EXPECT_EQ(Ask("", {dir_.string(), Path("werte.txt")}), kExitRefused) << wrong;
  }
  // A setting formula must begin with its number; an unknown setting is named.
  for (const char* text : {"{Formel 1}x\n{Formeln}\n{Formel 1} Breite 0, Höchstlänge 0, Absender Kurtaxe: {Personen}>0\n",
                           "{Formel 1}x\n{Formeln}\n{Formel 1} Breite 0, Höchstlänge 0, Absender Ort: 1>0\n"}) {
    Write("falsch.txt", text);
    EXPECT_EQ(Run({"schreiben", Path("falsch.txt"), Path("FALSCH.APT")}), kExitRefused) << text;
  }
}

TEST_F(SenderTest, ValuesFromAFileAndWhatIsRefused) {
  // A line beginning with # is skipped. Fields the file does not name keep their values, so two
  // lines are enough here.
  Write("werte.txt", "# mein Absender\nHaus: Haus am Deich\nSteuernummer: USt-IdNr. DE123456789\n");
  ASSERT_EQ(Ask("", {dir_.string(), Path("werte.txt")}), kExitDone) << error_.str();
  EXPECT_NE(Shown("RESERV.APT").find("{Absender Haus: Haus am Deich}"), std::string::npos);
  EXPECT_NE(Shown("Rechnung.apt").find("{Absender Steuernummer: USt-IdNr. DE123456789}"), std::string::npos);

  // Taken after the successful run above, so the checks below compare with the values just stored
  // and not with those from SetUp.
  const std::string reserv = Read("RESERV.APT"), rechnung = Read("Rechnung.apt");
  struct Case {
    std::string values;
    std::string message;
  };
  // The first three cases are caught while reading the values and name the line in werte.txt. In
  // the third the telephone number is valid, yet it must not be stored either. The last one shows
  // up when the values are put into a template, so the message names that template and its line.
  const Case cases[] = {
      {"Straße: " + std::string(31, 's') + "\n", "werte.txt:1: Der Wert für Straße ist 31 Zeichen lang; das Feld hat 30."},
      {"Ort: Wyk\n", "werte.txt:1: Eine Zeile lautet „Feld: Wert“; die Felder heißen Haus, Straße"},
      {"Telefon: 1\nE-Mail: a°b\n", "werte.txt:2: Das Zeichen „°“ kann im Wert für E-Mail nicht stehen"},
      // Each fits its field, but line 3 of RESERV.APT takes two of them.
      {"Straße: " + std::string(30, 's') + "\nPLZ Ort: " + std::string(30, 'o') + "\nTelefon: " + std::string(25, 't') +
           "\nE-Mail: " + std::string(40, 'e'),
       "RESERV.APT, Zeile 3: mit diesen Werten wäre sie 85 Zeichen lang, eine Zeile hat höchstens 80."},
  };
  for (const Case& c : cases) {
    Write("werte.txt", c.values);
    EXPECT_EQ(Ask("", {dir_.string(), Path("werte.txt")}), kExitRefused) << c.values;
    EXPECT_NE(error_.str().find(c.message), std::string::npos) << error_.str();
    // The first letter is left off because the word can begin with a capital or a small letter,
    // depending on the message.
    EXPECT_NE(error_.str().find("ichts geschrieben."), std::string::npos) << error_.str();
    EXPECT_EQ(Read("RESERV.APT"), reserv);
    EXPECT_EQ(Read("Rechnung.apt"), rechnung);
  }
  // A damaged template: nothing is written to any.
  Write("KAPUTT.APT", "\x05" "ab");
  Write("werte.txt", "Straße: Am Deich 1\n");
  // The value itself is valid, so the refusal comes from the damaged template. RESERV.APT could
  // have been written, but the command must change either all templates or none.
  EXPECT_EQ(Ask("", {dir_.string(), Path("werte.txt")}), kExitRefused);
  EXPECT_NE(error_.str().find("KAPUTT.APT"), std::string::npos) << error_.str();
  EXPECT_EQ(Read("RESERV.APT"), reserv);
  // The damaged template would cause a refusal by itself and hide what the next check is about.
  fs::remove(Path("KAPUTT.APT"));
  // The input ends before the last question: nothing written.
  EXPECT_EQ(Ask("Am Deich 1\n", {dir_.string()}), kExitRefused);
  EXPECT_EQ(Read("RESERV.APT"), reserv);
  // A directory whose templates have no fields.
  fs::remove(Path("RESERV.APT"));
  // EIGEN.APT stays behind, so the directory still holds a template, but one without a field to
  // fill.
  fs::remove(Path("Rechnung.apt"));
  EXPECT_EQ(Ask("", {dir_.string(), Path("werte.txt")}), kExitRefused);
  EXPECT_NE(error_.str().find("hat Absenderfelder"), std::string::npos) << error_.str();
  // At most a directory and one file of values are accepted; a third argument is a usage error,
  // not a refusal.
  EXPECT_EQ(Ask("", {dir_.string(), "a", "b"}), kExitUsage);
}

}  // namespace
}  // namespace vorlage
