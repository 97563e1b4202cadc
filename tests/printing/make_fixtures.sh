#!/usr/bin/env bash
# Makes the TIFF fixtures with the standard TIFF tools: every picture in every compression, in both
# byte orders, as one strip and as many; separate planes, a palette, two directories, and files
# whose tags tiffset changed. Usage: make_fixtures.sh <make_pnm program> <output directory>
set -euo pipefail
make_pnm=$1
out=$2
mkdir -p "$out"
cd "$out"
rm -f ./*.tif ./*.TIF  # old files whose names differ only in letter case would be found instead
"$make_pnm" .

ppm2tiff -c none logo.pbm logo.tif
ppm2tiff -c none grey.pgm grey.tif
ppm2tiff -c none colour.ppm colour.tif
tiffmedian -c none colour.tif palette.tif
ppm2tiff -c none letterhead.pbm letterhead.tif
ppm2tiff -c none photo.pgm photo.tif

# name-compression-order-rows: rows 0 is one strip for the whole image.
for name in logo grey colour grey4 palette; do
  for compression in none packbits lzw; do
    for order in L B; do
      tiffcp -c $compression -$order -r 100000 $name.tif $name-$compression-$order-0.tif
      tiffcp -c $compression -$order -r 7 $name.tif $name-$compression-$order-7.tif
    done
  done
done
for order in L B; do
  tiffcp -c none -$order -p separate -r 100000 colour.tif colour-planar-$order-0.tif
  tiffcp -c none -$order -p separate -r 4 colour.tif colour-planar-$order-4.tif
done

# The benchmark's letterhead, grey photo and colour photo, named as the program names its images.
for compression in none packbits lzw; do
  tiffcp -c $compression -r 100000 letterhead.tif bench-letterhead-$compression-0.TIF
  tiffcp -c $compression -r 8 letterhead.tif bench-letterhead-$compression-8.TIF
done
tiffcp -c lzw -r 100000 photo.tif bench-photo-lzw-0.TIF
ppm2tiff -c none colour-photo.ppm colour-photo.tif
tiffcp -c lzw -r 100000 colour-photo.tif bench-colour-lzw-0.TIF
tiffcp -c lzw -r 8 colour-photo.tif bench-colour-lzw-8.TIF

# Files the reader has to warn about or refuse.
tiffcp -c none logo.tif grey.tif two-directories.tif
tiffcp -c none -r 100000 logo.tif orientation-3.tif
tiffset -s 274 3 orientation-3.tif
tiffcp -c none -r 100000 logo.tif fill-order-2.tif
tiffset -s 266 2 fill-order-2.tif
tiffcp -c none -r 100000 logo.tif no-byte-counts.tif
tiffset -u 279 no-byte-counts.tif 2>/dev/null  # libtiff warns about the missing tag it was told to drop
touch stamp
