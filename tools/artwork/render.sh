#!/usr/bin/env bash
# Regenerates the program's pictures in resources/Grafics (and the toolbar pictures that the help
# pages show) from the SVG sources in this folder. A developer step: the build only copies the
# results, so it never needs these tools.
#
# Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick 6 (Debian: imagemagick).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/resources/Grafics"
help="$root/resources/Help"

command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: apt-get install librsvg2-bin" >&2; exit 1; }
# Call ImageMagick by its versioned name so that no other 'convert' on the PATH is picked up.
im=""
for c in convert-im6.q16 convert-im6 magick; do
  if command -v "$c" >/dev/null; then im="$c"; break; fi
done
[ -n "$im" ] || { echo "ImageMagick missing: apt-get install imagemagick" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

svg() { rsvg-convert -w "$2" -h "$3" "$here/$1.svg" -o "$4"; }
# Drops ancillary chunks (time stamps) so that a rerun gives the same bytes.
png() { "$im" "$1" -strip -define png:exclude-chunks=date,time "PNG32:$2"; }

# Toolbar pictures: 24 x 24 and 48 x 48 (@2x), with transparency.
for name in New Open Save Print Import Export UsrProgs; do
  svg "$name" 24 24 "$tmp/$name.png";    png "$tmp/$name.png"    "$out/$name.png"
  svg "$name" 48 48 "$tmp/$name@2x.png"; png "$tmp/$name@2x.png" "$out/$name@2x.png"
done

# Window icon: 256, 48, 32 and 16 pixels in one file; the 16-pixel picture has its own drawing.
svg Main 256 256 "$tmp/m256.png"
svg Main 48 48 "$tmp/m48.png"
svg Main 32 32 "$tmp/m32.png"
svg Main16 16 16 "$tmp/m16.png"
"$im" "$tmp/m256.png" "$tmp/m48.png" "$tmp/m32.png" "$tmp/m16.png" "$out/Main.ico"

# Link cursor, 32 x 32; hotspot at the tip of the index finger, pixel (12, 1).
svg Finger 32 32 "$tmp/finger.png"
"$im" "$tmp/finger.png" "$out/Finger.ico"

# Header strip of the data windows.
svg Head 600 60 "$tmp/head.png"
png "$tmp/head.png" "$out/Head.png"

# Logo of Manufacturer=0: anti-aliased against white, transparent where the drawing is nearly empty.
svg Logo_0 160 50 "$tmp/logo.png"
"$im" "$tmp/logo.png" -background white -alpha remove -alpha off "$tmp/logo_rgb.png"
"$im" "$tmp/logo.png" -alpha extract -threshold 12% "$tmp/logo_mask.png"
"$im" "$tmp/logo_rgb.png" "$tmp/logo_mask.png" -compose CopyOpacity -composite -strip "GIF:$out/Logo_0.gif"

# About window picture.
svg Lab 240 180 "$tmp/lab.png"
"$im" "$tmp/lab.png" -background white -alpha remove -strip -sampling-factor 1x1 -quality 92 "JPEG:$out/Lab.jpg"

# The help pages show the toolbar pictures; each help set keeps its own copies.
for set in KelvraHlp_d MirelcatHlp_d; do
  if [ -d "$help/$set" ]; then
    mkdir -p "$help/$set/bilder"
    for name in New Open Save Print Import Export UsrProgs; do
      cp "$out/$name.png" "$help/$set/bilder/$name.png"
    done
  fi
done

ls -l "$out"
