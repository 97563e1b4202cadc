/*
 * Draws the marks of a Page with cairo: dot images as 1-bit masks, text as glyphs set cell by
 * cell. DrawSheet is the shared routine; WritePdf runs it once per sheet on a PDF surface, and
 * RenderSheet runs it on a pixel surface scaled and shifted to a View. Positions arrive in printer
 * units relative to the printer's origin and are turned into points from the sheet's corner. The
 * font is created and measured at first use and then shared by all text. The PNG functions store
 * and load the grey images.
 */
#include "tools/pdf/drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <bit>

#include "formats/cp437.h"

namespace pdf {
namespace {

// 10800 / 72 gives 150 units per point, so a line of 1800 units is 12 points high.
constexpr double kUnitsPerPoint = double(kUnitsPerInch) / 72.0;
constexpr char kFontFamily[] = "DejaVu Sans Mono";

double Points(Units u) { return double(u) / kUnitsPerPoint; }
// Marks are relative to the printer's origin, so the unprinted edge is added: x = 0 lies 9 points
// from the left edge of the sheet, y = 0 lies 24 points below its top.
double SheetX(Units x) { return Points(x + kLeftEdge); }
double SheetY(Units y) { return Points(y + kTopEdge); }

// The four faces of the font, and its shape at size 1: the advance of a character, the height
// above and below the baseline.
struct Font {
  std::array<cairo_font_face_t*, 4> faces{};  // regular, bold, italic, bold italic
  // These shapes stay in force when the font cannot be measured, which keeps the divisions in
  // DrawText away from zero.
  double advance = 0.6;
  double ascent = 0.9;
  double descent = 0.25;

  Font() {
    // Bit 0 of the index means bold and bit 1 italic; DrawText builds its index the same way.
    for (int i = 0; i < 4; ++i) {
      faces[size_t(i)] = cairo_toy_font_face_create(kFontFamily, (i & 2) ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                                                    (i & 1) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    // The one-pixel surface only provides a context for measuring; nothing is drawn on it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, faces[0]);
    // Metrics may be rounded to whole pixels, so they are taken at size 1000 and divided down,
    // which makes the error small.
    cairo_set_font_size(cr, 1000);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t m;
    cairo_text_extents(cr, "M", &m);
    if (m.x_advance > 0 && font.ascent + font.descent > 0) {
      advance = m.x_advance / 1000;
      ascent = font.ascent / 1000;
      descent = font.descent / 1000;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  ~Font() {
    for (auto* face : faces) cairo_font_face_destroy(face);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

const Font& TheFont() {
  static const Font font;
  return font;
}

void DrawText(cairo_t* cr, const TextRun& run) {
  const Font& font = TheFont();
  // A cell of a normal line is 1/6 inch high, the whole body of the font: box characters of
  // lines at 6 per inch meet.
  double cellHeight = Points(kLineUnits) * run.style.heightScale;
  double top = SheetY(run.y);
  // Raised and lowered characters are two thirds of the cell high. In a 12-point cell both are 8
  // points; a superscript starts at the top, a subscript 4 points lower, so it ends at the bottom
  // of the cell.
  if (run.style.script != Script::kNormal) {
    if (run.style.script == Script::kSub) top += cellHeight / 3;
    cellHeight = cellHeight * 2 / 3;
  }
  // Height and width are scaled apart: the font's body fills the cell's height and its advance
  // fills the cell's width. With an advance of 0.6, a cell of 1080 units (7.2 points) gives a
  // horizontal size of 12. Condensed, double-width and double-height text need no other treatment.
  double sizeY = cellHeight / (font.ascent + font.descent);
  double sizeX = Points(run.width) / font.advance;
  double baseline = top + font.ascent * sizeY;

  cairo_set_font_face(cr, font.faces[size_t((run.style.bold ? 1 : 0) + (run.style.italic ? 2 : 0))]);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, sizeX, sizeY);
  cairo_set_font_matrix(cr, &matrix);

  std::string utf8;
  for (char c : run.cp437) formats::AppendUtf8(utf8, formats::Cp437ToUnicode(uint8_t(c)));
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  double x = SheetX(run.x);
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_text_to_glyphs(scaled, x, baseline, utf8.data(), int(utf8.size()), &glyphs, &glyphCount,
                                       &clusters, &clusterCount, &flags) == CAIRO_STATUS_SUCCESS) {
    // Every character stands in its own cell, wherever the font would have put it.
    if (size_t(glyphCount) == run.cp437.size()) {
      // The index of a glyph is the index of its cell only when there is one glyph per character;
      // with another count the font's own positions stay.
      for (int i = 0; i < glyphCount; ++i) glyphs[i].x = x + Points(run.advance) * i;
    }
    // The UTF-8 text and clusters go along with the glyphs, so that the text of the PDF can be
    // searched and copied.
    cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs, glyphCount, clusters, clusterCount, flags);
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
  }
  if (run.style.underline) {
    double thickness = cellHeight / 18;
    // The last character counts with its cell width instead of its advance, so added space after
    // the run is not underlined.
    double length = Points(run.advance) * double(run.cp437.size() - 1) + Points(run.width);
    cairo_rectangle(cr, x, baseline + font.descent * sizeY * 0.45, length, thickness);
    cairo_fill(cr);
  }
}

// cairo's 1-bit images hold the first pixel of each 32-bit word in its low bit on this machine
// order; ours hold it in bit 7 of the first byte.
void DrawImage(cairo_t* cr, const DotImage& image) {
  if (image.width <= 0 || image.height <= 0) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, image.width, image.height);
  // cairo answers a size it cannot provide with an error surface, which still has to be destroyed;
  // the image is then left out.
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  // cairo requires a flush before the pixels are touched directly and a mark_dirty afterwards.
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  for (int row = 0; row < image.height; ++row) {
    auto* words = reinterpret_cast<uint32_t*>(data + size_t(row) * size_t(stride));
    const uint8_t* dots = &image.dots[size_t(row) * image.Stride()];
    // Each pass fills one 32-bit word; positions past the width in the last word stay 0.
    for (int column = 0; column < image.width; column += 32) {
      uint32_t word = 0;
      for (int bit = 0; bit < 32 && column + bit < image.width; ++bit) {
        int c = column + bit;
        // Column 9 is read from bit 6 of byte 1 and goes to bit 9 of the word on a little-endian
        // machine, or to the tenth bit from the top on a big-endian one.
        if ((dots[size_t(c / 8)] >> (7 - c % 8)) & 1) {
          word |= std::endian::native == std::endian::little ? (1u << bit) : (0x80000000u >> bit);
        }
      }
      words[column / 32] = word;
    }
  }
  cairo_surface_mark_dirty(mask);
  cairo_save(cr);
  cairo_translate(cr, SheetX(image.x), SheetY(image.y));
  // From here one mask pixel is one printer dot: 180 by 150 units become 1.2 by 1 points.
  cairo_scale(cr, Points(image.dotWidth), Points(image.dotHeight));
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
  // Without this filter the dots would be smoothed into each other when scaled.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // The current source colour, black from DrawSheet, is painted through the set dots only; unset
  // dots leave what lies beneath them visible.
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

// A false from the sink becomes a write error that stays with the surface, where WritePdf finds it
// at the end.
cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  const auto* sink = static_cast<const ByteSink*>(closure);
  return (*sink)(std::string_view(reinterpret_cast<const char*>(data), length)) ? CAIRO_STATUS_SUCCESS
                                                                             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

void DrawSheet(cairo_t* cr, const Page& sheet) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const DotImage& image : sheet.images) DrawImage(cr, image);
  for (const TextRun& run : sheet.text) DrawText(cr, run);
  cairo_restore(cr);
}

bool WritePdf(const std::vector<Page>& sheets, const ByteSink& write) {
  // cairo wants a plain void pointer, hence the const_cast; WriteToSink turns it back into a const
  // sink. The sink must live until the surface is finished, which happens inside this function.
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(WriteToSink, const_cast<ByteSink*>(&write), kSheetWidthPoints, kSheetHeightPoints);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "dobrana-pdf");
  cairo_t* cr = cairo_create(surface);
  for (const Page& sheet : sheets) {
    DrawSheet(cr, sheet);
    // Ends the page even when the sheet carries no marks, so blank sheets keep their place in the
    // document.
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing sends the rest of the document through the sink, so the status must be read after it
  // to cover the last writes.
  cairo_surface_finish(surface);
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

View WholeSheet(double dotsPerInch) {
  View view;
  view.dotsPerInchX = view.dotsPerInchY = dotsPerInch;
  // Rounded to the nearest pixel: at 100 dots per inch A4 becomes 827 by 1169. The View's default
  // corner is already that of the sheet.
  view.width = int(kSheetWidthPoints / 72.0 * dotsPerInch + 0.5);
  view.height = int(kSheetHeightPoints / 72.0 * dotsPerInch + 0.5);
  return view;
}

GrayImage RenderSheet(const Page& sheet, const View& view) {
  GrayImage out;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.width, view.height);
  // On failure the caller gets an image of 0 by 0 pixels.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return out;
  }
  cairo_t* cr = cairo_create(surface);
  // A new surface is all zero, which is black here, so the paper has to be painted first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Glyph outlines unhinted, so that a character looks the same at every place and scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // Scaling comes before shifting, so the shift is given in points like the drawing itself. For a
  // whole sheet SheetX and SheetY of the corner are 0 and nothing moves.
  cairo_scale(cr, view.dotsPerInchX / 72.0, view.dotsPerInchY / 72.0);
  cairo_translate(cr, -SheetX(view.left), -SheetY(view.top));
  DrawSheet(cr, sheet);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  out.width = view.width;
  out.height = view.height;
  out.pixels.resize(size_t(view.width) * size_t(view.height));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < view.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    // Only black is drawn on white, so the three colour channels are equal and the lowest byte
    // serves as the grey value.
    for (int x = 0; x < view.width; ++x) out.pixels[size_t(y) * size_t(view.width) + size_t(x)] = uint8_t(row[x] & 0xFF);
  }
  cairo_surface_destroy(surface);
  return out;
}

bool WritePng(const GrayImage& image, const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < image.width; ++x) {
      uint32_t g = image.At(x, y);
      // The grey value goes into all three channels: 0x80 becomes 0x808080.
      row[x] = g << 16 | g << 8 | g;
    }
  }
  cairo_surface_mark_dirty(surface);
  bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

std::optional<GrayImage> ReadPng(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  GrayImage image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    // One channel is enough for pictures written by WritePng, whose channels are equal.
    for (int x = 0; x < image.width; ++x) image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = uint8_t(row[x] & 0xFF);
  }
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace pdf
