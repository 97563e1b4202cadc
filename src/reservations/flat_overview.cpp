// The reservation table of one flat on the printer.
#include <string>

#include "reservations/reservation_screen.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace reservations {
namespace {

using namespace toolkit;

bool Aborted(Toolkit& tk) { return PrinterStatus(tk) == kPrinterAborted; }

// The question in a centred window on rows 21 to 23; the answer is shown behind it.
char Ask(Toolkit& tk, uint8_t width, const std::string& question, const CharacterSet& answers) {
  // The window stays open on return; the caller has to close it.
  uint8_t column = OpenCentredWindow(tk, width, 21, 23, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
  UseBackgroundColour(tk, kBlue);
  WriteAt(tk, column, 22, question);
  // Leaves one blank behind the question: the 52 characters of the yes/no question put the answer
  // at column + 53.
  const uint8_t answerColumn = uint8_t(column + question.size() + 1);
  GotoXY(tk, answerColumn, 22);
  char answer = char(ReadAllowedKey(tk, answers));
  if (answer != key::kEsc) WriteAt(tk, answerColumn, 22, std::string(1, answer));
  return answer;
}

}  // namespace

// A flat of '0' asks which flat to print; any other value only asks for confirmation. Esc in
// `chosen` stands for cancelled in both cases, and every path closes the window and restores the
// attribute.
void PrintFlatOverview(Toolkit& tk, const ReservationList& list, char flat, int flats,
                       std::string_view currencyText, const TablePlugs& plugs) {
  const uint8_t attribute = GetAttribute(tk);
  UseColour(tk, kWhite);
  const char lastFlat = FlatCharacter(flats);
  char chosen = flat;
  if (flat == '0') {
    // The literal is split after \x9A because the b and e that follow are hexadecimal digits and
    // would be taken into the escape.
    chosen = Ask(tk, 63,
                 "F\x81r welches Appartement w\x81nschen Sie die \x9A" "bersicht (1 -> " + std::string(1, lastFlat) +
                     ") ?",
                 Characters("\x1B") | CharacterRange('1', uint8_t(lastFlat)));
  } else {
    char answer = Ask(tk, 54, "Soll diese Liste wirklich ausgedruckt werden (j/n) ?", Characters("JNjn"));
    if (answer == 'N' || answer == 'n') chosen = key::kEsc;
  }
  if (chosen != key::kEsc) {
    GotoXY(tk, 0, 0);
    // Prints through the plug if one is set. The abort test follows in either case, and false
    // tells the caller to send no more lines.
    auto print = [&](std::string_view line) {
      if (plugs.printLine)
        plugs.printLine(tk, line);
      else
        PrintText(tk, line, true);
      return !Aborted(tk);
    };
    const int number = chosen - '0';
    PrintWhole(tk, [&] {
      // The || chain stops at the first line that reports an abort. A flat without reservations
      // gets just this heading.
      if (!print("Die \x9A" "bersicht f\x81r Appartement Nr. " + std::string(1, chosen) + ":") || !print("") ||
          !print(kTableHeader) || !print(TableSeparator(kPrintedSurnameDashes)))
        return false;
      for (ReservationRecord* r = FirstInFlat(list, number); r; r = NextInFlat(*r, number))
        if (!print(ReservationRow(*r, currencyText))) return false;
      return true;
    }, "\x9A" "bersicht Appartement " + std::string(1, chosen));
  }
  CloseWindow(tk);
  SetAttribute(tk, attribute);
}

}  // namespace reservations
