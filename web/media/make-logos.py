#!/usr/bin/python3
"""Writes the two logo pictures, quarn.svg and skelda.svg, as plain black paths.

The letters are Inter ExtraBold outlines (from the inter-ui npm package the
front end already installs), traced once into path data with fontTools so the
SVGs carry no font. Run with Debian's python3 (python3-fonttools, python3-brotli):
    python3 web/media/make-logos.py
"""

import os

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = os.path.join(HERE, "..", "..", "node_modules", "inter-ui", "Inter (web)", "Inter-ExtraBold.woff2")


class RoundingPen(SVGPathPen):
    """Whole-unit coordinates keep the files small; at logo sizes nobody sees the difference."""

    def __init__(self, glyph_set):
        super().__init__(glyph_set, ntos=lambda v: "%d" % round(v))


def text_path(font, text, x, baseline, cap_height_px, tracking=0.0):
    """Path data for `text` with its baseline at `baseline`, scaled so capitals are cap_height_px tall."""
    glyph_set = font.getGlyphSet()
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    scale = cap_height_px / font["OS/2"].sCapHeight
    pen = RoundingPen(glyph_set)
    cursor = x
    for ch in text:
        name = cmap[ord(ch)]
        # font units are y-up; SVG is y-down
        glyph_set[name].draw(TransformPen(pen, (scale, 0, 0, -scale, cursor, baseline)))
        cursor += (hmtx[name][0] + tracking) * scale
    return pen.getCommands(), cursor


def write(name, view_w, view_h, paths):
    body = "".join(f'<path fill="#000" d="{d}"/>' for d in paths)
    svg = (
        f'<svg xmlns="http://www.w3.org/2000/svg" fill="none" viewBox="0 0 {view_w} {view_h}">'
        f"{body}</svg>\n"
    )
    with open(os.path.join(HERE, name), "w") as f:
        f.write(svg)


def main():
    font = TTFont(FONT)

    # quarn: a brook of three ripples, then the word
    ripples = "".join(
        f"M2 {y}C14 {y-8} 24 {y-8} 36 {y}S58 {y+8} 70 {y}V{y+9}C58 {y+17} 48 {y+17} 36 {y+9}"
        f"S14 {y+1} 2 {y+9}Z"
        for y in (12, 30, 48)
    )
    word, _ = text_path(font, "quarn", 80, 57.5, 73, tracking=-30)
    write("quarn.svg", 394, 80, [ripples, word])

    # skelda: a triangular mark with a triangular window, then the word, as one path
    mark = "M0 60L34 2L68 60ZM34 26L18 52H50Z"
    word, _ = text_path(font, "skelda", 82, 52, 46, tracking=-20)
    write("skelda.svg", 283, 64, [mark + word])


if __name__ == "__main__":
    main()
