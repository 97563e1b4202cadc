// The print jobs of the printer ports, as a program ends and names them; the bytes themselves go
// through the printer BIOS (interrupt 17h). Ports are 0-based; a negative port is none, whose
// job always ends well and is never finishing.
#pragma once

#include <string>
#include <string_view>

namespace pc {

class PrinterJobs {
 public:
  virtual ~PrinterJobs() = default;

  // Ends the port's job at the end of a printout, without waiting for the program to wait for a
  // key: its last bytes are written and a print command is waited for. False when the printout
  // did not all reach the printer.
  virtual bool End(int port) = 0;
  // The same in steps, so that the program can ask the user while a print command takes long:
  // the last bytes are written, the command's input is closed and it is given a little while;
  // true while it has still to end (a wait for a key leaves the job alone then). End ends it;
  // after Abandon a command that still runs is stopped at once and the printout counts as lost.
  virtual bool Finishing(int port) = 0;
  virtual void Abandon(int port) = 0;
  // What the port's next job is (code page 437, "Rechnung Müller"): a PDF port names its file
  // after it. It holds until that job ends.
  virtual void SetTitle(int port, std::string_view title) = 0;
  // The file a PDF port's last job became, for a message ("Ausdrucke/2027-01-04_1012_Brief.pdf",
  // below the working directory), or empty: other ports, or a job that did not reach its file.
  virtual std::string LastFile(int port) const = 0;
  // Bytes a port with an empty destination has received; Take empties it.
  virtual const std::string& Capture(int port) const = 0;
  virtual std::string TakeCapture(int port) = 0;
};

}  // namespace pc
