/*
 * Runs the PDF program's entry function on real file descriptors and judges the result from
 * outside, mostly with poppler's tools. The fixture gives a test its own directory, where Run()
 * puts the input into one file and collects standard output in another, while messages go to a
 * string stream. Shell() then has the PDF described, turned into text or rendered. Refused jobs
 * are checked by exit code, message and the number of files left, which relies on Run() having
 * created exactly two.
 */
#include "tools/pdf/command.h"
#include "tools/pdf/printer_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pdf {
namespace {

namespace fs = std::filesystem;

class Command : public testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char name[] = "/tmp/dobrana-pdf-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program with `input` on standard input; standard output goes to the file "stdout".
  int Run(const std::vector<std::string>& arguments, const std::string& input) {
    // The unnamed stream is closed at the end of this statement, so the whole input is in the file
    // before it is opened for reading.
    std::ofstream(dir_ / "stdin", std::ios::binary) << input;
    int in = ::open((dir_ / "stdin").c_str(), O_RDONLY);
    // Emptied on opening, so the size of "stdout" tells what this run alone has written.
    int out = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    err_.str("");
    int code = RunPdf(arguments, in, out, err_);
    ::close(in);
    ::close(out);
    return code;
  }

  static std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // A tool that is missing or rejects the PDF fails the test here, even if the caller ignores
    // the output.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
  }

  static int Pages(const fs::path& pdf) {
    std::string info = Shell("pdfinfo '" + pdf.string() + "'");
    size_t at = info.find("Pages:");
    // Skips the six characters of "Pages:"; atoi passes over the blanks before the number. Without
    // such a line the result is -1, which no expected count matches.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  }

  fs::path dir_;
  std::ostringstream err_;
};

TEST_F(Command, ThePdfHasTheSheetsAndTheTextOfTheStream) {
  // Bytes of code page 437: 81 is ü and E1 is ß. The literal is split after an escape where the
  // next letter, such as e or E, would be read as another hex digit. ESC E and ESC F switch bold
  // on and off and must not appear in the text.
  std::string letter = "\x1B@Sehr geehrte Frau M\x81ller,\r\n\r\nGr\x81\xE1" "e \xC4\xCD\xB4 \x1B" "Efett\x1B" "F\r\n\x0C" "Seite 2\r\n";
  ASSERT_EQ(Run({}, letter), 0) << err_.str();
  fs::path pdf = dir_ / "stdout";
  EXPECT_EQ(Pages(pdf), 2);
  EXPECT_NE(Shell("pdfinfo '" + pdf.string() + "'").find("A4"), std::string::npos);
  std::string text = Shell("pdftotext -layout '" + pdf.string() + "' -");
  EXPECT_NE(text.find("Sehr geehrte Frau Müller,"), std::string::npos) << text;
  EXPECT_NE(text.find("Grüße ─═┤ fett"), std::string::npos) << text;
  EXPECT_NE(text.find("Seite 2"), std::string::npos) << text;
  // Rendered by poppler, the first sheet has ink where the first line is and none far below.
  Shell("pdftoppm -r 30 -gray -f 1 -l 1 '" + pdf.string() + "' '" + (dir_ / "page").string() + "'");
  std::ifstream pgm(dir_ / "page-1.pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  pgm >> magic >> width >> height >> depth;
  // Takes the single white space after the header; left in, it would count as a pixel and the size
  // check would fail.
  pgm.get();
  std::string pixels((std::istreambuf_iterator<char>(pgm)), {});
  ASSERT_EQ(magic, "P5");
  ASSERT_EQ(pixels.size(), size_t(width * height));
  // The darkest grey in rows y0 to y1 - 1, with 0 for black and 255 for white. The cast is needed
  // because char may be signed and would turn white into -1.
  auto darkest = [&](int y0, int y1) {
    int d = 255;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < width; ++x) d = std::min(d, int(uint8_t(pixels[size_t(y * width + x)])));
    return d;
  };
  // At 30 dots per inch row 10 is 1/3 inch down. Thin strokes blend with the paper at this size,
  // so the limit is well above black.
  EXPECT_LT(darkest(10, 16), 160);  // the first line, 1/3 inch below the top edge
  EXPECT_EQ(darkest(100, height), 255);
}

TEST_F(Command, AnEmptyStreamIsOneBlankSheet) {
  ASSERT_EQ(Run({}, ""), 0);
  EXPECT_EQ(Pages(dir_ / "stdout"), 1);
}

TEST_F(Command, OutNamesTheFileByDateAndTimeAndNeverReplacesOne) {
  // The directory "Briefe" does not exist yet, so the first run has to create it. The pattern has
  // only the date, which makes the three runs ask for the same name.
  std::string pattern = (dir_ / "Briefe" / "brief-%Y%m%d.pdf").string();
  ASSERT_EQ(Run({"--out", pattern}, "eins"), 0) << err_.str();
  ASSERT_EQ(Run({"--out=" + pattern}, "zwei"), 0) << err_.str();
  ASSERT_EQ(Run({"--pins", "9", "--out", pattern}, "drei"), 0) << err_.str();
  std::string first = OutputName(pattern, std::time(nullptr));
  ASSERT_EQ(first.find('%'), std::string::npos);
  // Cuts off ".pdf", since the number goes before the extension: brief-20260701.pdf is followed by
  // brief-20260701-2.pdf.
  std::string stem = first.substr(0, first.size() - 4);
  for (auto [name, text] : {std::pair{first, "eins"}, {stem + "-2.pdf", "zwei"}, {stem + "-3.pdf", "drei"}}) {
    ASSERT_TRUE(fs::exists(name)) << name;
    EXPECT_NE(Shell("pdftotext '" + name + "' -").find(text), std::string::npos) << name;
  }
  EXPECT_EQ(fs::file_size(dir_ / "stdout"), 0u);
}

// Nothing but the test's own standard input and output is left in the directory.
static size_t Entries(const fs::path& dir) {
  size_t n = 0;
  // Directories are not counted, so an empty "Briefe" would not matter, but a file inside it
  // would.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) n += entry.is_regular_file() ? 1u : 0u;
  return n;
}

TEST_F(Command, AJobOfMoreSheetsThanAnyLetterIsRefusedWithoutAFile) {
  // A form feed ends a sheet: the limit itself still prints.
  ASSERT_EQ(Run({}, std::string(kMostSheets, '\f')), 0) << err_.str();
  // The last form feed ends its sheet without starting another, otherwise there would be one page
  // too many.
  EXPECT_EQ(Pages(dir_ / "stdout"), int(kMostSheets));
  const std::string pattern = (dir_ / "Briefe" / "brief.pdf").string();
  // The third stream has no form feed: ESC 3 sets the line feed to 255/180 inch, and 20,000 of
  // them move the paper about 28,000 inches. The limit must therefore hold for sheets filled by
  // line feeds too.
  struct Case {
    const char* what;
    std::string stream;
  } cases[] = {
      {"one sheet more", std::string(kMostSheets + 1, '\f')},
      {"3 MB of form feeds", std::string(3'000'000, '\f')},
      {"line feeds of 255/180 inch", "\x1B" "3\xFF" + std::string(20'000, '\n') + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool toFile : {false, true}) {
      std::vector<std::string> arguments;
      if (toFile) arguments = {"--out", pattern};
      EXPECT_EQ(Run(arguments, c.stream), 1);
      EXPECT_NE(err_.str().find("mehr als " + std::to_string(kMostSheets) + " Seiten"), std::string::npos)
          << err_.str();
      // Not even the beginning of a PDF may have gone out, so the limit must take effect before
      // the first byte is written.
      EXPECT_EQ(fs::file_size(dir_ / "stdout"), 0u);
      EXPECT_EQ(Entries(dir_), 2u);  // stdin and stdout only
    }
  }
}

TEST(OutputName, FillsInTheDateFields) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 13 hours, 5 minutes and 9 seconds are 47,109 seconds after midnight. The time zone is set to
  // UTC above because the expected name depends on it.
  std::time_t when = 1782864000 + 3600 * 13 + 60 * 5 + 9;  // 2026-07-01 13:05:09 UTC
  EXPECT_EQ(OutputName("/home/x/brief-%Y%m%d-%H%M%S.pdf", when), "/home/x/brief-20260701-130509.pdf");
  EXPECT_EQ(OutputName("plain.pdf", when), "plain.pdf");
  EXPECT_EQ(OutputName("", when), "");
}

TEST_F(Command, AWrongCommandLineOrAnUnwritableFileIsReported) {
  // Code 2 stands for a command line that cannot be used, code 1 for a file that cannot be
  // created. In the patterns %n becomes a line break and %t a tab, so the name has to be checked
  // after the fields are filled in.
  struct Case {
    std::vector<std::string> arguments;
    int code;
    const char* message;
  } cases[] = {
      {{"--pins", "12"}, 2, "--pins erwartet 9 oder 24"},
      {{"--farbe"}, 2, "Unbekannte Angabe \"--farbe\""},
      {{"--out", ""}, 2, "ergibt keinen Dateinamen"},
      {{"--out", "/proc/nicht-da/brief.pdf"}, 1, "kann nicht angelegt werden"},
      // A file name with a line break or another control character, from a field or typed.
      {{"--out", (dir_ / "%Y%%%n%").string()}, 2, "Steuerzeichen"},
      {{"--out", (dir_ / "brief%t.pdf").string()}, 2, "Steuerzeichen"},
      {{"--out", (dir_ / "brief\r.pdf").string()}, 2, "Steuerzeichen"},
      {{"--out=" + (dir_ / "brief\x7F.pdf").string()}, 2, "Steuerzeichen"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.arguments, "x"), c.code) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    // A refused call leaves no output file behind, only the two files of Run().
    EXPECT_EQ(Entries(dir_), 2u) << c.message;
  }
  // A PDF is no text for a terminal: without --out standard output must go to a file or a pipe.
  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  // A pseudo-terminal is a real terminal to the program, even where the tests run without one. It
  // must be granted and unlocked before its other end can be opened, and O_NOCTTY keeps it from
  // becoming the test's controlling terminal.
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(screen, 0);
  std::ostringstream err;
  // Called directly because Run() always sends standard output to a file.
  EXPECT_EQ(RunPdf({}, STDIN_FILENO, screen, err), 2);
  EXPECT_NE(err.str().find("Die Standardausgabe ist ein Terminal"), std::string::npos) << err.str();
  ::close(screen);
  ::close(terminal);
}

}  // namespace
}  // namespace pdf
