/*
 * Runs the command line: RunVorlage picks the command, and each path ends in an exit code, with
 * messages going to the error stream. Showing reads a file, decodes it and prints its text;
 * writing reads a text, parses and encodes it, and only then touches the target. The sender
 * command loads the templates of a directory, gathers the new values from a file or by asking,
 * fills and checks the templates in memory, and then writes those whose bytes changed.
 * WriteFileWhole does the writing for both, through a temporary file that is renamed into place.
 */
#include "tools/vorlage/vorlage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <variant>

#include "formats/cp437.h"
#include "formats/printer_configuration_format.h"
#include "formats/sender_format.h"
#include "formats/template_format.h"
#include "formats/temporary_name_format.h"
#include "tools/vorlage/marks.h"
#include "tools/vorlage/printer_text.h"
#include "tools/vorlage/template_text.h"

namespace vorlage {
namespace {

constexpr const char* kProgram = "dobrana-vorlage";

// The words, field names and limits here are plain text, not taken from the constants the readers
// use, so a change there has to be repeated here in both languages.
constexpr const char* kHelp =
    "Aufruf: dobrana-vorlage zeigen VORLAGE.APT\n"
    "        dobrana-vorlage schreiben TEXTDATEI VORLAGE.APT\n"
    "        dobrana-vorlage drucker zeigen DRUCKER.KNF\n"
    "        dobrana-vorlage drucker schreiben TEXTDATEI DRUCKER.KNF\n"
    "        dobrana-vorlage absender [VERZEICHNIS [WERTEDATEI]]\n"
    "        dobrana-vorlage --help\n"
    "\n"
    "Zeigt eine Briefvorlage von DOBRANA (RESERV.APT, RESBEST.APT, RECHNUNG.APT)\n"
    "oder die Druckereinstellungen DRUCKER.KNF als Text (UTF-8) auf der\n"
    "Standardausgabe, und schreibt einen so bearbeiteten Text zurück. Ist TEXTDATEI\n"
    "\"-\", wird die Standardeingabe gelesen.\n"
    "\n"
    "Im Brieftext stehen Marken in geschweiften Klammern; ein { selbst wird {{\n"
    "geschrieben:\n"
    "  {Anrede} {Briefanrede} {Vorname} {Nachname} {Straße} {PLZ Ort} {Telefon}\n"
    "  {Fax} {E-Mail} {Anreisetag} {Anreisemonat} {Anreisejahr} {Abreisetag}\n"
    "  {Abreisemonat} {Abreisejahr} {Nächte} {Preis} {Zusatzbetrag} {Personen}\n"
    "  {Appartement} {Appartement-Telefon} {Tag heute} {Monat heute} {Jahr heute}\n"
    "  {Rechnungsnummer} {Anzahlung}  (oder mit ihrem Buchstaben: {A} bis {Z})\n"
    "  {Absender Straße: Strandweg 1}  Absenderfeld mit seinem Wert (siehe absender)\n"
    "  {Schrift 1} bis {Schrift 20}   Schrift des Druckers wechseln\n"
    "  {Formel 1} bis {Formel 28}     Formel einsetzen; am Zeilenanfang: Zeile nur\n"
    "                                 drucken, wenn die Bedingung der Formel gilt\n"
    "  {Leer} {Leer 5}                Füllzeichen, druckt als Leerzeichen\n"
    "  {Nichts}                       druckt nichts\n"
    "  {Zeichen 0} bis {Zeichen 255}  ein Byte der Codeseite 437 nach seiner Nummer\n"
    "  {}                             nichts; hält Leerzeichen am Zeilenende fest\n"
    "Nach der Zeile {Formeln} folgt je Formel eine Zeile wie\n"
    "  {Formel 1} Breite 5, Höchstlänge 0: {Preis}*{Nächte}+{Zusatzbetrag}\n"
    "mit \", Cent\" hinter der Höchstlänge auf den Cent genau gedruckt (761,68):\n"
    "  {Formel 3} Breite 8, Höchstlänge 0, Cent: {Preis}/1.07\n"
    "und für eine Einstellung des Hauses, deren Zahl absender am Anfang einsetzt:\n"
    "  {Formel 2} Breite 5, Höchstlänge 0, Absender Kurtaxe: 1.5*{Personen}+0.5\n"
    "\n"
    "Absender: setzt die Absenderfelder ({Absender Straße: ...}) aller Briefvorlagen\n"
    "(*.APT) im VERZEICHNIS (ohne Angabe: hier) auf Ihre Werte. Ohne WERTEDATEI\n"
    "fragt es nach jedem Feld; eine WERTEDATEI hat Zeilen wie \"Straße: Strandweg 1\"\n"
    "(Felder: Haus, Straße, PLZ Ort, Telefon, E-Mail, Bankverbindung, Steuernummer).\n"
    "Ein Wert, der nicht in sein Feld passt, wird mit der Länge des Feldes\n"
    "abgelehnt; sonst bleibt jede Vorlage Byte für Byte, wie sie war. Danach fragt\n"
    "es nach den Einstellungen der Formeln: Umsatzsteuer (j: 7 % in der Rechnung\n"
    "ausweisen, n: Kleinunternehmer) und Kurtaxe je Person und Nacht (0: keine); in\n"
    "der WERTEDATEI \"Umsatzsteuer: 7 %\" oder \"Umsatzsteuer: keine\", \"Kurtaxe: 1,50\".\n"
    "\n"
    "Rückgabewert: 0 erledigt, 1 Eingabe abgelehnt (nichts geschrieben), 2 falscher\n"
    "Aufruf. Mehr in der Handbuchseite dobrana-vorlage(1).\n"
    "\n"
    "Usage: dobrana-vorlage zeigen TEMPLATE.APT\n"
    "       dobrana-vorlage schreiben TEXTFILE TEMPLATE.APT\n"
    "       dobrana-vorlage drucker zeigen DRUCKER.KNF\n"
    "       dobrana-vorlage drucker schreiben TEXTFILE DRUCKER.KNF\n"
    "       dobrana-vorlage absender [DIRECTORY [VALUEFILE]]\n"
    "Shows a letter template of DOBRANA or the printer settings DRUCKER.KNF as\n"
    "UTF-8 text (zeigen) and writes an edited text back (schreiben), byte for byte;\n"
    "TEXTFILE \"-\" reads standard input. The marks in curly braces are the German\n"
    "words above. A refused text is reported with its line number and a German\n"
    "message, and nothing is written. absender writes the house's sender details\n"
    "into the sender fields of every template (*.APT) in DIRECTORY (default: here),\n"
    "asking for each value or reading \"Field: value\" lines from VALUEFILE; a value\n"
    "too long for its field is refused with the field's length. Then it asks for\n"
    "the formulas' settings: Umsatzsteuer (j: show 7 % VAT on the invoice, n: small\n"
    "business) and Kurtaxe (visitor's tax per person and night, 0: none). Exit\n"
    "codes: 0 done, 1 input refused (nothing written), 2 usage. See\n"
    "dobrana-vorlage(1).\n";

int Usage(std::ostream& error, const std::string& why) {
  error << kProgram << ": " << why << "\n"
        << "Hilfe mit: dobrana-vorlage --help\n";
  return kExitUsage;
}

// Returns the exit code so that a command can end with it in one statement. Functions that return
// an optional or a bool ignore it and use the call for its message only.
int Refuse(std::ostream& error, const std::string& message) {
  error << kProgram << ": " << message << "\n";
  return kExitRefused;
}

// An empty result means the message has been written already, so callers return kExitRefused
// without adding one.
std::optional<std::string> ReadFile(const std::string& path, std::ostream& error) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Refuse(error, path + " lässt sich nicht lesen: " + std::strerror(errno) + ".");
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) {
    Refuse(error, path + " lässt sich nicht lesen.");
    return std::nullopt;
  }
  return bytes;
}

// What killed runs left beside `path` goes: the temporaries of this tool and of the programs, and
// the mkstemp names earlier versions of this tool used. Those it can only tell from a copy the
// owner gave such a name by the mode 0600 mkstemp left them with, while the file itself would have
// been written with another mode.
void RemoveLeftovers(const std::string& path, mode_t mode) {
  const std::filesystem::path file(path);
  // A bare file name has no parent path; its directory is the current one.
  const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
  const std::string name = file.filename().string();
  // With the error code given, a directory that cannot be opened yields no entries, so the cleanup
  // is skipped and the write itself reports the trouble.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string entryName = entry.path().filename().string();
    bool leftover = formats::IsLeftoverTemporary(entryName, name);
    if (!leftover && mode != 0600 && formats::HasOldToolTemporaryForm(entryName, name)) {
      struct stat st {};
      // lstat looks at the entry itself, so a link with such a name is not taken for a leftover.
      // It must also be a regular file with exactly mode 0600 that belongs to the user running the
      // tool.
      leftover = lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 &&
                 st.st_uid == geteuid();
    }
    if (leftover) unlink(entry.path().c_str());
  }
}

// Writes a new file beside the old one and puts it in its place, so that a failed write leaves the
// old file as it was. The new file is made where nothing is, under a random name, never through a
// link.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::ostream& error) {
  mode_t mode = 0;
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) {
    // The replacement is a new file, so the old one's permission bits have to be carried over by
    // hand.
    mode = existing.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a new
    // file gets mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // Comes before the new temporary is made, so the cleanup cannot meet the file this call is about
  // to write.
  RemoveLeftovers(path, mode);
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  std::string temporary;
  int fd = -1;
  std::random_device random;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Two draws are joined into one 64-bit number, the first as its upper half.
    const uint64_t drawn = uint64_t(random()) << 32 | uint64_t(random());
    // The same directory as the target keeps both on one file system, which rename needs to swap
    // them in a single step.
    temporary = (file.parent_path() / formats::TemporaryNameBeside(name, drawn)).string();
    // O_EXCL makes the call fail if the name is taken, even by a dangling link. Mode 0600 keeps
    // other users out until the final mode is set below.
    fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a taken name is worth another try with a new number; other errors, such as a directory
    // without write permission, would come again.
    if (fd < 0 && errno != EEXIST) break;
  }
  // What failed, with the error of the call; the new file is removed again.
  auto fail = [&](const char* what) {
    // Saved first because close and unlink can change errno before the message is made.
    int saved = errno;
    if (fd >= 0) close(fd);
    // `fd` has three states here: 0 or more is an open file, -1 a file that is closed but still
    // there, -2 no file of ours. In the last case `temporary` may name somebody else's file and
    // must not be removed.
    if (fd != -2) unlink(temporary.c_str());
    Refuse(error, path + " lässt sich nicht schreiben (" + what + ": " + std::strerror(saved) + ").");
    return false;
  };
  if (fd < 0) {
    fd = -2;  // nothing was made
    return fail("anlegen");
  }
  // write may take only part of the bytes, so the loop goes on from `done`. An interrupted call is
  // repeated; a result of 0 counts as failure, since the loop might otherwise never end.
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("schreiben");
    done += size_t(n);
  }
  // Mode and contents are settled before the rename, so the target's name never points to a file
  // whose data has not been handed to the disk.
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return fail("schreiben");
  int closed = close(fd);
  // Set before the result is looked at: `fail` must not close the descriptor a second time but
  // still has to remove the file.
  fd = -1;
  if (closed != 0) return fail("schließen");
  if (rename(temporary.c_str(), path.c_str()) != 0) return fail("ersetzen");
  return true;
}

// The text on the standard output; a full disk behind a redirection is a failure, not a short file.
int Output(std::ostream& out, const std::string& text, std::ostream& error) {
  // The flush belongs to the test because buffered output may meet the error only when it is
  // written out.
  if (!(out << text).flush()) return Refuse(error, "Die Ausgabe lässt sich nicht schreiben.");
  return kExitDone;
}

std::string TemplateDamage(const formats::TemplateDecoding& decoding) {
  std::string line = std::to_string(decoding.failedLine);
  switch (decoding.error) {
    case formats::TemplateError::kDamagedLine:
      return "Zeile " + line + " der Vorlage ist beschädigt: auf ihre Länge folgt nicht CR LF.";
    case formats::TemplateError::kEndsEarly:
      return "Die Vorlage endet vor Zeile " + line + ".";
    case formats::TemplateError::kBadFormulaCount:
      return "Zeile 100 der Vorlage, die Zahl der Formeln, ist keine Zahl.";
    case formats::TemplateError::kNone:
      break;
  }
  // Reached for kNone only; callers ask for the message after they have seen an error.
  return {};
}

int ShowTemplateFile(const std::string& path, std::ostream& out, std::ostream& error) {
  std::optional<std::string> bytes = ReadFile(path, error);
  if (!bytes) return kExitRefused;
  formats::TemplateDecoding decoding = formats::DecodeTemplate(*bytes);
  if (decoding.error != formats::TemplateError::kNone) return Refuse(error, path + ": " + TemplateDamage(decoding));
  return Output(out, ShowTemplate(decoding.letterTemplate), error);
}

int ShowPrinterFile(const std::string& path, std::ostream& out, std::ostream& error) {
  std::optional<std::string> bytes = ReadFile(path, error);
  if (!bytes) return kExitRefused;
  std::optional<formats::PrinterConfiguration> configuration = formats::DecodePrinterConfiguration(*bytes);
  if (!configuration) {
    return Refuse(error, path + " ist keine Druckereinstellung: sie hat " + std::to_string(bytes->size()) +
                             " Bytes statt " + std::to_string(formats::kPrinterConfigurationSize) + ".");
  }
  // A file that is too long is still shown. The notice goes to the error stream, so redirected
  // output holds nothing but the text.
  if (bytes->size() > formats::kPrinterConfigurationSize) {
    error << kProgram << ": " << path << " hat mehr als " << formats::kPrinterConfigurationSize
          << " Bytes; gezeigt wird, was DOBRANA davon liest.\n";
  }
  return Output(out, ShowPrinterConfiguration(*configuration), error);
}

// Reads a text with `read` and writes what it gives with `encode`.
template <typename Read, typename Encode>
int WriteFromText(const std::string& textPath, const std::string& target, Read read, Encode encode,
                  std::ostream& error) {
  std::optional<std::string> text = ReadFile(textPath, error);
  if (!text) return kExitRefused;
  // `read` must return a variant with the value first and a Refusal as the other choice. That lets
  // the same code serve templates and printer settings, with std::get<0> taking whichever type it
  // is.
  auto result = read(*text);
  if (auto* refusal = std::get_if<Refusal>(&result)) {
    std::string shown = textPath == "-" ? "Standardeingabe" : textPath;
    return Refuse(error,
                  shown + ":" + std::to_string(refusal->line) + ": " + refusal->message + " Nichts geschrieben.");
  }
  // The encoding is complete before the target is opened, and the target's old contents are not
  // consulted.
  return WriteFileWhole(target, encode(std::get<0>(result)), error) ? kExitDone : kExitRefused;
}

// ---- absender: the owner's sender block in every template of a directory

struct TemplateFile {
  std::string name;  // in the directory
  std::string path;
  // The file as read; FillSenderBlock compares the new encoding with it to leave unchanged
  // templates alone.
  std::string bytes;
  formats::LetterTemplate letterTemplate;
};

bool IsTemplateName(const std::string& name) {
  // At least one character has to stand before the ending, so a file called just ".APT" does not
  // count.
  if (name.size() < 5) return false;
  std::string ending = name.substr(name.size() - 4);
  // toupper is undefined for negative values other than EOF, which plain char can give for bytes
  // outside ASCII; hence the cast. The ending matches in upper, lower or mixed case.
  for (char& c : ending) c = char(std::toupper(uint8_t(c)));
  return ending == ".APT";
}

// The templates of `directory` in the order of their names; none, with the message written, when
// one of them cannot be read.
std::optional<std::vector<TemplateFile>> ReadTemplates(const std::string& directory, std::ostream& error) {
  std::vector<std::string> names;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failed)) {
    std::string name = entry.path().filename().string();
    if (IsTemplateName(name) && entry.is_regular_file()) names.push_back(name);
  }
  // Asked after the loop because a directory that cannot be opened looks like an empty one until
  // then.
  if (failed) {
    Refuse(error, directory + " lässt sich nicht lesen: " + failed.message() + ".");
    return std::nullopt;
  }
  // A directory is listed in no fixed order. Sorting makes it predictable which template supplies
  // the current values and in which order the files are written.
  std::sort(names.begin(), names.end());
  std::vector<TemplateFile> files;
  for (const std::string& name : names) {
    TemplateFile file{name, (std::filesystem::path(directory) / name).string(), {}, {}};
    std::optional<std::string> bytes = ReadFile(file.path, error);
    if (!bytes) return std::nullopt;
    formats::TemplateDecoding decoding = formats::DecodeTemplate(*bytes);
    // One damaged template stops the whole command, before a value is asked for or a file is
    // written.
    if (decoding.error != formats::TemplateError::kNone) {
      Refuse(error, file.path + ": " + TemplateDamage(decoding) + " Nichts geschrieben.");
      return std::nullopt;
    }
    file.bytes = std::move(*bytes);
    file.letterTemplate = std::move(decoding.letterTemplate);
    files.push_back(std::move(file));
  }
  return files;
}

// The value each field has now: in the first template that has it.
std::map<uint8_t, std::string> CurrentSenderValues(const std::vector<TemplateFile>& files) {
  std::map<uint8_t, std::string> values;
  for (const TemplateFile& file : files) {
    for (const std::string& line : file.letterTemplate.body) {
      for (const formats::SenderFieldAt& field : formats::FindSenderFields(line))
        values.emplace(field.number, formats::SenderFieldValue(line, field));
    }
  }
  return values;
}

// A house setting as typed ("7 %", "nein", "1,50") as the number its formulas begin with.
std::optional<std::string> SettingNumberOf(const formats::FormulaSetting& setting, std::string_view typed,
                                           std::string& error) {
  std::string text(SkipBlanks(typed));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  for (char& c : text) c = char(std::tolower(uint8_t(c)));
  // For this setting the number is a switch and not a percentage: "7 %" and "ja" give "1", "keine"
  // and "nein" give "0".
  if (setting.letter == formats::setting::kVat) {
    for (const char* yes : {"j", "ja", "7", "7 %", "7%", "1"})
      if (text == yes) return std::string("1");
    for (const char* no : {"n", "nein", "keine", "0", "kleinunternehmer"})
      if (text == no) return std::string("0");
    error = "Umsatzsteuer: j (7 % in der Rechnung ausweisen) oder n (Kleinunternehmer, keine Umsatzsteuer).";
    return std::nullopt;
  }
  // The templates' formulas use a decimal point, so "1,50" becomes "1.50".
  for (char& c : text)
    if (c == ',') c = '.';
  size_t dot = text.find('.');
  // Allows digits with at most one point, which may be neither first nor last, and six characters
  // in all. "1.2.3" fails because a second point is found behind the first, "1234.50" because it
  // has seven characters, and "-1" because of its sign. Without a point the second search starts
  // at npos and finds nothing.
  bool digits = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                text.find('.', dot == std::string::npos ? dot : dot + 1) == std::string::npos && text.front() != '.' &&
                text.back() != '.' && text.size() <= 6;
  if (!digits) {
    error = "Kurtaxe: ein Betrag in Euro je Person und Nacht wie 1,50; 0 für keine.";
    return std::nullopt;
  }
  // The amount is kept as typed, so "1.50" is not shortened to "1.5".
  return text;
}

// The settings the templates' formulas hold now, by letter: in the first formula that has it.
std::map<char, std::string> CurrentSettings(const std::vector<TemplateFile>& files) {
  std::map<char, std::string> values;
  for (const TemplateFile& file : files) {
    for (const std::string& line : file.letterTemplate.formulaLines) {
      formats::FormulaDefinition d = formats::DecodeFormulaDefinition(line);
      // Formulas without a known setting are passed over, so the map has letters only for settings
      // that can be asked for by name.
      if (!formats::FindFormulaSetting(d.setting)) continue;
      // A formula with the setting but no leading number adds nothing, and a later one may still
      // supply the value.
      if (std::optional<std::string> number = formats::SettingNumber(d.text)) values.emplace(d.setting, *number);
    }
  }
  return values;
}

struct SenderValues {
  // Holds, by field number, the new values in the bytes of the template. What is missing from
  // either map was not given.
  std::map<uint8_t, std::string> fields;
  // Holds the numbers as text by setting letter; a formula whose letter is missing here stays as
  // it is.
  std::map<char, std::string> settings;
};

// The values of a text file: "Straße: Strandweg 1", one a line; "#" begins a comment line.
std::variant<SenderValues, Refusal> ReadSenderText(std::string_view text) {
  SenderValues values;
  std::vector<std::string_view> lines = TextLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = SkipBlanks(lines[i]);
    int shown = int(i + 1);
    if (line.empty() || line.front() == '#') continue;
    size_t colon = line.find(':');
    // The first colon ends the name, so the value itself may contain colons.
    std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const formats::SenderField* field = formats::FindSenderField(name);
    const formats::FormulaSetting* setting = formats::FindFormulaSetting(name);
    // A line without a colon has to leave here: colon + 1 would wrap round to 0 below and take the
    // whole line as the value.
    if (colon == std::string_view::npos || (!field && !setting)) {
      std::string known;
      for (const formats::SenderField& f : formats::kSenderFields) known += std::string(known.empty() ? "" : ", ") + f.name;
      for (const formats::FormulaSetting& f : formats::kFormulaSettings) known += std::string(", ") + f.name;
      return Refusal{shown, "Eine Zeile lautet „Feld: Wert“; die Felder heißen " + known + "."};
    }
    std::string_view value = SkipBlanks(line.substr(colon + 1));
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    std::string message;
    if (setting) {
      std::optional<std::string> number = SettingNumberOf(*setting, value, message);
      if (!number) return Refusal{shown, message};
      // A later line for the same name replaces the earlier one, for settings here and for fields
      // below.
      values.settings[setting->letter] = *number;
      continue;
    }
    // `field` cannot be null here, since a name that is neither field nor setting was refused and
    // settings have gone on to the next line.
    std::optional<std::string> bytes = SenderValueBytes(*field, value, message);
    if (!bytes) return Refusal{shown, message};
    values.fields[field->number] = *bytes;
  }
  return values;
}

// Asks for every field but the house name (INSTALL wrote that, and DOBRANA's configuration has it);
// an empty answer keeps the value, "-" empties it.
std::optional<SenderValues> AskSenderValues(const std::map<uint8_t, std::string>& current,
                                            const std::map<char, std::string>& currentSettings, std::istream& in,
                                            std::ostream& out) {
  SenderValues asked;
  std::map<uint8_t, std::string>& values = asked.fields;
  out << "Absender der Briefe. Eingabe leer: der Wert bleibt; \"-\": das Feld bleibt leer.\n";
  for (const formats::SenderField& field : formats::kSenderFields) {
    if (field.number == formats::sender::kHouse) continue;
    auto now = current.find(field.number);
    // A field that no template has, or that still holds its unfilled text, is offered without a
    // value in brackets. A stored value is turned into UTF-8 for the screen.
    std::string shown = now == current.end() || now->second == formats::UnfilledSenderValue(field)
                            ? std::string()
                            : formats::Cp437ToUtf8(now->second);
    // Repeats until the answer fits or is empty. The end of the input gives up the whole round, so
    // answers already typed are dropped and nothing is written.
    for (;;) {
      out << field.name << " (höchstens " << field.length << " Zeichen)" << (shown.empty() ? "" : " [" + shown + "]")
          << ": " << std::flush;
      std::string answer;
      if (!std::getline(in, answer)) {
        out << "\n";
        return std::nullopt;
      }
      while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
      std::string_view given = SkipBlanks(answer);
      // No entry is made in `values`, which is how the old value is kept.
      if (given.empty()) break;
      std::string message;
      // "-" is passed on as an empty value, so it cannot be entered as a value of its own.
      std::optional<std::string> bytes = SenderValueBytes(field, given == "-" ? std::string_view() : given, message);
      if (bytes) {
        values[field.number] = *bytes;
        break;
      }
      out << message << "\n";
    }
  }
  // The house's settings, where the templates have formulas for them.
  for (const formats::FormulaSetting& setting : formats::kFormulaSettings) {
    auto now = currentSettings.find(setting.letter);
    if (now == currentSettings.end()) continue;
    const bool vat = setting.letter == formats::setting::kVat;
    // Any number but "0" is shown as j, matching the switch SettingNumberOf produces.
    std::string shown = vat ? (now->second == "0" ? "n" : "j") : now->second;
    for (;;) {
      out << (vat ? "Umsatzsteuer: j = 7 % ausweisen, n = Kleinunternehmer (§ 19 UStG)"
                  : "Kurtaxe je Person und Nacht in EUR, 0 = keine")
          << " [" << shown << "]: " << std::flush;
      std::string answer;
      if (!std::getline(in, answer)) {
        out << "\n";
        return std::nullopt;
      }
      // Input with CR LF line ends leaves a lone CR for an empty answer, which keeps the setting
      // too. "-" has no special meaning here and is refused like other unsuitable input.
      if (SkipBlanks(answer).empty() || SkipBlanks(answer) == "\r") break;
      std::string message;
      if (std::optional<std::string> number = SettingNumberOf(setting, answer, message)) {
        asked.settings[setting.letter] = *number;
        break;
      }
      out << message << "\n";
    }
  }
  return asked;
}

int FillSenderBlock(const std::string& directory, const std::optional<std::string>& valuesPath, std::istream& in,
                    std::ostream& out, std::ostream& error) {
  std::optional<std::vector<TemplateFile>> files = ReadTemplates(directory, error);
  if (!files) return kExitRefused;
  std::map<uint8_t, std::string> current = CurrentSenderValues(*files);
  std::map<char, std::string> currentSettings = CurrentSettings(*files);
  // Also covers a directory without templates. A single field or setting in one of the files is
  // enough to go on.
  if (current.empty() && currentSettings.empty()) {
    return Refuse(error, "Keine Briefvorlage in " + directory +
                             " hat Absenderfelder ({Absender Straße: ...}); nichts geschrieben.");
  }
  SenderValues values;
  if (valuesPath) {
    std::optional<std::string> text = ReadFile(*valuesPath, error);
    if (!text) return kExitRefused;
    auto read = ReadSenderText(*text);
    if (auto* refusal = std::get_if<Refusal>(&read)) {
      std::string shown = *valuesPath == "-" ? "Standardeingabe" : *valuesPath;
      return Refuse(error, shown + ":" + std::to_string(refusal->line) + ": " + refusal->message + " Nichts geschrieben.");
    }
    values = std::get<0>(std::move(read));
  } else {
    std::optional<SenderValues> asked = AskSenderValues(current, currentSettings, in, out);
    // Covers the end of input in the settings' questions as well as in the fields'.
    if (!asked) return Refuse(error, "Die Eingabe endete vor dem letzten Feld; nichts geschrieben.");
    values = std::move(*asked);
  }

  // Every line is checked before the first file is written.
  std::vector<std::pair<const TemplateFile*, std::string>> changed;
  for (const TemplateFile& file : *files) {
    // Works on a copy, so the loaded templates stay as they were read.
    formats::LetterTemplate filled = file.letterTemplate;
    for (std::string& line : filled.formulaLines) {
      formats::FormulaDefinition d = formats::DecodeFormulaDefinition(line);
      auto setting = values.settings.find(d.setting);
      if (setting == values.settings.end()) continue;
      // Only the number at the start is exchanged: with "2.00" for the setting, 1.5*{Personen}+0.5
      // becomes 2.00*{Personen}+0.5.
      std::optional<std::string> text = formats::WithSettingNumber(d.text, setting->second);
      if (!text) continue;  // a formula that no longer begins with its number is left as it is
      d.text = *text;
      line = formats::EncodeFormulaDefinition(d);
      // A longer number lengthens the line: going from "0" to "1.50" adds three characters to the
      // formula, which can push a nearly full line over the limit.
      if (line.size() > formats::kTemplateLineCapacity)
        return Refuse(error, file.name + ": eine Formel wäre mit diesem Wert länger als 80 Zeichen. Nichts geschrieben.");
    }
    for (size_t i = 0; i < filled.body.size(); ++i) {
      filled.body[i] = formats::FillSenderFields(filled.body[i], values.fields);
      // Checked for each body line, including those without a sender field.
      if (filled.body[i].size() > formats::kTemplateLineCapacity) {
        return Refuse(error, file.name + ", Zeile " + std::to_string(i + 1) + ": mit diesen Werten wäre sie " +
                                 std::to_string(filled.body[i].size()) +
                                 " Zeichen lang, eine Zeile hat höchstens 80. Nichts geschrieben.");
      }
    }
    std::string bytes = formats::EncodeTemplate(filled);
    // Running the command again with the same values leaves this list empty, so the files are not
    // rewritten.
    if (bytes != file.bytes) changed.emplace_back(&file, std::move(bytes));
  }
  for (auto& [file, bytes] : changed) {
    if (!WriteFileWhole(file->path, bytes, error)) return kExitRefused;
    out << file->name << ": Absender eingesetzt.\n";
  }
  if (changed.empty()) out << "Die Vorlagen haben diese Werte schon; nichts geändert.\n";
  return kExitDone;
}

}  // namespace

// Supplies standard input for the questions of absender; the overload below takes a stream
// instead, so answers can come from elsewhere.
int RunVorlage(std::span<const std::string> arguments, std::ostream& out, std::ostream& error) {
  return RunVorlage(arguments, std::cin, out, error);
}

int RunVorlage(std::span<const std::string> a, std::istream& in, std::ostream& out, std::ostream& error) {
  // Help is given only if it is the sole argument; with more arguments the word goes through the
  // normal choice of commands.
  if (a.size() == 1 && (a[0] == "--help" || a[0] == "-h" || a[0] == "hilfe")) {
    out << kHelp;
    return kExitDone;
  }
  if (a.empty()) return Usage(error, "Was soll geschehen? zeigen, schreiben, drucker oder absender.");
  if (a[0] == "absender") {
    if (a.size() > 3) return Usage(error, "absender nimmt höchstens das Verzeichnis und eine Datei mit den Werten.");
    std::string directory = a.size() >= 2 ? a[1] : ".";
    // The values file decides between the two ways of working: with it no questions are asked,
    // without it `in` supplies the answers.
    return FillSenderBlock(directory, a.size() == 3 ? std::optional<std::string>(a[2]) : std::nullopt, in, out, error);
  }
  bool printer = a[0] == "drucker";
  // Dropping the word drucker lets both kinds of file share the checks below; `what` puts the word
  // back into the messages.
  std::span<const std::string> rest = printer ? a.subspan(1) : a;
  std::string what = printer ? "drucker " : "";
  // Only drucker without a further word gets here, because an empty command line was answered
  // above.
  if (rest.empty()) return Usage(error, "Nach drucker folgt zeigen oder schreiben.");
  if (rest[0] == "zeigen") {
    if (rest.size() != 2) return Usage(error, what + "zeigen braucht genau eine Datei.");
    return printer ? ShowPrinterFile(rest[1], out, error) : ShowTemplateFile(rest[1], out, error);
  }
  if (rest[0] == "schreiben") {
    if (rest.size() != 3) return Usage(error, what + "schreiben braucht die Textdatei und die Zieldatei.");
    if (printer) {
      // The reader and the encoder must belong to the same type, since WriteFromText hands the
      // result of one to the other.
      return WriteFromText(rest[1], rest[2], ReadPrinterConfigurationText, formats::EncodePrinterConfiguration, error);
    }
    return WriteFromText(rest[1], rest[2], ReadTemplateText, formats::EncodeTemplate, error);
  }
  return Usage(error, "Unbekannter Befehl " + rest[0] + ".");
}

}  // namespace vorlage
