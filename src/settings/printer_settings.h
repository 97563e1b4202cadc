// The printer settings DRUCKER.KNF of the current directory: made with the defaults when there is
// none, read whole once per letter, and the active printer picked at start. A failure is answered
// as a value; the program turns it into its run-time error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/printer_configuration_format.h"
#include "pc/dos_files.h"
#include "pc/failure.h"

namespace settings {

inline constexpr std::string_view kPrinterSettingsFile = "DRUCKER.KNF";

// What reading gave: the value, or the file operation that failed ("open" or "read", the file's
// name as the messages show it).
template <typename T>
struct Reading {
  std::optional<T> value;
  pc::Failure failure;
  explicit operator bool() const { return value.has_value(); }
};

// Writes the default settings when the file is missing or empty; a write that fails is answered
// as the failure of the "write" (the old file, if any, left as it was).
std::optional<pc::Failure> EnsurePrinterSettings(pc::DosFiles& files);

// The whole settings: kFileNotFound on "open" when the file is missing, kDiskReadError on "read"
// when it is shorter than its layout.
Reading<formats::PrinterConfiguration> ReadPrinterSettings(pc::DosFiles& files);

// The printer number stored as the active one (the start of the program selects it); nothing to
// read, and no failure, when there is no file.
Reading<uint8_t> ReadActivePrinter(pc::DosFiles& files);

// The profile the letters use: that of the active printer, profile 1 for a number outside 1..4.
inline const formats::PrinterProfile& ActiveProfile(const formats::PrinterConfiguration& settings) {
  return formats::ActiveProfile(settings);
}

// The telephone of flat 1..9; empty for another flat.
std::string FlatTelephone(const formats::PrinterConfiguration& settings, int flat);

// The reading's value, or the end of the program with the failure's run-time error.
template <typename T>
T ValueOrRuntimeError(Reading<T> reading) {
  if (!reading) pc::EndWith(reading.failure);
  return std::move(*reading.value);
}

}  // namespace settings
