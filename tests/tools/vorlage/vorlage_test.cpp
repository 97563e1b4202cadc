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

class VorlageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorlage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int Run(std::vector<std::string> arguments) {
    out_.str("");
    error_.str("");
    return RunVorlage(arguments, out_, error_);
  }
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
  EXPECT_EQ(decoding.letterTemplate.body[2], "vom \x0A.\x0B. an \xE2 DM");
  EXPECT_EQ(decoding.letterTemplate.formulaLines, std::vector<std::string>{"  5   0  \x12*\x11 "});

  ASSERT_EQ(Run({"zeigen", Path("RESERV.APT")}), kExitDone);
  EXPECT_EQ(out_.str(), Read("brief.txt"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"RESERV.APT", "brief.txt"}));
}

TEST_F(VorlageTest, PrinterConfigurationToTextAndBack) {
  formats::PrinterConfiguration c = formats::DefaultPrinterConfiguration();
  c.phones[1].Set("0381 4711");
  Write("DRUCKER.KNF", formats::EncodePrinterConfiguration(c));
  ASSERT_EQ(Run({"drucker", "zeigen", Path("DRUCKER.KNF")}), kExitDone);
  EXPECT_NE(out_.str().find("Appartement 2: 0381 4711\n"), std::string::npos);
  Write("drucker.txt", out_.str());
  ASSERT_EQ(Run({"drucker", "schreiben", Path("drucker.txt"), Path("NEU.KNF")}), kExitDone) << error_.str();
  EXPECT_EQ(Read("NEU.KNF"), Read("DRUCKER.KNF"));
}

TEST_F(VorlageTest, ARefusedTextWritesNothing) {
  Write("RESERV.APT", "alt");
  Write("brief.txt", "gut\n{Nachnahme}\n");
  EXPECT_EQ(Run({"schreiben", Path("brief.txt"), Path("RESERV.APT")}), kExitRefused);
  EXPECT_EQ(error_.str(),
            "dobrana-vorlage: " + Path("brief.txt") + ":2: Unbekannte Marke {Nachnahme}. Nichts geschrieben.\n");
  Write("drucker.txt", "[Drucker 1]\nBreite: 90\n");
  EXPECT_EQ(Run({"drucker", "schreiben", Path("drucker.txt"), Path("DRUCKER.KNF")}), kExitRefused);
  EXPECT_NE(error_.str().find("drucker.txt:2: Die Breite ist 1 bis 80"), std::string::npos);
  EXPECT_EQ(Read("RESERV.APT"), "alt");
  EXPECT_EQ(Files(), (std::vector<std::string>{"RESERV.APT", "brief.txt", "drucker.txt"}));
}

TEST_F(VorlageTest, FilesThatCannotBeReadOrWritten) {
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
  full.setstate(std::ios::badbit);
  std::vector<std::string> show = {"zeigen", Path("RESERV.APT")};
  EXPECT_EQ(RunVorlage(show, full, error_), kExitRefused);
  EXPECT_NE(error_.str().find("Die Ausgabe lässt sich nicht schreiben."), std::string::npos);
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
  ASSERT_EQ(::symlink(Path("elsewhere/victim").c_str(), Path("RECHNUNG.APT.NEW").c_str()), 0);
  Write("RECHNUNG.APT.NEW-b9Yl3R", "half");
  Write("RECHNUNG.APT.a8Xk2Q", "half");
  Write("RECHNUNG.APT.Kopie1", "the owner's own");
  Write("RESERV.APT.NEW", "another file's");
  fs::permissions(Path("RECHNUNG.APT"), fs::perms(0644));
  fs::permissions(Path("RECHNUNG.APT.a8Xk2Q"), fs::perms(0600));
  fs::permissions(Path("RECHNUNG.APT.Kopie1"), fs::perms(0644));
  Write("brief.txt", "Hallo\n");
  ASSERT_EQ(Run({"schreiben", Path("brief.txt"), Path("RECHNUNG.APT")}), kExitDone) << error_.str();
  EXPECT_EQ(Read("elsewhere/victim"), "not yours");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("RECHNUNG.APT"))));
  EXPECT_EQ(formats::DecodeTemplate(Read("RECHNUNG.APT")).error, formats::TemplateError::kNone);
  EXPECT_EQ(Files(), (std::vector<std::string>{"RECHNUNG.APT", "RECHNUNG.APT.Kopie1", "RESERV.APT.NEW",
                                               "brief.txt", "elsewhere"}));
  EXPECT_EQ(fs::status(Path("RECHNUNG.APT")).permissions(), fs::perms(0644));
}

TEST_F(VorlageTest, HelpAndUsage) {
  EXPECT_EQ(Run({"--help"}), kExitDone);
  EXPECT_NE(out_.str().find("Aufruf: dobrana-vorlage zeigen VORLAGE.APT"), std::string::npos);
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {}, {"zeigen"}, {"schreiben", "a"}, {"drucker"}, {"drucker", "zeigen"}, {"loeschen", "a"}, {"--hilfe"}}) {
    EXPECT_EQ(Run(wrong), kExitUsage);
    EXPECT_NE(error_.str().find("Hilfe mit: dobrana-vorlage --help"), std::string::npos);
    EXPECT_TRUE(out_.str().empty());
  }
}

}  // namespace
}  // namespace vorlage
