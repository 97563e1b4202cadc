// Whole-image reads of the letterhead (2400 × 800, 1 bit), a 1000 × 1000 8-bit photo and an
// 800 × 600 24-bit colour one:
// OpenTiff + ReadTiffRegion of the whole image + release, against libtiff's open + strip loop +
// close, in the same run; and the LZW decoders alone. The counter peak_kb is the most heap one read had in use at a time;
// malloc itself is counted here, so libtiff's own buffers are in it too.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/testing.h"
#include "printing/tiff.h"
#include "printing/xms.h"
#include "toolkit/toolkit.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<int64_t> g_inUse{0}, g_peak{0};

void Count(int64_t delta) {
  const int64_t now = g_inUse += delta;
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  if (p) Count(int64_t(malloc_usable_size(p)));
  return p;
}
void* calloc(size_t n, size_t m) {
  void* p = __libc_calloc(n, m);
  if (p) Count(int64_t(malloc_usable_size(p)));
  return p;
}
void* realloc(void* old, size_t n) {
  const int64_t before = old ? int64_t(malloc_usable_size(old)) : 0;
  void* p = __libc_realloc(old, n);
  if (p) Count(int64_t(malloc_usable_size(p)) - before);
  else if (n == 0) Count(-before);
  return p;
}
void free(void* p) {
  if (p) Count(-int64_t(malloc_usable_size(p)));
  __libc_free(p);
}
}

namespace {

std::string Fixture(const std::string& name) { return std::string(TIFF_FIXTURES) + "/" + name; }

// The small fixtures are named in lower case (".tif"), the program asks for "NAME.TIF": a copy of
// each under the name it is asked for, so that both ways of opening are measured, the file there as
// written and the one found in another letter case.
class AsWrittenCopies {
 public:
  AsWrittenCopies() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tiff-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
  }
  ~AsWrittenCopies() {
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }
  // The stem of a copy of the fixture `file` named `stem` + ".TIF".
  std::string Stem(const std::string& file) {
    const std::string stem = directory_ + "/" + file.substr(0, file.size() - 4);
    std::error_code error;
    std::filesystem::copy_file(Fixture(file), stem + ".TIF", std::filesystem::copy_options::skip_existing, error);
    return stem;
  }

 private:
  std::string directory_;
};

AsWrittenCopies& Copies() {
  static AsWrittenCopies copies;
  return copies;
}

// The peak of the heap above what was in use when the read began.
class PeakMeter {
 public:
  PeakMeter() : start_(g_inUse.load()) { g_peak = start_; }
  int64_t Bytes() const { return g_peak.load() - start_; }

 private:
  int64_t start_;
};

// `stem`: the host path without ".TIF".
void Dobrana(benchmark::State& state, const std::string& stem) {
  pc::testing::ScriptedPc pc;
  toolkit::Toolkit tk(pc.machine);
  printing::XmsAccess xms = printing::XmsInit(pc.machine);
  int64_t peak = 0;
  for (auto _ : state) {
    PeakMeter meter;
    {
      printing::TiffImage image;
      uint16_t x1 = 0, y1 = 0;
      pc::Failure failure;
      const int32_t handle = printing::OpenTiff(tk, stem, image)
                                 ? printing::kTiffFailed
                                 : printing::ReadTiffRegion(tk, xms, x1, y1, printing::kTiffToEnd,
                                                            printing::kTiffToEnd, image, failure);
      if (handle <= 0) {
        state.SkipWithError("no block");
        break;
      }
      benchmark::DoNotOptimize(x1);
      printing::XmsFree(xms, uint16_t(handle));
    }
    peak = std::max(peak, meter.Bytes());
  }
  state.counters["peak_kb"] = double(peak) / 1024;
}

void Libtiff(benchmark::State& state, const std::string& path) {
  TIFFSetWarningHandler(nullptr);
  int64_t peak = 0;
  for (auto _ : state) {
    PeakMeter meter;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) {
      state.SkipWithError("libtiff cannot open the file");
      break;
    }
    const tmsize_t stripSize = TIFFStripSize(tif);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    std::unique_ptr<uint8_t[]> image(new uint8_t[size_t(stripSize) * strips]);
    for (uint32_t s = 0; s < strips; ++s) TIFFReadEncodedStrip(tif, s, image.get() + size_t(s) * size_t(stripSize), stripSize);
    benchmark::DoNotOptimize(image.get());
    image.reset();
    TIFFClose(tif);
    peak = std::max(peak, meter.Bytes());
  }
  state.counters["peak_kb"] = double(peak) / 1024;
}

// The LZW decoders alone, from a file already open and parsed: every strip of the image decoded,
// the reader's row by row, libtiff's whole. Either sets up its table once.
void LzwDecoder(benchmark::State& state, const std::string& file) {
  pc::testing::ScriptedPc pc;
  toolkit::Toolkit tk(pc.machine);
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(Fixture(file).c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
  }
  printing::TiffImage image;
  image.file = printing::TiffFileInMemory(bytes);
  if (printing::ParseTiff(tk, image)) {
    state.SkipWithError("refused");
    return;
  }
  const uint32_t rowsPerStrip = std::min(image.rowsPerStrip, image.length);
  std::vector<uint8_t> row(size_t(image.rowBytes));
  auto lzw = std::make_unique<printing::LzwDecoder>();
  for (auto _ : state) {
    for (uint32_t s = 0; s < image.stripOffsets.size(); ++s) {
      printing::StripReader strip(image.file, image.stripOffsets[s], image.stripByteCounts[s]);
      lzw->Start();
      for (uint32_t y = s * rowsPerStrip; y < std::min(image.length, (s + 1) * rowsPerStrip); ++y)
        if (lzw->DecodeRow(strip, row) != printing::LzwDecoder::Result::Row) state.SkipWithError("corrupt");
      benchmark::DoNotOptimize(lzw->FinishStrip(strip));
    }
    benchmark::DoNotOptimize(row.data());
  }
}

void LibtiffLzw(benchmark::State& state, const std::string& file) {
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(Fixture(file).c_str(), "r");
  if (!tif) {
    state.SkipWithError("libtiff cannot open the file");
    return;
  }
  std::vector<uint8_t> strip(size_t(TIFFStripSize(tif)));
  const uint32_t strips = TIFFNumberOfStrips(tif);
  for (auto _ : state) {
    for (uint32_t s = 0; s < strips; ++s) TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size()));
    benchmark::DoNotOptimize(strip.data());
  }
  TIFFClose(tif);
}

// The benchmark's images, and every LZW fixture of the tests: small strips with many clear codes.
const bool registered = [] {
  std::vector<std::string> files;
  for (const char* file : {"bench-letterhead-none-0", "bench-letterhead-none-8", "bench-letterhead-packbits-0",
                           "bench-letterhead-packbits-8", "bench-letterhead-lzw-0", "bench-letterhead-lzw-8",
                           "bench-photo-lzw-0", "bench-colour-lzw-0", "bench-colour-lzw-8"})
    files.push_back(std::string(file) + ".TIF");
  std::vector<std::string> small;
  for (const auto& entry : std::filesystem::directory_iterator(TIFF_FIXTURES)) {
    const std::string name = entry.path().filename().string();
    if (name.find("-lzw-") != std::string::npos && name.ends_with(".tif")) small.push_back(name);
  }
  std::sort(small.begin(), small.end());
  files.insert(files.end(), small.begin(), small.end());
  for (const std::string& file : files) {
    const std::string name = file.substr(0, file.size() - 4);
    // Dobrana/: the file there as the program names it; libtiff opens the same file.
    const bool asWritten = file.ends_with(".TIF");
    const std::string stem = asWritten ? Fixture(name) : Copies().Stem(file);
    benchmark::RegisterBenchmark(("Dobrana/" + name).c_str(), [stem](benchmark::State& s) { Dobrana(s, stem); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Libtiff/" + name).c_str(),
                                 [stem](benchmark::State& s) { Libtiff(s, stem + ".TIF"); })
        ->Unit(benchmark::kMicrosecond);
    // DobranaOtherCase/: "name.tif" asked for as "name.TIF", found by a search of its directory.
    if (!asWritten)
      benchmark::RegisterBenchmark(("DobranaOtherCase/" + name).c_str(),
                                   [name](benchmark::State& s) { Dobrana(s, Fixture(name)); })
          ->Unit(benchmark::kMicrosecond);
    if (name.find("-lzw-") == std::string::npos) continue;
    benchmark::RegisterBenchmark(("LzwDecoder/" + name).c_str(), [file](benchmark::State& s) { LzwDecoder(s, file); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("LibtiffLzw/" + name).c_str(), [file](benchmark::State& s) { LibtiffLzw(s, file); })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
