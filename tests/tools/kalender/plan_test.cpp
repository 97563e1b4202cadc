// The occupancy plan of the demo house, rendered by poppler (pdftoppm) and read back cell by cell:
// each half of a day's cell is coloured exactly when its night is taken, a change-over day shows
// two colours, today is framed, and names appear only with --intern.
#include "tools/kalender/plan.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "house_fixture.h"
#include "tools/kalender/command.h"
#include "tools/kalender/house.h"

namespace {

// Has to match the -r 100 given to pdftoppm. A page point is 1/72 inch, so 72 points become 100
// pixels.
constexpr double kDpi = 100;

// A command ended by a signal has no exit status and gives -1, so comparing with 0 fails for it
// just as for an ordinary error.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects standard output until the pipe ends. The exit status is dropped, so a failing command
// shows only in the text it did not deliver.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

struct Pixel {
  int r, g, b;
  // White, grey and black have nearly equal channels, so ruling lines and black text stay below
  // the limit. A pixel of 255, 200, 150 has a spread of 105 and counts as coloured.
  bool Coloured() const { return std::max({r, g, b}) - std::min({r, g, b}) > 80; }
  bool Red() const { return r > 150 && g < 80 && b < 80; }
};

class Png {
 public:
  // On a missing or broken file cairo returns an error surface, not null. Check ok() before At(),
  // because such a surface has no pixel data.
  explicit Png(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Png() { cairo_surface_destroy(surface_); }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  // The pixel at a point of the page (in points).
  Pixel At(double x, double y) const {
    // Cuts down to whole pixels: 36 points give pixel 50. Nothing checks the range, so the point
    // must lie on the page.
    int px = int(x * kDpi / 72), py = int(y * kDpi / 72);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // Rows are stride bytes apart, which may be more than four times the width. Cairo keeps a
    // pixel as one 32-bit word in native byte order, so the shifts below work on any machine.
    uint32_t argb = *reinterpret_cast<const uint32_t*>(data + size_t(py) * size_t(stride) + size_t(px) * 4);
    return Pixel{int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)};
  }

 private:
  cairo_surface_t* surface_;
};

class PlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Shell(std::string(DOBRANA_DEMO_BIN) + " " + dir_.path() + "/demo > /dev/null"), 0);
    demo_ = dir_.path() + "/demo";
    std::string error;
    // The first load delivers the demo's stays, which are extended and written back further down.
    ASSERT_TRUE(kalender::LoadHouse(demo_, house_, error)) << error;
    ASSERT_FALSE(house_.stays.empty());
    // Taking the year from the data keeps the tests independent of the year the demo house is made
    // for.
    year_ = house_.stays.front().arrival.year;
    // A guest arriving in flat 1 on the day Lehmann leaves: a change-over day.
    for (const formats::ReservationRecord& stay : house_.stays)
      if (stay.surname == "Lehmann") changeOver_ = stay.departure;
    ASSERT_NE(changeOver_.day, 0);
    std::vector<formats::ReservationRecord> stays = house_.stays;
    // Three nights from the change-over day on. Only the day is raised, with no carry into the
    // next month, so a departure on the 14th gives the 17th, and Lehmann has to leave at least
    // three days before the month ends.
    stays.push_back(kalender_testing::Stay("2", "Brandt", 1, changeOver_,
                                           {uint8_t(changeOver_.day + 3), changeOver_.month, 0, changeOver_.year}));
    std::string bytes;
    for (const formats::ReservationRecord& stay : stays) {
      formats::ReservationBytes record = formats::EncodeReservation(stay);
      bytes.append(record.begin(), record.end());
    }
    // LISTEN.DAT is replaced whole by the encoded records, one directly after the other.
    std::FILE* file = std::fopen((demo_ + "/LISTEN.DAT").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Loaded again so that house_ knows Brandt too; TakenBy() takes its expected values from
    // there, while the program reads the files.
    ASSERT_TRUE(kalender::LoadHouse(demo_, house_, error)) << error;
  }

  // The plan as a PNG; today is 5 March of the stays' year.
  std::string Render(std::vector<std::string> more) {
    std::vector<std::string> arguments = {
        "plan", demo_, "--jahr", std::to_string(year_), "--out", dir_.path() + "/plan.pdf"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::tm march{};
    march.tm_year = year_ - 1900;
    march.tm_mon = 2;
    march.tm_mday = 5;
    // Noon keeps the date on 5 March even if the local clock is shifted by an hour.
    march.tm_hour = 12;
    kalender::Environment environment;
    environment.now = std::mktime(&march);
    std::ostringstream out, err;
    // EXPECT instead of ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(kalender::RunKalender(arguments, out, err, environment), kalender::kExitOk) << err.str();
    // With -singlefile the picture is plan.png without a page number. A further call overwrites
    // both the PDF and the picture.
    EXPECT_EQ(Shell("pdftoppm -png -singlefile -r 100 " + dir_.path() + "/plan.pdf " + dir_.path() + "/plan"), 0);
    return dir_.path() + "/plan.png";
  }

  // Which stay (index in the house) takes the night that begins on `night` in `flat`, or -1.
  int TakenBy(int flat, kalender::Day night) const {
    for (size_t i = 0; i < house_.stays.size(); ++i) {
      const formats::ReservationRecord& stay = house_.stays[i];
      // The record holds the flat as a digit character, so this comparison works for flats 1 to 9.
      if (stay.flat != char('0' + flat)) continue;
      // The departure day is excluded: a stay from the 14th to the 17th takes the nights of the
      // 14th, 15th and 16th. That lets the next guest arrive on the 17th without an overlap.
      if (kalender::DayOf(stay.arrival) <= night && night < kalender::DayOf(stay.departure)) return int(i);
    }
    return -1;
  }

  kalender_testing::HouseDirectory dir_;
  std::string demo_;
  kalender::House house_;
  int year_ = 0;
  formats::DateRecord changeOver_;
};

TEST_F(PlanTest, EveryHalfCellIsColouredExactlyWhenItsNightIsTaken) {
  Png png(Render({}));
  ASSERT_TRUE(png.ok());
  // The cell positions come from the program's own layout for the same number of flats, so the
  // test follows when cells are moved or resized.
  kalender::PlanLayout layout = kalender::LayoutFor(house_.flats());
  int taken = 0, changeOvers = 0;
  for (int flat = 1; flat <= house_.flats(); ++flat) {
    for (int month = 1; month <= 12; ++month) {
      std::chrono::year_month ym = std::chrono::year(year_) / std::chrono::month(unsigned(month));
      // The calendar gives the month's length, so 29 February is tested in leap years.
      unsigned length = unsigned((ym / std::chrono::last).day());
      for (unsigned day = 1; day <= length; ++day) {
        kalender::Day date = kalender::Day(ym / std::chrono::day(day));
        kalender::PlanLayout::Box b = layout.Cell(month, int(day), flat);
        // The middles of the two triangles the diagonal makes.
        Pixel morning = png.At(b.x + b.width * 0.3, b.y + b.height * 0.3);
        // On the diagonal the two shares add up to 1. The first point has 0.6 and lies above it,
        // this one has 1.4 and lies below.
        Pixel evening = png.At(b.x + b.width * 0.7, b.y + b.height * 0.7);
        // The upper left half shows the night that ends on this day, the lower right the one that
        // begins. For 1 January the former belongs to the previous year.
        int before = TakenBy(flat, date - std::chrono::days(1)), after = TakenBy(flat, date);
        std::string where = "flat " + std::to_string(flat) + ", " + kalender::GermanDate(date);
        EXPECT_EQ(morning.Coloured(), before >= 0) << where << " upper left";
        EXPECT_EQ(evening.Coloured(), after >= 0) << where << " lower right";
        // Counts the evening half only; with the morning half as well, a night would be counted
        // twice.
        taken += after >= 0;
        // Two different indices mean one guest leaves and another arrives. The same index on both
        // sides is just a day within a stay.
        if (before >= 0 && after >= 0 && before != after) {
          ++changeOvers;
          EXPECT_TRUE(morning.r != evening.r || morning.b != evening.b) << where << ": one colour for two stays";
        }
      }
    }
  }
  // The demo's nights: 14 + 14 + 7 + 14 + 14, and the three of the added stay.
  EXPECT_EQ(taken, 66);
  // Only Lehmann to Brandt. The count also proves that the colour comparison in the loop was
  // reached at all.
  EXPECT_EQ(changeOvers, 1);
  // Today's column is framed in red over all flats, and only there.
  kalender::PlanLayout::Box today = layout.Cell(3, 5, 1), other = layout.Cell(3, 20, 1);
  // 0.2 points left of the cell is still within the frame's line, but outside the cell's own
  // colour.
  EXPECT_TRUE(png.At(today.x - 0.2, today.y + today.height * 0.5).Red());
  // The same column in the last flat's row, to show that the frame runs all the way down.
  EXPECT_TRUE(png.At(today.x - 0.2, layout.Cell(3, 5, house_.flats()).y + today.height * 0.5).Red());
  EXPECT_FALSE(png.At(other.x - 0.2, other.y + other.height * 0.5).Red());
}

TEST(PlanYearEndTest, StaysAcrossTheYearEndFillTheirNightsOfThisYear) {
  kalender_testing::HouseDirectory dir;
  dir.WriteConfiguration(1, true);
  // One stay begins before the plan's year and the other ends after it, so both must be cut at the
  // edge of the year.
  dir.WriteStays(
      {kalender_testing::Stay("1", "Alt", 1, kalender_testing::Date(30, 12, 2026), kalender_testing::Date(3, 1, 2027)),
       kalender_testing::Stay("2", "Neu", 1, kalender_testing::Date(31, 12, 2027),
                              kalender_testing::Date(2, 1, 2028))});
  std::ostringstream out, err;
  kalender::Environment environment;
  ASSERT_EQ(kalender::RunKalender({"plan", dir.path(), "--jahr", "2027", "--out", dir.File("plan.pdf")}, out, err,
                                  environment),
            kalender::kExitOk)
      << err.str();
  ASSERT_EQ(Shell("pdftoppm -png -singlefile -r 100 " + dir.File("plan.pdf") + " " + dir.File("plan")), 0);
  Png png(dir.File("plan.png"));
  ASSERT_TRUE(png.ok());
  kalender::PlanLayout layout = kalender::LayoutFor(1);
  // 1 January is coloured in both halves because the night of 31 December 2026 ends there. 3
  // January has only the departure, and 31 December only the arrival.
  struct Case {
    int month, day;
    bool morning, evening;
  } cases[] = {{1, 1, true, true},   {1, 2, true, true},     {1, 3, true, false},
               {1, 4, false, false}, {12, 30, false, false}, {12, 31, false, true}};
  for (const Case& c : cases) {
    kalender::PlanLayout::Box b = layout.Cell(c.month, c.day, 1);
    EXPECT_EQ(png.At(b.x + b.width * 0.3, b.y + b.height * 0.3).Coloured(), c.morning) << c.day << "." << c.month;
    EXPECT_EQ(png.At(b.x + b.width * 0.7, b.y + b.height * 0.7).Coloured(), c.evening) << c.day << "." << c.month;
  }
}

TEST_F(PlanTest, NamesOnlyWithIntern) {
  Render({});
  std::string text = Output("pdftotext " + dir_.path() + "/plan.pdf -");
  // The title is checked first: if pdftotext delivered nothing, the search for absent names would
  // succeed without meaning anything.
  EXPECT_NE(text.find("Belegungsplan " + std::to_string(year_)), std::string::npos) << text;
  for (std::string name : {"Albrecht", "Lehmann", "Brandt"}) EXPECT_EQ(text.find(name), std::string::npos) << name;
  Render({"--intern"});
  text = Output("pdftotext " + dir_.path() + "/plan.pdf -");
  // Schäfer and Öztürk also show that umlauts come out of the PDF as readable text.
  for (std::string name : {"Albrecht", "Lehmann", "Brandt", "Schäfer", "Öztürk"})
    EXPECT_NE(text.find(name), std::string::npos) << name << " missing in\n" << text;
}

TEST_F(PlanTest, APdfIsNotWrittenToATerminal) {
  kalender::Environment environment;
  // The terminal is only claimed through the environment, so the test needs no real one.
  environment.outputIsTerminal = true;
  std::ostringstream out, err;
  EXPECT_EQ(kalender::RunKalender({"plan", demo_}, out, err, environment), kalender::kExitUsage);
  EXPECT_NE(err.str().find("--out DATEI.pdf"), std::string::npos) << err.str();
  EXPECT_EQ(kalender::RunKalender({"plan", demo_, "--jahr", "27"}, out, err, environment), kalender::kExitUsage);
}

}  // namespace
