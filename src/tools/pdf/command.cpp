/*
 * Runs the program from arguments to exit code. The options are parsed first, then the whole input
 * is read, interpreted into sheets and rendered to a PDF held in memory; only after that is the
 * output descriptor written or a file created. A job that is refused or cannot be rendered
 * therefore leaves no file and no partial output behind. Wrong arguments return 2 before any input
 * is read, and later failures return 1 with a message on the error stream.
 */
#include "tools/pdf/command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tools/pdf/drawing.h"
#include "tools/pdf/printer_stream.h"

namespace pdf {
namespace {

// The usage spells the limit out as text, so a changed kMostSheets stops the build here until both
// agree again.
static_assert(kMostSheets == 2000, "the usage names the limit");
constexpr std::string_view kUsage =
    "Aufruf: dobrana-pdf [--out DATEI] [--pins 9|24] < Druckdaten\n"
    "  Liest, was ein Programm an den Drucker schickt, und schreibt es als PDF (A4)\n"
    "  auf die Standardausgabe oder in DATEI. DATEI darf Datumsfelder wie %Y%m%d-%H%M%S\n"
    "  enthalten; eine vorhandene Datei wird nicht überschrieben (-2, -3 ... angehängt).\n"
    "  Ein Auftrag von mehr als 2000 Seiten wird abgelehnt (Exit-Status 1).\n"
    "  --pins 9   Vorschübe und Grafik eines 8/9-Nadel-Druckers (Druckertyp 1);\n"
    "             sonst die eines 24-Nadel- oder Tintenstrahldruckers.\n";

// Reads until the end of the input, where read returns 0. A call interrupted by a signal is
// repeated; on another error the result is false and errno still holds the reason, which the
// caller prints.
bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buffer, size_t(n));
  }
}

// One write may take only part of the bytes, so the accepted prefix is dropped and the rest
// offered again: of 100000 bytes with 65536 taken, 34464 remain. Empty input succeeds without a
// call, and a failure leaves its reason in errno.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// "brief.pdf" → "brief-2.pdf": the name of the n-th printout that wanted the same file.
std::string Numbered(const std::string& path, int n) {
  if (n == 1) return path;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // The dot starts an extension only if a character stands between it and the last slash. In
  // "out/.brief" and "a.b/brief" it does not, so the number goes at the end: "out/.brief-2",
  // "a.b/brief-2".
  if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash + 2)) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

// Creates the file new, with its folder; a printout never replaces an earlier one.
std::optional<int> CreateNew(const std::string& path, std::string& created, std::ostream& err) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // A failure here is not reported on its own; the open below then fails and names the reason.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  for (int n = 1; n <= 1000; ++n) {
    created = Numbered(path, n);
    // O_EXCL makes the test for an existing file and its creation one step, so two printouts
    // running at once cannot get the same file.
    int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Only a taken name is worth another number; other errors would end the search at once with
    // their errno for the message.
    if (errno != EEXIST) break;
  }
  err << "dobrana-pdf: Die Datei \"" << created << "\" kann nicht angelegt werden: " << std::strerror(errno) << "\n";
  return std::nullopt;
}

}  // namespace

std::string OutputName(const std::string& pattern, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  // The fields may grow the name by up to 256 bytes. strftime returns 0 when the result does not
  // fit, which becomes the same empty name as an empty result.
  std::string name(pattern.size() + 256, '\0');
  size_t n = std::strftime(name.data(), name.size(), pattern.c_str(), &local);
  name.resize(n);
  return name;
}

int RunPdf(const std::vector<std::string>& arguments, int input, int output, std::ostream& err) {
  std::optional<std::string> out;
  PrinterOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Accepts "--pins 9" and "--pins=9". The first form steps i past the value, so that it is not
    // read as an option of its own; a name at the end of the line with no value gives none and
    // ends up as an unknown argument.
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (a == name && i + 1 < arguments.size()) return arguments[++i];
      if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=')
        return a.substr(name.size() + 1);
      return std::nullopt;
    };
    if (a == "--help" || a == "-h") {
      // The help goes to the message stream because standard output is reserved for the PDF.
      err << kUsage;
      return 0;
    }
    if (auto v = value("--out")) {
      out = *v;
    } else if (auto p = value("--pins")) {
      if (*p == "8" || *p == "9") {
        options.pins = Pins::k9;
      } else if (*p == "24") {
        options.pins = Pins::k24;
      } else {
        err << "dobrana-pdf: --pins erwartet 9 oder 24, nicht \"" << *p << "\".\n" << kUsage;
        return 2;
      }
    } else {
      err << "dobrana-pdf: Unbekannte Angabe \"" << a << "\".\n" << kUsage;
      return 2;
    }
  }
  std::string name;
  if (out) {
    // The name is fixed before the input is read, so a bad pattern is reported at once and the
    // date is that of the start, not of the end of a slow job.
    name = OutputName(*out, std::time(nullptr));
    if (name.empty()) {
      err << "dobrana-pdf: --out \"" << *out << "\" ergibt keinen Dateinamen.\n";
      return 2;
    }
    // A line break in a file name (%n, %t or typed) breaks every list of files it appears in.
    if (std::any_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; })) {
      err << "dobrana-pdf: --out ergibt einen Dateinamen mit Steuerzeichen (Zeilenumbruch, Tabulator ...);\n"
             "bitte ohne %n, %t und Steuerzeichen angeben.\n";
      return 2;
    }
  } else if (::isatty(output)) {
    err << "dobrana-pdf: Die Standardausgabe ist ein Terminal; bitte mit --out DATEI in eine Datei\n"
           "schreiben oder an ein Programm weiterleiten (| lp).\n";
    return 2;
  }

  std::string bytes;
  if (!ReadAll(input, bytes)) {
    err << "dobrana-pdf: Die Druckdaten können nicht gelesen werden: " << std::strerror(errno) << "\n";
    return 1;
  }
  const std::optional<std::vector<Page>> sheets = InterpretPrinterJob(bytes, options);
  if (!sheets) {
    err << "dobrana-pdf: Der Druckauftrag ergibt mehr als " << kMostSheets
        << " Seiten, so viele druckt kein Brief und keine Liste.\n"
           "Es wird kein PDF geschrieben; sind es wirklich Druckdaten?\n";
    return 1;
  }
  // The document is collected in full, so a rendering error is known before the first byte goes
  // out.
  std::string document;
  if (!WritePdf(*sheets, [&](std::string_view chunk) {
        document.append(chunk);
        return true;
      })) {
    err << "dobrana-pdf: Das PDF kann nicht erzeugt werden.\n";
    return 1;
  }

  if (!out) {
    if (WriteAll(output, document)) return 0;
    err << "dobrana-pdf: Das PDF kann nicht ausgegeben werden: " << std::strerror(errno) << "\n";
    return 1;
  }
  std::string created;
  std::optional<int> fd = CreateNew(name, created, err);
  if (!fd) return 1;
  bool written = WriteAll(*fd, document);
  // close may change errno, so the reason of a failed write is kept first.
  int writeError = errno;
  // Some file systems report a failed write only at close. That counts as a failure too, but does
  // not replace an earlier error.
  if (::close(*fd) != 0 && written) {
    written = false;
    writeError = errno;
  }
  // An incomplete PDF is removed. The name must be the one in created: name itself may belong to
  // an earlier printout.
  if (!written) {
    ::unlink(created.c_str());
    err << "dobrana-pdf: Die Datei \"" << created << "\" kann nicht geschrieben werden: " << std::strerror(writeError)
        << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pdf
