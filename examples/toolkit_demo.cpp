// A small program on the toolkit: a window with a double frame and two line editors in it, the
// edited texts and the keys that ended them shown below. Any key ends it after the second field.
#include <string>

#include "pc/front/runner.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"

namespace {

using namespace toolkit;

// One field: its label, then the editor on the text; returns the key that ended the input.
uint8_t Field(Toolkit& tk, uint8_t y, std::string_view label, std::string& text) {
  UseColour(tk, kWhite);
  WriteAt(tk, 12, y, label);
  UseColour(tk, kLightGreen);
  GotoXY(tk, 20, y);
  EditLine(tk, text, true, 30);
  return LastKey(tk).character;
}

void Demo(pc::Machine& machine) {
  Toolkit tk(machine);
  InitialiseToolkit(tk);
  UseBackgroundColour(tk, kBlue);
  ClearInColour(tk, kLightGrey);
  OpenWindow(tk, 10, 4, 69, 11, 2, ColourTable[kWhite], ColourTable[kBlue], 0);
  UseColour(tk, kLightRed);
  WriteCentred(tk, 40, 5, "Zeileneditor");

  std::string name = "Dobrana";
  std::string place = "Seeblick";
  uint8_t nameKey = Field(tk, 7, "Name:", name);
  uint8_t placeKey = Field(tk, 9, "Ort:", place);

  UseColour(tk, kWhite);
  WriteAt(tk, 10, 14, "Name = [" + name + "] Taste " + NumberToText(nameKey, 0));
  WriteAt(tk, 10, 15, "Ort  = [" + place + "] Taste " + NumberToText(placeKey, 0));
  WriteAt(tk, 10, 17, "Weiter durch  << RETURN >>  !");
  WaitForKey(tk);
  CloseWindow(tk);
  SetAttribute(tk, 7);
  ClearScreen(tk);
}

}  // namespace

int main() { return pc::RunProgram(pc::ProgramOptions{}, Demo); }
