/*
 * Gives tests a default machine profile and forwards their scan code lookups to pc::keys.
 */
#include "pc/testing.h"

#include "pc/keys.h"

namespace pc::testing {

HardwareProfile TestProfile() {
  HardwareProfile profile;
  profile.printers = {PrinterPort{""}};
  return profile;
}

uint8_t ScanCodeOf(uint8_t character) { return keys::ScanCodeOf(character); }

}  // namespace pc::testing
