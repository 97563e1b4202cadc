#include "main/demo_data.h"

#include "main/configuration.h"
#include "pc/files.h"

namespace dobrana {

bool WriteDemoData(const std::string& directory, uint16_t currentYear) {
  std::string configurationPath = pc::ResolveFileName(kConfigurationFileName, directory);
  if (pc::FileSize(configurationPath)) return false;
  Configuration configuration;
  configuration.houseName = "Ferienhaus Seeblick";
  configuration.codeword = kDemoCodeword;
  configuration.accountingYear = currentYear;
  configuration.numberOfFlats = 4;
  configuration.flags = flag::kPrintIntern | (2 << flag::kMouseModeShift) | flag::kAskPrintAfterChange | flag::kEuro;
  configuration.depositAmount = 100;
  WriteConfiguration(configurationPath, RecordFromConfiguration(configuration));
  return true;
}

}  // namespace dobrana
