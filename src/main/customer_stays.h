// The address screen's view of the customers' stays, answered from the program's reservation list
// and its data files: whether a customer still has a stay, and what a new surname or a deleted
// customer changes in the reservation and year-end files.
#pragma once

#include <string>
#include <string_view>

#include "addresses/address_screen.h"
#include "main/dobrana.h"

namespace dobrana {

addresses::CustomerStays CustomerStaysOf(Dobrana& d);

// In a file of records of `recordSize` bytes: every record whose text field of 21 bytes at
// `numberAt` holds `customerNumber` gets `text` into its text field of 21 bytes at `fieldAt`. A
// piece at the end shorter than a record is left as it is. True when a byte changed.
bool ReplaceInRecords(std::string& bytes, size_t recordSize, size_t numberAt, size_t fieldAt,
                      std::string_view customerNumber, std::string_view text);

// The new surname into the stays of the list in memory, the reservation file and the year-end file.
void RenameCustomerStays(Dobrana& d, std::string_view customerNumber, std::string_view surname);
// formats::kDeletedCustomerNumber for the customer number of a deleted customer's records in the
// year-end file.
void ForgetDeletedCustomer(Dobrana& d, std::string_view customerNumber);

}  // namespace dobrana
