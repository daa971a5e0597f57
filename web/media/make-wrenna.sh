#!/usr/bin/env bash
# Renders the persona pictures from their drawing src/wrenna.svg, 8-bit RGBA, transparent around
# the figure: wrennapic.png at 1616 x 1616, and wrennapic-400.png at 400 x 400, the size the
# default window shows it at, so that a window that small needs no scaled-down copy of the large
# one. Needs rsvg-convert and ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for size in 1616 400; do
    name=wrennapic.png
    [ "$size" = 1616 ] || name="wrennapic-$size.png"
    rsvg-convert -w "$size" -h "$size" -b none -o "$tmp/wrenna.png" "$here/src/wrenna.svg"
    # PNG32: keeps 8 bits per channel and the alpha channel even if ImageMagick is a Q16 build
    convert "$tmp/wrenna.png" -strip -define png:compression-level=9 PNG32:"$here/$name"
done
