/*
 * Converts template bytes to editable UTF-8 text and back. ShowMarked walks the bytes and writes
 * glyphs or marks in braces; ReadMarked walks the text, passes what stands between braces to
 * ReadMark and maps the rest to code page 437. The MarkSet decides in both directions which bytes
 * count as codes, so a mark added on one side needs its counterpart on the other. Failures return
 * no value and leave a German message in the caller's error string.
 */
#include "tools/vorlage/marks.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "formats/cp437.h"
#include "formats/sender_format.h"

namespace vorlage {
namespace {

using formats::kFirstFormulaCode;
using formats::kMaxFormulas;
using formats::kPlaceholders;

// Bytes whose glyph cannot be told from a blank; they are written by number.
bool ShownByNumber(uint8_t byte) { return byte == 0 || byte == 0xFF; }

// The mark of a code byte in this place, or empty when the byte is shown as its glyph.
std::string MarkOf(uint8_t byte, MarkSet set) {
  // This comes before the set is looked at, because these two bytes are unreadable as glyphs in
  // names and formulas as well: 255 gives {Zeichen 255} everywhere.
  if (ShownByNumber(byte)) return "{Zeichen " + std::to_string(byte) + "}";
  if (set == MarkSet::kPlain) return {};
  if (const Placeholder* p = FindPlaceholder(byte)) return std::string("{") + p->name + "}";
  // In a formula text the font and formula codes are shown as ordinary glyphs, so they must not
  // reach the tests below.
  if (set == MarkSet::kFormula) return {};
  // Marks count from 1 and codes from the first font code: that code plus 2 is {Schrift 3}.
  // ReadMark subtracts the 1 again.
  if (IsFontCode(byte)) return "{Schrift " + std::to_string(byte - kFirstFontCode + 1) + "}";
  if (IsFormulaCode(byte)) return "{Formel " + std::to_string(byte - kFirstFormulaCode + 1) + "}";
  return {};
}

std::string Glyph(uint8_t byte) {
  std::string out;
  formats::AppendUtf8(out, formats::Cp437ToUnicode(byte));
  return out;
}

// "Schrift 3" gives 3 for the word "Schrift"; none when the text is not the word and a number.
std::optional<int> NumberAfter(std::string_view mark, std::string_view word) {
  // The length test comes first, so the character after the word exists when it is compared and at
  // least one character is left for the number.
  if (mark.size() <= word.size() + 1 || mark.substr(0, word.size()) != word || mark[word.size()] != ' ') {
    return std::nullopt;
  }
  std::string_view digits = mark.substr(word.size() + 1);
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole rest must be the number, at most three characters long: "Schrift 3a" and "Schrift
  // 1000" both give none, and ReadMark goes on to its unknown mark message.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.size() > 3) return std::nullopt;
  return value;
}

constexpr std::string_view kSenderMark = "Absender ";

// {Absender Straße: Strandweg 1}: the field with its value.
std::optional<std::string> ReadSenderField(std::string_view mark, std::string& error) {
  std::string_view rest = mark.substr(kSenderMark.size());
  size_t colon = rest.find(':');
  // Without a colon substr takes the whole rest, so the lookup is harmless and the next test
  // refuses the mark.
  const formats::SenderField* field = formats::FindSenderField(rest.substr(0, colon));
  if (colon == std::string_view::npos || !field) {
    error = "{" + std::string(mark) + "}: ein Absenderfeld heißt";
    for (const formats::SenderField& f : formats::kSenderFields) error += std::string(" ") + f.name + ",";
    // The loop leaves a comma after the last name; it becomes the semicolon before the closing
    // hint.
    error.back() = ';';
    error += " es wird {Absender Straße: Wert} geschrieben.";
    return std::nullopt;
  }
  std::string_view value = rest.substr(colon + 1);
  // One blank belongs to the notation, as ShowMarked writes ": " before the value; further blanks
  // are part of the value and are kept.
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  std::optional<std::string> bytes = SenderValueBytes(*field, value, error);
  if (!bytes) return std::nullopt;
  return formats::EncodeSenderField(field->number, *bytes);
}

// The bytes of the mark text between the braces.
std::optional<std::string> ReadMark(std::string_view mark, MarkSet set, std::string& error) {
  std::string shown = "{" + std::string(mark) + "}";
  if (auto n = NumberAfter(mark, "Zeichen")) {
    if (*n > 255) {
      error = shown + ": ein Zeichen hat die Nummer 0 bis 255.";
      return std::nullopt;
    }
    return std::string(1, char(*n));
  }
  if (set != MarkSet::kPlain) {
    for (const Placeholder& p : kPlaceholders) {
      // A placeholder may also be given by its single letter; ShowMarked writes the name, so the
      // short form does not survive a round trip.
      if (mark == p.name || (mark.size() == 1 && mark[0] == p.letter)) return std::string(1, char(p.code));
    }
  }
  if (set == MarkSet::kBody) {
    if (mark.substr(0, kSenderMark.size()) == kSenderMark) return ReadSenderField(mark, error);
    if (auto n = NumberAfter(mark, "Schrift")) {
      // The test for less than 1 stands first, since the cast would turn a negative number into a
      // huge one.
      if (*n < 1 || size_t(*n) > kFontCount) {
        error = shown + ": es gibt die Schriften 1 bis 20.";
        return std::nullopt;
      }
      return std::string(1, char(kFirstFontCode + *n - 1));
    }
    if (auto n = NumberAfter(mark, "Formel")) {
      if (*n < 1 || size_t(*n) > kMaxFormulas) {
        error = shown + ": es gibt die Formeln 1 bis 28.";
        return std::nullopt;
      }
      return std::string(1, char(kFirstFormulaCode + *n - 1));
    }
    // The bare word is one byte, a number repeats it: {Leer 5} gives five fill bytes.
    for (auto [word, byte] : {std::pair{"Leer", kFill}, std::pair{"Nichts", kInvisible}}) {
      if (mark == word) return std::string(1, char(byte));
      if (auto n = NumberAfter(mark, word)) {
        if (*n < 1 || *n > 80) {
          error = shown + ": eine Zeile hat höchstens 80 Zeichen.";
          return std::nullopt;
        }
        return std::string(size_t(*n), char(byte));
      }
    }
  }
  error = "Unbekannte Marke " + shown + ".";
  if (set == MarkSet::kFormula) error += " In Formeln gibt es nur die Platzhalter und {Zeichen n}.";
  if (set == MarkSet::kPlain) error += " Hier gibt es nur {Zeichen n}.";
  return std::nullopt;
}

}  // namespace

// Each accepted character becomes one byte, so the length limit counts characters, not UTF-8
// bytes: "ß" takes one place. Braces are refused because ReadMarked ends a mark at the next brace,
// and a value holding one could not be read back.
std::optional<std::string> SenderValueBytes(const formats::SenderField& field, std::string_view value,
                                            std::string& error) {
  std::string bytes;
  size_t characters = 0;
  for (size_t pos = 0; pos < value.size();) {
    // DecodeUtf8 moves pos past the character; the start is kept to quote it in the message.
    size_t start = pos;
    std::optional<char32_t> c = formats::DecodeUtf8(value, pos);
    if (!c) {
      error = std::string("Der Wert für ") + field.name + " ist kein gültiges UTF-8.";
      return std::nullopt;
    }
    std::optional<uint8_t> byte = formats::UnicodeToCp437(*c);
    if (!byte || !formats::IsPlainValueByte(*byte) || *byte == '{' || *byte == '}') {
      error = std::string("Das Zeichen „") + std::string(value.substr(start, pos - start)) + "“ kann im Wert für " +
              field.name + " nicht stehen" +
              (byte ? ": in einem Brief steht es für einen Platzhalter, eine Schrift oder eine Formel."
                    : ": Codeseite 437 hat es nicht.");
      return std::nullopt;
    }
    bytes += char(*byte);
    ++characters;
  }
  if (characters > field.length) {
    error = std::string("Der Wert für ") + field.name + " ist " + std::to_string(characters) +
            " Zeichen lang; das Feld hat " + std::to_string(field.length) + ".";
    return std::nullopt;
  }
  return bytes;
}

std::string ShowMarked(std::string_view bytes, MarkSet set) {
  std::string out;
  std::vector<formats::SenderFieldAt> fields;
  // Sender fields are looked for in letter lines alone. The walk below uses one forward iterator,
  // so it relies on the fields coming in ascending order of begin.
  if (set == MarkSet::kBody) fields = formats::FindSenderFields(bytes);
  auto field = fields.begin();
  for (size_t i = 0; i < bytes.size();) {
    uint8_t byte = uint8_t(bytes[i]);
    // This test precedes the byte tests, so the bytes of a field are shown as one mark and not one
    // by one as codes or glyphs.
    if (field != fields.end() && field->begin == i) {
      out += "{" + std::string(kSenderMark) + formats::FindSenderField(field->number)->name + ": " +
             formats::Cp437ToUtf8(formats::SenderFieldValue(bytes, *field)) + "}";
      i = field->end;
      ++field;
      continue;
    }
    // Equal neighbours are gathered into one mark: three fill bytes give {Leer 3}, a single one
    // {Leer}.
    if (set == MarkSet::kBody && (byte == kFill || byte == kInvisible)) {
      size_t run = 1;
      while (i + run < bytes.size() && uint8_t(bytes[i + run]) == byte) ++run;
      out += byte == kFill ? "{Leer" : "{Nichts";
      if (run > 1) out += " " + std::to_string(run);
      out += "}";
      i += run;
      continue;
    }
    std::string mark = MarkOf(byte, set);
    out += !mark.empty() ? mark : byte == '{' ? "{{" : Glyph(byte);
    ++i;
  }
  if (!bytes.empty() && bytes.back() == ' ') out += "{}";
  return out;
}

std::optional<std::string> ReadMarked(std::string_view text, MarkSet set, std::string& error) {
  std::string bytes;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    std::optional<char32_t> c = formats::DecodeUtf8(text, pos);
    // A decoded U+FFFD counts as broken input unless the text really spells out that character's
    // three bytes.
    if (!c || (*c == U'\uFFFD' && text.substr(start, 3) != "\xEF\xBF\xBD")) {
      error = "Die Zeile ist kein gültiges UTF-8.";
      return std::nullopt;
    }
    if (*c == '{') {
      if (pos < text.size() && text[pos] == '{') {
        bytes += '{';
        ++pos;
        continue;
      }
      // Another opening brace before the closing one means the first was left open, so both braces
      // are searched at once.
      size_t close = text.find_first_of("{}", pos);
      if (close == std::string_view::npos || text[close] == '{') {
        error = "Die Marke „" +
                std::string(text.substr(start, close == std::string_view::npos ? close : close - start)) +
                "“ ist nicht mit } geschlossen (ein { im Text wird {{ geschrieben).";
        return std::nullopt;
      }
      // The empty mark {} adds no bytes; it merely protects a blank at the end of a line.
      if (close > pos) {
        std::optional<std::string> mark = ReadMark(text.substr(pos, close - pos), set, error);
        if (!mark) return std::nullopt;
        bytes += *mark;
      }
      pos = close + 1;
      continue;
    }
    std::optional<uint8_t> byte = formats::UnicodeToCp437(*c);
    std::string shown(text.substr(start, pos - start));
    // Tested before the code page lookup is judged, so a tab gets its own advice.
    if (*c == '\t') {
      error = "Tabulatoren gibt es in Vorlagen nicht; bitte Leerzeichen verwenden.";
      return std::nullopt;
    }
    if (!byte) {
      if (*c < 0x20 || *c == 0x7F) {  // invisible in a message
        char code[8];
        std::snprintf(code, sizeof code, "%04X", unsigned(*c));
        shown = std::string("Steuerzeichen U+") + code;
      }
      error = "Das Zeichen „" + shown + "“ gibt es in Codeseite 437 nicht.";
      if (*c == U'€') error += " Für den Euro bitte EUR oder EU schreiben.";
      return std::nullopt;
    }
    // A typed glyph whose byte is a code here would silently turn into a placeholder or font
    // switch, so it is refused and the message names the mark to write. MarkOf does not know the
    // fill and invisible bytes; they are added by hand for letter lines.
    std::string mark = ShownByNumber(*byte) ? std::string() : MarkOf(*byte, set);
    if (!mark.empty() || (set == MarkSet::kBody && (*byte == kFill || *byte == kInvisible))) {
      if (mark.empty()) mark = *byte == kFill ? "{Leer}" : "{Nichts}";
      error = "Das Zeichen „" + shown + "“ steht hier für " + mark + "; bitte die Marke schreiben.";
      return std::nullopt;
    }
    bytes += char(*byte);
  }
  return bytes;
}

}  // namespace vorlage
