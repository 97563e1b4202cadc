// The address screen of the main menu: the customers in file order on the left, the form of the
// current customer on the right, changed in place and written back at once; new customers,
// deleting, the search by surname, the address list printout and the hand-over of a customer to
// the reservation table.
#pragma once

#include <functional>
#include <string_view>

#include "addresses/address_file.h"
#include "toolkit/toolkit.h"

namespace addresses {

// What the screen needs to know of the customers' stays, which live above the addresses: the main
// program answers from its reservation list and its data files.
struct CustomerStays {
  // A stay of the customer in the reservation list in memory or in the reservation file.
  std::function<bool(std::string_view customerNumber)> hasStay;
  // The customer's surname changed: his stays in the list and the reservation file and his
  // year-end records take it over.
  std::function<void(std::string_view customerNumber, std::string_view surname)> surnameChanged;
  // The customer was deleted: his year-end records no longer name him.
  std::function<void(std::string_view customerNumber)> deleted;
};

struct AddressScreenContext {
  AddressFile& file;
  bool& addressesPresent;  // kept up to date when the first customer comes or the last one goes
  int numberOfFlats = 1;
  CustomerStays stays;
};

// Runs until Esc is pressed outside an edit, on the current page.
void AddressScreen(toolkit::Toolkit& tk, AddressScreenContext& context);

// The printout of every customer, after a j/n question.
void PrintAddressList(toolkit::Toolkit& tk, AddressFile& file);

}  // namespace addresses
