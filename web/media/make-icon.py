#!/usr/bin/env python3
"""Draws icon.png, the page icon: the Wispkin mark on an opaque peach tile.

Browsers put page icons on any colour, so every pixel is fully opaque.
Needs rsvg-convert and ImageMagick. Run: python3 web/media/make-icon.py
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "native", "icons"))
from wispkin import mark_svg  # noqa: E402

SIZE = 144


def main():
    out = os.path.join(HERE, "icon.png")
    with tempfile.TemporaryDirectory() as tmp:
        svg = os.path.join(tmp, "icon.svg")
        with open(svg, "w") as f:
            f.write(mark_svg(2, backdrop=True))
        rendered = os.path.join(tmp, "icon.png")
        subprocess.run(["rsvg-convert", "-w", str(SIZE), "-h", str(SIZE), "-o", rendered, svg], check=True)
        # flatten onto the tile colour so no edge pixel keeps partial alpha, but keep an RGBA file
        subprocess.run(
            ["convert", rendered, "-background", "#ffe9da", "-alpha", "remove", "-alpha", "on",
             "-strip", "-depth", "8", "PNG32:" + out],
            check=True,
        )


if __name__ == "__main__":
    main()
