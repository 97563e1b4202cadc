/*
 * Creates and reads the printer settings file and hands file errors back as values instead of
 * ending the program. The whole configuration goes through the decoder, while the active printer
 * is fetched as a single byte at its offset. EnsurePrinterSettings belongs before
 * ReadPrinterSettings, which answers a missing file with a failure.
 */
#include "settings/printer_settings.h"

namespace settings {

std::optional<pc::Failure> EnsurePrinterSettings(pc::DosFiles& files) {
  if (files.Exists(kPrinterSettingsFile)) return std::nullopt;
  const int code =
      files.TryReplace(kPrinterSettingsFile, formats::EncodePrinterConfiguration(formats::DefaultPrinterConfiguration()));
  if (code == 0) return std::nullopt;
  return pc::Failure::FileOperation(code, "write", files.NameForMessages(kPrinterSettingsFile));
}

Reading<formats::PrinterConfiguration> ReadPrinterSettings(pc::DosFiles& files) {
  Reading<formats::PrinterConfiguration> reading;
  const std::string path = files.NameForMessages(kPrinterSettingsFile);
  std::optional<std::string> bytes = files.ReadIfPresent(kPrinterSettingsFile);
  if (!bytes) {
    reading.failure = pc::Failure::FileOperation(pc::kFileNotFound, "open", path);
    return reading;
  }
  reading.value = formats::DecodePrinterConfiguration(*bytes);
  // The file was there but could not be decoded, which is reported as a read error and not as a
  // missing file.
  if (!reading.value) reading.failure = pc::Failure::FileOperation(pc::kDiskReadError, "read", path);
  return reading;
}

Reading<uint8_t> ReadActivePrinter(pc::DosFiles& files) {
  Reading<uint8_t> reading;
  // The reading returned here has neither value nor failure, so callers must test for that before
  // using ValueOrRuntimeError, which would end the program.
  if (!files.Exists(kPrinterSettingsFile)) return reading;
  pc::File file = files.Open(kPrinterSettingsFile, pc::File::Mode::Read);
  uint8_t printer = 0;
  if (!file.IsOpen()) {
    reading.failure = pc::Failure::FileOperation(file.error(), "open", file.path());
  } else if (!file.ReadExactAt(formats::kActivePrinterOffset, &printer, 1)) {
    reading.failure = pc::Failure::FileOperation(file.error(), "read", file.path());
  } else {
    reading.value = printer;
  }
  return reading;
}

std::string FlatTelephone(const formats::PrinterConfiguration& settings, int flat) {
  // The lower bound is tested before the cast to size_t, and flat 1 takes entry 0.
  return flat >= 1 && size_t(flat) <= settings.phones.size() ? settings.phones[size_t(flat - 1)].Text() : "";
}

}  // namespace settings
