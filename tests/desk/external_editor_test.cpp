// The external editor's command line: what of the configured path may reach the command
// interpreter, the document names always one quoted word each, and what is refused with a window.
#include "desk/external_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "answering_front.h"
#include "pc/testing.h"
#include "pc/testing_host.h"
#include "toolkit/start.h"

namespace letters {
namespace {

TEST(EditorPath, OnlyAProgramAndItsArgumentsPass) {
  struct Case {
    std::string path;
    bool passes;
  } cases[] = {
      {"", true},
      {"winword", true},
      {"/usr/bin/libreoffice --writer --norestore", true},
      {"~/bin/edit -c:set=1,2+3 user@host %F", true},
      {"/home/m\x81ller/bin/edit", true},                 // code page 437 letters
      {"'/opt/Mein Editor/edit' --x", true},                // a quoted path with a blank
      {"\"/opt/Mein Editor/edit\" 'a;b'", true},            // what is quoted is not run
      {"  edit   -x  ", true},
      {"touch gehackt;true", false},
      {"edit $(id)", false},
      {"edit `id`", false},
      {"edit | tee x", false},
      {"edit && rm x", false},
      {"edit > x", false},
      {"edit < x", false},
      {"edit *.DOC", false},
      {"edit # rest", false},
      {"C:\\WORD\\WINWORD", false},
      {"\"/opt/$HOME/edit\"", false},                        // $ expands inside "..."
      {"\"a\\\"b\"", false},
      {"'unclosed", false},
      {"'a'b", false},
      {"edit\nid", false},
      {"edit\tid", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EditorPathRunsOnlyTheEditor(c.path), c.passes) << c.path;
}

TEST(EditorPath, EveryDocumentNameIsOneQuotedWord) {
  EXPECT_EQ(DocumentListEntry("RECHNUNG.DOC"), " 'RECHNUNG.DOC'");
  EXPECT_EQ(DocumentListEntry("/home/anna/Mein Haus;x/RECHNUNG.DOC"), " '/home/anna/Mein Haus;x/RECHNUNG.DOC'");
  EXPECT_EQ(DocumentListEntry("/it's/R.DOC"), " '/it'\\''s/R.DOC'");
  ExportStartedFlags exported{true, false, true};
  EXPECT_EQ(ExportedDocumentList(exported, "/d/"), " '/d/RESERV.DOC' '/d/RECHNUNG.DOC'");
}

class ExternalEditorTest : public ::testing::Test {
 protected:
  ExternalEditorTest() {
    host.runChild = [this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return pc::ChildOutcome{};
    };
  }
  void SetUp() override {
    ASSERT_FALSE(pc.RunUntilInputWait([&] { toolkit::InitialiseToolkit(tk); }));
  }
  bool Shows(std::string_view text) {
    for (int y = 0; y < 25; ++y)
      if (pc.Row(y).find(text) != std::string::npos) return true;
    return false;
  }

  pc::testing::MemoryHost host;
  pc::testing::BasicScriptedPc<pc::testing::AnsweringFront> pc{pc::testing::TestProfile(), host};
  toolkit::Toolkit tk{pc.machine};
  std::vector<std::vector<std::string>> started;
};

TEST_F(ExternalEditorTest, ThePathAsConfiguredAndTheQuotedDocumentsReachTheInterpreter) {
  const std::string list = ExportedDocumentList({false, false, true}, "/home/anna/Haus & Hof/");
  int16_t result = -9;
  ASSERT_FALSE(pc.RunUntilInputWait([&] { result = RunExternalEditor(tk, "'/opt/Mein Editor/edit' -n", list); }));
  EXPECT_EQ(result, kEditorRan);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"/bin/sh", "-c", "'/opt/Mein Editor/edit' -n  '/home/anna/Haus & Hof/RECHNUNG.DOC'"}));
}

// A path that could run more than the editor, and a line that DOS would have to cut, start nothing:
// a window says why, at a key the screen is as before, and the documents stay to be opened.
TEST_F(ExternalEditorTest, ARefusedPathOrALineTooLongStartsNothing) {
  // One name past the limit: cut to fit, it would have been ".../RECHNUNG.DO".
  const std::string directory = "/home/anna/" + std::string(255 - 4 - 13 - 1 - 2 - 11 - 13, 'd') + "/";
  const ExportStartedFlags invoice{false, false, true};
  ASSERT_EQ(4 + 13 + 1 + ExportedDocumentList(invoice, directory).size(), 256u);
  struct Case {
    const char* what;
    std::string path, directory;
    bool atOnce;
    std::string shown;
  } cases[] = {
      {"shell command, key 6", "touch gehackt;true", "", false, "  touch gehackt;true"},
      {"shell command, Sofortstart", "edit $(id)", "", true, "  edit $(id)"},
      {"too long", "/usr/bin/edit", directory, false, "Namen der Dokumente w\x84re 256 Zeichen lang, h\x94" "chstens 255 gehen."},
  };
  const std::string before = pc.Row(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    started.clear();
    ExportStartedFlags exported = invoice;
    std::optional<int16_t> result;
    bool shown = false;
    pc.front.onAnswer = [&] { shown = Shows(c.shown); };
    pc.front.Answer(13);
    ASSERT_FALSE(pc.RunUntilInputWait([&] {
      if (c.atOnce) result = OpenExportedDocuments(tk, c.path, true, exported);
      else result = RunExternalEditor(tk, c.path, ExportedDocumentList(exported, c.directory));
    }));
    EXPECT_TRUE(shown) << "the window names what is refused";
    EXPECT_EQ(result, kEditorRefused);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(exported, invoice);
    EXPECT_EQ(pc.Row(12), before);
  }
}

}  // namespace
}  // namespace letters
