// The address screen's view of the customers' stays, answered from the program's reservation list
// and its data files: whether a customer still has a stay, and what a new surname or a deleted
// customer changes in the reservation and year-end files.
#pragma once

#include <string>
#include <string_view>

#include "addresses/address_screen.h"
#include "main/state.h"
#include "pc/dos_files.h"

namespace dobrana {

// What the stays are answered from: the data set (the year-end file belongs to the protected one),
// the crash marker's file, the list and the files of the set. References to the run's parts; the
// functions made from them keep them, so the parts outlive the address screen.
struct StayFiles {
  pc::DosFiles& files;
  const Session& session;
  const ProgramSettings& settings;
  DataFiles& data;
};

addresses::CustomerStays CustomerStaysOf(const StayFiles& parts);

// In a file of records of `recordSize` bytes: every record whose text field of 21 bytes at
// `numberAt` holds `customerNumber` gets `text` into its text field of 21 bytes at `fieldAt`. A
// piece at the end shorter than a record is left as it is. True when a byte changed.
bool ReplaceInRecords(std::string& bytes, size_t recordSize, size_t numberAt, size_t fieldAt,
                      std::string_view customerNumber, std::string_view text);

// The new surname into the stays of the list in memory, the reservation file and the year-end file.
void RenameCustomerStays(const StayFiles& parts, std::string_view customerNumber, std::string_view surname);
// formats::kDeletedCustomerNumber for the customer number of a deleted customer's records in the
// year-end file.
void ForgetDeletedCustomer(const StayFiles& parts, std::string_view customerNumber);

}  // namespace dobrana
