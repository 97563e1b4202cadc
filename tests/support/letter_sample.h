// The customer, the stay and the printer settings the letter tests print with: Anna Berg in flat 3
// from 5 to 12 March 1997. Formats and address fields only, so the renderer's tests that link no PC
// share it with the printing tests.
#pragma once

#include "addresses/address_fields.h"
#include "formats/printer_configuration_format.h"
#include "formats/reservation_format.h"

namespace letters::testing {

inline void FillSampleLetter(addresses::AddressRecord& customer, formats::ReservationRecord& stay,
                             formats::PrinterConfiguration& printers) {
  customer.firstName = "Anna";
  customer.surname = "Berg";
  customer.salutationCode = '2';
  customer.street = "Hauptstr. 1";
  customer.postcodeAndTown = "12345 Dorf";
  customer.telephonePrivate = "030/1";
  customer.faxPrivate = "030/2";
  customer.email = "anna@berg.de";
  stay.arrival = {5, 3, 0, 1997};
  stay.departure = {12, 3, 0, 1997};
  stay.p = '4';
  stay.flat = '3';
  stay.price = 85;
  stay.extraAmount = 40000;
  printers = formats::DefaultPrinterConfiguration();
  printers.phones[2].Set("0123/456");
}

}  // namespace letters::testing
