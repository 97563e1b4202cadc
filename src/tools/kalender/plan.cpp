/*
 * Draws one year's occupancy as a single PDF page. WritePlan takes the geometry from LayoutFor,
 * opens a cairo surface whose output reaches the caller's string through Append, and lets Draw
 * paint the page. For each flat, Draw first turns the stays into an array of nights, then colours
 * a day's cell from two entries of it, the night before and the night after. Cairo paints in call
 * order, so later shapes cover earlier ones: weekend shade, stay, grid, name, and then the frame
 * around today.
 */
#include "tools/kalender/plan.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <vector>

#include "formats/cp437.h"

namespace kalender {
namespace {

constexpr double kMargin = 24;
constexpr double kTitleHeight = 30;
constexpr double kHeaderHeight = 12;
constexpr double kLegendHeight = 22;
constexpr const char* kFont = "DejaVu Sans";

constexpr std::array<const char*, 12> kMonths = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                                 "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

struct Colour {
  double r, g, b;
};
// Two colours taking turns from stay to stay of a flat, so a change-over day shows both.
constexpr std::array<Colour, 2> kStayColours = {Colour{0.16, 0.42, 0.78}, Colour{0.90, 0.50, 0.10}};
constexpr Colour kGrid{0.55, 0.55, 0.55};
constexpr Colour kNoDay{0.80, 0.80, 0.80};
constexpr Colour kWeekend{0.94, 0.94, 0.94};
constexpr Colour kToday{0.85, 0.05, 0.05};

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Who takes the night that begins on a day: the index of the stay (in the flat's order), or -1.
using Nights = std::vector<int>;

struct FlatStay {
  Day arrival, departure;
  std::string name;
};

// x and y are the start of the baseline, not the upper left corner, so callers pass a y near the
// bottom of a row. The text must be UTF-8 and takes the colour set before.
void Text(cairo_t* cr, double x, double y, double size, const std::string& text, bool bold = false) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Here x is the middle of the text: half its advance width is taken off to find the start. The
// font has to be set before measuring, as the extents depend on it.
void CentredText(cairo_t* cr, double x, double y, double size, const std::string& text) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - extents.x_advance / 2, y);
  cairo_show_text(cr, text.c_str());
}

// The two halves of a cell: upper left (the night before the day), lower right (the night after).
void UpperLeft(cairo_t* cr, const PlanLayout::Box& b) {
  // Only lays the path; the caller sets the colour and fills, which also clears the path for the
  // next shape.
  cairo_move_to(cr, b.x, b.y);
  cairo_line_to(cr, b.x + b.width, b.y);
  cairo_line_to(cr, b.x, b.y + b.height);
  cairo_close_path(cr);
}
void LowerRight(cairo_t* cr, const PlanLayout::Box& b) {
  cairo_move_to(cr, b.x + b.width, b.y);
  cairo_line_to(cr, b.x + b.width, b.y + b.height);
  cairo_line_to(cr, b.x, b.y + b.height);
  cairo_close_path(cr);
}

void Draw(cairo_t* cr, const House& house, const PlanOptions& options, const PlanLayout& layout) {
  SetColour(cr, {1, 1, 1});
  cairo_paint(cr);
  SetColour(cr, {0, 0, 0});
  std::string title = "Belegungsplan " + std::to_string(options.year);
  if (!house.configuration.houseName.empty()) title += " – " + formats::Cp437ToUtf8(house.configuration.houseName);
  Text(cr, kMargin, kMargin + 14, 16, title, true);

  // Day numbers across.
  for (int day = 1; day <= 31; ++day) {
    PlanLayout::Box b = layout.Cell(1, day, 1);
    CentredText(cr, b.x + b.width / 2, layout.top - 3, 7.5, std::to_string(day));
  }

  const std::chrono::year theYear(options.year);
  const Day first = Day(theYear / std::chrono::January / 1);
  const Day last = Day(theYear / std::chrono::December / 31);
  for (int flat = 1; flat <= layout.flats; ++flat) {
    std::vector<FlatStay> stays;
    for (const formats::ReservationRecord& stay : house.stays) {
      // The record holds the flat as a digit character, so flat 2 is compared as '2'.
      if (stay.flat != char('0' + flat)) continue;
      std::optional<Day> arrival = DayOf(stay.arrival), departure = DayOf(stay.departure);
      // A departure on 1 January stays in: its last night, that of 31 December, fills the upper
      // left half of the year's first cell. Stays without a readable date or without a night are
      // dropped.
      if (!arrival || !departure || *departure <= *arrival || *departure < first || *arrival > last) continue;
      std::optional<Address> address = house.AddressOf(stay.customerNumber);
      stays.push_back({*arrival, *departure, formats::Cp437ToUtf8(address ? address->surname : stay.surname)});
    }
    // The position after sorting is the stay's number in the night array and picks its colour, so
    // neighbours in time get different ones.
    std::sort(stays.begin(), stays.end(), [](const FlatStay& a, const FlatStay& b) { return a.arrival < b.arrival; });
    // The nights of the year and the one before it.
    Nights nights(size_t((last - first).count()) + 2, -1);
    // Entry 0 is the night of 31 December of the year before, entry 1 that of 1 January. A stay
    // from 30 December to 3 January fills entries 0, 1 and 2; the departure day's own night stays
    // free. Where stays overlap, the one later in the order keeps the night.
    for (size_t i = 0; i < stays.size(); ++i)
      for (Day night = std::max(stays[i].arrival, first - std::chrono::days(1));
           night < stays[i].departure && night <= last; night += std::chrono::days(1))
        nights[size_t((night - first).count() + 1)] = int(i);
    // There is no range check: the night must lie between the day before the year and its last
    // day.
    auto takenBy = [&](Day night) { return nights[size_t((night - first).count() + 1)]; };

    for (int month = 1; month <= 12; ++month) {
      PlanLayout::Box row = layout.Cell(month, 1, flat);
      SetColour(cr, {0, 0, 0});
      if (flat == 1) Text(cr, kMargin, row.y + row.height - 2, std::min(8.0, row.height), kMonths[size_t(month - 1)]);
      Text(cr, kMargin + layout.labelWidth - 12, row.y + row.height - 2, std::min(7.0, row.height),
           std::to_string(flat));
      unsigned length = unsigned((theYear / std::chrono::month(unsigned(month)) / std::chrono::last).day());
      for (int day = 1; day <= 31; ++day) {
        PlanLayout::Box b = layout.Cell(month, day, flat);
        // Each month has 31 columns; the surplus ones turn grey, and the continue keeps a date
        // such as 30 February from being built.
        if (unsigned(day) > length) {
          SetColour(cr, kNoDay);
          cairo_rectangle(cr, b.x, b.y, b.width, b.height);
          cairo_fill(cr);
          continue;
        }
        Day date = Day(theYear / std::chrono::month(unsigned(month)) / std::chrono::day(unsigned(day)));
        std::chrono::weekday weekday(date);
        if (weekday == std::chrono::Saturday || weekday == std::chrono::Sunday) {
          SetColour(cr, kWeekend);
          cairo_rectangle(cr, b.x, b.y, b.width, b.height);
          cairo_fill(cr);
        }
        int before = takenBy(date - std::chrono::days(1)), after = takenBy(date);
        // The same stay on both sides fills the whole cell. Two free nights are equal too, both
        // -1, hence the test for >= 0. With stay 0 before and stay 1 after, the branch below
        // paints two halves in two colours.
        if (before >= 0 && before == after) {
          SetColour(cr, kStayColours[size_t(before) % 2]);
          cairo_rectangle(cr, b.x, b.y, b.width, b.height);
          cairo_fill(cr);
        } else {
          if (before >= 0) {
            SetColour(cr, kStayColours[size_t(before) % 2]);
            UpperLeft(cr, b);
            cairo_fill(cr);
          }
          if (after >= 0) {
            SetColour(cr, kStayColours[size_t(after) % 2]);
            LowerRight(cr, b);
            cairo_fill(cr);
          }
          if (before >= 0 || after >= 0) {
            // The diagonal, so a half cell reads as one also in black and white.
            SetColour(cr, kGrid);
            cairo_set_line_width(cr, 0.4);
            cairo_move_to(cr, b.x, b.y + b.height);
            cairo_line_to(cr, b.x + b.width, b.y);
            cairo_stroke(cr);
          }
        }
        // The outline comes after the fills, which would otherwise cover it.
        SetColour(cr, kGrid);
        cairo_set_line_width(cr, 0.3);
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        cairo_stroke(cr);
      }
      if (!options.intern) continue;
      // The guest's name from the first night of the stay in this month on, as far as it goes.
      for (const FlatStay& stay : stays) {
        // Cuts the stay to this month, with the end exclusive. A stay from 30 January to 3
        // February gets its name twice: over two days from the 30th, and over two days from 1
        // February.
        Day from = std::max(stay.arrival, Day(theYear / std::chrono::month(unsigned(month)) / 1));
        Day to = std::min(stay.departure, Day(theYear / std::chrono::month(unsigned(month)) / std::chrono::last) +
                                              std::chrono::days(1));
        if (from >= to) continue;
        int day = int(unsigned(std::chrono::year_month_day(from).day()));
        PlanLayout::Box b = layout.Cell(month, day, flat);
        // An arrival day is coloured only in its lower right half, so the name starts at mid-cell
        // and has half a cell less room; a stay carried over from the month before starts at the
        // cell's left edge.
        double width = double((to - from).count()) * layout.cellWidth - (from == stay.arrival ? b.width / 2 : 0);
        // A clip can only be narrowed, so the saved state is what lifts it again after the name.
        cairo_save(cr);
        double x = b.x + (from == stay.arrival ? b.width / 2 : 0);
        cairo_rectangle(cr, x, b.y, width, b.height);
        cairo_clip(cr);
        SetColour(cr, {1, 1, 1});
        Text(cr, x + 1.5, b.y + b.height * 0.78, std::min(7.0, b.height * 0.8), stay.name, true);
        cairo_restore(cr);
      }
    }
  }

  if (options.today && *options.today >= first && *options.today <= last) {
    std::chrono::year_month_day today(*options.today);
    PlanLayout::Box top = layout.Cell(int(unsigned(today.month())), int(unsigned(today.day())), 1);
    PlanLayout::Box bottom = layout.Cell(int(unsigned(today.month())), int(unsigned(today.day())), layout.flats);
    SetColour(cr, kToday);
    cairo_set_line_width(cr, 1.6);
    // One frame spans the rows of all flats. The 0.8 is half the line width, which puts the line
    // just outside the cells.
    cairo_rectangle(cr, top.x - 0.8, top.y - 0.8, top.width + 1.6, bottom.y + bottom.height - top.y + 1.6);
    cairo_stroke(cr);
  }

  // The legend.
  double y = layout.pageHeight - kMargin - 10;
  // One box serves as all three samples and is moved right in between; the steps must leave room
  // for the text before them.
  PlanLayout::Box sample{kMargin, y - 1, layout.cellWidth, 10};
  SetColour(cr, kStayColours[0]);
  cairo_rectangle(cr, sample.x, sample.y, sample.width, sample.height);
  cairo_fill(cr);
  SetColour(cr, {0, 0, 0});
  Text(cr, sample.x + sample.width + 4, y + 7.5, 8, "belegt (Nacht vom Tag zum nächsten)");
  sample.x += 190;
  SetColour(cr, kStayColours[0]);
  UpperLeft(cr, sample);
  cairo_fill(cr);
  SetColour(cr, kStayColours[1]);
  LowerRight(cr, sample);
  cairo_fill(cr);
  SetColour(cr, {0, 0, 0});
  Text(cr, sample.x + sample.width + 4, y + 7.5, 8, "Wechseltag: Abreise oben links, Anreise unten rechts");
  sample.x += 250;
  SetColour(cr, kToday);
  cairo_set_line_width(cr, 1.6);
  cairo_rectangle(cr, sample.x, sample.y, sample.width, sample.height);
  cairo_stroke(cr);
  SetColour(cr, {0, 0, 0});
  Text(cr, sample.x + sample.width + 4, y + 7.5, 8, "heute");
}

// Cairo calls this for each piece of the document. The bytes are binary, so the length counts, not
// a terminating zero.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Month, day and flat count from 1. A month's block is the rows of its flats plus one gap: with 3
// flats, rows of 12.5 and a gap of 3, February begins 40.5 points below January.
PlanLayout::Box PlanLayout::Cell(int month, int day, int flat) const {
  return Box{left + double(day - 1) * cellWidth,
             top + double(month - 1) * (double(flats) * rowHeight + monthGap) + double(flat - 1) * rowHeight, cellWidth,
             rowHeight};
}

// Without any flat the page still gets one row per month, which also avoids dividing by zero
// below.
PlanLayout LayoutFor(int flats) {
  PlanLayout layout;
  layout.flats = std::max(1, flats);
  layout.labelWidth = 64;
  layout.left = kMargin + layout.labelWidth;
  layout.cellWidth = (layout.pageWidth - layout.left - kMargin) / 31;
  layout.top = kMargin + kTitleHeight + kHeaderHeight;
  layout.monthGap = 3;
  double height = layout.pageHeight - layout.top - kMargin - kLegendHeight - 11 * layout.monthGap;
  // The height left is 450 points. Two flats would allow 18.75 per row and are held to 14; three
  // share it as 12.5 each.
  layout.rowHeight = std::min(14.0, height / double(12 * layout.flats));
  return layout;
}

bool WritePlan(const House& house, const PlanOptions& options, std::string& pdf) {
  pdf.clear();
  PlanLayout layout = LayoutFor(house.flats());
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &pdf, layout.pageWidth, layout.pageHeight);
  cairo_t* cr = cairo_create(surface);
  Draw(cr, house, options, layout);
  cairo_show_page(cr);
  // Must be read before the context is destroyed. Cairo keeps the first error in it, so one check
  // covers all the drawing.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing writes the rest of the document through Append, so pdf must still exist here, and
  // the surface's status is complete only afterwards.
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS && !pdf.empty();
}

}  // namespace kalender
