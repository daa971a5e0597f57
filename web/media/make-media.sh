#!/usr/bin/env bash
# Regenerates every media file in this folder and the app icons from our own scripts.
# Run by hand when a drawing or the tune changes (a few minutes); the outputs are committed.
# Needs: rsvg-convert (librsvg2-bin), ImageMagick, png2icns (icnsutils), lame,
# and Debian's python3 with python3-numpy and python3-fonttools.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
py=/usr/bin/python3
"$py" "$here/../../native/icons/make-icons.py"
"$py" "$here/make-icon.py"
"$py" "$here/make-logos.py"
bash "$here/make-wrenna.sh"
"$py" "$here/make-cherry.py"
"$py" "$here/make-brooksong.py"
