#!/usr/bin/env python3
"""Regenerates the app icons in this folder from the Wispkin mark.

Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and png2icns
(icnsutils). Run from anywhere: python3 native/icons/make-icons.py
"""

import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from wispkin import mark_svg  # noqa: E402

ICO_BITMAP_SIZES = (16, 24, 32, 48, 64, 72, 96, 128)
ICO_PNG_SIZE = 256


def detail_for(size):
    # the finer strokes turn to mush below 32 px, the scale marks below 64 px
    return 0 if size < 32 else 1 if size < 64 else 2


def render_png(size, path):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as svg:
        svg.write(mark_svg(detail_for(size)))
    try:
        subprocess.run(
            ["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png", "-o", path, svg.name],
            check=True,
        )
        # rsvg already writes 8-bit RGBA; the PNG32: round trip only strips metadata
        subprocess.run(["convert", path, "-strip", "-depth", "8", "PNG32:" + path], check=True)
    finally:
        os.unlink(svg.name)


def rgba_pixels(png_path, size):
    raw = subprocess.run(
        ["convert", png_path, "-depth", "8", "rgba:-"], check=True, capture_output=True
    ).stdout
    assert len(raw) == size * size * 4, png_path
    return raw


def icon_bitmap(rgba, size):
    """The classic icon image: info header, BGRA rows bottom-up, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4, 0, 0, 0, 0)
    stride = size * 4
    colour = bytearray()
    for y in reversed(range(size)):
        row = rgba[y * stride : (y + 1) * stride]
        for x in range(size):
            r, g, b, a = row[x * 4 : x * 4 + 4]
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        bits = bytearray(mask_stride)
        for x in range(size):
            if rgba[y * stride + x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def write_ico(path, images):
    """images: list of (size, bytes), smallest first."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        ico_images = []
        for size in ICO_BITMAP_SIZES:
            png = os.path.join(tmp, f"{size}.png")
            render_png(size, png)
            ico_images.append((size, icon_bitmap(rgba_pixels(png, size), size)))
        png256 = os.path.join(tmp, "256.png")
        render_png(ICO_PNG_SIZE, png256)
        with open(png256, "rb") as f:
            ico_images.append((ICO_PNG_SIZE, f.read()))
        write_ico(os.path.join(HERE, "Wispkin-icon.ico"), ico_images)

    render_png(32, os.path.join(HERE, "Wispkin-32.png"))
    render_png(128, os.path.join(HERE, "Wispkin-128.png"))
    render_png(256, os.path.join(HERE, "Wispkin-128@2x.png"))
    subprocess.run(
        ["png2icns", os.path.join(HERE, "icon.icns"),
         os.path.join(HERE, "Wispkin-32.png"), os.path.join(HERE, "Wispkin-128.png"),
         os.path.join(HERE, "Wispkin-128@2x.png")],
        check=True, stdout=subprocess.DEVNULL,
    )


if __name__ == "__main__":
    main()
