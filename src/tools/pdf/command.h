// The command line of dobrana-pdf: a printer byte stream on standard input, a PDF on standard
// output or in the file named by --out.
#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace pdf {

// Runs the program; messages go to `err`. Exit codes: 0 written, 1 the PDF could not be
// written, 2 a wrong command line.
int RunPdf(const std::vector<std::string>& arguments, int input, int output, std::ostream& err);

// The file name for a printout at `when`: the pattern's strftime fields filled in (%Y%m%d and so
// on); empty when the pattern gives no name.
std::string OutputName(const std::string& pattern, std::time_t when);

}  // namespace pdf
