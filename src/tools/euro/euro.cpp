// The conversion runs in three stages, so that whatever stops it leaves a house wholly in DM or
// one the next run puts wholly into euro:
//   1. Every file to be changed is copied beside itself (LISTEN.DM, ...), and its new bytes are
//      written beside it (LISTEN.EU, ...), each as a whole new file, flushed. Nothing of the
//      house has changed yet: a run cut off here leaves it in DM, and the next one removes what
//      was begun.
//   2. The journal EURO.JNL names the new files in the order they are put in place. Once it is
//      on the disk, the conversion is decided.
//   3. The new files are renamed into place: first a DOBRANA.KNF that says "ended inside a
//      critical section", so a DOBRANA started on a house cut off here warns before it reads a
//      thing, then the data files, last the DOBRANA.KNF in euro. Then the journal goes. A run that
//      finds the journal renames what is still left to rename.
// Renames need no room on the disk, so a full disk can only stop the first two stages.
#include "tools/euro/euro.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "formats/configuration_format.h"
#include "formats/cp437.h"
#include "house/house_lock.h"
#include "tools/euro/conversion.h"

namespace euro {
namespace {

constexpr const char* kProgram = "dobrana-euro";
constexpr const char* kConfigurationName = "DOBRANA.KNF";
constexpr const char* kAgain = "Rufen Sie dobrana-euro noch einmal auf, um die Umstellung zu Ende zu führen.";

constexpr const char* kHelp =
    "Aufruf: dobrana-euro [--ja] VERZEICHNIS\n"
    "\n"
    "Stellt ein Haus, dessen Beträge in DM gespeichert sind, auf Euro um: Preise\n"
    "und Zusatzbeträge aller Reservierungen beider Datenbestände (LISTEN.DAT,\n"
    "LISTE.DAT), die Beträge des Jahresabschlusses (JEAR.DAT) und die Anzahlung in\n"
    "DOBRANA.KNF, jeder Betrag einzeln zum festen Kurs von 1,95583 DM auf volle\n"
    "Euro gerundet. Zeigt zuerst Anzahl und Summen vorher und nachher und fragt\n"
    "(j/n); --ja fragt nicht. Jede geänderte Datei bleibt vorher als Kopie daneben\n"
    "(LISTEN.DM, LISTE.DM, JEAR.DM, DOBRANA.DM). Die Umstellung geschieht ganz oder\n"
    "gar nicht; eine unterbrochene führt der nächste Aufruf zu Ende. Die\n"
    "Briefvorlagen ändert sie nicht.\n"
    "\n"
    "Rückgabewert: 0 umgestellt, 1 Datei nicht les- oder schreibbar, 2 falscher\n"
    "Aufruf, 3 das Haus rechnet schon in Euro, 4 kein Datenverzeichnis von DOBRANA,\n"
    "5 nicht bestätigt, 6 Daten zuerst prüfen (beschädigte Datei, abgebrochener\n"
    "Lauf von DOBRANA), 75 DOBRANA oder ein anderes Programm arbeitet gerade mit\n"
    "dem Haus.\n"
    "\n"
    "Usage: dobrana-euro [--ja] DIRECTORY\n"
    "Converts a house that keeps its amounts in DM to euro: price and extra amount\n"
    "of every reservation of both data sets, the year-end amounts and the deposit,\n"
    "each rounded to the nearest euro. Shows counts and totals before and after and\n"
    "asks; --ja does not ask. Keeps a copy of every changed file (*.DM), is all or\n"
    "nothing, and a run that was cut off is finished by the next one. Exit codes as\n"
    "above; 75 when another program holds the house. See dobrana-euro(1).\n";

enum class Kind { kReservations, kYearEnd, kConfiguration };

struct DataFile {
  const char* name;  // as DOBRANA writes it
  const char* stem;
  const char* what;
  Kind kind;
};
constexpr DataFile kDataFiles[] = {
    {"LISTEN.DAT", "LISTEN", "geschützte Reservierungen", Kind::kReservations},
    {"LISTE.DAT", "LISTE", "öffentliche Reservierungen", Kind::kReservations},
    {"JEAR.DAT", "JEAR", "Jahresabschluss", Kind::kYearEnd},
    {"DOBRANA.KNF", "DOBRANA", "Einstellungen", Kind::kConfiguration},
};

std::string Join(const std::string& directory, std::string_view name) {
  return directory.back() == '/' ? directory + std::string(name) : directory + "/" + std::string(name);
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(uint8_t(x)) == std::toupper(uint8_t(y));
         });
}

// The name a file has in the directory: as DOBRANA writes it, or in another letter case (data
// copied from a FAT medium).
std::optional<std::string> Find(const std::vector<std::string>& names, std::string_view name) {
  if (std::find(names.begin(), names.end(), name) != names.end()) return std::string(name);
  for (const std::string& n : names) {
    if (SameName(n, name)) return n;
  }
  return std::nullopt;
}

struct Run {
  std::istream& in;
  std::ostream& out;
  std::ostream& error;
  Disk& disk;
  std::string directory;

  int Fail(int code, const std::string& message) {
    error << kProgram << ": " << message << "\n";
    return code;
  }
  std::string Path(std::string_view name) const { return Join(directory, name); }

  // The files a cut-off first stage left: new files not yet in place, and half-written ones.
  void RemoveBegun(const std::vector<std::string>& names) {
    std::vector<std::string> begun = {kMarkedConfigurationName, kJournalName};
    for (const DataFile& file : kDataFiles) {
      begun.push_back(std::string(file.stem) + ".EU");
      begun.push_back(std::string(file.stem) + ".DM");
    }
    for (const std::string& name : names) {
      for (const std::string& b : begun) {
        bool staged = name == b && b != kJournalName && b.substr(b.size() - 3) != ".DM";
        if (staged || IsLeftoverOf(name, b)) disk.Remove(Path(name));
      }
    }
  }

  std::optional<uint32_t> CheckOf(const std::string& name) {
    int readError = 0;
    std::optional<std::string> bytes = disk.Read(Path(name), readError);
    if (!bytes) return std::nullopt;
    return CheckValue(*bytes);
  }

  // What a journal's steps found on the disk.
  enum class Found {
    kInPlace,    // done; the journal is gone
    kUntouched,  // no step was put in place, but the files they replace have changed since
    kStopped,    // a message says why
  };

  // Stage 3, and the finishing of a conversion that was cut off in it. A file that is no longer
  // what the step expects to replace was written by someone else after the cut (a DOBRANA started
  // in between): it is never overwritten.
  Found PutInPlace(const std::vector<JournalStep>& steps, int& code) {
    code = kExitFailed;
    int readError = 0;
    if (!steps.empty() && disk.Read(Path(steps.front().staged), readError)) {
      for (size_t i = 0; i < steps.size(); ++i) {
        bool first = std::none_of(steps.begin(), steps.begin() + long(i),
                                  [&](const JournalStep& earlier) { return earlier.target == steps[i].target; });
        if (first && CheckOf(steps[i].target) != steps[i].targetBefore) return Found::kUntouched;
      }
    }
    for (const JournalStep& step : steps) {
      std::optional<std::string> staged = disk.Read(Path(step.staged), readError);
      if (!staged && readError == ENOENT) continue;  // renamed before
      if (!staged) {
        Fail(kExitFailed, step.staged + " lässt sich nicht lesen: " + std::strerror(readError) + ".");
        return Found::kStopped;
      }
      if (staged->size() != step.size || CheckValue(*staged) != step.check) return Damaged(step.staged);
      if (CheckOf(step.target) != step.targetBefore) {
        code = Fail(kExitCheckFirst,
                    step.target + " ist geändert worden, nachdem die Umstellung abgebrochen ist: sie wird nicht\n"
                                  "zu Ende geführt. Die Dateien von vorher liegen als *.DM daneben; " +
                        kJournalName + " nennt die Schritte, die noch ausstehen.");
        return Found::kStopped;
      }
      if (int e = disk.Rename(Path(step.staged), Path(step.target))) {
        Fail(kExitFailed, step.staged + " lässt sich nicht an die Stelle von " + step.target + " setzen: " +
                              std::strerror(e) + ".\n" + kAgain);
        return Found::kStopped;
      }
      if (int e = disk.SyncDirectory(directory)) {
        Fail(kExitFailed, "Das Verzeichnis lässt sich nicht sichern: " + std::string(std::strerror(e)) + ".\n" + kAgain);
        return Found::kStopped;
      }
    }
    // Each file holds what its last step put there.
    for (size_t i = 0; i < steps.size(); ++i) {
      bool last = std::none_of(steps.begin() + long(i) + 1, steps.end(),
                               [&](const JournalStep& later) { return later.target == steps[i].target; });
      if (last && CheckOf(steps[i].target) != steps[i].check) return Damaged(steps[i].target);
    }
    if (int e = disk.Remove(Path(kJournalName))) {
      Fail(kExitFailed, std::string(kJournalName) + " lässt sich nicht löschen: " + std::strerror(e) + ".\n" + kAgain);
      return Found::kStopped;
    }
    disk.SyncDirectory(directory);
    code = kExitDone;
    return Found::kInPlace;
  }

  Found Damaged(const std::string& name) {
    Fail(kExitFailed, name + " ist nicht, was die Umstellung geschrieben hat. Die Umstellung ist nicht\n"
                             "zu Ende geführt; die Dateien von vorher liegen als *.DM daneben (" +
                             std::string(kJournalName) + " nennt die Schritte).");
    return Found::kStopped;
  }

  // A run that finds a journal: it finishes the conversion, or, when nothing of it was put in
  // place and the data have changed since, takes it back and starts afresh.
  int Finish(bool askFirst) {
    int readError = 0;
    std::optional<std::string> text = disk.Read(Path(kJournalName), readError);
    if (!text) return Fail(kExitFailed, std::string(kJournalName) + " lässt sich nicht lesen: " + std::strerror(readError) + ".");
    std::optional<std::vector<JournalStep>> steps = DecodeJournal(*text);
    if (!steps) return Fail(kExitFailed, std::string(kJournalName) + " ist beschädigt; die Umstellung wird nicht angerührt. Die Dateien\n"
                                                                     "von vorher liegen als *.DM daneben.");
    int code = kExitFailed;
    switch (PutInPlace(*steps, code)) {
      case Found::kInPlace:
        out << "Eine unterbrochene Umstellung auf Euro ist zu Ende geführt.\n";
        Done();
        return code;
      case Found::kStopped:
        return code;
      case Found::kUntouched:
        break;
    }
    // The journal goes first: without it, the new files left are only leftovers of a first stage.
    if (int e = disk.Remove(Path(kJournalName)))
      return Fail(kExitFailed, std::string(kJournalName) + " lässt sich nicht löschen: " + std::strerror(e) + ".");
    disk.SyncDirectory(directory);
    out << "Eine unterbrochene Umstellung ist zurückgenommen: die Daten sind seitdem in DM geändert worden.\n"
           "Sie beginnt noch einmal mit den Daten von jetzt.\n\n";
    return Convert(askFirst);
  }

  void Done() {
    out << "Umgestellt: das Haus rechnet jetzt in Euro.\n"
           "Die Briefvorlagen (RESERV.APT, RESBEST.APT, RECHNUNG.APT) sind nicht geändert\n"
           "und rechnen noch in DM. Vorlagen in Euro liegen auf der Installations-Diskette;\n"
           "kopieren Sie sie in dieses Verzeichnis, wenn Sie Ihre eigenen nicht selbst\n"
           "anpassen, und tragen Sie dann mit \"dobrana-vorlage absender\" Ihren Absender\n"
           "ein. Sicherungskopien von vorher (*.RES, *.DM) enthalten noch DM-Beträge; das\n"
           "Rechnungsjournal RECHNUNG.JNL nennt bei jeder Rechnung ihre Währung.\n";
  }

  struct Change {
    const DataFile* file;
    std::string name;  // in the directory
    std::string before;
    ConvertedFile after;
  };

  // `text` filled with blanks to `width` characters on the screen (UTF-8: count the characters).
  static std::string Left(std::string_view text, size_t width) {
    size_t characters = size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
    return std::string(text) + std::string(characters < width ? width - characters : 0, ' ');
  }
  static std::string Right(const std::string& text, size_t width) {
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
  }

  void Show(const std::string& houseName, const std::vector<Change>& changes, const std::vector<std::string>& missing) {
    auto amounts = [&](const char* label, const AmountTotal& total) {
      out << "      " << Left(label, 18) << Right(GermanNumber(total.dm), 9) << " DM  ->  "
          << Right(GermanNumber(total.euro), 9) << " EUR\n";
    };
    out << "Das Haus \"" << houseName << "\" in " << directory << " rechnet in DM.\n"
        << "Umgestellt wird auf Euro, jeder Betrag einzeln zu 1,95583 DM je Euro,\n"
        << "auf volle Euro gerundet:\n\n";
    for (const Change& change : changes) {
      out << "  " << Left(change.name, 12);
      switch (change.file->kind) {
        case Kind::kReservations:
          out << change.file->what << ": " << GermanNumber(change.after.records) << " Aufenthalte\n";
          amounts("Preise je Nacht", change.after.prices);
          amounts("Zusatzbeträge", change.after.extras);
          break;
        case Kind::kYearEnd:
          out << change.file->what << ": " << GermanNumber(change.after.records) << " Aufenthalte\n";
          amounts("Beträge", change.after.prices);
          break;
        case Kind::kConfiguration:
          out << change.file->what << "\n";
          amounts("Anzahlung", change.after.prices);
          break;
      }
    }
    for (const std::string& name : missing) out << "  " << Left(name, 12) << "fehlt: nichts umzustellen\n";
    out << "\nDie Dateien bleiben vorher als Kopien daneben:";
    for (const Change& change : changes) out << " " << change.file->stem << ".DM";
    out << ".\n";
  }

  bool Confirmed() {
    out << "Umstellen (j/n) ? " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
      out << "\n";
      return false;
    }
    while (!answer.empty() && std::isspace(uint8_t(answer.back()))) answer.pop_back();
    return answer == "j" || answer == "J" || answer == "ja" || answer == "Ja";
  }

  int WriteStaged(const std::string& name, std::string_view bytes) {
    const char* step = "";
    if (int e = WriteWhole(disk, directory, name, bytes, &step)) {
      return Fail(kExitFailed, name + " lässt sich nicht schreiben (" + step + ": " + std::strerror(e) + ").");
    }
    return kExitDone;
  }

  int Convert(bool askFirst) {
    std::optional<std::vector<std::string>> names = disk.Names(directory);
    if (!names) return Fail(kExitNoHouse, directory + " lässt sich nicht lesen.");
    if (Find(*names, kJournalName)) return Finish(askFirst);
    RemoveBegun(*names);

    std::vector<Change> changes;
    std::vector<std::string> missing;
    std::string houseName;
    for (const DataFile& file : kDataFiles) {
      std::optional<std::string> name = Find(*names, file.name);
      if (!name) {
        if (file.kind == Kind::kConfiguration)
          return Fail(kExitNoHouse, directory + " ist kein Datenverzeichnis von DOBRANA: DOBRANA.KNF fehlt.");
        missing.push_back(file.name);
        continue;
      }
      int readError = 0;
      std::optional<std::string> bytes = disk.Read(Path(*name), readError);
      if (!bytes) return Fail(kExitFailed, *name + " lässt sich nicht lesen: " + std::strerror(readError) + ".");
      std::optional<ConvertedFile> converted;
      switch (file.kind) {
        case Kind::kReservations:
          converted = ConvertReservations(*bytes);
          break;
        case Kind::kYearEnd:
          converted = ConvertYearEnd(*bytes);
          break;
        case Kind::kConfiguration: {
          if (bytes->size() != formats::knf::kFileSize) {
            return Fail(kExitNoHouse, *name + " hat " + std::to_string(bytes->size()) + " Bytes statt " +
                                          std::to_string(formats::knf::kFileSize) + ": kein Datenverzeichnis von DOBRANA.");
          }
          formats::ConfigurationRecord record = formats::DecodeConfiguration(
              std::span<const uint8_t, formats::knf::kFileSize>(reinterpret_cast<const uint8_t*>(bytes->data()),
                                                                formats::knf::kFileSize));
          if (record.flags & formats::knf::flag::kEuro)
            return Fail(kExitAlreadyEuro, "Das Haus in " + directory + " rechnet schon in Euro: nichts umzustellen.");
          if (record.terminationCode != formats::knf::kEndedNormally) {
            return Fail(kExitCheckFirst, "DOBRANA ist beim letzten Mal mitten im Schreiben der Daten abgebrochen.\n"
                                         "Starten Sie zuerst DOBRANA und prüfen Sie die Daten; nichts umgestellt.");
          }
          houseName = formats::Cp437ToUtf8(record.houseName);
          converted = ConvertConfiguration(*bytes);
          break;
        }
      }
      if (!converted) {
        size_t recordSize = file.kind == Kind::kYearEnd ? 55 : 78;
        return Fail(kExitCheckFirst, *name + " ist beschädigt: " + std::to_string(bytes->size()) +
                                         " Bytes sind keine ganze Zahl von Einträgen zu " + std::to_string(recordSize) +
                                         " Bytes. Nichts umgestellt.");
      }
      // A file whose amounts are all 0 stays as it is; the configuration changes by its flag.
      if (converted->bytes != *bytes) changes.push_back({&file, *name, std::move(*bytes), std::move(*converted)});
    }

    Show(houseName, changes, missing);
    if (askFirst && !Confirmed()) {
      out << "Nichts umgestellt.\n";
      return kExitDeclined;
    }

    // Stage 1: the copies, then the new files.
    for (const Change& change : changes) {
      if (int code = WriteStaged(std::string(change.file->stem) + ".DM", change.before)) return Abandon(code);
    }
    std::vector<JournalStep> steps;
    const Change& configuration = changes.back();  // the configuration always changes, and comes last
    std::string marked = MarkedConfiguration(configuration.before);
    steps.push_back({kMarkedConfigurationName, configuration.name, marked.size(), CheckValue(marked),
                     CheckValue(configuration.before)});
    if (int code = WriteStaged(kMarkedConfigurationName, marked)) return Abandon(code);
    for (const Change& change : changes) {
      std::string staged = std::string(change.file->stem) + ".EU";
      uint32_t before = &change == &configuration ? CheckValue(marked) : CheckValue(change.before);
      steps.push_back({staged, change.name, change.after.bytes.size(), CheckValue(change.after.bytes), before});
      if (int code = WriteStaged(staged, change.after.bytes)) return Abandon(code);
    }
    // Stage 2: decided.
    if (int code = WriteStaged(kJournalName, EncodeJournal(steps))) return Abandon(code);
    // Stage 3.
    int code = kExitFailed;
    switch (PutInPlace(steps, code)) {
      case Found::kInPlace:
        Done();
        break;
      case Found::kUntouched:
        return Fail(kExitFailed, std::string("Die Daten haben sich während der Umstellung geändert.\n") + kAgain);
      case Found::kStopped:
        break;
    }
    return code;
  }

  // A first stage that could not be written is taken back; the house stays in DM. A journal that
  // reached its place all the same (only the flush of the directory failed) has decided it.
  int Abandon(int code) {
    std::optional<std::vector<std::string>> names = disk.Names(directory);
    if (!names || std::find(names->begin(), names->end(), kJournalName) != names->end()) {
      error << kAgain << "\n";
      return code;
    }
    RemoveBegun(*names);
    error << "Nichts umgestellt: das Haus rechnet weiter in DM.\n";
    return code;
  }
};

}  // namespace

int RunEuro(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& error,
            Disk& disk) {
  bool ask = true;
  std::optional<std::string> directory;
  for (const std::string& a : arguments) {
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return kExitDone;
    }
    if (a == "--ja" || a == "--yes") {
      ask = false;
    } else if (!a.empty() && a[0] == '-') {
      error << kProgram << ": Unbekannte Angabe " << a << ".\nHilfe mit: dobrana-euro --help\n";
      return kExitUsage;
    } else if (directory) {
      error << kProgram << ": Nur ein Verzeichnis, bitte.\nHilfe mit: dobrana-euro --help\n";
      return kExitUsage;
    } else {
      directory = a;
    }
  }
  if (!directory || directory->empty()) {
    error << kProgram << ": Welches Datenverzeichnis?\nHilfe mit: dobrana-euro --help\n";
    return kExitUsage;
  }
  Run run{in, out, error, disk, *directory};
  std::optional<std::vector<std::string>> names = disk.Names(*directory);
  if (!names) return run.Fail(kExitNoHouse, *directory + " ist kein Verzeichnis, das sich lesen lässt.");
  if (!Find(*names, kConfigurationName) && !Find(*names, kJournalName))
    return run.Fail(kExitNoHouse, *directory + " ist kein Datenverzeichnis von DOBRANA: DOBRANA.KNF fehlt.");

  house::HouseLock lock = house::HouseLock::Take(*directory, kProgram);
  switch (lock.outcome()) {
    case house::HouseLock::Outcome::Held:
      break;
    case house::HouseLock::Outcome::InUse:
      error << lock.Message();
      return house::kExitHouseInUse;
    case house::HouseLock::Outcome::Failed:
      error << lock.Message();
      return kExitFailed;
    case house::HouseLock::Outcome::Unneeded:
      return run.Fail(kExitFailed, "In " + *directory + " darf dieser Benutzer nicht schreiben: nichts umgestellt.");
  }
  return run.Convert(ask);
}

}  // namespace euro
