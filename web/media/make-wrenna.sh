#!/usr/bin/env bash
# Renders the persona picture wrennapic.png from its drawing src/wrenna.svg:
# 1616 x 1616, 8-bit RGBA, transparent around the figure. Needs rsvg-convert and ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
rsvg-convert -w 1616 -h 1616 -b none -o "$tmp/wrenna.png" "$here/src/wrenna.svg"
# PNG32: keeps 8 bits per channel and the alpha channel even if ImageMagick is a Q16 build
convert "$tmp/wrenna.png" -strip -define png:compression-level=9 PNG32:"$here/wrennapic.png"
