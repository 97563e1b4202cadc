#include "printing/print_letter.h"

#include <string>

#include "formats/printer_configuration_format.h"
#include "letters/template_letter.h"
#include "pc/dos_files.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace printing {
namespace {

using namespace toolkit;

void PutSheetBackNotice(Toolkit& tk) {
  constexpr std::string_view kLine1 = "Bitte legen Sie das Blatt nach Ausdruck der Grafik neu ein;";
  constexpr std::string_view kLine2 = "dr\x81" "cken Sie dann eine Taste um mit dem Text fortzufahren.";
  uint8_t attribute = GetAttribute(tk);
  uint8_t column = OpenCentredWindow(tk, uint8_t(LongerLength(kLine1, kLine2)), 10, 13, 2, ColourTable[kWhite],
                                     ColourTable[kBlue], GetPage(tk));
  UseBackgroundColour(tk, kBlue);
  UseColour(tk, kWhite);
  WriteAt(tk, column, 11, kLine1);
  WriteAt(tk, column, 12, kLine2);
  WaitForKey(tk);
  SetAttribute(tk, attribute);
  CloseWindow(tk);
}

}  // namespace

void EnsurePrinterConfiguration(pc::DosFiles& files) {
  if (files.Exists(letters::kPrinterConfigurationFile)) return;
  files.Replace(letters::kPrinterConfigurationFile,
                formats::EncodePrinterConfiguration(formats::DefaultPrinterConfiguration()));
}

bool PrintLetter(GraphicsPrinter& g, addresses::AddressFile& addressFile, std::string_view stem,
                 const reservations::ReservationRecord& reservation, int kindIndex) {
  EnsurePrinterConfiguration(g.tk.machine.files());
  const formats::PrinterConfiguration configuration = letters::ReadPrinterConfiguration(g.tk.machine.files());
  const formats::GraphicPosition& position = configuration.graphicPositions.at(size_t(kindIndex));
  const formats::PrinterProfile& profile = formats::ActiveProfile(configuration);
  static constexpr std::string_view kTitles[] = {"Reservierung", "Best\x84tigung", "Rechnung"};
  const std::string title = std::string(kTitles[size_t(kindIndex) % 3]) + " " + reservation.surname;
  return PrintWhole(g.tk, [&] {
    if (PrintGraphic(g, stem, position.leftOffset, position.linesBefore, profile.graphicsType, profile.pageLength))
      PutSheetBackNotice(g.tk);
    return letters::FillAndPrintTemplate(g.tk, addressFile, stem, reservation);
  }, title);
}

}  // namespace printing
