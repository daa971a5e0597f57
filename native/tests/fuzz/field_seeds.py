"""Seeds for the fuzz targets whose input is NUL-separated text fields (fuzz_input.h), and
small icon files for fuzz_ico (the app's own is 180 KB, which would slow every run).
Usage: field_seeds.py TARGET CORPUS_DIR"""
import struct
import sys
from pathlib import Path

SEEDS = {
    # status, body, transport error
    "fuzz_api_key_check": [
        ["200", '{"name": "models/gemini-flash-latest", "version": "001"}', ""],
        ["400", '{"error": {"code": 400, "message": "API key not valid. Please pass a valid API key."}}', ""],
        ["403", '{"error": {"message": "\\u202eevil\\u2066x\\u2069\\u0085next\\u0007\\u009b\\ud83d\\ude00"}}', ""],
        ["404", '{"error": {"message": "models/x is not found"}}', ""],
        ["429", '{"error": {"message": "' + "\u00e9" * 160 + '"}}', ""],
        ["", "", "Could not connect: Connection refused\r\n\u202e"],
        ["500", "<html>Internal Server Error</html>", ""],
    ],
    # configured base address, a text for a literal (bytes: not UTF-8)
    "fuzz_service_settings": [
        ["http://127.0.0.1:8089", 'k"e\\y</script>\u2028\u00e9\U0001F41F'],
        ["https://generativelanguage.googleapis.com/", "AIzaSyExample"],
        ["http://localhost:3000/", "\x01\x1f&<>"],
        ["http://[::1]:9/", ""],
        ["http://evil.example", "key"],
        ["http://evil.example\\@127.0.0.1/", "key"],
        ["HTTP://127.0.0.255:80/v1", b"\xed\xb3\xbf\xff not UTF-8"],
    ],
    # fixed-folder policy, variable, argument, channel preference, exe folder, registered...
    "fuzz_webview2_runtime_choice": [
        ["", "", "", "", "C:\\Apps\\Tidewisp",
         "\x08C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\130.0.2849.80",
         "\x05C:\\Users\\u\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\131.0.2903.5\\"],
        ["", "..\\fixed-runtime", "", "", "C:\\Apps\\Tidewisp"],
        ["\\\\", "", "", "", "C:\\Apps"],
        ["", "", "C:runtime", "1", "Z:\\work\\app"],
        ["", "", "", "1", "",
         "\x08EdgeWebView\\Application\\130.0.2849.80", "\x03\\\\server\\share\\133.0.2930.0",
         "\x02\\Program Files\\132.0.2917.0"],
    ],
}


def ico(pictures):
    """An ICO file of (width, picture bytes) entries."""
    data = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for width, picture in pictures:
        data += struct.pack("<BBBBHHII", width % 256, width % 256, 0, 0, 1, 32, len(picture), offset)
        offset += len(picture)
    return data + b"".join(picture for _, picture in pictures)


def bitmap(size):
    """A 32-bit bitmap picture: header with the height doubled, BGRA rows, then the mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4, 0, 0, 0, 0)
    pixels = b"".join(bytes((x * 40, y * 40, 200, 255 if x != y else 0)) for y in range(size) for x in range(size))
    mask = bytes(((size + 31) // 32) * 4 * size)
    return header + pixels + mask


PNG = b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">IIBBBBB", 256, 256, 8, 6, 0, 0, 0)


def main():
    target, corpus = sys.argv[1], Path(sys.argv[2])
    if target == "fuzz_ico":
        for index, pictures in enumerate([[(2, bitmap(2))], [(3, bitmap(3)), (256, PNG)], [(256, PNG)]]):
            (corpus / f"seed{index}.ico").write_bytes(ico(pictures))
        return
    for index, fields in enumerate(SEEDS[target]):
        data = b"\0".join(field if isinstance(field, bytes) else field.encode("utf-8") for field in fields)
        (corpus / f"seed{index}").write_bytes(data)


if __name__ == "__main__":
    main()
