/*
 * Checks that a letter template and its editable text carry the same information in both
 * directions. Helpers build template files byte by byte: 99 body lines, a count line, formula
 * lines and whatever follows them. The bytes go through DecodeTemplate, ShowTemplate,
 * ReadTemplateText and EncodeTemplate and must come back identical. Further tests pin the wording
 * of the text, the spellings the reader tolerates and the refusals with their line and message.
 * ReadTemplateText returns either a template or a Refusal, so the tests find out which one they
 * hold before using it.
 */
#include "tools/vorlage/template_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/template_format.h"

namespace vorlage {
namespace {

using formats::LetterTemplate;

// The length goes in front as one byte, so "ab" becomes 02 61 62 0D 0A. A text must therefore stay
// below 256 bytes; the longest body line built here has 80.
std::string Line(std::string_view text) { return char(text.size()) + std::string(text) + "\r\n"; }

// A template file: the body lines given (the rest empty), the count line, the formula lines, the rest.
std::string TemplateFile(std::vector<std::string> body, std::string count, std::vector<std::string> formulas,
                         std::string rest = "") {
  // The body has a fixed 99 lines and the count line follows directly, so short lists are filled
  // up with empty lines (00 0D 0A each). A list longer than 99 would be cut.
  body.resize(99);
  std::string out;
  for (const std::string& line : body) out += Line(line);
  out += Line(count);
  for (const std::string& line : formulas) out += Line(line);
  return out + rest;
}

// Binary mode keeps CR LF and control bytes as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shows the file, reads the text back and encodes it: the same bytes, or a failure naming the file.
void ExpectRoundTrip(const std::string& bytes, const std::string& what) {
  // The ASSERT and FAIL here leave this helper, not the calling test, so one bad file does not
  // keep the following ones from being tried. FAIL also has to return before std::get below, which
  // would throw on a Refusal.
  formats::TemplateDecoding decoding = formats::DecodeTemplate(bytes);
  ASSERT_EQ(decoding.error, formats::TemplateError::kNone) << what;
  std::string text = ShowTemplate(decoding.letterTemplate);
  auto read = ReadTemplateText(text);
  if (auto* refusal = std::get_if<Refusal>(&read)) {
    FAIL() << what << ": line " << refusal->line << ": " << refusal->message << "\n" << text;
  }
  EXPECT_EQ(formats::EncodeTemplate(std::get<LetterTemplate>(read)), bytes) << what << "\n" << text;
}

TEST(TemplateText, EveryValidTemplateSurvivesShowAndRead) {
  std::vector<std::string> everyByte;  // all 256 bytes, none of them first in its line (no condition)
  // Four lines of 65 bytes: the leading x and 64 consecutive values each, starting at 0, 64, 128
  // and 192.
  for (int start = 0; start < 256; start += 64) {
    std::string line = "x";
    for (int b = start; b < start + 64; ++b) line += char(b);
    everyByte.push_back(line);
  }
  // The byte lines above contain E2 to FD, the references to formulas 1 to 28. All 28 must be
  // defined, as the reader refuses a reference to a formula the template does not have.
  std::vector<std::string> ones(28, formats::EncodeFormulaDefinition({3, 0, "1"}));
  std::vector<std::string> full(99, std::string(80, 'z'));
  // Each pair is a name for the failure message and the file's bytes. The formula lines in another
  // layout differ from what EncodeFormulaDefinition writes, such as a last character X in place of
  // the blank, and must still survive unchanged. The string with the embedded zero byte needs its
  // length, 13, spelled out, or it would end at that byte. In the last entry the count says 30,
  // and the two lines after the 28th formula are passed as the rest.
  const std::pair<const char*, std::string> fixtures[] = {
      {"every byte in the body", TemplateFile(everyByte, "28", ones)},
      {"empty", TemplateFile({}, "0", {})},
      {"99 full lines", TemplateFile(full, "0", {})},
      {"blanks at line ends and blank lines", TemplateFile({"Hallo  ", "   ", "", "x"}, "0", {})},
      {"formulas as the editor writes them", TemplateFile({"\xE2"
                                                           "Endreinigung: \xE3 DM",
                                                           "\x04, \xE4"},
                                                          "3",
                                                          {formats::EncodeFormulaDefinition({0, 0, "\x13>0"}),
                                                           formats::EncodeFormulaDefinition({5, 3, "\x13"}),
                                                           formats::EncodeFormulaDefinition({20, 10, "\x04"})})},
      {"formulas to the cent", TemplateFile({"x\xE2 \xE3 \xE4"}, "3",
                                             {formats::EncodeFormulaDefinition({8, 0, "\x11*\x12/1.07", ' ', true}),
                                              formats::EncodeFormulaDefinition({8, 9, "1.5*\x14", 'K', true}),
                                              "  8   0,x\x12 "})},
      {"formula lines in another layout", TemplateFile({"\xE2 \xE3"}, " 2 ", {"5  x  3 a\x12>2 #", "  7   0  \x04X"})},
      {"bytes behind the last line", TemplateFile({"a"}, "0", {}, std::string("\r\nhinterher\0\xFF", 13))},
      {"a count above 28",
       TemplateFile({"x\xFD"}, "30", ones, Line(formats::EncodeFormulaDefinition({1, 0, "9"})) + Line("kaputt"))},
  };
  for (const auto& [what, bytes] : fixtures) ExpectRoundTrip(bytes, what);

  // The fuzz seeds of the template reader and the sample letters of the diskette.
  for (const char* dir : {DOBRANA_SEED_DIR, DOBRANA_DIST_DIR, DOBRANA_DIST_DIR "/DM"}) {
    // Counted per directory, since a directory without templates would otherwise pass with nothing
    // compared. The iterator does not descend, which is why the DM subdirectory is listed on its
    // own.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".APT") continue;
      ExpectRoundTrip(ReadBytes(entry.path()), entry.path().string());
      ++files;
    }
    EXPECT_GE(files, 3) << dir;
  }
  // The corpus of the letter printing's template reader: three bytes of page geometry, then a file.
  int letterSeeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DOBRANA_LETTER_SEED_DIR)) {
    if (!entry.path().filename().string().starts_with("template-")) continue;
    ExpectRoundTrip(ReadBytes(entry.path()).substr(3), entry.path().string());
    ++letterSeeds;
  }
  EXPECT_GT(letterSeeds, 0);
}

TEST(TemplateText, LayoutOfTheText) {
  LetterTemplate t;
  t.body[0] = "\x01";
  // E2 at the start of a line makes formula 1 the condition of that line. The blank at the end is
  // there to show how the text marks it: a closing {} keeps it visible and safe from editors that
  // strip line ends.
  t.body[2] =
      "\xE2"
      "Endreinigung \x13 DM ";
  t.formulaCountLine = "1";
  t.formulaLines = {formats::EncodeFormulaDefinition({0, 0, "\x13>0"})};
  // Body lines after the last filled one do not appear, while the empty second line between two
  // filled ones does.
  EXPECT_EQ(ShowTemplate(t),
            "{Anrede}\n"
            "\n"
            "{Formel 1}Endreinigung {Zusatzbetrag} DM {}\n"
            "{Formeln}\n"
            "{Formel 1} Breite 0, Höchstlänge 0: {Zusatzbetrag}>0\n");
  // A count line or formula line that is not in the encoder's own form is shown verbatim, or its
  // bytes would be lost. Here that is the blank before the 1 and the ! where the encoder puts a
  // blank; the rest appears as hexadecimal.
  t.formulaCountLine = " 1";
  t.formulaLines[0] = "  0   0  \x13>0!";
  t.rest = "\x1A";
  EXPECT_EQ(ShowTemplate(t).substr(ShowTemplate(t).find("{Formeln}")),
            "{Formeln} Anzahlzeile:  1\n"
            "{Formel 1} wörtlich:   0   0  {Zusatzbetrag}>0!\n"
            "{Rest}\n"
            "1A\n");
}

TEST(TemplateText, AFormulaToTheCent) {
  LetterTemplate t;
  t.body[0] = "\xE2 \xE3";
  t.formulaCountLine = "2";
  // The last two values are the setting letter and the switch for cents. K appears in the text as
  // "Absender Kurtaxe", the blank as no setting at all.
  t.formulaLines = {formats::EncodeFormulaDefinition({8, 0, "\x12/1.07", ' ', true}),
                    formats::EncodeFormulaDefinition({8, 0, "1.5*\x14", 'K', true})};
  const std::string shown = ShowTemplate(t);
  EXPECT_EQ(shown.substr(shown.find("{Formeln}")),
            "{Formeln}\n"
            "{Formel 1} Breite 8, Höchstlänge 0, Cent: {Preis}/1.07\n"
            "{Formel 2} Breite 8, Höchstlänge 0, Cent, Absender Kurtaxe: 1.5*{Personen}\n");
  // Blanks around the word are the writer's own; "Centbetrag" is not the word.
  auto read = ReadTemplateText("x{Formel 1}\n{Formeln}\n{Formel 1} Breite 8, Höchstlänge 0 ,  Cent  : 1\n");
  ASSERT_TRUE(std::holds_alternative<LetterTemplate>(read));
  // The comma in column 8 is the stored form of "Cent". The blanks around the word are gone, and
  // the formula text starts after the one blank behind the colon.
  EXPECT_EQ(std::get<LetterTemplate>(read).formulaLines[0], "  8   0, 1 ");
  EXPECT_TRUE(std::holds_alternative<Refusal>(
      ReadTemplateText("x{Formel 1}\n{Formeln}\n{Formel 1} Breite 8, Höchstlänge 0, Centbetrag: 1\n")));
}

TEST(TemplateText, AWindowsTextAndAFormulaTextStartingWithABlank) {
  // Written by an editor on Windows: a byte order mark and CR LF.
  auto read = ReadTemplateText(
      "\xEF\xBB\xBFx{Formel 1}\r\n{Formeln}\r\n{Formel 1}   Breite 12 , Höchstlänge 4:   {Preis} * 2\r\n");
  ASSERT_TRUE(std::holds_alternative<LetterTemplate>(read));
  const LetterTemplate& t = std::get<LetterTemplate>(read);
  // Neither the byte order mark nor the CR may end up in the body, where both would be printable
  // characters of the letter.
  EXPECT_EQ(t.body[0], "x\xE2");
  EXPECT_EQ(t.formulaCountLine, "1");
  // Of the three blanks after the colon the first is the separator and the other two belong to the
  // formula. The blanks before "Breite" and before the comma do not count.
  EXPECT_EQ(t.formulaLines, std::vector<std::string>{formats::EncodeFormulaDefinition({12, 4, "  \x12 * 2"})});
}

struct RefusedText {
  std::string text;
  // Counted from 1 through the whole text, so the {Formeln} line and the formula lines count as
  // well as the body.
  int line;
  std::string message;
};

TEST(TemplateText, RefusedTexts) {
  std::string formulas29 = "{Formeln}\n";
  for (int k = 1; k <= 29; ++k) formulas29 += "{Formel " + std::to_string(k) + "} Breite 1, Höchstlänge 0: 1\n";
  std::string lines100;
  for (int i = 0; i < 100; ++i) lines100 += "Zeile\n";
  // Length is measured on the encoded line: {Leer 79} gives 79 characters and the two name marks
  // one each, 81 in all. A formula that cannot be used is reported at its definition, while a
  // reference to an undefined formula is reported where it stands in the body.
  const RefusedText cases[] = {
      {"kurz\n" + std::string(81, 'x') + "\n", 2,
       "Die Zeile ist 81 Zeichen lang; eine Zeile der Vorlage hat höchstens 80"},
      {"{Leer 79}{Nachname}{Vorname}\n", 1, "Die Zeile ist 81 Zeichen lang"},
      {lines100, 100, "Der Brief hat mehr als 99 Zeilen"},
      {formulas29, 30, "Mehr als 28 Formeln"},
      {"a\nPreis in €\n", 2, "„€“ gibt es in Codeseite 437 nicht"},
      {"{Nachnahme}\n", 1, "Unbekannte Marke {Nachnahme}."},
      {"x{Formel 1}\n{Formeln}\n{Formel 1} Breite 5, Höchstlänge 0: {Preis}*\n", 3,
       "{Formel 1} (gebraucht in Zeile 1) lässt sich nicht berechnen"},
      {"\n{Formel 1}Text\n{Formeln}\n{Formel 1} Breite 0, Höchstlänge 0: {Preis}*2\n", 4,
       "{Formel 1} steht am Anfang von Zeile 2 und ist damit deren Bedingung, ist aber keine"},
      {"{Formel 1}\n{Formeln}\n{Formel 1} Breite 0, Höchstlänge 0: {Nachname}\n", 3, "deren Bedingung"},
      {"{Formel 1}\n{Formeln}\n{Formel 1} Breite 0, Höchstlänge 0: {Nachname}=1\n", 3, "deren Bedingung"},
      {"{Formeln}\n{Formel 1} Breite 0, Höchstlänge 0: \n", 2, "{Formel 1} lässt sich weder berechnen noch"},
      {"a\nx{Formel 3}\n{Formeln}\n{Formel 1} Breite 1, Höchstlänge 0: 1\n", 2,
       "{Formel 3} ist nicht festgelegt: die Vorlage hat 1 Formeln"},
      {"{Formeln}\n{Formel 2} Breite 1, Höchstlänge 0: 1\n", 2, "Hier wird {Formel 1} erwartet"},
      {"{Formeln}\n{Formel 1} Breite 1: 1\n", 2,
       "Eine Formelzeile lautet {Formel 1} Breite 5, Höchstlänge 0: Formeltext"},
      {"{Formeln}\n{Formel 1} Breite 256, Höchstlänge 0: 1\n", 2, "Zahlen von 0 bis 255"},
      {"{Formeln}\n{Formel 1} Breite 1, Höchstlänge 0: " + std::string(71, '1') + "\n", 2,
       "Der Formeltext ist 71 Zeichen lang; eine Formel hat höchstens 70"},
      {"{Formeln}\n{Formel 1} wörtlich: " + std::string(81, '1') + "\n", 2, "Die Zeile ist 81 Zeichen lang"},
      {"{Formeln}\n{Formel 1} Breite 1, Höchstlänge 0: {Schrift 2}\n", 2, "Unbekannte Marke {Schrift 2}"},
      {"{Formeln} Anzahlzeile: 2\n{Formel 1} Breite 1, Höchstlänge 0: 1\n", 1,
       "Die Anzahlzeile nennt 2 Formeln, es folgen aber 1."},
      {"{Formeln} Anzahlzeile: zwei\n", 1, "Die Anzahlzeile ist keine Zahl."},
      {"{Formeln} 2\n", 1, "Hinter {Formeln} steht nichts oder „Anzahlzeile:“"},
      {"{Formeln}\n{Rest}\n0D 0A\nXY\n", 4, "zweistellige Hexadezimalzahlen"},
  };
  for (const RefusedText& c : cases) {
    auto read = ReadTemplateText(c.text);
    ASSERT_TRUE(std::holds_alternative<Refusal>(read)) << c.text;
    const Refusal& refusal = std::get<Refusal>(read);
    EXPECT_EQ(refusal.line, c.line) << c.text << ": " << refusal.message;
    // The expected message is a fragment, so the cases leave the remaining wording open.
    EXPECT_NE(refusal.message.find(c.message), std::string::npos) << c.text << " gave: " << refusal.message;
  }
}

}  // namespace
}  // namespace vorlage
