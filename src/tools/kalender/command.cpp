/*
 * Turns the words after the program name into one run over a house directory and an exit code.
 * RunKalender passes them through Parse, which fills one Arguments, and hands that to Export,
 * Import or Plan. Each of these checks its own positional arguments, loads the house, has the
 * calendar or PDF made in memory and only then writes it. With --eintragen, Import also holds the
 * house lock while it loads, decides and writes. Results go to out, messages to err.
 */
#include "tools/kalender/command.h"

#include <optional>
#include <string_view>

#include "house/house_lock.h"
#include "tools/kalender/export.h"
#include "tools/kalender/import.h"
#include "tools/kalender/plan.h"

namespace kalender {
namespace {

// Goes to out when help is asked for and to err after a wrong command line. The German and the
// English half describe the same options and exit codes, so a change belongs in both.
constexpr std::string_view kUsage =
    "Aufruf: dobrana-kalender export VERZEICHNIS [--wohnung N] [--intern]\n"
    "                                [--out DATEI]\n"
    "  Schreibt die Aufenthalte der geschützten Daten als iCalendar-Datei (UTF-8):\n"
    "  je Aufenthalt ein ganztägiger Termin von der Anreise bis zur Abreise (der\n"
    "  Abreisetag bleibt frei). Ohne --intern steht nur \"belegt\" darin (für Portale\n"
    "  und öffentliche Seiten), mit --intern Name, Personen, Telefon und Beträge\n"
    "  (für den eigenen Kalender). Ohne --out auf die Standardausgabe; %n in DATEI\n"
    "  schreibt je Wohnung eine Datei (wohnung-%n.ics).\n"
    "Aufruf: dobrana-kalender import VERZEICHNIS --wohnung N DATEI.ics [--eintragen]\n"
    "                                [--kunde NR] [--portal NAME]\n"
    "  Vergleicht die Buchungen aus dem Kalender eines Portals mit den Aufenthalten\n"
    "  der Wohnung N: neu, bereits im Haus oder Konflikt (mit Kunde, Anreise und\n"
    "  Abreise); Konflikte zuerst. Mit --eintragen werden die neuen Buchungen\n"
    "  Aufenthalte eines Kunden, der für das Portal steht (--kunde NR, sonst beim\n"
    "  ersten Mal mit dem Namen des Portals angelegt); eine stornierte entfernt\n"
    "  ihren Aufenthalt, wenn ein Import ihn eingetragen und nichts gedruckt hat.\n"
    "Aufruf: dobrana-kalender plan VERZEICHNIS [--jahr J] [--out DATEI.pdf]\n"
    "                              [--intern]\n"
    "  Die Belegung aller Wohnungen im Jahr J (sonst im laufenden) auf einer\n"
    "  A4-Seite quer als PDF: Monate untereinander, Tage nebeneinander, je Wohnung\n"
    "  eine Zeile; heute ist markiert. Namen nur mit --intern. Ohne --out auf die\n"
    "  Standardausgabe.\n"
    "Exit-Status: 0 erledigt; 1 import: Konflikt oder etwas zu entscheiden;\n"
    "  2 falsche Befehlszeile; 3 Datei nicht lesbar oder schreibbar, Kalender\n"
    "  abgelehnt; 75 das Haus ist in Gebrauch (DOBRANA läuft).\n"
    "\n"
    "Usage: dobrana-kalender export DIRECTORY [--wohnung N] [--intern] [--out FILE]\n"
    "  Writes the protected data set's stays as an iCalendar file (UTF-8): one\n"
    "  all-day event per stay from the arrival to the departure (the departure day\n"
    "  stays free). Without --intern the events say only \"belegt\" (for portals and\n"
    "  public pages); with --intern they carry name, persons, telephone and amounts\n"
    "  (for the owner's own calendar). Without --out to standard output; %n in FILE\n"
    "  writes one calendar per flat (wohnung-%n.ics).\n"
    "Usage: dobrana-kalender import DIRECTORY --wohnung N FILE.ics [--eintragen]\n"
    "                               [--kunde NR] [--portal NAME]\n"
    "  Compares the bookings of a portal's calendar with the stays of flat N: new,\n"
    "  already in the house, or in conflict (with customer, arrival and departure);\n"
    "  conflicts first. With --eintragen the new bookings become stays of a\n"
    "  customer standing for the portal (--kunde NR, else made on first use with\n"
    "  the portal's name); a cancelled one removes its stay when an import entered\n"
    "  it and nothing was printed for it.\n"
    "Usage: dobrana-kalender plan DIRECTORY [--jahr Y] [--out FILE.pdf] [--intern]\n"
    "  The occupancy of every flat in year Y (else this year) on one A4 landscape\n"
    "  page as a PDF: months down, days across, a row per flat; today is marked.\n"
    "  Names only with --intern. Without --out to standard output.\n"
    "Exit codes: 0 done; 1 import: a conflict or something for the owner to decide;\n"
    "  2 wrong command line; 3 a file could not be read or written, the calendar\n"
    "  refused; 75 the house is in use (DOBRANA runs).\n";

// Holds the options of all three commands together. An unset optional means the option was not
// given, and each command then picks its own default; an option the command has no use for is
// accepted without effect.
struct Arguments {
  // Without the command name, which Parse leaves out.
  std::vector<std::string> positional;
  // 1 to 9 when set; whether the house has that flat is known only once it is loaded.
  std::optional<int> flat;
  bool intern = false;
  // Not empty when set, so Export can use an empty name for standard output.
  std::optional<std::string> out;
  bool enter = false;
  // 1 to 999999 when set.
  std::optional<int32_t> customer;
  std::optional<std::string> portal;
  std::optional<int> year;
};

// Options as "--name value" or "--name=value"; false with a message for anything else.
bool Parse(const std::vector<std::string>& arguments, Arguments& parsed, std::ostream& err) {
  // Starts at 1 because arguments[0] is the command. An option given twice keeps its last value.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Tries one option name against the current argument. In the form "--name value" it also moves
    // i on, so the loop does not see the value again, and the value may itself begin with a dash.
    // An option that ends the line without its value matches nothing here and ends up below as
    // unknown.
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
    } else if (auto k = value("--kunde")) {
      // The order matters: stoi runs only on one to six digits, so it can neither throw nor
      // overflow. "000042" gives customer 42, while "000" is refused as zero.
      if (k->empty() || k->size() > 6 || k->find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(*k) == 0) {
        err << "dobrana-kalender: --kunde erwartet eine Kundennummer, nicht \"" << *k << "\".\n";
        return false;
      }
      parsed.customer = std::stoi(*k);
    } else if (auto y = value("--jahr")) {
      // Four digits without a leading zero, so 1000 to 9999.
      if (y->size() != 4 || y->find_first_not_of("0123456789") != std::string::npos || (*y)[0] == '0') {
        err << "dobrana-kalender: --jahr erwartet ein Jahr wie 2027, nicht \"" << *y << "\".\n";
        return false;
      }
      parsed.year = std::stoi(*y);
    } else if (auto p = value("--portal")) {
      parsed.portal = *p;
    } else if (a == "--intern") {
      parsed.intern = true;
    } else if (a == "--eintragen") {
      parsed.enter = true;
    } else if (!a.empty() && a[0] == '-') {
      err << "dobrana-kalender: Unbekannte Angabe \"" << a << "\".\n";
      return false;
    } else {
      parsed.positional.push_back(a);
    }
  }
  return true;
}

// Replaces each %n in the pattern with the flat's number: "wohnung-%n.ics" and flat 3 give
// "wohnung-3.ics". A % before anything else stays as it is.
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

// Works out the list of outputs first, then makes and writes one calendar after the other. A
// failed write ends the run and leaves the calendars written before it in place.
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
  // Parse lets 1 to 9 through; the house may have fewer flats.
  if (arguments.flat && *arguments.flat > house.flats()) {
    err << "dobrana-kalender: Das Haus hat " << house.flats() << " Wohnungen; Wohnung " << *arguments.flat
        << " gibt es nicht.\n";
    return kExitUsage;
  }
  ExportOptions options;
  options.intern = arguments.intern;
  options.now = environment.now;
  FileOps& files = environment.files ? *environment.files : SystemFileOps();

  // In a house of three flats, "w-%n.ics" gives (1, w-1.ics), (2, w-2.ics) and (3, w-3.ics); with
  // --wohnung 2 only the second remains. Without %n there is a single target, and its flat is 0
  // when --wohnung is missing.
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
    // Stays left out are reported on err, apart from the calendar on out, and do not change the
    // exit code.
    for (const std::string& note : result.skipped) err << "dobrana-kalender: " << note << "\n";
    if (file.empty()) {
      out << result.calendar;
      // Without the flush a write error could still sit in the buffer and the test below would
      // miss it.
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

// Reads the portal's calendar, then the house, and lets ImportBookings compare the two. That call
// hands back the new contents of the files as optionals, which are written here one by one before
// the report is printed.
int Import(const Arguments& arguments, std::ostream& out, std::ostream& err, const Environment& environment) {
  if (arguments.positional.size() != 2 || !arguments.flat) {
    err << "dobrana-kalender: import braucht ein Datenverzeichnis, --wohnung N und eine Kalenderdatei.\n" << kUsage;
    return kExitUsage;
  }
  const std::string& directory = arguments.positional[0];
  const std::string& file = arguments.positional[1];
  std::string text, error;
  bool present = false;
  if (!ReadWholeFile(file, text, present, error) || !present) {
    err << "dobrana-kalender: " << (present ? error : "Die Kalenderdatei \"" + file + "\" gibt es nicht.") << "\n";
    return kExitFailed;
  }
  PortalCalendar calendar;
  // Comes before the lock, so a calendar that is refused never takes hold of the house.
  if (!ReadPortalCalendar(text, calendar, error)) {
    err << "dobrana-kalender: " << file << ": " << error << "\nNichts wurde eingetragen.\n";
    return kExitFailed;
  }
  // Only one program writes the house: the lock is held from before the first read to the last write.
  std::optional<house::HouseLock> lock;
  // A mere comparison takes no lock. The optional stands outside this block so that the lock lasts
  // until Import returns.
  if (arguments.enter) {
    lock.emplace(house::HouseLock::Take(directory, "dobrana-kalender"));
    if (!lock->mayWrite()) {
      err << lock->Message() << "Nichts wurde eingetragen.\n";
      // Only a house in use gives 75; a lock that fails for another reason counts as a file
      // failure.
      return lock->outcome() == house::HouseLock::Outcome::InUse ? house::kExitHouseInUse : kExitFailed;
    }
  }
  House house;
  if (!LoadHouse(directory, house, error)) {
    err << "dobrana-kalender: " << error << "\n";
    return kExitFailed;
  }
  if (*arguments.flat > house.flats()) {
    err << "dobrana-kalender: Das Haus hat " << house.flats() << " Wohnungen; Wohnung " << *arguments.flat
        << " gibt es nicht.\n";
    return kExitUsage;
  }
  std::string imported;
  // Unlike the calendar file, this one is not required: present is not tested, and imported starts
  // out empty.
  if (!ReadWholeFile(house.Path(kImportedFile), imported, present, error)) {
    err << "dobrana-kalender: " << error << "\n";
    return kExitFailed;
  }
  ImportOptions options;
  options.flat = *arguments.flat;
  options.enter = arguments.enter;
  options.customer = arguments.customer;
  options.portalName = arguments.portal.value_or("");
  ImportResult result;
  // A refusal here comes before the first ReplaceFile, so the message that nothing was entered
  // holds.
  if (!ImportBookings(house, DecodeImported(imported), calendar, options, result, error)) {
    err << "dobrana-kalender: " << error << "\nNichts wurde eingetragen.\n";
    return kExitFailed;
  }
  // The address file first (a portal customer without stays harms nothing), then the stays, then
  // what the import remembers; an import stopped in between finds its stays again next time.
  FileOps& files = environment.files ? *environment.files : SystemFileOps();
  for (const char* name : {kAddressFile, kReservationFile, kImportedFile}) RemoveReplaceLeftovers(directory, name);
  std::pair<const char*, const std::optional<std::string>*> writes[] = {{kAddressFile, &result.addressFile},
                                                                        {kReservationFile, &result.reservationFile},
                                                                        {kImportedFile, &result.importedFile}};
  for (const auto& [name, bytes] : writes) {
    // An unset optional means there are no new contents for this file. The loop stops at the first
    // failure, so the stays are not written when the address file with their customer could not
    // be.
    if (!*bytes) continue;
    if (!ReplaceFile(house.Path(name), **bytes, files, error)) {
      err << "dobrana-kalender: " << error << "\n";
      return kExitFailed;
    }
  }

  // Indexed by the number of the verdict, so the array has to grow if Verdict ever gets a value
  // above 6. The report follows the writes; when one of them fails, no booking is listed as
  // entered.
  int counts[7] = {};
  for (const BookingReport& report : result.reports) {
    out << report.text << "\n";
    ++counts[int(report.verdict)];
  }
  if (!result.customerNote.empty()) out << result.customerNote << "\n";
  out << "Wohnung " << options.flat << ", " << calendar.portalName << ": " << result.reports.size()
      << " Buchungen - Konflikt " << counts[int(Verdict::kConflict)] << ", zu entscheiden "
      << counts[int(Verdict::kDecide)]
      << (arguments.enter ? ", eingetragen " + std::to_string(counts[int(Verdict::kEntered)])
                          : ", neu " + std::to_string(counts[int(Verdict::kNew)]))
      << ", bereits im Haus " << counts[int(Verdict::kInHouse)] << ", storniert " << counts[int(Verdict::kCancelled)]
      << ".\n";
  // With --eintragen the exit code can be 1 although files were written: it tells of a conflict,
  // not of a failure.
  return result.conflict ? kExitConflict : kExitOk;
}

int Plan(const Arguments& arguments, std::ostream& out, std::ostream& err, const Environment& environment) {
  if (arguments.positional.size() != 1) {
    err << "dobrana-kalender: plan braucht genau ein Datenverzeichnis.\n" << kUsage;
    return kExitUsage;
  }
  // Checked before the house is loaded, since the answer does not depend on it.
  if (!arguments.out && environment.outputIsTerminal) {
    err << "dobrana-kalender: Die Standardausgabe ist ein Terminal; bitte mit --out DATEI.pdf in eine Datei\n"
           "schreiben oder an ein Programm weiterleiten (| lp).\n";
    return kExitUsage;
  }
  House house;
  std::string error;
  if (!LoadHouse(arguments.positional[0], house, error)) {
    err << "dobrana-kalender: " << error << "\n";
    return kExitFailed;
  }
  // Today is the local calendar day, not the UTC one: at 00:30 in a zone one hour ahead of UTC,
  // UTC would still mark yesterday. tm_year counts from 1900 and tm_mon from 0, so 127, 0 and 5
  // mean 5 January 2027.
  std::tm local{};
  localtime_r(&environment.now, &local);
  Day today = Day(std::chrono::year(local.tm_year + 1900) / std::chrono::month(unsigned(local.tm_mon + 1)) /
                  std::chrono::day(unsigned(local.tm_mday)));
  PlanOptions options;
  // The default year comes from the same local time as today, so the two agree even around New
  // Year.
  options.year = arguments.year.value_or(local.tm_year + 1900);
  options.intern = arguments.intern;
  options.today = today;
  std::string pdf;
  if (!WritePlan(house, options, pdf)) {
    err << "dobrana-kalender: Der Belegungsplan kann nicht gezeichnet werden.\n";
    return kExitFailed;
  }
  if (!arguments.out) {
    out << pdf;
    out.flush();
    // As in Export, the stream is judged only after the flush.
    if (out) return kExitOk;
    err << "dobrana-kalender: Der Belegungsplan kann nicht ausgegeben werden.\n";
    return kExitFailed;
  }
  FileOps& files = environment.files ? *environment.files : SystemFileOps();
  if (!ReplaceFile(*arguments.out, pdf, files, error)) {
    err << "dobrana-kalender: " << error << "\n";
    return kExitFailed;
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
  // Help wins wherever it stands, even as the value of another option, and before any argument is
  // checked.
  for (const std::string& a : arguments) {
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return kExitOk;
    }
  }
  Arguments parsed;
  // Options are parsed before the command is looked at, so a bad option is reported first even
  // when the command is unknown too.
  if (!Parse(arguments, parsed, err)) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string& command = arguments[0];
  if (command == "export") return Export(parsed, out, err, environment);
  if (command == "import") return Import(parsed, out, err, environment);
  if (command == "plan") return Plan(parsed, out, err, environment);
  err << "dobrana-kalender: Unbekannter Befehl \"" << command << "\".\n" << kUsage;
  return kExitUsage;
}

}  // namespace kalender
