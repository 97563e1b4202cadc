/*
 * Checks the translation between the bytes of a template and a readable UTF-8 text in which
 * special bytes appear as marks in braces. ShowMarked goes from bytes to text and ReadMarked goes
 * back, giving nullopt and a German message when the text cannot be stored. The set passed to both
 * decides which bytes are marks and which are plain characters of code page 437, so a text has to
 * be read with the set it was shown with.
 */
#include "tools/vorlage/marks.h"

#include <gtest/gtest.h>

namespace vorlage {
namespace {

struct Shown {
  MarkSet set;
  std::string bytes;
  std::string text;
};

TEST(Marks, BytesAndTheirText) {
  // A run of B1 becomes one mark with its count. An opening brace of the text is doubled, a
  // closing one is not. The empty mark {} stands for no byte and keeps a blank at the end of the
  // text visible. For a sender field the number of FE bytes picks the name: two are Haus, five
  // Telefon, six E-Mail. An empty value is stored as a single B1, so six FE, B1, FE is an E-Mail
  // field without a value, and the FE after it is a mark of its own.
  const Shown cases[] = {
      {MarkSet::kBody, "\x01\x02\x04\x06\x09\x11\x12\x13\x16\x17\x18\x1A",
       "{Anrede}{Briefanrede}{Nachname}{PLZ Ort}"
       "{Fax}{Nächte}{Preis}{Zusatzbetrag}{E-Mail}"
       "{Appartement-Telefon}{Tag heute}{Jahr heute}"},
      {MarkSet::kBody, "\x9C\xAF\xE2\xFD", "{Schrift 1}{Schrift 20}{Formel 1}{Formel 28}"},
      {MarkSet::kBody,
       "a\xB1\xB1\xB1"
       "b\xFE",
       "a{Leer 3}b{Nichts}"},
      {MarkSet::kBody, "{x}", "{{x}"},
      {MarkSet::kBody, std::string("\0\xFF", 2), "{Zeichen 0}{Zeichen 255}"},
      {MarkSet::kBody,
       "Gr\x81\xE1"
       "e \x84\x94\x8E\x99\x9A ",
       "Grüße äöÄÖÜ {}"},
      {MarkSet::kBody, "\x08\x0D\x1B", "{Rechnungsnummer}{Anzahlung}←"},  // ESC is no placeholder
      {MarkSet::kFormula, "\x12*\x11\xF3\x9C\xB1", "{Preis}*{Nächte}≤£▒"},
      {MarkSet::kPlain, "\x04\xE2\xFE", "♦Γ■"},
      // Sender fields: their number as a run of invisible bytes, the value, one invisible byte.
      {MarkSet::kBody, "Tel. \xFE\xFE\xFE\xFE\xFE" "0381 1\xFE, \xFE\xFE" "[Haus]\xFE",
       "Tel. {Absender Telefon: 0381 1}, {Absender Haus: [Haus]}"},
      {MarkSet::kBody, "\xFE\xFE\xFE\xFE\xFE\xFE\xB1\xFE\xFEx", "{Absender E-Mail: }{Nichts}x"},
  };
  for (const Shown& c : cases) {
    EXPECT_EQ(ShowMarked(c.bytes, c.set), c.text);
    std::string error;
    // Reading must give back the very bytes, so each row tests both directions.
    EXPECT_EQ(ReadMarked(c.text, c.set, error), c.bytes) << c.text << ": " << error;
  }
}

TEST(Marks, LettersAndRepeatedMarksReadAsTheSameBytes) {
  std::string error;
  // A single letter means its place in the alphabet: D is 4, R is 18 or 12 hex, Z is 26 or 1A hex.
  EXPECT_EQ(ReadMarked("{D}{R}{Z}{Leer}{Leer}{Nichts 2}{}", MarkSet::kBody, error), "\x04\x12\x1A\xB1\xB1\xFE\xFE");
  EXPECT_EQ(ReadMarked("{Zeichen 4}", MarkSet::kPlain, error), "\x04");
}

struct Refused {
  MarkSet set;
  std::string text;
  std::string message;
};

TEST(Marks, RefusedTexts) {
  // In a body ñ, ° and ♥ are refused although the code page has them, because their bytes already
  // stand for a mark; the message names that mark. Numbered marks are tried just outside their
  // range, and the telephone value has 5 + 21 = 26 characters for a field of 25.
  const Refused cases[] = {
      {MarkSet::kBody, "Preis 50 €", "Das Zeichen „€“ gibt es in Codeseite 437 nicht. Für den Euro bitte EUR"},
      {MarkSet::kBody, "Señor", "Das Zeichen „ñ“ steht hier für {Schrift 9}; bitte die Marke schreiben."},
      {MarkSet::kBody, "20 °C", "Das Zeichen „°“ steht hier für {Formel 23}"},
      {MarkSet::kBody, "♥", "steht hier für {Vorname}"},
      {MarkSet::kBody, "{Nachnahme}", "Unbekannte Marke {Nachnahme}."},
      {MarkSet::kBody, "{Ä}", "Unbekannte Marke {Ä}."},
      {MarkSet::kBody, "{Nachname", "ist nicht mit } geschlossen"},
      {MarkSet::kBody, "{Nach{name}", "ist nicht mit } geschlossen"},
      {MarkSet::kBody, "{Schrift 21}", "{Schrift 21}: es gibt die Schriften 1 bis 20."},
      {MarkSet::kBody, "{Formel 0}", "{Formel 0}: es gibt die Formeln 1 bis 28."},
      {MarkSet::kBody, "{Leer 81}", "höchstens 80"},
      {MarkSet::kBody, "{Zeichen 256}", "0 bis 255"},
      {MarkSet::kBody, "a\tb", "Tabulatoren"},
      {MarkSet::kBody, "a\rb", "Das Zeichen „Steuerzeichen U+000D“ gibt es in Codeseite 437 nicht."},
      {MarkSet::kBody, "\xC3(", "kein gültiges UTF-8"},
      {MarkSet::kBody, "{Absender Ort: x}", "ein Absenderfeld heißt Haus, Straße, PLZ Ort, Telefon, E-Mail"},
      {MarkSet::kBody, "{Absender Straße}", "es wird {Absender Straße: Wert} geschrieben."},
      {MarkSet::kBody, "{Absender Telefon: 0381 123456789012345678901}",
       "Der Wert für Telefon ist 26 Zeichen lang; das Feld hat 25."},
      {MarkSet::kBody, "{Absender Straße: Am See · 3}", "Das Zeichen „·“ kann im Wert für Straße nicht stehen"},
      {MarkSet::kFormula, "{Schrift 1}", "Unbekannte Marke {Schrift 1}. In Formeln gibt es nur die Platzhalter"},
      {MarkSet::kPlain, "{Nachname}", "Unbekannte Marke {Nachname}. Hier gibt es nur {Zeichen n}."},
  };
  for (const Refused& c : cases) {
    std::string error;
    EXPECT_EQ(ReadMarked(c.text, c.set, error), std::nullopt) << c.text;
    // Looks for a part of the message, so a row needs to quote just the words that matter.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

}  // namespace
}  // namespace vorlage
