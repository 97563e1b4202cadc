#include "tools/vorlage/vorlage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <variant>

#include "formats/printer_configuration_format.h"
#include "formats/template_format.h"
#include "formats/temporary_name_format.h"
#include "tools/vorlage/printer_text.h"
#include "tools/vorlage/template_text.h"

namespace vorlage {
namespace {

constexpr const char* kProgram = "dobrana-vorlage";

constexpr const char* kHelp =
    "Aufruf: dobrana-vorlage zeigen VORLAGE.APT\n"
    "        dobrana-vorlage schreiben TEXTDATEI VORLAGE.APT\n"
    "        dobrana-vorlage drucker zeigen DRUCKER.KNF\n"
    "        dobrana-vorlage drucker schreiben TEXTDATEI DRUCKER.KNF\n"
    "        dobrana-vorlage --help\n"
    "\n"
    "Zeigt eine Briefvorlage von DOBRANA (RESERV.APT, RESBEST.APT, RECHNUNG.APT) oder die\n"
    "Druckereinstellungen DRUCKER.KNF als Text (UTF-8) auf der Standardausgabe, und schreibt einen\n"
    "so bearbeiteten Text zurück. Ist TEXTDATEI \"-\", wird die Standardeingabe gelesen.\n"
    "\n"
    "Im Brieftext stehen Marken in geschweiften Klammern; ein { selbst wird {{ geschrieben:\n"
    "  {Anrede} {Briefanrede} {Vorname} {Nachname} {Straße} {PLZ Ort} {Telefon} {Fax} {E-Mail}\n"
    "  {Anreisetag} {Anreisemonat} {Anreisejahr} {Abreisetag} {Abreisemonat} {Abreisejahr}\n"
    "  {Nächte} {Preis} {Zusatzbetrag} {Personen} {Appartement} {Appartement-Telefon}\n"
    "  {Tag heute} {Monat heute} {Jahr heute}   (oder mit ihrem Buchstaben: {A} bis {Z})\n"
    "  {Schrift 1} bis {Schrift 20}   Schrift des Druckers wechseln\n"
    "  {Formel 1} bis {Formel 28}     Formel einsetzen; am Zeilenanfang: Zeile nur drucken, wenn\n"
    "                                 die Bedingung der Formel gilt\n"
    "  {Leer} {Leer 5}                Füllzeichen, druckt als Leerzeichen\n"
    "  {Nichts}                       druckt nichts\n"
    "  {Zeichen 0} bis {Zeichen 255}  ein Byte der Codeseite 437 nach seiner Nummer\n"
    "  {}                             nichts; hält Leerzeichen am Zeilenende fest\n"
    "Nach der Zeile {Formeln} folgt je Formel eine Zeile wie\n"
    "  {Formel 1} Breite 5, Höchstlänge 0: {Preis}*{Nächte}+{Zusatzbetrag}\n"
    "\n"
    "Rückgabewert: 0 erledigt, 1 Eingabe abgelehnt (nichts geschrieben), 2 falscher Aufruf.\n"
    "Mehr in der Handbuchseite dobrana-vorlage(1).\n";

int Usage(std::ostream& error, const std::string& why) {
  error << kProgram << ": " << why << "\n"
        << "Hilfe mit: dobrana-vorlage --help\n";
  return kExitUsage;
}

int Refuse(std::ostream& error, const std::string& message) {
  error << kProgram << ": " << message << "\n";
  return kExitRefused;
}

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
  const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
  const std::string name = file.filename().string();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string entryName = entry.path().filename().string();
    bool leftover = formats::IsLeftoverTemporary(entryName, name);
    if (!leftover && mode != 0600 && formats::HasOldToolTemporaryForm(entryName, name)) {
      struct stat st {};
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
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  RemoveLeftovers(path, mode);
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  std::string temporary;
  int fd = -1;
  std::random_device random;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const uint64_t drawn = uint64_t(random()) << 32 | uint64_t(random());
    temporary = (file.parent_path() / formats::TemporaryNameBeside(name, drawn)).string();
    fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  // What failed, with the error of the call; the new file is removed again.
  auto fail = [&](const char* what) {
    int saved = errno;
    if (fd >= 0) close(fd);
    if (fd != -2) unlink(temporary.c_str());
    Refuse(error, path + " lässt sich nicht schreiben (" + what + ": " + std::strerror(saved) + ").");
    return false;
  };
  if (fd < 0) {
    fd = -2;  // nothing was made
    return fail("anlegen");
  }
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("schreiben");
    done += size_t(n);
  }
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return fail("schreiben");
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail("schließen");
  if (rename(temporary.c_str(), path.c_str()) != 0) return fail("ersetzen");
  return true;
}

// The text on the standard output; a full disk behind a redirection is a failure, not a short file.
int Output(std::ostream& out, const std::string& text, std::ostream& error) {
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
  auto result = read(*text);
  if (auto* refusal = std::get_if<Refusal>(&result)) {
    std::string shown = textPath == "-" ? "Standardeingabe" : textPath;
    return Refuse(error,
                  shown + ":" + std::to_string(refusal->line) + ": " + refusal->message + " Nichts geschrieben.");
  }
  return WriteFileWhole(target, encode(std::get<0>(result)), error) ? kExitDone : kExitRefused;
}

}  // namespace

int RunVorlage(std::span<const std::string> a, std::ostream& out, std::ostream& error) {
  if (a.size() == 1 && (a[0] == "--help" || a[0] == "-h" || a[0] == "hilfe")) {
    out << kHelp;
    return kExitDone;
  }
  if (a.empty()) return Usage(error, "Was soll geschehen? zeigen, schreiben oder drucker.");
  bool printer = a[0] == "drucker";
  std::span<const std::string> rest = printer ? a.subspan(1) : a;
  std::string what = printer ? "drucker " : "";
  if (rest.empty()) return Usage(error, "Nach drucker folgt zeigen oder schreiben.");
  if (rest[0] == "zeigen") {
    if (rest.size() != 2) return Usage(error, what + "zeigen braucht genau eine Datei.");
    return printer ? ShowPrinterFile(rest[1], out, error) : ShowTemplateFile(rest[1], out, error);
  }
  if (rest[0] == "schreiben") {
    if (rest.size() != 3) return Usage(error, what + "schreiben braucht die Textdatei und die Zieldatei.");
    if (printer) {
      return WriteFromText(rest[1], rest[2], ReadPrinterConfigurationText, formats::EncodePrinterConfiguration, error);
    }
    return WriteFromText(rest[1], rest[2], ReadTemplateText, formats::EncodeTemplate, error);
  }
  return Usage(error, "Unbekannter Befehl " + rest[0] + ".");
}

}  // namespace vorlage
