// The year's occupancy of every flat on one A4 landscape page, drawn with cairo: the months down,
// the days across, a row per flat. A day's cell is split by its diagonal: the upper left half is
// the night before it, the lower right half the night after it, so a stay fills the cells of its
// nights, its arrival day lower right and its departure day upper left; a change-over day shows
// two stays in two colours.
#pragma once

#include <optional>
#include <string>

#include "tools/kalender/house.h"

namespace kalender {

struct PlanLayout {
  double pageWidth = 842, pageHeight = 595;  // A4 landscape, in points
  double left = 0, top = 0;                  // the first day cell of January, flat 1
  double labelWidth = 0, cellWidth = 0, rowHeight = 0, monthGap = 0;
  int flats = 1;
  struct Box {
    double x = 0, y = 0, width = 0, height = 0;
  };
  // The cell of day 1..31 of month 1..12 for flat 1..flats.
  Box Cell(int month, int day, int flat) const;
};
PlanLayout LayoutFor(int flats);

struct PlanOptions {
  int year = 0;
  bool intern = false;       // the guests' names in their stays
  std::optional<Day> today;  // marked when it lies in the year
};

// The page as a PDF document; false when cairo could not make it.
bool WritePlan(const House& house, const PlanOptions& options, std::string& pdf);

}  // namespace kalender
