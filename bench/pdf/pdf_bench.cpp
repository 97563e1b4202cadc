// A letter of three sheets with a letterhead, from printer bytes to the PDF document, as
// dobrana-pdf does it between reading standard input and writing the file. Goal: at most 100 ms
// of CPU. The letterhead is as wide as the band buffer takes and 6 inches high: 480 image rows by
// 192 pixel columns, printed by a 24-pin head in 24 bands of two passes at 180 by 180 dots per
// inch (each image bit 3 dots across and 45/8 dot rows down), the paper moved back over it, then
// the text of three sheets.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/pdf/drawing.h"
#include "tools/pdf/printer_stream.h"

namespace {

std::string Letterhead() {
  constexpr int kRows = 480;  // one band column per image row, across the paper
  constexpr int kBands = 24;
  std::string out = "\x1BU\x01\x1Bj\x1E\r\n";
  for (int band = 0; band < kBands; ++band) {
    for (int pass = 0; pass < 2; ++pass) {
      const int passRows = pass == 0 ? 24 : 21;
      const int columns = kRows * 3;
      out += "\x1B*\x27";
      out += char(columns & 0xFF);
      out += char(columns >> 8);
      for (int c = 0; c < columns; ++c) {
        // A picture with lines and blocks, different in every band.
        for (int b = 0; b < 3; ++b) out += char(((c / 3 + band) % 7 < 3) ? 0xFF >> ((band + b) % 5) : (c % 11 == 0 ? 0x81 : 0));
      }
      out += "\r\x1BJ";
      out += char(passRows);
    }
  }
  out += "\x1BU" + std::string(1, '\0') + "\x1Bj\x1E\r\n";
  for (int line = 0; line < kBands * 3 / 2; ++line) out += "\x1Bj\x1E";  // back to the top
  return out;
}

std::string ThreeSheetLetter() {
  std::string out = "\x1B@" + Letterhead();
  for (int sheet = 0; sheet < 3; ++sheet) {
    for (int line = 0; line < 67; ++line) {
      out += "          ";
      if (line % 9 == 0) out += "\x1B" "E";
      if (line % 13 == 0) out += "\x1B-\x01";
      out += "Sehr geehrte Frau M\x81ller, wir best\x84tigen Ihre Buchung Nr. " + std::to_string(line);
      out += "\x1B" "F\x1B-" + std::string(1, '\0') + " \xC4\xC4 Gr\x81\xE1" "e\r\n";
    }
  }
  return out;
}

void BM_ThreeSheetLetterWithLetterheadToPdf(benchmark::State& state) {
  const std::string stream = ThreeSheetLetter();
  if (pdf::InterpretPrinterStream(stream).size() != 3) state.SkipWithError("the letter is not three sheets");
  size_t bytes = 0;
  for (auto _ : state) {
    std::string document;
    pdf::WritePdf(pdf::InterpretPrinterStream(stream), [&](std::string_view chunk) {
      document.append(chunk);
      return true;
    });
    bytes = document.size();
    benchmark::DoNotOptimize(document.data());
  }
  state.counters["pdf_kb"] = double(bytes) / 1024;
  state.counters["stream_kb"] = double(stream.size()) / 1024;
}
BENCHMARK(BM_ThreeSheetLetterWithLetterheadToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
