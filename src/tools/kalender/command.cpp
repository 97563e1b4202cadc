#include "tools/kalender/command.h"

#include <optional>
#include <string_view>

#include "tools/kalender/export.h"

namespace kalender {
namespace {

constexpr std::string_view kUsage =
    "Aufruf: dobrana-kalender export VERZEICHNIS [--wohnung N] [--intern] [--out DATEI]\n"
    "  Schreibt die Aufenthalte der geschützten Daten als iCalendar-Datei (UTF-8), je Aufenthalt\n"
    "  ein ganztägiger Termin von der Anreise bis zur Abreise (der Abreisetag bleibt frei).\n"
    "  Ohne --intern steht nur \"belegt\" darin (für Portale und öffentliche Seiten), mit --intern\n"
    "  Name, Personen, Telefon und Beträge (für den eigenen Kalender). Ohne --out auf die\n"
    "  Standardausgabe; %n in DATEI schreibt je Wohnung eine Datei (wohnung-%n.ics).\n"
    "\n"
    "Usage: dobrana-kalender export DIRECTORY [--wohnung N] [--intern] [--out FILE]\n"
    "  Writes the protected data set's stays as an iCalendar file (UTF-8), one all-day event from\n"
    "  the arrival to the departure per stay (the departure day stays free). Without --intern the\n"
    "  events say only \"belegt\" (for portals and public pages); with --intern they carry name,\n"
    "  persons, telephone and amounts (for the owner's own calendar). Without --out to standard\n"
    "  output; %n in FILE writes one calendar per flat (wohnung-%n.ics).\n"
    "\n"
    "Exit codes: 0 done, 2 wrong command line, 3 a file could not be read or written.\n";

struct Arguments {
  std::vector<std::string> positional;
  std::optional<int> flat;
  bool intern = false;
  std::optional<std::string> out;
};

// Options as "--name value" or "--name=value"; false with a message for anything else.
bool Parse(const std::vector<std::string>& arguments, Arguments& parsed, std::ostream& err) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (a == name && i + 1 < arguments.size()) return arguments[++i];
      if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=')
        return a.substr(name.size() + 1);
      return std::nullopt;
    };
    if (auto v = value("--wohnung")) {
      if (v->size() != 1 || (*v)[0] < '1' || (*v)[0] > '9') {
        err << "dobrana-kalender: --wohnung erwartet eine Wohnung von 1 bis 9, nicht \"" << *v << "\".\n";
        return false;
      }
      parsed.flat = (*v)[0] - '0';
    } else if (auto o = value("--out")) {
      if (o->empty()) {
        err << "dobrana-kalender: --out braucht einen Dateinamen.\n";
        return false;
      }
      parsed.out = *o;
    } else if (a == "--intern") {
      parsed.intern = true;
    } else if (!a.empty() && a[0] == '-') {
      err << "dobrana-kalender: Unbekannte Angabe \"" << a << "\".\n";
      return false;
    } else {
      parsed.positional.push_back(a);
    }
  }
  return true;
}

std::string WithFlat(const std::string& pattern, int flat) {
  std::string name;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'n') {
      name += std::to_string(flat);
      ++i;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

int Export(const Arguments& arguments, std::ostream& out, std::ostream& err, const Environment& environment) {
  if (arguments.positional.size() != 1) {
    err << "dobrana-kalender: export braucht genau ein Datenverzeichnis.\n" << kUsage;
    return kExitUsage;
  }
  House house;
  std::string error;
  if (!LoadHouse(arguments.positional[0], house, error)) {
    err << "dobrana-kalender: " << error << "\n";
    return kExitFailed;
  }
  if (arguments.flat && *arguments.flat > house.flats()) {
    err << "dobrana-kalender: Das Haus hat " << house.flats() << " Wohnungen; Wohnung " << *arguments.flat
        << " gibt es nicht.\n";
    return kExitUsage;
  }
  ExportOptions options;
  options.intern = arguments.intern;
  options.now = environment.now;
  FileOps& files = environment.files ? *environment.files : SystemFileOps();

  std::vector<std::pair<int, std::string>> targets;  // flat (0: all), file ("": standard output)
  bool perFlat = arguments.out && arguments.out->find("%n") != std::string::npos;
  if (perFlat) {
    for (int flat = 1; flat <= house.flats(); ++flat)
      if (!arguments.flat || *arguments.flat == flat) targets.emplace_back(flat, WithFlat(*arguments.out, flat));
  } else {
    targets.emplace_back(arguments.flat.value_or(0), arguments.out.value_or(""));
  }
  for (const auto& [flat, file] : targets) {
    options.flat = flat;
    ExportResult result = ExportCalendar(house, options);
    for (const std::string& note : result.skipped) err << "dobrana-kalender: " << note << "\n";
    if (file.empty()) {
      out << result.calendar;
      out.flush();
      if (!out) {
        err << "dobrana-kalender: Der Kalender kann nicht ausgegeben werden.\n";
        return kExitFailed;
      }
    } else if (!ReplaceFile(file, result.calendar, files, error)) {
      err << "dobrana-kalender: " << error << "\n";
      return kExitFailed;
    }
  }
  return kExitOk;
}

}  // namespace

int RunKalender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const Environment& environment) {
  if (arguments.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  for (const std::string& a : arguments) {
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return kExitOk;
    }
  }
  Arguments parsed;
  if (!Parse(arguments, parsed, err)) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string& command = arguments[0];
  if (command == "export") return Export(parsed, out, err, environment);
  err << "dobrana-kalender: Unbekannter Befehl \"" << command << "\".\n" << kUsage;
  return kExitUsage;
}

}  // namespace kalender
