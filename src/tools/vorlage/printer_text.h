// The readable text of the printer configuration DRUCKER.KNF:
//
//   Aktiver Drucker: 1
//   [Drucker 1]                      one section for each of the four printer ports
//   Rand: 10 / Breite: 70 / Seitenlänge: 64 / Grafikdrucker: 0
//   Schrift 1: 27 69 | Fett          the command bytes in decimal, then the font's name
//   [Telefon]
//   Appartement 1: 03 81 / 4 71 12
//   [Briefkopf]
//   Reservierung: links 0, Zeilen davor 0   (and Bestätigung, Rechnung)
//   [Füllbytes]
//   2600: FE FE                      stored bytes behind the texts that differ from what writing
//                                    the texts into a new file leaves there, by file offset
//
// Lines starting with "#" are comments; so is the rest of a line of numbers after a "#". What a text
// leaves out keeps the value of a new file.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "formats/printer_configuration_format.h"
#include "tools/vorlage/text_form.h"

namespace vorlage {

std::string ShowPrinterConfiguration(const formats::PrinterConfiguration& configuration);

std::variant<formats::PrinterConfiguration, Refusal> ReadPrinterConfigurationText(std::string_view text);

}  // namespace vorlage
