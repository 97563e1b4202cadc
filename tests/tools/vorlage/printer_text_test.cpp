/*
 * Checks the text form of a printer configuration, which ShowPrinterConfiguration writes and
 * ReadPrinterConfigurationText reads back. Reading gives either a configuration or a Refusal with
 * a line number and a message. Round trips compare the encoded bytes, further tests pin the
 * wording of single lines and the defaults for what a text leaves out, and a table lists the texts
 * that must be refused.
 */
#include "tools/vorlage/printer_text.h"

#include <gtest/gtest.h>

#include "formats/printer_configuration_format.h"

namespace vorlage {
namespace {

using formats::PrinterConfiguration;

// Puts values where the text form has most to lose: blanks at the end of a name, a brace within
// one, an empty command, the last font of a profile and a telephone number far down the list.
PrinterConfiguration Configured() {
  PrinterConfiguration c = formats::DefaultPrinterConfiguration();
  c.profiles[0].fonts[0].name.Set("Normal");
  c.profiles[0].fonts[0].command.Set("\x1B@");
  // The two blanks belong to the name. The text shows them as "Fett  {}", since blanks at the end
  // of a line would otherwise go unseen.
  c.profiles[0].fonts[1].name.Set("Fett  ");
  c.profiles[0].fonts[1].command.Set("\x1B\x45");
  c.profiles[2].fonts[19].name.Set("{breit}");
  c.profiles[2].fonts[19].command.Set("");
  // Replaces the numbers of the profile but passes its own fonts back in, so the name set just
  // above is kept.
  c.profiles[2] = {c.profiles[2].fonts, 8, 72, 60, 2};
  c.phones[0].Set("0381 / 47 11");
  c.phones[41].Set("B\x81ro");
  c.graphicPositions[2] = {5, 3};
  // Counts from 1, while the profiles are indexed from 0: [Drucker 2] in the text is profiles[1].
  c.activePrinter = 3;
  return c;
}

void ExpectRoundTrip(const PrinterConfiguration& c, const std::string& what) {
  std::string text = ShowPrinterConfiguration(c);
  auto read = ReadPrinterConfigurationText(text);
  if (auto* refusal = std::get_if<Refusal>(&read)) {
    // FAIL leaves this helper only, so the calling test goes on with its next round trip. Printing
    // the text makes the refused line easy to find.
    FAIL() << what << ": line " << refusal->line << ": " << refusal->message << "\n" << text;
  }
  // Comparing encoded files instead of structs also covers bytes that belong to no visible value.
  EXPECT_EQ(formats::EncodePrinterConfiguration(std::get<PrinterConfiguration>(read)),
            formats::EncodePrinterConfiguration(c))
      << what << "\n"
      << text;
}

TEST(PrinterText, EveryConfigurationSurvivesShowAndRead) {
  ExpectRoundTrip(formats::DefaultPrinterConfiguration(), "the file of a new installation");
  ExpectRoundTrip(Configured(), "a configured printer");
  // An older editor left whatever was in memory behind the texts, and lengths beyond a field.
  std::string bytes = formats::EncodePrinterConfiguration(Configured());
  // Overwrites every seventh byte with a value that depends on its position, 217 at offset 7 and
  // 178 at offset 14, so lengths, texts and numbers are all hit and a failure can be repeated.
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = char(i * 31);
  std::optional<PrinterConfiguration> junk = formats::DecodePrinterConfiguration(bytes);
  ASSERT_TRUE(junk);
  ExpectRoundTrip(*junk, "bytes of an older editor");
}

TEST(PrinterText, LinesOfTheText) {
  std::string text = ShowPrinterConfiguration(Configured());
  // Each expected piece begins with a newline, so it matches only from the start of a line. The
  // ninth apartment is followed directly by 42: the first nine are listed even when empty, later
  // ones only with a number.
  for (const char* line : {"\nAktiver Drucker: 3\n", "\n[Drucker 1]\nRand: 10\nBreite: 70\nSeitenlänge: 64\n",
                           "\nSchrift 1: 27 64 | Normal\nSchrift 2: 27 69 | Fett  {}\n",
                           "\nGrafikdrucker: 2  # 24-Nadel Drucker,     Epson-kompatibel\n",
                           "\nSchrift 20: | {{breit}\n", "\n[Telefon]\nAppartement 1: 0381 / 47 11\nAppartement 2:\n",
                           "\nAppartement 9:\nAppartement 42: Büro\n", "\nRechnung: links 5, Zeilen davor 3\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("Appartement 10:"), std::string::npos);
  // The section for filler bytes appears only when there is something to keep; this configuration
  // has nothing of the kind.
  EXPECT_EQ(text.find("[Füllbytes]"), std::string::npos);
}

TEST(PrinterText, WhatATextLeavesOutIsAsInANewFile) {
  // Also tries loose spelling: a comment behind a value and a font line without blanks around the
  // colon and the bar. Command bytes are decimal, so 27 52 is 1B 34 in hex.
  auto read = ReadPrinterConfigurationText(
      "# nur was anders ist\nAktiver Drucker: 2   # LPT2\n[Drucker 2]\nBreite: 65\nSchrift 3:27 52|Kursiv\n"
      "[Telefon]\nAppartement 3: 12 34\n");
  ASSERT_TRUE(std::holds_alternative<PrinterConfiguration>(read));
  PrinterConfiguration expected = formats::DefaultPrinterConfiguration();
  expected.activePrinter = 2;
  expected.profiles[1].width = 65;
  expected.profiles[1].fonts[2].command.Set("\x1B\x34");
  expected.profiles[1].fonts[2].name.Set("Kursiv");
  expected.phones[2].Set("12 34");
  EXPECT_EQ(std::get<PrinterConfiguration>(read), expected);
}

struct RefusedText {
  std::string text;
  int line;
  std::string message;
};

TEST(PrinterText, RefusedTexts) {
  // Most numbers lie just past their limit, such as 81 for a width of at most 80. An entry is
  // known only within its section, so Breite before any heading is refused. Filler bytes may not
  // alter a byte that carries a value, and offset 3638 is the last of the file: one byte there is
  // refused for changing a value, two for running past the end.
  const RefusedText cases[] = {
      {"Aktiver Drucker: 5\n", 1, "Der aktive Drucker ist 1 bis 4"},
      {"Aktiver Drucker: eins\n", 1, "Der aktive Drucker ist 1 bis 4"},
      {"[Drucker 1]\nBreite: 81\n", 2, "Die Breite ist 1 bis 80"},
      {"[Drucker 1]\n\nSeitenlänge: 100\n", 3, "Die Seitenlänge ist 1 bis 99"},
      {"[Drucker 4]\nGrafikdrucker: 6\n", 2, "Der Grafikdrucker ist 0 bis 5."},
      {"[Drucker 1]\nRand: 256\n", 2, "Der Rand ist eine Zahl von 0 bis 255."},
      {"[Drucker 1]\nSchrift 1: 1 2 3 4 5 6 7 8 9 10 11 | x\n", 2, "höchstens 10 Bytes"},
      {"[Drucker 1]\nSchrift 1: 27 256 | x\n", 2, "Zahlen von 0 bis 255"},
      {"[Drucker 1]\nSchrift 1: 27 E | x\n", 2, "Zahlen von 0 bis 255"},
      {"[Drucker 1]\nSchrift 1: 27\n", 2, "Schrift 1: Befehlsbytes | Name"},
      {"[Drucker 1]\nSchrift 21: 27 | x\n", 2, "Unbekannter Eintrag Schrift 21"},
      {"[Drucker 1]\nSchrift 2: 27 | " + std::string(21, 'x') + "\n", 2, "höchstens 20 Zeichen"},
      {"[Drucker 1]\nSchrift 2: 27 | Preis €\n", 2, "Codeseite 437"},
      {"[Drucker 5]\n", 1, "Unbekannter Abschnitt [Drucker 5]"},
      {"[Telefon]\nAppartement 51: 1\n", 2, "Appartement 1 bis Appartement 50"},
      {"[Telefon]\nAppartement 1: 0123456789 0123456789\n", 2, "Eine Telefonnummer hat höchstens 20 Zeichen."},
      {"[Briefkopf]\nRechnung: links 5\n", 2, "links N, Zeilen davor N"},
      {"[Briefkopf]\nRechnung: links 70000, Zeilen davor 1\n", 2, "links N, Zeilen davor N"},
      {"Breite: 70\n", 1, "Unbekannter Eintrag Breite."},
      {"Aktiver Drucker 1\n", 1, "Eine Zeile lautet Name: Wert."},
      {"[Füllbytes]\n3638: 02\n", 2, "Diese Füllbytes ändern einen Wert"},
      {"[Füllbytes]\n0: 05\n", 2, "Diese Füllbytes ändern einen Wert"},
      {"[Füllbytes]\n3638: 01 02\n", 2, "über das Dateiende"},
      {"[Füllbytes]\n12: 0G\n", 2, "Hexadezimalzahlen"},
  };
  for (const RefusedText& c : cases) {
    auto read = ReadPrinterConfigurationText(c.text);
    // Has to come first, since std::get throws when the text was accepted and a configuration is
    // held.
    ASSERT_TRUE(std::holds_alternative<Refusal>(read)) << c.text;
    const Refusal& refusal = std::get<Refusal>(read);
    EXPECT_EQ(refusal.line, c.line) << c.text << ": " << refusal.message;
    EXPECT_NE(refusal.message.find(c.message), std::string::npos) << c.text << " gave: " << refusal.message;
  }
}

}  // namespace
}  // namespace vorlage
