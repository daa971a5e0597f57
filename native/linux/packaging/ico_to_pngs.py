#!/usr/bin/python3
"""Writes every image of an ICO file as a PNG into a hicolor icon tree, so the desktop gets
the application icon at each size Windows gets it: OUT_DIR/{W}x{H}/apps/NAME.png. Images stored
as PNG are copied; 32-bit bitmaps are converted (their alpha channel is kept).
Usage: ico_to_pngs.py ICO OUT_DIR NAME"""
import struct
import sys
import zlib
from pathlib import Path

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def rgba_png(width, height, rows):
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return PNG_SIGNATURE + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(raw, 9)) + \
        png_chunk(b"IEND", b"")


def bitmap_to_png(image):
    header_size, width, double_height, _, bits, compression = struct.unpack_from("<IiiHHI", image)
    height = double_height // 2
    if bits != 32 or compression != 0 or width <= 0 or height <= 0:
        raise ValueError(f"only uncompressed 32-bit images are supported ({bits} bits, compression {compression})")
    stride = width * 4
    pixels = image[header_size:header_size + stride * height]
    if len(pixels) != stride * height:
        raise ValueError("image data is truncated")
    rows = []
    for y in reversed(range(height)):  # bottom row first in the file
        row = bytearray(pixels[y * stride:(y + 1) * stride])
        row[0::4], row[2::4] = row[2::4], row[0::4]  # BGRA -> RGBA
        rows.append(bytes(row))
    return width, height, rgba_png(width, height, rows)


def main():
    ico, out_dir, name = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    data = ico.read_bytes()
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if reserved != 0 or kind != 1 or count == 0:
        sys.exit(f"{ico}: not an icon file")
    for index in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * index + 8)
        image = data[offset:offset + size]
        if image.startswith(PNG_SIGNATURE):
            width, height = struct.unpack_from(">II", image, 16)
            png = image
        else:
            width, height, png = bitmap_to_png(image)
        target = out_dir / f"{width}x{height}" / "apps" / f"{name}.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(png)


if __name__ == "__main__":
    main()
