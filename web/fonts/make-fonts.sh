#!/usr/bin/env bash
# Regenerates the seven committed Inter subsets (web/fonts/*.woff2) from the
# inter-ui package. Needs npm packages installed and Debian's python3-fonttools
# and python3-brotli; a python3 earlier on PATH may lack them, so pick one that works.
set -euo pipefail
cd "$(dirname "$0")"
for python in python3 /usr/bin/python3; do
    if "$python" -c 'import fontTools, brotli' 2>/dev/null; then
        exec "$python" make_fonts.py
    fi
done
echo "make-fonts: no python3 with fontTools and brotli (apt-get install python3-fonttools python3-brotli)" >&2
exit 1
