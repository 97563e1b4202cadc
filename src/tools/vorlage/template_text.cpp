/*
 * Converts a letter template to editable text and back. ShowTemplate writes the body, the formula
 * section and any bytes behind them; ReadTemplateText walks the same sections in that order and
 * gives up at the first refusal, which carries the number of the text line. Formula lines are
 * brought to their stored form first and judged later, because whether one has to be a value or a
 * condition depends on where the body uses it. A stored formula line whose decoded form does not
 * encode to the same bytes is shown verbatim, so that reading the text restores it.
 */
#include "tools/vorlage/template_text.h"

#include <charconv>
#include <optional>
#include <vector>

#include "formats/formula.h"
#include "formats/sender_format.h"
#include "tools/vorlage/marks.h"
#include "tools/vorlage/text_form.h"

namespace vorlage {
namespace {

using formats::FormulaDefinition;
using formats::LetterTemplate;

constexpr std::string_view kFormulaSection = "{Formeln}";
// Begins with a blank because it is compared with what directly follows {Formeln} on the same
// line.
constexpr std::string_view kCountLine = " Anzahlzeile:";
constexpr std::string_view kRestSection = "{Rest}";
constexpr std::string_view kVerbatim = "wörtlich:";
constexpr std::string_view kSettingWord = "Absender";
constexpr std::string_view kCentsWord = "Cent";
constexpr size_t kMaxLine = formats::kTemplateLineCapacity;
// Width, a blank, maximum length, two blanks and the closing blank take 10 of a line's 80.
constexpr size_t kMaxFormulaText = kMaxLine - 10;
// Affects the layout of the output only; the reader takes any number of bytes on a line.
constexpr size_t kHexPerLine = 16;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The text after a "label:", with the one blank that follows the colon taken away.
std::string_view AfterColon(std::string_view s) {
  // Further blanks belong to the text: three blanks and a 5 behind the colon give two blanks and
  // the 5, which matters for stored lines that begin with blanks.
  if (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// "word 123" at the start of `s`: the number, and `s` after it.
std::optional<int> TakeNumberAfter(std::string_view& s, std::string_view word) {
  // If the word is missing, `s` has lost only its leading blanks; if the number is missing or too
  // large for an int, the word is gone from `s` as well.
  s = SkipBlanks(s);
  if (!StartsWith(s, word)) return std::nullopt;
  s = SkipBlanks(s.substr(word.size()));
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end == s.data()) return std::nullopt;
  s.remove_prefix(size_t(end - s.data()));
  return value;
}

// Counts from 1 for the reader, so index 0 gives {Formel 1}. The closing brace keeps {Formel 1}
// from matching the start of {Formel 10}.
std::string FormulaName(size_t index) { return "{Formel " + std::to_string(index + 1) + "}"; }

std::string TooLong(size_t length) {
  return "Die Zeile ist " + std::to_string(length) +
         " Zeichen lang; eine Zeile der Vorlage hat höchstens 80 (jede Marke zählt als eines).";
}

// Where a formula is used: as the condition of the lines it begins, as a value elsewhere.
struct FormulaUse {
  // 0 means "not used so", which is free because lines count from 1.
  int firstConditionLine = 0;
  int firstValueLine = 0;
};

// Why a formula cannot be printed where it is used, or empty when it can.
std::string FormulaProblem(const FormulaDefinition& formula, size_t index, const FormulaUse& use) {
  const Placeholder* first = formula.text.empty() ? nullptr : FindPlaceholder(uint8_t(formula.text[0]));
  // A formula that begins with a placeholder marked as text counts as a value without being
  // compiled; only its first byte decides this.
  bool textFormula = first && first->text;
  bool isValue = textFormula || formats::CompileFormula(formula.text, formats::ValueFormulaVariableCodes());
  bool isCondition = formats::CompileCondition(formula.text, formats::ConditionVariableCodes()) != nullptr;
  std::string name = FormulaName(index);
  if (use.firstConditionLine && !isCondition) {
    return name + " steht am Anfang von Zeile " + std::to_string(use.firstConditionLine) +
           " und ist damit deren Bedingung, ist aber keine: eine Bedingung vergleicht mit einem von "
           "= # < > ≤ ≥ zwei Rechnungen aus Zahlen und Platzhaltern der Reise wie {Zusatzbetrag}.";
  }
  if (use.firstValueLine && !isValue) {
    return name + " (gebraucht in Zeile " + std::to_string(use.firstValueLine) +
           ") lässt sich nicht berechnen: eine Formel besteht aus Zahlen, Platzhaltern wie {Preis}, "
           "+ - * / ^ und Klammern.";
  }
  // A formula the body never uses needs to compile in one of the two ways only.
  if (!use.firstConditionLine && !use.firstValueLine && !isValue && !isCondition) {
    return name + " lässt sich weder berechnen noch als Bedingung lesen.";
  }
  return {};
}

// One formula line of the text: the stored line, or a refusal.
std::variant<std::string, Refusal> ReadFormulaLine(std::string_view line, size_t index, int shown) {
  // `index` is the number of formulas read so far, so after two of them only {Formel 3} is
  // accepted and none can be left out or swapped.
  std::string expected = FormulaName(index);
  std::string form = "Eine Formelzeile lautet " + expected +
                     " Breite 5, Höchstlänge 0: Formeltext (mit „, Cent“ hinter der Höchstlänge auf den Cent genau)";
  if (!StartsWith(line, expected)) {
    return Refusal{shown, "Hier wird " + expected + " erwartet (die Formeln stehen der Reihe nach). " + form + "."};
  }
  std::string error;
  std::string_view rest = SkipBlanks(line.substr(expected.size()));
  // The verbatim form skips the checks of width, length and setting. Whether the formula compiles
  // is still tested later, on the decoded line.
  if (StartsWith(rest, kVerbatim)) {
    std::optional<std::string> stored = ReadMarked(AfterColon(rest.substr(kVerbatim.size())), MarkSet::kFormula, error);
    if (!stored) return Refusal{shown, error};
    if (stored->size() > kMaxLine) return Refusal{shown, TooLong(stored->size())};
    return *stored;
  }
  // -1 means "not given". The maximum length is looked for only after a width was found, so the
  // one test of maxLength below catches a missing width too.
  int width = -1;
  int maxLength = -1;
  if (std::optional<int> w = TakeNumberAfter(rest, "Breite")) {
    width = *w;
    rest = SkipBlanks(rest);
    if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
    maxLength = TakeNumberAfter(rest, "Höchstlänge").value_or(-1);
  }
  rest = SkipBlanks(rest);
  bool cents = false;
  // `rest` moves on only if the word is really Cent, because the same comma may introduce Absender
  // instead. The character behind the word is checked so that a longer word starting with Cent is
  // not taken for it. Cent has to come before Absender, whose name runs up to the colon.
  if (StartsWith(rest, ",")) {
    std::string_view after = SkipBlanks(rest.substr(1));
    std::string_view behind = after.substr(std::min(after.size(), kCentsWord.size()));
    if (StartsWith(after, kCentsWord) && (behind.empty() || behind.front() == ':' || behind.front() == ',' ||
                                          behind.front() == ' ')) {
      cents = true;
      rest = SkipBlanks(behind);
    }
  }
  char setting = ' ';
  if (StartsWith(rest, ",")) {
    rest = SkipBlanks(rest.substr(1));
    size_t colon = rest.find(':');
    std::string_view named = rest.substr(0, colon);
    if (!StartsWith(named, kSettingWord)) return Refusal{shown, form + "."};
    named = SkipBlanks(named.substr(kSettingWord.size()));
    while (!named.empty() && named.back() == ' ') named.remove_suffix(1);
    const formats::FormulaSetting* known = formats::FindFormulaSetting(named);
    if (!known) {
      std::string names;
      for (const formats::FormulaSetting& f : formats::kFormulaSettings) names += std::string(names.empty() ? "" : ", ") + f.name;
      return Refusal{shown, "Eine Formel mit Einstellung des Hauses heißt „, Absender " + names + "“."};
    }
    setting = known->letter;
    // Without a colon `rest` becomes empty and is refused below with the expected form.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
  }
  if (maxLength < 0 || rest.empty() || rest.front() != ':') return Refusal{shown, form + "."};
  // Both are stored in one byte each; the cast at the end would turn 256 into 0.
  if (width > 255 || maxLength > 255) {
    return Refusal{shown, "Breite und Höchstlänge einer Formel sind Zahlen von 0 bis 255."};
  }
  std::optional<std::string> text = ReadMarked(AfterColon(rest.substr(1)), MarkSet::kFormula, error);
  if (!text) return Refusal{shown, error};
  if (text->size() > kMaxFormulaText) {
    return Refusal{shown, "Der Formeltext ist " + std::to_string(text->size()) +
                              " Zeichen lang; eine Formel hat höchstens 70 (jeder Platzhalter zählt als eines)."};
  }
  // The number at the start is what absender later replaces, so a formula with a setting but no
  // such number is refused here.
  if (setting != ' ' && !formats::SettingNumber(*text)) {
    return Refusal{shown, "Eine Formel mit Einstellung des Hauses beginnt mit deren Zahl, etwa 1.5*{Personen}."};
  }
  return formats::EncodeFormulaDefinition({uint8_t(width), uint8_t(maxLength), std::move(*text), setting, cents});
}

}  // namespace

std::string ShowTemplate(const LetterTemplate& t) {
  // `used` ends as the number of lines up to the last one with content. Empty lines before that
  // stay, which keeps text and template line numbers equal.
  size_t used = t.body.size();
  while (used > 0 && t.body[used - 1].empty()) --used;
  std::string out;
  for (size_t i = 0; i < used; ++i) out += ShowMarked(t.body[i], MarkSet::kBody) + "\n";
  out += kFormulaSection;
  // For three formulas a stored "3" is left out and "3 " is shown, since the reader would
  // otherwise write the plain number.
  if (t.formulaCountLine != std::to_string(t.formulaLines.size())) {
    out += std::string(kCountLine) + " " + ShowMarked(t.formulaCountLine, MarkSet::kPlain);
  }
  out += "\n";
  for (size_t k = 0; k < t.formulaLines.size(); ++k) {
    const std::string& stored = t.formulaLines[k];
    FormulaDefinition f = formats::DecodeFormulaDefinition(stored);
    const formats::FormulaSetting* setting = formats::FindFormulaSetting(f.setting);
    // The readable form is used only if it loses nothing: the decoded line must encode to the same
    // bytes, and a setting letter must have a name that can be written.
    if (formats::EncodeFormulaDefinition(f) == stored && (f.setting == ' ' || setting)) {
      out += FormulaName(k) + " Breite " + std::to_string(f.width) + ", Höchstlänge " + std::to_string(f.maxLength) +
             (f.cents ? ", " + std::string(kCentsWord) : std::string()) + (setting ? ", " + std::string(kSettingWord) + " " + setting->name : std::string()) + ": " +
             ShowMarked(f.text, MarkSet::kFormula) + "\n";
    } else {
      out += FormulaName(k) + " " + std::string(kVerbatim) + " " + ShowMarked(stored, MarkSet::kFormula) + "\n";
    }
  }
  if (!t.rest.empty()) {
    out += std::string(kRestSection) + "\n";
    // The last line takes what is left, so 40 bytes give lines of 16, 16 and 8.
    for (size_t i = 0; i < t.rest.size(); i += kHexPerLine) {
      out += ShowHex(std::string_view(t.rest).substr(i, kHexPerLine)) + "\n";
    }
  }
  return out;
}

std::variant<LetterTemplate, Refusal> ReadTemplateText(std::string_view text) {
  LetterTemplate t;
  std::vector<std::string_view> lines = TextLines(text);
  std::string error;
  size_t i = 0;
  size_t bodyLines = 0;
  // {Formeln} counts as a heading alone or with a blank behind it; {Rest} must be the whole line.
  auto isSection = [](std::string_view line) {
    return line == kFormulaSection || StartsWith(line, std::string(kFormulaSection) + " ") || line == kRestSection;
  };
  for (; i < lines.size() && !isSection(lines[i]); ++i) {
    int shown = int(i + 1);
    // Tested before the line is read, so the line after the last permitted one is refused even
    // when it is empty.
    if (bodyLines == formats::kTemplateBodyLines) {
      return Refusal{shown, "Der Brief hat mehr als 99 Zeilen (die Formeln folgen nach einer Zeile {Formeln})."};
    }
    std::optional<std::string> bytes = ReadMarked(lines[i], MarkSet::kBody, error);
    if (!bytes) return Refusal{shown, error};
    if (bytes->size() > kMaxLine) return Refusal{shown, TooLong(bytes->size())};
    t.body[bodyLines++] = std::move(*bytes);
  }

  std::optional<std::string> countLine;
  int countLineNumber = int(i + 1);
  // Runs parallel to t.formulaLines. Comments and empty lines between the formulas mean that a
  // formula's text line cannot be worked out from its index.
  std::vector<int> definitionLines;
  if (i < lines.size() && lines[i] != kRestSection) {
    std::string_view section = lines[i].substr(kFormulaSection.size());
    if (!section.empty()) {
      if (!StartsWith(section, kCountLine)) {
        return Refusal{countLineNumber, "Hinter {Formeln} steht nichts oder „Anzahlzeile:“ mit der Zahl der Formeln."};
      }
      countLine = ReadMarked(AfterColon(section.substr(kCountLine.size())), MarkSet::kPlain, error);
      if (!countLine) return Refusal{countLineNumber, error};
      if (countLine->size() > kMaxLine) return Refusal{countLineNumber, TooLong(countLine->size())};
    }
    for (++i; i < lines.size() && lines[i] != kRestSection; ++i) {
      int shown = int(i + 1);
      std::string_view content = SkipBlanks(lines[i]);
      if (content.empty() || content.front() == '#') continue;
      if (t.formulaLines.size() == formats::kMaxFormulas) {
        return Refusal{shown, "Mehr als 28 Formeln: eine Vorlage hat höchstens 28."};
      }
      auto line = ReadFormulaLine(lines[i], t.formulaLines.size(), shown);
      if (auto* refusal = std::get_if<Refusal>(&line)) return *refusal;
      t.formulaLines.push_back(std::get<std::string>(std::move(line)));
      definitionLines.push_back(shown);
    }
  }

  // Done after the formula section, when the number of formulas is known. Body lines are never
  // skipped in the text, so b + 1 is both the template line and the text line.
  std::vector<FormulaUse> uses(t.formulaLines.size());
  for (size_t b = 0; b < bodyLines; ++b) {
    for (size_t column = 0; column < t.body[b].size(); ++column) {
      uint8_t byte = uint8_t(t.body[b][column]);
      if (!IsFormulaCode(byte)) continue;
      size_t index = size_t(byte - formats::kFirstFormulaCode);
      if (index >= uses.size()) {
        return Refusal{int(b + 1), FormulaName(index) + " ist nicht festgelegt: die Vorlage hat " +
                                       std::to_string(uses.size()) + " Formeln (nach der Zeile {Formeln})."};
      }
      // A formula code in the first column makes the line conditional; anywhere else it prints a
      // value. Only the first line of each use is kept, for the message.
      int& first = column == 0 ? uses[index].firstConditionLine : uses[index].firstValueLine;
      if (!first) first = int(b + 1);
    }
  }
  for (size_t k = 0; k < t.formulaLines.size(); ++k) {
    std::string problem = FormulaProblem(formats::DecodeFormulaDefinition(t.formulaLines[k]), k, uses[k]);
    if (!problem.empty()) return Refusal{definitionLines[k], problem};
  }
  if (countLine) {
    std::optional<unsigned> count = formats::FormulaCount(*countLine);
    if (!count) return Refusal{countLineNumber, "Die Anzahlzeile ist keine Zahl."};
    // Counts above the limit compare as the limit: a line saying 40 is accepted with 28 formulas,
    // and is then stored as it was written.
    if (std::min<size_t>(*count, formats::kMaxFormulas) != t.formulaLines.size()) {
      return Refusal{countLineNumber, "Die Anzahlzeile nennt " + std::to_string(*count) + " Formeln, es folgen aber " +
                                          std::to_string(t.formulaLines.size()) + "."};
    }
    t.formulaCountLine = *countLine;
  } else {
    t.formulaCountLine = std::to_string(t.formulaLines.size());
  }

  // Steps over the {Rest} heading; if the text ended earlier, the loop does not run. Empty lines
  // add no bytes, but "#" begins no comment here and is refused by ReadHex.
  for (++i; i < lines.size(); ++i) {
    std::optional<std::string> bytes = ReadHex(lines[i], error);
    if (!bytes) return Refusal{int(i + 1), error};
    t.rest += *bytes;
  }
  return t;
}

}  // namespace vorlage
