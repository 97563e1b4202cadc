/*
 * Fills a data directory with invented guests, their stays and a configuration, using the
 * program's own file code. WriteDemoData first checks that the files it would write are not there,
 * then picks one year for the stays, has WriteDataFileSet write the protected and the public set,
 * and writes the configuration last. DemoGuests supplies both sets from one table.
 */
#include "main/demo_data.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "main/configuration.h"
#include "main/data_files.h"
#include "pc/dos_files.h"
#include "reservations/reservation_list.h"

namespace dobrana {
namespace {

struct DemoGuest {
  addresses::AddressRecord address;
  int flat;
  uint8_t arrivalDay, arrivalMonth, departureDay, departureMonth;
  uint16_t pricePerNight;
  char persons;           // '1'..'9'
  uint16_t extraAmount;   // the final cleaning; 0 leaves its line out of the letters
};

// The guests of a data-file set: the protected set has all five, the public set three of them,
// so the codeword visibly chooses what the program shows.
std::vector<DemoGuest> DemoGuests(DataFileSet set) {
  auto guest = [](std::string first, std::string surname, char salutation, std::string street, std::string town,
                  std::string phone) {
    addresses::AddressRecord a;
    a.firstName = std::move(first);
    a.surname = std::move(surname);
    a.salutationCode = salutation;
    a.street = std::move(street);
    a.postcodeAndTown = std::move(town);
    a.telephonePrivate = std::move(phone);
    return a;
  };
  // Two stays share flat 1 without overlapping: 12 to 26 July and 2 to 9 August. Some literals are
  // split after an escape such as \xE1 because a following e would be read as another hex digit.
  std::vector<DemoGuest> guests = {
      {guest("Hans", "Albrecht", '1', "Lindenweg 4", "80331 M\x81nchen", "089/1234567"), 1, 12, 7, 26, 7, 55, '2', 40},
      {guest("Erika", "Brandt", '2', "Am Hafen 17", "20457 Hamburg", "040/7654321"), 2, 1, 8, 15, 8, 60, '1', 35},
      {guest("Karl und Ute", "Lehmann", '3', "Gartenstra\xE1" "e 9", "50667 K\x94ln", "0221/998877"), 1, 2, 8, 9, 8,
       55, '2', 0},
      {guest("", "Sch\x84" "fer", '4', "Bergstra\xE1" "e 23", "70173 Stuttgart", "0711/445566"), 3, 20, 6, 4, 7, 70,
       '4', 50},
      {guest("Moritz", "\x99" "zt\x81rk", '1', "Rheinufer 2", "55116 Mainz", "06131/223344"), 4, 5, 9, 19, 9, 45, '1',
       40},
  };
  // The public set: without Brandt and Oeztuerk.
  if (set == DataFileSet::Public) {
    // From the back: removing index 1 first would move the last guest to index 3, and begin() + 4
    // would then be the end.
    guests.erase(guests.begin() + 4);
    guests.erase(guests.begin() + 1);
  }
  return guests;
}

// The guests in the address file and their stays in the reservation file, each written by the
// program's own code for them.
void WriteDataFileSet(pc::DosFiles& dos, DataFileSet set, uint16_t year) {
  DataFileNames files = DataFilesOf(set);
  addresses::AddressFile addressFile(dos, files.addressFile);
  if (!addressFile.Init()) throw std::runtime_error("the demo address file cannot be made");
  reservations::ReservationList list;
  for (const DemoGuest& guest : DemoGuests(set)) {
    addresses::FileEntry entry;
    if (!addresses::PackAddress(guest.address, entry) || !addressFile.AddEntry(entry))
      throw std::runtime_error("a demo address cannot be stored");
    auto stay = std::make_unique<reservations::ReservationRecord>();
    // The identifier as decimal text links the stay to its address; the surname is a second copy
    // kept beside it.
    stay->customerNumber = std::to_string(entry.identifier);
    stay->surname = guest.address.surname;
    stay->arrival = toolkit::DateRecord{guest.arrivalDay, guest.arrivalMonth, 0, year};
    stay->departure = toolkit::DateRecord{guest.departureDay, guest.departureMonth, 0, year};
    stay->flat = reservations::FlatCharacter(guest.flat);
    stay->price = guest.pricePerNight;
    stay->p = guest.persons;
    stay->extraAmount = guest.extraAmount;
    reservations::InsertSorted(list, std::move(stay), year);
  }
  if (std::optional<pc::Failure> failure = reservations::SaveReservations(dos, list, files.reservationFile))
    pc::EndWith(*failure);  // dobrana-demo reports it as its run-time error
}

}  // namespace

bool WriteDemoData(pc::DosFiles& dos, uint16_t currentYear, uint8_t month, uint8_t day) {
  // The configuration and the address and reservation files of both sets are looked for before the
  // first write, so false means that nothing was changed.
  for (const DataFileNames& files : {DataFilesOf(DataFileSet::Protected), DataFilesOf(DataFileSet::Public)})
    for (const std::string& name : {std::string(kConfigurationFileName), files.addressFile, files.reservationFile})
      if (dos.Size(name)) return false;
  // The protected set contains all guests of the public one, so a year found from it suits both.
  const std::vector<DemoGuest> guests = DemoGuests(DataFileSet::Protected);
  // An arrival today counts as past. The earliest in the table is 20 June: on 19 June the stays
  // get the current year, on 20 June the next. One such guest moves all stays together, which
  // keeps their order.
  auto arrivesBeforeToday = [month, day](const DemoGuest& g) {
    return g.arrivalMonth < month || (g.arrivalMonth == month && g.arrivalDay <= day);
  };
  const uint16_t stayYear =
      uint16_t(std::any_of(guests.begin(), guests.end(), arrivesBeforeToday) ? currentYear + 1 : currentYear);
  WriteDataFileSet(dos, DataFileSet::Protected, stayYear);
  WriteDataFileSet(dos, DataFileSet::Public, stayYear);

  Configuration configuration;
  configuration.houseName = "Ferienhaus Seeblick";
  configuration.codeword = kDemoCodeword;
  configuration.accountingYear = currentYear;
  // Matches the highest flat number in the guest table.
  configuration.numberOfFlats = 4;
  // Mouse mode 2 is the one for which ChangeMouseMode calls OwnCursorAuto.
  configuration.flags = flag::kPrintIntern | (2 << flag::kMouseModeShift) | flag::kAskPrintAfterChange | flag::kEuro;
  configuration.depositAmount = 100;
  WriteConfiguration(dos, kConfigurationFileName, RecordFromConfiguration(configuration));
  return true;
}

}  // namespace dobrana
