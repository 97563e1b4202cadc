/*
 * Interprets what a program sent to a printer, in ESC/P or PCL, and collects the marks as sheets
 * of text runs and dot images. The Interpreter walks the bytes once; each step is a control code,
 * a character or an ESC command that changes the cursor, the style or the page. A stream counts as
 * ESC/P until a PCL command is recognised, and as PCL from then on. Feeds may carry the cursor
 * below the form: sheets are completed only when the next mark is placed or a form feed comes.
 * Raster rows gather separately and become an image when the graphic ends.
 */
#include "tools/pdf/printer_stream.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace pdf {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Cell widths of 10, 12 and 15 characters per inch: 1080, 900 and 720 units.
constexpr Units kPica = kUnitsPerInch / 10;
constexpr Units kElite = kUnitsPerInch / 12;
constexpr Units kMicron = kUnitsPerInch / 15;
constexpr Units kDefaultRightMargin = 80 * kPica;  // an 8-inch line, as on an 80-column printer
constexpr Units kDecipoint = kUnitsPerInch / 720;
constexpr size_t kMostTabs = 32;
constexpr size_t kMostVerticalTabs = 16;
constexpr size_t kMostPushedPositions = 20;

// The division is exact only for divisors of 10800, as in 10800 / 216 = 50; with another n the
// rest is lost and feeds would drift.
constexpr Units PerInch(int n) { return kUnitsPerInch / n; }

bool IsPclGroup(uint8_t c) { return c >= 0x60 && c <= 0x7E; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A bit image's geometry: the horizontal dot pitch and how many bytes of a column hold how many
// dots; none for a density the printer does not have.
struct BitImageMode {
  Units dotWidth;
  Units dotHeight;
  int bytesPerColumn;
  int dotsPerColumn;
};

// The bytes per column decide how much data follows the command, so a density without an entry
// cannot be skipped over. The kind of printer changes only the dot height of the 8-dot modes, 1/72
// or 1/60 inch; the 24-dot and 48-dot modes are taken for either.
std::optional<BitImageMode> EscPBitImageMode(uint8_t m, Pins pins) {
  const Units eightDotHeight = pins == Pins::k9 ? PerInch(72) : PerInch(60);
  switch (m) {
    case 0: return BitImageMode{PerInch(60), eightDotHeight, 1, 8};
    case 1:
    case 2: return BitImageMode{PerInch(120), eightDotHeight, 1, 8};
    case 3: return BitImageMode{PerInch(240), eightDotHeight, 1, 8};
    case 4: return BitImageMode{PerInch(80), eightDotHeight, 1, 8};
    case 5: return BitImageMode{PerInch(72), eightDotHeight, 1, 8};
    case 6: return BitImageMode{PerInch(90), eightDotHeight, 1, 8};
    case 7: return BitImageMode{PerInch(144), eightDotHeight, 1, 8};
    case 32: return BitImageMode{PerInch(60), PerInch(180), 3, 24};
    case 33: return BitImageMode{PerInch(120), PerInch(180), 3, 24};
    case 38: return BitImageMode{PerInch(90), PerInch(180), 3, 24};
    case 39: return BitImageMode{PerInch(180), PerInch(180), 3, 24};
    case 40: return BitImageMode{PerInch(360), PerInch(180), 3, 24};
    case 71: return BitImageMode{PerInch(180), PerInch(360), 6, 48};
    case 72:
    case 73: return BitImageMode{PerInch(360), PerInch(360), 6, 48};
    default: return std::nullopt;
  }
}

// PCL raster resolutions; another value is taken as the next one up.
Units PclRasterDot(double dotsPerInch) {
  // For example 120 is taken as 150, which gives dots of 72 units; everything above 300 becomes
  // 600.
  for (int r : {75, 100, 150, 200, 300}) {
    if (dotsPerInch <= r) return PerInch(r);
  }
  return PerInch(600);
}

// A PCL value: a number with an optional sign, which makes a move relative.
struct PclValue {
  double number = 0;
  // Kept apart from the number because "+0" is a relative move too, while "0" is a place.
  bool signed_ = false;
  // The conversion cuts towards zero, so half a unit is added away from zero first: 0.3 of 36
  // units is 10.8 and becomes 11, and -0.3 becomes -11.
  Units Times(Units unit) const { return Units(number * double(unit) + (number < 0 ? -0.5 : 0.5)); }
  // Cuts off the fraction; the clamp keeps the number within the range of an int.
  int Integer() const { return int(std::clamp(number, -32767.0, 32767.0)); }
};

// The row being built by a PCL raster transfer.
struct RasterGraphic {
  DotImage image;
  // Rows keep their own lengths, since the width of the graphic is known only when it ends.
  std::vector<std::vector<uint8_t>> rows;
};

class Interpreter {
 public:
  Interpreter(std::string_view bytes, const PrinterOptions& options, size_t mostSheets)
      : in_(bytes), pins_(options.pins), mostSheets_(mostSheets) {
    Reset();
  }

  // None when the stream fills more than the most sheets.
  std::optional<std::vector<Page>> Run() {
    // A PCL job starts with its reset and a command of PCL's own; ESC E alone is bold in ESC/P.
    if (in_.substr(0, 3) == "\x1B" "E\x1B" && StartsPclCommand(3)) pcl_ = true;
    while (pos_ < in_.size() && !TooManySheets()) Step();
    // A graphic still open at the end of the data is on no sheet yet; placing it sets marked_,
    // which the next line asks for.
    EndRaster();
    // A last sheet without marks is dropped, so a closing form feed adds no blank page. An empty
    // stream still gives one blank sheet.
    if (marked_ || sheets_.empty()) FinishSheet();
    // Asked again after the last sheet, which may be the one too many: with a limit of 2000, 2000
    // finished sheets and a marked one make 2001.
    if (TooManySheets()) return std::nullopt;
    return std::move(sheets_);
  }

 private:
  // ---- the stream ----
  bool Has(size_t n) const { return in_.size() - pos_ >= n; }
  // At, Take and Word do not look for the end of the data; callers first make sure of the bytes
  // with Has or by comparing pos_.
  uint8_t At(size_t offset) const { return uint8_t(in_[pos_ + offset]); }
  uint8_t Take() { return uint8_t(in_[pos_++]); }
  // The low byte comes first: 0x2C 0x01 is 300.
  unsigned Word(size_t offset) const { return unsigned(At(offset)) | unsigned(At(offset + 1)) << 8; }

  void Step() {
    size_t start = pos_;
    uint8_t c = Take();
    if (c == kEsc) {
      if (!Escape()) {  // not a command: the ESC is printed and the bytes after it read anew
        pos_ = start + 1;
        Print(c);
      }
      return;
    }
    Control(c);
  }

  void Control(uint8_t c) {
    switch (c) {
      case 0x00:
      case 0x07:
      case 0x11:
      case 0x13:
      case 0x18:
      case 0x7F: return;  // NUL, bell, select, deselect, cancel, delete: nothing on paper
      // Goes back one cell, but not to the left of the margin.
      case 0x08: x_ = std::max(leftMargin_, x_ - CharacterWidth()); return;
      case 0x09: HorizontalTab(); return;
      case 0x0A:
        LineFeed(lineSpacing_);
        // In ESC/P a line feed also returns the head. In PCL it does so only when bit 1 of
        // lineTermination_ is set, and bit 0 makes a carriage return feed a line.
        if (!pcl_ || (lineTermination_ & 2)) x_ = leftMargin_;
        return;
      case 0x0B: VerticalTab(); return;
      case 0x0C: FormFeed(); return;
      case 0x0D:
        x_ = leftMargin_;
        if (pcl_ && (lineTermination_ & 1)) LineFeed(lineSpacing_);
        return;
      case 0x0E:
        // Holds for the rest of the line only: LineFeed and FormFeed clear it, while the
        // doubleWidth_ set by ESC W stays on.
        if (!pcl_) lineDoubleWidth_ = true;
        return;
      case 0x0F:
        if (!pcl_) condensed_ = true;
        return;
      case 0x12: condensed_ = false; return;
      case 0x14: lineDoubleWidth_ = false; return;
      default: Print(c);
    }
  }

  // One command after ESC; false when the bytes make none.
  bool Escape() {
    if (!Has(1)) return false;
    uint8_t c = At(0);
    // The PCL test comes first because both languages use some of the same bytes after ESC. What
    // it does not claim is a two-character command once the stream is known as PCL, and otherwise
    // goes to EscP.
    if (StartsPclCommand(pos_)) {
      // Nothing sets pcl_ back, not even Reset, so one such command decides how the rest of the
      // stream is read.
      pcl_ = true;
      return PclParameterized();
    }
    // ESC E is an example: a reset in a PCL stream, bold in ESC/P.
    if (pcl_ && c >= 0x30 && c <= 0x7E) {
      ++pos_;
      PclTwoCharacter(c);
      return true;
    }
    return EscP();
  }

  // Whether the bytes at `at`, behind an ESC, start a command of PCL's parameterized syntax that
  // ESC/P does not have.
  bool StartsPclCommand(size_t at) const {
    if (at >= in_.size()) return false;
    uint8_t c = uint8_t(in_[at]);
    if (c < 0x21 || c > 0x2F) return false;
    // At the very end of the data there is no second byte to judge by.
    if (at + 1 >= in_.size()) return c == ')';
    uint8_t next = uint8_t(in_[at + 1]);
    // The second byte separates the languages. ESC * is a bit image in ESC/P, whose densities end
    // at 73, below the PCL group characters from 0x60; ESC & goes with NUL there. ESC % with a
    // digit is valid in both and counts as PCL only when the stream is already known to be.
    switch (c) {
      case '&':
      case '*': return IsPclGroup(next);
      case '(': return next == 's' || next == 'f' || IsDigit(next);
      case ')': return true;
      case '%': return next == '-' || (pcl_ && IsDigit(next));
      default: return pcl_ && !(c == '!' || c == '$' || c == '+' || c == '-' || c == '.' || c == '/');
    }
  }

  // ---- ESC/P ----
  bool EscP() {
    // pos_ stands on the command byte. A case whose parameter bytes are not all there returns
    // false, and Step then prints the ESC as a character.
    uint8_t c = At(0);
    // The number of parameter bytes of the commands that take a fixed count.
    auto fixed = [&](size_t n) {
      if (!Has(1 + n)) return false;
      pos_ += 1 + n;
      return true;
    };
    switch (c) {
      case 0x0E: ++pos_; lineDoubleWidth_ = true; return true;
      case 0x0F: ++pos_; condensed_ = true; return true;
      case 0x19: return fixed(1);
      case ' ': return Param1([&](uint8_t n) { characterSpace_ = n * (pins_ == Pins::k9 ? PerInch(120) : PerInch(180)); });
      case '!': return Param1([&](uint8_t n) { MasterSelect(n); });
      case '#': return fixed(0);
      case '$':
        if (!Has(3)) return false;
        // Counted in 1/60 inch from the left margin: 30 gives 5400 units, half an inch. Step's
        // position moves on even if MoveAcross refuses the place.
        MoveAcross(leftMargin_ + Units(Word(1)) * PerInch(60));
        pos_ += 3;
        return true;
      case '%': return fixed(1);
      case '&': return DefineCharacters();
      case '(': return EscPExtended();
      case '*':
        if (!Has(4)) return false;
        return BitImage(At(1), Word(2), 4);
      case '+': return Param1([&](uint8_t n) { lineSpacing_ = n * PerInch(360); });
      case '-': return Param1([&](uint8_t n) { underline_ = n == 1 || n == 2 || n == '1' || n == '2'; });
      case '.': return EscPRaster();
      case '/': return fixed(1);
      case '0': ++pos_; lineSpacing_ = PerInch(8); return true;
      case '1': ++pos_; lineSpacing_ = 7 * PerInch(72); return true;
      case '2': ++pos_; lineSpacing_ = kLineUnits; return true;
      // In the printer's smallest feed: 36/216 inch with 9 pins and 30/180 inch otherwise are both
      // 1800 units, the normal line.
      case '3': return Param1([&](uint8_t n) { lineSpacing_ = n * FeedUnit(); });
      case '4': ++pos_; italic_ = true; return true;
      case '5': ++pos_; italic_ = false; return true;
      case '6':
      case '7':
      case '8':
      case '9':
      case '<':
      case '=':
      case '>':
      case 'O':
      case 'T':
        ++pos_;
        if (c == 'T') script_ = Script::kNormal;
        return true;
      case ':': return fixed(3);
      case '?':
        if (!Has(3)) return false;
        if (auto slot = std::string_view("KLYZ").find(char(At(1))); slot != std::string_view::npos) {
          // A density without a mode is ignored, so densities_ holds only valid ones and ESC K, L,
          // Y and Z find a mode every time.
          if (EscPBitImageMode(At(2), pins_)) densities_[slot] = At(2);
        }
        pos_ += 3;
        return true;
      case '@': ++pos_; Reset(); return true;
      case 'A': return Param1([&](uint8_t n) { lineSpacing_ = n * (pins_ == Pins::k9 ? PerInch(72) : PerInch(60)); });
      // The stops become distances with the line spacing of this moment; a later change of spacing
      // does not move them. ESC D does the same with the character width.
      case 'B': return TabList(kMostVerticalTabs, lineSpacing_, verticalTabs_);
      case 'C':
        if (!Has(2)) return false;
        // A zero announces a second parameter byte. The length itself is passed over, because the
        // form length is fixed.
        if (At(1) == 0) return fixed(2);
        return fixed(1);
      case 'D': return TabList(kMostTabs, CharacterWidth() + characterSpace_, tabs_);
      case 'E': ++pos_; bold_ = true; return true;
      case 'F': ++pos_; bold_ = false; return true;
      case 'G': ++pos_; doubleStrike_ = true; return true;
      case 'H': ++pos_; doubleStrike_ = false; return true;
      case 'I': return fixed(1);
      case 'J': return Param1([&](uint8_t n) { Feed(n * FeedUnit()); });
      case 'K':
      case 'L':
      case 'Y':
      case 'Z':
        if (!Has(3)) return false;
        return BitImage(densities_[std::string_view("KLYZ").find(char(c))], Word(1), 3);
      case 'M': ++pos_; pitch_ = kElite; return true;
      case 'N': return fixed(1);
      case 'P': ++pos_; pitch_ = kPica; return true;
      case 'Q': return Param1([&](uint8_t n) {
        // Counted in columns from the printer's origin, not from the left margin: 80 pica columns
        // are 86400 units. A margin not to the right of the left one is ignored.
        Units margin = n * (CharacterWidth() + characterSpace_);
        if (margin > leftMargin_) rightMargin_ = std::min(margin, kPrintableWidth);
      });
      case 'R': return Param1([&](uint8_t n) { german_ = n == 2; });
      // The lowest bit decides, so the number 1 and the digit '1' both mean subscript, 0 and '0'
      // superscript.
      case 'S': return Param1([&](uint8_t n) { script_ = (n & 1) ? Script::kSub : Script::kSuper; });
      case 'U': return fixed(1);
      case 'W': return Param1([&](uint8_t n) { doubleWidth_ = n == 1 || n == '1'; });
      case 'X':
        if (!Has(4)) return false;
        // The pitch comes in 1/360 inch: 36 gives 1080 units, the pica cell. Smaller values than 5
        // leave the pitch alone, and the two bytes after it are passed over.
        if (At(1) >= 5) pitch_ = At(1) * PerInch(360);
        pos_ += 4;
        return true;
      case '\\':
        if (!Has(3)) return false;
        // The distance is signed: 0xF6 0xFF is -10 and moves the head to the left.
        MoveAcross(x_ + Units(int16_t(Word(1))) * (pins_ == Pins::k9 ? PerInch(120) : PerInch(180)));
        pos_ += 3;
        return true;
      case '^':
        if (!Has(4)) return false;
        return NineDotImage(At(1), Word(2));
      case 'a':
      case 'c':
      case 'e':
      case 'h':
      case 'i':
      case 'k':
      case 'm':
      case 'p':
      case 'q':
      case 'r':
      case 's':
      case 't':
      case 'x':
        return fixed(c == 'c' || c == 'e' ? 2 : 1);
      case 'b':
        if (!Has(2)) return false;
        pos_ += 2;  // the channel, then the tabs up to NUL
        for (size_t i = 0; i < kMostVerticalTabs && pos_ < in_.size(); ++i) {
          if (Take() == 0) break;
        }
        return true;
      case 'f':
        if (!Has(3)) return false;
        if (At(1) == 0 || At(1) == '0') {
          MoveAcross(x_ + At(2) * (CharacterWidth() + characterSpace_));
        } else {
          // At(2) is read relative to pos_ in each round, so pos_ may move on only after the loop.
          for (int i = 0; i < At(2); ++i) LineFeed(lineSpacing_);
          x_ = leftMargin_;
        }
        pos_ += 3;
        return true;
      case 'g': ++pos_; pitch_ = kMicron; return true;
      // Feeds backwards; Feed stops at the top edge, so a sheet already finished is not reached
      // again.
      case 'j': return Param1([&](uint8_t n) { Feed(-n * FeedUnit()); });
      case 'l': return Param1([&](uint8_t n) {
        Units margin = n * (CharacterWidth() + characterSpace_);
        // The left margin must stay to the left of the right one; otherwise the command has no
        // effect on it. A head that is now outside the margin is moved in.
        if (margin < rightMargin_) leftMargin_ = margin;
        x_ = std::max(x_, leftMargin_);
      });
      case 'w': return Param1([&](uint8_t n) { doubleHeight_ = n == 1 || n == '1'; });
      default: return false;
    }
  }

  // Runs a command with one parameter byte. pos_ is already behind the command when the action
  // runs, so the action must work with n and not with At.
  template <typename Action>
  bool Param1(Action action) {
    if (!Has(2)) return false;
    uint8_t n = At(1);
    pos_ += 2;
    action(n);
    return true;
  }

  Units FeedUnit() const { return pins_ == Pins::k9 ? PerInch(216) : PerInch(180); }

  // Sets all these styles at once, so a bit that is 0 switches its style off: 0x28 gives bold and
  // double width in pica, with everything else off.
  void MasterSelect(uint8_t n) {
    pitch_ = (n & 0x01) ? kElite : kPica;
    condensed_ = n & 0x04;
    bold_ = n & 0x08;
    doubleStrike_ = n & 0x10;
    doubleWidth_ = n & 0x20;
    italic_ = n & 0x40;
    underline_ = n & 0x80;
  }

  // ESC D and ESC B: ascending stops up to NUL; a stop not above the one before also ends the list.
  bool TabList(size_t most, Units unit, std::optional<std::vector<Units>>& stops) {
    ++pos_;
    std::vector<Units> list;
    uint8_t last = 0;
    // A list that is ended by its maximum length leaves its remaining bytes in the stream, where
    // they are read as ordinary data.
    while (pos_ < in_.size() && list.size() < most) {
      uint8_t n = Take();
      // With 8, 16, 8 the stops are 8 and 16; the byte that ended the list is used up.
      if (n == 0 || n <= last) break;
      list.push_back(n * unit);
      last = n;
    }
    // An immediate NUL stores an empty list, which is not the same as none: HorizontalTab then has
    // no stop to go to, while without a list it uses every 8th column.
    stops = std::move(list);
    return true;
  }

  // ESC & NUL n m: user-defined characters, skipped; three header bytes and the dot columns each.
  bool DefineCharacters() {
    if (!Has(4) || At(1) != 0) return false;
    int first = At(2);
    int last = At(3);
    pos_ += 4;
    for (int code = first; code <= last && pos_ < in_.size(); ++code) {
      if (pins_ == Pins::k9) {
        // With 9 pins each character takes a fixed 12 bytes, with no count in front.
        pos_ = std::min(in_.size(), pos_ + 12);
      } else {
        if (!Has(3)) {
          pos_ = in_.size();
          break;
        }
        // The middle header byte counts the columns of 3 bytes each: 20 columns make 63 bytes with
        // the header. The position is held at the end of the data if a definition is cut short.
        size_t columns = At(1);
        pos_ = std::min(in_.size(), pos_ + 3 + 3 * columns);
      }
    }
    return true;
  }

  // ESC ( c nL nH data: the extended commands; ESC ( ^ prints its data as characters, control
  // codes included, which is how the glyphs of codes 0 to 31 reach the paper.
  bool EscPExtended() {
    if (!Has(4)) return false;
    uint8_t command = At(1);
    size_t length = Word(2);
    if (!Has(4 + length)) return false;
    std::string_view data = in_.substr(pos_ + 4, length);
    // The data is passed before the command is looked at, so a command without a case is skipped
    // as a whole.
    pos_ += 4 + length;
    auto dataWord = [&](size_t i) { return unsigned(uint8_t(data[i])) | unsigned(uint8_t(data[i + 1])) << 8; };
    switch (command) {
      case '^':
        for (char d : data) Print(uint8_t(d));
        break;
      case 'U':
        // The unit comes in 1/3600 inch, which is 3 of ours: 10 gives 30, the 1/360 inch set by
        // Reset.
        if (!data.empty() && data[0] != 0) extendedUnit_ = 3 * Units(uint8_t(data[0]));
        break;
      case 'V':
        // V names a place from the top of the form and stays on the sheet; v below is a signed
        // distance and may feed on to the next sheet.
        if (data.size() >= 2) MoveDown(Units(dataWord(0)) * extendedUnit_);
        break;
      case 'v':
        if (data.size() >= 2) Feed(Units(int16_t(dataWord(0))) * extendedUnit_);
        break;
      default: break;  // page format, scoring, bar codes: nothing the letters use
    }
    return true;
  }

  // ESC * m nL nH (or ESC K/L/Y/Z nL nH): n dot columns of the density m.
  bool BitImage(uint8_t m, unsigned columns, size_t header) {
    auto mode = EscPBitImageMode(m, pins_);
    // Without a mode the length of the data is unknown, so the command is refused instead of
    // skipped.
    if (!mode) return false;
    size_t bytes = size_t(columns) * size_t(mode->bytesPerColumn);
    if (!Has(header + bytes)) return false;
    std::string_view data = in_.substr(pos_ + header, bytes);
    pos_ += header + bytes;
    ColumnImage(data, columns, *mode);
    return true;
  }

  // ESC ^ m nL nH: the 9th pin in bit 7 of every column's second byte.
  bool NineDotImage(uint8_t m, unsigned columns) {
    if (m > 1) return false;
    BitImageMode mode{m == 0 ? PerInch(60) : PerInch(120), PerInch(72), 2, 9};
    size_t bytes = size_t(columns) * 2;
    if (!Has(4 + bytes)) return false;
    std::string_view data = in_.substr(pos_ + 4, bytes);
    pos_ += 4 + bytes;
    ColumnImage(data, columns, mode);
    return true;
  }

  // Columns of dots, the top dot in bit 7 of each column's first byte; the head moves on by their
  // width, and columns past the right margin are not printed.
  void ColumnImage(std::string_view data, unsigned columns, const BitImageMode& mode) {
    Units room = std::max<Units>(0, rightMargin_ - x_);
    // Whole dots that fit before the right margin: at 1/60 inch an 8-inch line has room for 480
    // columns.
    int width = int(std::min<Units>(columns, room / mode.dotWidth));
    if (width > 0) {
      DotImage image;
      image.x = x_;
      image.dotWidth = mode.dotWidth;
      image.dotHeight = mode.dotHeight;
      image.width = width;
      image.height = mode.dotsPerColumn;
      image.dots.assign(image.Stride() * size_t(image.height), 0);
      bool any = false;
      for (int column = 0; column < width; ++column) {
        for (int row = 0; row < mode.dotsPerColumn; ++row) {
          // Row 8 of a column is bit 7 of its second byte, which is how the 9th pin of ESC ^ is
          // found too.
          uint8_t byte = uint8_t(data[size_t(column) * size_t(mode.bytesPerColumn) + size_t(row / 8)]);
          if ((byte >> (7 - row % 8)) & 1) {
            image.dots[size_t(row) * image.Stride() + size_t(column / 8)] |= uint8_t(0x80 >> (column % 8));
            any = true;
          }
        }
      }
      // A band without a dot is not placed and so does not mark the sheet; the head still moves
      // across it below.
      if (any) PlaceImage(std::move(image));
    }
    x_ = std::min(rightMargin_, x_ + Units(columns) * mode.dotWidth);
  }

  // ESC . c v h m nL nH: ESC/P raster graphics of the ink-jet printers, m rows of n dots, plain
  // (c = 0) or run-length coded (c = 1).
  bool EscPRaster() {
    if (!Has(7)) return false;
    uint8_t compression = At(1);
    uint8_t v = At(2);
    uint8_t h = At(3);
    int rows = At(4);
    int columns = int(Word(5));
    // A zero h would become a divisor further down.
    if ((compression != 0 && compression != 1) || v == 0 || h == 0) return false;
    size_t stride = size_t(columns + 7) / 8;
    size_t wanted = stride * size_t(rows);
    std::vector<uint8_t> dots;
    dots.reserve(wanted);
    // Reading goes through p; pos_ stays in place until the data has proved complete, so a refusal
    // has used up nothing.
    size_t p = pos_ + 7;
    if (compression == 0) {
      if (in_.size() - p < wanted) return false;
      dots.assign(in_.begin() + std::ptrdiff_t(p), in_.begin() + std::ptrdiff_t(p + wanted));
      p += wanted;
    } else {
      while (dots.size() < wanted) {
        if (p >= in_.size()) return false;
        uint8_t count = uint8_t(in_[p++]);
        if (count < 128) {
          // A count below 128 is followed by count + 1 plain bytes, a larger one by a single byte
          // to repeat 257 - count times: 253 repeats it 4 times. Both are cut to what the image
          // still needs.
          size_t n = std::min<size_t>(count + 1u, wanted - dots.size());
          if (in_.size() - p < n) return false;
          dots.insert(dots.end(), in_.begin() + std::ptrdiff_t(p), in_.begin() + std::ptrdiff_t(p + n));
          p += count + 1u;
        } else {
          if (p >= in_.size()) return false;
          size_t n = std::min<size_t>(257u - count, wanted - dots.size());
          dots.insert(dots.end(), n, uint8_t(in_[p++]));
        }
      }
    }
    // The last plain run is passed at its full length although only the needed part was checked,
    // so p may lie behind the end of the data.
    pos_ = std::min(p, in_.size());
    // v and h come in 1/3600 inch, so 10 makes dots of 30 units, 1/360 inch.
    Units dotWidth = 3 * Units(h);
    Units room = std::max<Units>(0, rightMargin_ - x_);
    int width = int(std::min<Units>(columns, room / dotWidth));
    if (width > 0 && rows > 0) {
      DotImage image;
      image.x = x_;
      image.dotWidth = dotWidth;
      image.dotHeight = 3 * Units(v);
      image.width = width;
      image.height = rows;
      image.dots.assign(image.Stride() * size_t(rows), 0);
      for (int row = 0; row < rows; ++row) {
        // A width cut at the margin has shorter rows than the data, so each row is copied from its
        // own stride to the image's.
        std::copy_n(dots.begin() + std::ptrdiff_t(size_t(row) * stride), image.Stride(),
                    image.dots.begin() + std::ptrdiff_t(size_t(row) * image.Stride()));
      }
      ClearPastWidth(image);
      PlaceImage(std::move(image));
    }
    // Only the head moves, past all columns sent; the paper stays where it is until the stream
    // feeds it.
    x_ = std::min(rightMargin_, x_ + Units(columns) * dotWidth);
    return true;
  }

  // ---- PCL ----
  // ESC p [group] (value parameter)...: lower-case parameters go on, an upper-case one ends.
  bool PclParameterized() {
    // "&a5r10C" is read as two commands sharing the family & and the group a: 5 with R, then 10
    // with C, whose upper case ends the sequence.
    size_t start = pos_;
    uint8_t family = Take();
    uint8_t group = 0;
    // The group may be missing, as in ESC %; it is then 0, and the keys in PclCommand are written
    // that way.
    if (pos_ < in_.size() && IsPclGroup(At(0))) group = Take();
    for (;;) {
      PclValue value;
      size_t numberStart = pos_;
      if (pos_ < in_.size() && (At(0) == '+' || At(0) == '-')) {
        value.signed_ = true;
        ++pos_;
      }
      size_t digits = pos_;
      while (pos_ < in_.size() && (IsDigit(At(0)) || At(0) == '.')) ++pos_;
      // strtod needs a terminated string, which a view into the stream is not.
      std::string number(in_.substr(digits, pos_ - digits));
      // PCL values have at most 5 digits before the point; a longer one is taken at that limit.
      value.number = number.empty() ? 0 : std::min(std::strtod(number.c_str(), nullptr), 32767.0);
      if (numberStart < digits && in_[numberStart] == '-') value.number = -value.number;
      // Without a parameter character this is no command, and the position goes back for Step.
      // Parameters completed before it have already been carried out.
      if (pos_ >= in_.size() || At(0) < 0x40 || At(0) > 0x7E) {
        pos_ = start;
        return false;
      }
      uint8_t parameter = Take();
      bool last = parameter < 0x60;
      // The lower-case letter is turned into its upper-case form, 'r' (0x72) into 'R' (0x52).
      // PclCommand may take data bytes of its own from the stream, and the loop goes on behind
      // them.
      PclCommand(family, group, uint8_t(last ? parameter : parameter - 0x20), value);
      if (last) return true;
    }
  }

  void PclTwoCharacter(uint8_t c) {
    switch (c) {
      case 'E':
        // The open graphic is placed first, since it may be the only mark on the sheet. A sheet
        // without marks is not put out.
        EndRaster();
        if (marked_) FinishSheet();
        Reset();
        // Reset leaves the cursor alone, so the new page's start is set here.
        y_ = 0;
        x_ = 0;
        return;
      case '9':
        leftMargin_ = 0;
        rightMargin_ = kDefaultRightMargin;
        return;
      case '=': Feed(lineSpacing_ / 2); return;
      default: return;  // display functions, self test and the like
    }
  }

  // Packs the three characters into one number at compile time, so that a single switch can name
  // whole commands.
  static constexpr unsigned key(uint8_t family, uint8_t group, uint8_t parameter) {
    return unsigned(family) << 16 | unsigned(group) << 8 | parameter;
  }

  void PclCommand(uint8_t family, uint8_t group, uint8_t parameter, const PclValue& value) {
    unsigned k = key(family, group, parameter);
    // Commands that carry data: the value is its length.
    if (parameter == 'W' || k == key('*', 'b', 'V') || k == key('&', 'p', 'X')) {
      // A negative length counts as 0, and one beyond the stream ends with it. The data is passed
      // even when no line below uses it, so that it is not printed as text.
      size_t length = size_t(std::max(0, value.Integer()));
      std::string_view data = in_.substr(pos_, std::min(length, in_.size() - pos_));
      pos_ += data.size();
      if (k == key('*', 'b', 'W')) RasterRow(data);
      if (k == key('&', 'p', 'X')) {
        for (char d : data) Print(uint8_t(d));
      }
      return;
    }
    switch (k) {
      case key('&', 'a', 'R'): MoveDown(Relative(y_, value, lineSpacing_)); break;
      case key('&', 'a', 'V'): MoveDown(Relative(y_, value, kDecipoint)); break;
      case key('&', 'a', 'C'): MoveAcross(Relative(x_, value, CharacterWidth())); break;
      case key('&', 'a', 'H'): MoveAcross(Relative(x_, value, kDecipoint)); break;
      case key('&', 'a', 'L'): {
        Units margin = value.Times(CharacterWidth());
        if (margin >= 0 && margin < rightMargin_) leftMargin_ = margin;
        break;
      }
      case key('&', 'a', 'M'): {
        // The value names the last printable column, counted from 0, so the margin lies one
        // further: 79 gives 80 columns.
        Units margin = (value.Times(1) + 1) * CharacterWidth();
        if (margin > leftMargin_) rightMargin_ = std::min(margin, kPrintableWidth);
        break;
      }
      case key('&', 'l', 'D'):
        // Lines per inch: 6 gives 1800 units.
        if (value.number >= 1 && value.number <= 48) lineSpacing_ = value.Times(1) > 0 ? kUnitsPerInch / value.Times(1) : lineSpacing_;
        break;
      case key('&', 'l', 'C'):
        // In 1/48 inch: 8 gives 1800 units, the normal line.
        if (value.number >= 0 && value.number <= 336) lineSpacing_ = value.Times(PerInch(48));
        break;
      case key('&', 'k', 'H'):
        // In 1/120 inch: 12 gives 1080 units, the pica cell.
        if (value.number > 0 && value.number <= 840) pitch_ = value.Times(PerInch(120));
        break;
      case key('&', 'k', 'S'):
        // 648 units are about 16.67 characters per inch.
        pitch_ = value.Integer() == 2 ? 648 : value.Integer() == 4 ? kElite : kPica;
        break;
      case key('&', 'k', 'G'): lineTermination_ = value.Integer() & 3; break;
      case key('&', 'd', 'D'): underline_ = true; break;
      case key('&', 'd', '@'): underline_ = false; break;
      case key('&', 'f', 'S'):
        // 0 saves the cursor and 1 takes back the one saved last. Saves beyond the limit and a
        // return with nothing saved do nothing.
        if (value.Integer() == 0 && pushed_.size() < kMostPushedPositions) pushed_.emplace_back(x_, y_);
        if (value.Integer() == 1 && !pushed_.empty()) {
          std::tie(x_, y_) = pushed_.back();
          pushed_.pop_back();
        }
        break;
      case key('&', 'u', 'D'):
        // Rounded to whole units: 300 per inch gives 36, 7200 gives 2. The range keeps the result
        // above 0.
        if (value.number >= 96 && value.number <= 7200) pclUnit_ = Units(double(kUnitsPerInch) / value.number + 0.5);
        break;
      case key('(', 's', 'B'): bold_ = value.number >= 3; break;
      case key('(', 's', 'S'): italic_ = value.Integer() == 1; break;
      case key('(', 's', 'H'):
        // Characters per inch, rounded to a whole cell width: 16.67 gives 648 units.
        if (value.number >= 1 && value.number <= 100) pitch_ = Units(double(kUnitsPerInch) / value.number + 0.5);
        break;
      case key('*', 'p', 'X'): MoveAcross(Relative(x_, value, pclUnit_)); break;
      case key('*', 'p', 'Y'): MoveDown(Relative(y_, value, pclUnit_)); break;
      case key('*', 't', 'R'): rasterDot_ = PclRasterDot(value.number); break;
      // From 1 on the graphic starts at the cursor, otherwise at the left end of the line.
      case key('*', 'r', 'A'): StartRaster(value.Integer() >= 1 ? x_ : 0); break;
      case key('*', 'r', 'B'): EndRaster(); break;
      case key('*', 'r', 'C'):
        EndRaster();
        compression_ = 0;
        break;
      case key('*', 'b', 'M'): compression_ = value.Integer(); break;
      case key('*', 'b', 'Y'):
        // The skipped rows move the cursor only. AddRasterRow sees the gap and starts a new
        // graphic below it, and the cleared seed makes a following delta row start from blank.
        MoveDown(y_ + std::clamp(value.Integer(), 0, 32767) * rasterDot_);
        seed_.clear();
        break;
      case key('*', 'c', 'A'): ruleWidth_ = value.Times(pclUnit_); break;
      case key('*', 'c', 'B'): ruleHeight_ = value.Times(pclUnit_); break;
      case key('*', 'c', 'H'): ruleWidth_ = value.Times(kDecipoint); break;
      case key('*', 'c', 'V'): ruleHeight_ = value.Times(kDecipoint); break;
      case key('*', 'c', 'P'):
        if (value.Integer() == 0) Rule();
        break;
      case key('%', 0, 'B'): SkipForeignMode(); break;
      case key('%', 0, 'X'): SkipJobLanguage(); break;
      default: break;  // paper, orientation, symbol sets, fonts, macros: nothing on the page
    }
  }

  static Units Relative(Units current, const PclValue& value, Units unit) {
    // With a sign the value counts from the current place: +2 lines of 1800 units from 1800 is
    // 5400. Without one it counts from 0, so 2 is 3600.
    return value.signed_ ? current + value.Times(unit) : value.Times(unit);
  }

  // After ESC % -12345 X the job language's lines (@PJL ...) come before the printer language.
  void SkipJobLanguage() {
    while (in_.substr(pos_, 4) == "@PJL") {
      size_t end = in_.find('\n', pos_);
      pos_ = end == std::string_view::npos ? in_.size() : end + 1;
    }
  }

  // HP-GL/2 between ESC % n B and ESC % n A (or a reset): drawings this renderer does not make.
  void SkipForeignMode() {
    for (size_t p = pos_; p + 1 < in_.size(); ++p) {
      if (in_[p] != '\x1B') continue;
      // The position stays on the ESC, so that Step reads the reset and carries it out. ESC % n A
      // is passed instead, since it has nothing left to do.
      if (in_[p + 1] == 'E') {
        pos_ = p;
        return;
      }
      if (in_[p + 1] == '%') {
        size_t q = p + 2;
        while (q < in_.size() && (IsDigit(uint8_t(in_[q])) || in_[q] == '-')) ++q;
        if (q < in_.size() && in_[q] == 'A') {
          pos_ = q + 1;
          return;
        }
      }
    }
    // Without an end mark the rest of the stream counts as drawing and is dropped.
    pos_ = in_.size();
  }

  void StartRaster(Units left) {
    EndRaster();
    // Must come before y_ is copied: it may finish sheets and bring the cursor back onto the form.
    OntoSheet();
    raster_.emplace();
    raster_->image.x = left;
    raster_->image.y = y_;
    // The dot size is fixed for the whole graphic; a new resolution counts from the next one on.
    raster_->image.dotWidth = rasterDot_;
    raster_->image.dotHeight = rasterDot_;
    seed_.clear();
  }

  void EndRaster() {
    // With no graphic open there is nothing to do, so callers need not ask first.
    if (!raster_) return;
    RasterGraphic graphic = std::move(*raster_);
    raster_.reset();
    DotImage& image = graphic.image;
    size_t longest = 0;
    for (const auto& row : graphic.rows) longest = std::max(longest, row.size());
    // Rows may have come after a move of the cursor: the graphic ends where they stopped.
    Units room = std::max<Units>(0, kPrintableWidth - image.x);
    // Limited by the printable width and not by the right margin: from x = 0 there is room for
    // 2405 dots at 300 per inch.
    image.width = int(std::min<Units>(Units(longest) * 8, room / image.dotWidth));
    image.height = int(graphic.rows.size());
    if (image.width == 0 || image.height == 0) return;
    image.dots.assign(image.Stride() * size_t(image.height), 0);
    bool any = false;
    for (size_t r = 0; r < graphic.rows.size(); ++r) {
      const auto& row = graphic.rows[r];
      // Shorter rows stay blank on their right side.
      size_t n = std::min(row.size(), image.Stride());
      std::copy_n(row.begin(), n, image.dots.begin() + std::ptrdiff_t(r * image.Stride()));
      any = any || std::any_of(row.begin(), row.begin() + std::ptrdiff_t(n), [](uint8_t b) { return b != 0; });
    }
    ClearPastWidth(image);
    // Placed as it is, because its y was fixed when it started; the cursor has moved below it
    // since.
    if (any) PlaceImageAsIs(std::move(image));
  }

  // One row of ESC * b n W in the current compression; the seed row is what delta rows change.
  void RasterRow(std::string_view data) {
    // Rows may come without a start command; they then begin at the left end of the line.
    if (!raster_) StartRaster(0);
    // The most bytes a row can use on the paper: at 75 per inch 601 dots fit, which is 76 bytes.
    // It also bounds the memory whatever repeat counts arrive.
    const size_t most = size_t(kPrintableWidth / raster_->image.dotWidth + 8) / 8;
    std::vector<uint8_t> row;
    auto put = [&](uint8_t b) {
      if (row.size() < most) row.push_back(b);
    };
    size_t i = 0;
    switch (compression_) {
      case 0:
        for (char d : data) put(uint8_t(d));
        break;
      case 1:  // pairs of repeat count − 1 and byte
        // The pair 3, 0xFF gives four bytes of 0xFF. A single byte left at the end is ignored.
        for (; i + 1 < data.size(); i += 2) {
          for (int n = 0; n <= uint8_t(data[i]); ++n) put(uint8_t(data[i + 1]));
        }
        break;
      case 2:  // PackBits
        while (i < data.size()) {
          // Read as a signed count: 2 is followed by three plain bytes, -3 repeats the next byte
          // four times, -128 does nothing.
          int8_t count = int8_t(data[i++]);
          if (count >= 0) {
            for (int n = 0; n <= count && i < data.size(); ++n) put(uint8_t(data[i++]));
          } else if (count != -128 && i < data.size()) {
            for (int n = 0; n <= -count; ++n) put(uint8_t(data[i]));
            ++i;
          }
        }
        break;
      case 3: {  // delta row: runs of bytes that differ from the seed row
        row = seed_;
        size_t at = 0;
        while (i < data.size()) {
          uint8_t command = uint8_t(data[i++]);
          // The upper three bits hold the number of new bytes less one, the lower five the
          // distance to skip: 0x43 skips 3 bytes and replaces 3.
          size_t length = size_t(command >> 5) + 1;
          size_t offset = command & 0x1F;
          // A distance of 31 goes on in the next bytes, each added, until one is not 255: 31, 255,
          // 4 makes 290.
          if (offset == 31) {
            for (;;) {
              if (i >= data.size()) break;
              uint8_t more = uint8_t(data[i++]);
              offset += more;
              if (more != 255) break;
            }
          }
          // The distance counts from the byte behind the last one replaced, since at keeps running
          // through the row.
          at += offset;
          for (size_t n = 0; n < length && i < data.size(); ++n, ++at) {
            // Bytes beyond the paper are read but not stored, so that the next command byte is
            // still found at its place.
            if (at >= most) {
              ++i;
              continue;
            }
            if (row.size() <= at) row.resize(at + 1, 0);
            row[at] = uint8_t(data[i++]);
          }
        }
        break;
      }
      default: return;  // a compression this renderer does not know: the row is left out
    }
    seed_ = row;
    AddRasterRow(std::move(row));
  }

  // A row goes below the one before; after a move of the cursor, or at the end of the form (the
  // rest of the graphic then goes onto the next sheet), it starts a graphic of its own.
  void AddRasterRow(std::vector<uint8_t> row) {
    const DotImage& image = raster_->image;
    if (y_ != image.y + Units(raster_->rows.size()) * image.dotHeight || y_ >= kFormLength) {
      // Copied first, because StartRaster replaces the graphic that image refers to. For the same
      // reason the lines below go through raster_ again.
      Units left = image.x;
      StartRaster(left);
    }
    raster_->rows.push_back(std::move(row));
    y_ += raster_->image.dotHeight;
  }

  // ESC * c P: a black rectangle of the rule size at the cursor.
  void Rule() {
    Units room = std::max<Units>(0, kPrintableWidth - x_);
    Units width = std::min(ruleWidth_, room);
    Units height = std::min(ruleHeight_, kFormLength);
    if (width <= 0 || height <= 0) return;
    DotImage image;
    image.x = x_;
    image.dotWidth = PerInch(300);
    image.dotHeight = PerInch(300);
    // At least one dot each way, so a hairline does not vanish: a height of 15 units is less than
    // the dot of 36 and still becomes one row. A width of 10800 units becomes 300 dots.
    image.width = int(std::max<Units>(1, width / image.dotWidth));
    image.height = int(std::max<Units>(1, height / image.dotHeight));
    image.dots.assign(image.Stride() * size_t(image.height), 0xFF);
    ClearPastWidth(image);
    PlaceImage(std::move(image));
  }

  // Keeps the rule that bits behind the width are 0, on which MergeImages depends when it copies
  // whole bytes. A width of 10 uses two bytes per row, and the last is masked with 0xC0.
  static void ClearPastWidth(DotImage& image) {
    if (image.width % 8 == 0) return;
    uint8_t keep = uint8_t(0xFF << (8 - image.width % 8));
    for (int row = 0; row < image.height; ++row) image.dots[size_t(row + 1) * image.Stride() - 1] &= keep;
  }

  // ---- positions and sheets ----
  Units CharacterWidth() const {
    Units width = pitch_;
    // Condensed pica is 7/120 inch or 630 units, condensed elite 540; other pitches do not change.
    // In PCL the pitch is set directly, so the flag has no effect there.
    if (condensed_ && !pcl_) width = pitch_ == kPica ? PerInch(120) * 7 : pitch_ == kElite ? PerInch(20) : pitch_;
    return width;
  }

  TextStyle Style() const {
    TextStyle style;
    style.bold = bold_ || doubleStrike_;
    style.italic = italic_;
    style.underline = underline_;
    // Both kinds of double width together still give 2.
    style.widthScale = (doubleWidth_ || lineDoubleWidth_) ? 2 : 1;
    style.heightScale = doubleHeight_ ? 2 : 1;
    style.script = script_;
    return style;
  }

  // The German character set of ESC R 2 puts § and the umlauts on ASCII places.
  static uint8_t German(uint8_t c) {
    switch (c) {
      case '@': return 0x15;  // §
      case '[': return 0x8E;  // Ä
      case '\\': return 0x99;  // Ö
      case ']': return 0x9A;  // Ü
      case '{': return 0x84;  // ä
      case '|': return 0x94;  // ö
      case '}': return 0x81;  // ü
      case '~': return 0xE1;  // ß
      default: return c;
    }
  }

  void Print(uint8_t c) {
    if (german_ && !pcl_) c = German(c);
    TextStyle style = Style();
    Units advance = CharacterWidth() * style.widthScale;
    if (x_ + advance > rightMargin_ && x_ > leftMargin_) {  // the line is full: the printer goes on with the next
      LineFeed(lineSpacing_);
      x_ = leftMargin_;
    }
    EndRaster();
    // May finish the current sheet, which clears marked_ and replaces page_. That is why it comes
    // before the sheet is marked and before its text is looked at.
    OntoSheet();
    marked_ = true;
    auto& text = page_.text;
    Units step = advance + characterSpace_;
    // The character joins the last run only if it has the same line, style and step and stands
    // exactly where that run goes on: after 5 pica characters from x = 0 that is 5400. A jump, a
    // tab or overprinting starts a new run.
    if (text.empty() || text.back().y != y_ || text.back().style != style || text.back().advance != step ||
        text.back().x + Units(text.back().cp437.size()) * step != x_) {
      text.push_back(TextRun{x_, y_, step, advance, style, {}});
    }
    text.back().cp437 += char(c);
    x_ += step;
  }

  // An image at the head's position.
  void PlaceImage(DotImage image) {
    // Brings y_ back onto the form, so it has to run before y_ is copied into the image. The
    // caller has already set x.
    OntoSheet();
    image.y = y_;
    PlaceImageAsIs(std::move(image));
  }

  void PlaceImageAsIs(DotImage image) {
    marked_ = true;
    page_.images.push_back(std::move(image));
  }

  // Before something is printed: a position below the form is on a later sheet, and the sheets
  // fed out on the way are part of the printout.
  void OntoSheet() {
    // The open graphic belongs to the sheet it was started on and must be placed before that sheet
    // is finished.
    EndRaster();
    // A form is 120600 units long: at y = 130000 one sheet is finished and the cursor is at 9400
    // on the next. The limit also ends the loop, so a long feed does not pile up blank sheets
    // without bound.
    while (y_ >= kFormLength && !TooManySheets()) {
      FinishSheet();
      y_ -= kFormLength;
    }
  }

  // Exactly mostSheets_ sheets are still allowed.
  bool TooManySheets() const { return sheets_.size() > mostSheets_; }

  void FinishSheet() {
    MergeImages(page_.images);
    sheets_.push_back(std::move(page_));
    // The moved-from page is replaced by a new one, so that the next sheet starts empty.
    page_ = Page{};
    marked_ = false;
  }

  void LineFeed(Units spacing) {
    // Ends the double width that holds for one line. The column stays as it is; returning the head
    // is left to the caller.
    lineDoubleWidth_ = false;
    Feed(spacing);
  }

  // Stops at the top edge of the sheet but has no limit downwards. Sheets change only when
  // something is printed there, so line feeds at the end of a job give no blank pages.
  void Feed(Units distance) { y_ = std::max(-kTopEdge, y_ + distance); }
  // A move to a place on the form: the cursor stays on the sheet, as a PCL printer keeps it on the
  // page (only feeds move the paper on to the next one).
  void MoveDown(Units y) { y_ = std::clamp(y, -kTopEdge, std::max(y_, kFormLength - 1)); }
  void MoveAcross(Units x) {
    // A place outside the line is ignored, not moved to the nearest margin.
    if (x >= 0 && x <= rightMargin_) x_ = x;
  }

  void FormFeed() {
    EndRaster();
    // Feeds may already have passed the end of the form; the sheets they went through are
    // completed before this one.
    OntoSheet();
    // Finished without asking for marks, so two form feeds in a row give a blank page.
    FinishSheet();
    y_ = 0;
    x_ = leftMargin_;
    lineDoubleWidth_ = false;
  }

  void HorizontalTab() {
    Units column = x_ - leftMargin_;
    std::optional<Units> next;
    if (tabs_) {
      for (Units stop : *tabs_) {
        if (stop > column) {
          next = stop;
          break;
        }
      }
    } else {
      Units every = 8 * (CharacterWidth() + characterSpace_);
      // Without set stops the next multiple of 8 columns is taken: in pica, 3240 goes to 8640, and
      // 8640 itself goes on to 17280.
      next = (column / every + 1) * every;
    }
    // Stops count from the left margin. Past the last stop or the right margin the head stays
    // where it is.
    if (next && leftMargin_ + *next <= rightMargin_) x_ = leftMargin_ + *next;
  }

  void VerticalTab() {
    if (verticalTabs_) {
      for (Units stop : *verticalTabs_) {
        if (stop > y_) {
          y_ = stop;
          x_ = leftMargin_;
          return;
        }
      }
    }
    // With no stop below the cursor the code works as a line feed with return.
    LineFeed(lineSpacing_);
    x_ = leftMargin_;
  }

  // Back to the settings at power-on, for the constructor, ESC @ and PCL's ESC E. The cursor, the
  // sheets and the language found so far are left alone, so callers that need a new page take care
  // of that themselves.
  void Reset() {
    pitch_ = kPica;
    condensed_ = bold_ = doubleStrike_ = italic_ = underline_ = false;
    doubleWidth_ = lineDoubleWidth_ = doubleHeight_ = false;
    script_ = Script::kNormal;
    characterSpace_ = 0;
    lineSpacing_ = kLineUnits;
    leftMargin_ = 0;
    rightMargin_ = kDefaultRightMargin;
    tabs_.reset();
    verticalTabs_.reset();
    densities_ = {0, 1, 2, 3};
    german_ = false;
    extendedUnit_ = PerInch(360);
    lineTermination_ = 0;
    pclUnit_ = PerInch(300);
    rasterDot_ = PerInch(75);
    compression_ = 0;
    ruleWidth_ = ruleHeight_ = 0;
    pushed_.clear();
  }

  // Bands and raster blocks of one resolution that lie on one dot grid become one image, so that
  // a viewer shows no seams between them.
  static void MergeImages(std::vector<DotImage>& images) {
    if (images.size() < 2) return;
    using Grid = std::tuple<Units, Units, Units, Units>;
    std::map<Grid, std::vector<size_t>> grids;
    for (size_t i = 0; i < images.size(); ++i) {
      const DotImage& im = images[i];
      // The remainder is made positive, since marks above the origin have a negative y and % keeps
      // that sign: -50 in dots of 150 gives 100, the same as 100 does. Images on one grid would
      // otherwise fall into two groups.
      auto mod = [](Units a, Units b) { return ((a % b) + b) % b; };
      grids[{im.dotWidth, im.dotHeight, mod(im.x, im.dotWidth), mod(im.y, im.dotHeight)}].push_back(i);
    }
    std::vector<DotImage> merged;
    for (auto& [grid, members] : grids) {
      if (members.size() == 1) {
        merged.push_back(std::move(images[members[0]]));
        continue;
      }
      Units dw = std::get<0>(grid);
      Units dh = std::get<1>(grid);
      // The canvas becomes the smallest box around all images of the group.
      Units left = images[members[0]].x, top = images[members[0]].y, right = left, bottom = top;
      for (size_t i : members) {
        const DotImage& im = images[i];
        left = std::min(left, im.x);
        top = std::min(top, im.y);
        right = std::max(right, im.x + im.width * dw);
        bottom = std::max(bottom, im.y + im.height * dh);
      }
      DotImage canvas;
      canvas.x = left;
      canvas.y = top;
      canvas.dotWidth = dw;
      canvas.dotHeight = dh;
      // Divides without remainder, because all corners of the group have the same remainder in the
      // dot size; the offsets dx and dy below are exact for the same reason.
      canvas.width = int((right - left) / dw);
      canvas.height = int((bottom - top) / dh);
      canvas.dots.assign(canvas.Stride() * size_t(canvas.height), 0);
      for (size_t i : members) {
        const DotImage& im = images[i];
        int dx = int((im.x - left) / dw);
        int dy = int((im.y - top) / dh);
        for (int row = 0; row < im.height; ++row) {
          uint8_t* out = &canvas.dots[size_t(dy + row) * canvas.Stride()];
          const uint8_t* src = &im.dots[size_t(row) * im.Stride()];
          for (size_t b = 0; b < im.Stride(); ++b) {
            if (!src[b]) continue;
            int column = dx + int(b) * 8;
            // A byte seldom lands on a byte boundary and is split in two: 0xFF at column 3 puts
            // 0x1F into one byte and 0xE0 into the next. The dots are combined with OR, so
            // overlapping images keep the dots of both.
            out[size_t(column / 8)] |= uint8_t(src[b] >> (column % 8));
            uint8_t spill = uint8_t(src[b] << (8 - column % 8));
            if (column % 8 && spill) out[size_t(column / 8) + 1] |= spill;  // dots inside the width only
          }
        }
      }
      merged.push_back(std::move(canvas));
    }
    images = std::move(merged);
  }

  // Only a view: the caller's bytes must stay in place until Run has returned.
  std::string_view in_;
  size_t pos_ = 0;
  Pins pins_;
  bool pcl_ = false;

  size_t mostSheets_;
  std::vector<Page> sheets_;
  Page page_;
  // Whether something was printed on page_ since the last finished sheet.
  bool marked_ = false;

  Units x_ = 0;
  // From the printer's first line downwards; between a feed and the next mark it may be beyond the
  // form.
  Units y_ = 0;
  Units leftMargin_ = 0;
  Units rightMargin_ = kDefaultRightMargin;
  Units lineSpacing_ = kLineUnits;
  Units pitch_ = kPica;
  Units characterSpace_ = 0;
  bool condensed_ = false;
  bool bold_ = false;
  bool doubleStrike_ = false;
  bool italic_ = false;
  bool underline_ = false;
  bool doubleWidth_ = false;
  bool lineDoubleWidth_ = false;
  bool doubleHeight_ = false;
  Script script_ = Script::kNormal;
  // Without a value the default stops apply; an empty list means there are none.
  std::optional<std::vector<Units>> tabs_;
  std::optional<std::vector<Units>> verticalTabs_;
  std::array<uint8_t, 4> densities_{0, 1, 2, 3};
  Units extendedUnit_ = PerInch(360);
  bool german_ = false;

  int lineTermination_ = 0;
  Units pclUnit_ = PerInch(300);
  Units rasterDot_ = PerInch(75);
  int compression_ = 0;
  std::vector<uint8_t> seed_;
  std::optional<RasterGraphic> raster_;
  Units ruleWidth_ = 0;
  Units ruleHeight_ = 0;
  std::vector<std::pair<Units, Units>> pushed_;
};

}  // namespace

std::vector<Page> InterpretPrinterStream(std::string_view bytes, const PrinterOptions& options) {
  // No number of sheets exceeds this limit, so Run gives a value every time and may be
  // dereferenced.
  return *Interpreter(bytes, options, std::numeric_limits<size_t>::max()).Run();
}

std::optional<std::vector<Page>> InterpretPrinterJob(std::string_view bytes, const PrinterOptions& options,
                                                     size_t mostSheets) {
  return Interpreter(bytes, options, mostSheets).Run();
}

}  // namespace pdf
