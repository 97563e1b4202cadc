// Text screen, colours and windows: cells written straight into the video memory of the current
// display. Coordinates are 0-based, x 0..79, y 0..24. Texts are code page 437 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit {

// The colour scheme of the whole system; callers name colours by index 0..5.
inline constexpr std::array<uint8_t, 6> ColourTable{4, 1, 7, 15, 12, 10};
enum ColourIndex : uint8_t { kRed = 0, kBlue = 1, kLightGrey = 2, kWhite = 3, kLightRed = 4, kLightGreen = 5 };

// Top-left, top-right, bottom-left, bottom-right, horizontal, vertical; styles above 2 are 0.
inline constexpr std::array<std::array<uint8_t, 6>, 3> FrameStyle{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
}};

// The record of the current display.
DisplayRecord& CurrentDisplay(Toolkit& tk);
// Video memory segment of the current display.
uint16_t VideoSegment(const Toolkit& tk);

void WriteAt(Toolkit& tk, uint8_t x, uint8_t y, std::string_view text);
void WriteCentred(Toolkit& tk, uint8_t x, uint8_t y, std::string_view text);
void WriteText(Toolkit& tk, std::string_view text);
void WriteLine(Toolkit& tk, std::string_view text);
uint8_t ReadCharAt(Toolkit& tk, uint8_t x, uint8_t y);
void WriteCharAt(Toolkit& tk, uint8_t x, uint8_t y, uint8_t character);

void PaintBackground(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour);
void PaintForeground(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour);
void ClearScreen(Toolkit& tk);
void ScrollRegion(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, int16_t lines);

void GotoXY(Toolkit& tk, uint8_t x, uint8_t y);
uint8_t WhereX(Toolkit& tk);
uint8_t WhereY(Toolkit& tk);

void SetForeground(Toolkit& tk, bool blink, uint8_t colour);
void SetBackground(Toolkit& tk, uint8_t colour);
uint8_t GetAttribute(Toolkit& tk);
void SetAttribute(Toolkit& tk, uint8_t attribute);
void UseColour(Toolkit& tk, uint8_t index, bool blink = false);
void UseBackgroundColour(Toolkit& tk, uint8_t index);
void ClearInColour(Toolkit& tk, uint8_t index);
void SetBorderColour(Toolkit& tk, uint8_t colour);

void SetPage(Toolkit& tk, uint8_t page);
uint8_t GetPage(Toolkit& tk);

void OpenWindow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                uint8_t foreground, uint8_t background, uint8_t page);
// The left frame column of a window centred on the screen with `width` columns inside.
uint8_t CentredWindowLeft(uint8_t width);
// Returns the first interior column.
uint8_t OpenCentredWindow(Toolkit& tk, uint8_t width, uint8_t y1, uint8_t y2, uint8_t style,
                          uint8_t foreground, uint8_t background, uint8_t page);
void CloseWindow(Toolkit& tk);

bool SelectDisplay(Toolkit& tk, uint8_t display);
// True when the current or the other display has a kind of the set; each such kind is stored in
// its output, the other output is left as it was.
bool DisplayKindsIn(Toolkit& tk, std::initializer_list<uint8_t> kinds, uint8_t& currentKind,
                    uint8_t& otherKind);

void Beep(Toolkit& tk);
void LowBeep(Toolkit& tk);

std::string NumberToText(int32_t value, int width);
std::string NumberToZeroPaddedText(int32_t value, int digits);
int32_t LongMax(int32_t a, int32_t b);
size_t LongerLength(std::string_view text1, std::string_view text2);

}  // namespace toolkit
