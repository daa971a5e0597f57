#!/usr/bin/python3
"""Checks the cross-built tidewisp.exe's header and resources against what Windows must read
from the file: image attributes, imports, the icon images and group, the version block and
the manifest. Usage: inspect_exe.py EXE ICO"""
import struct
import sys

import pefile

from checks import check, summary

EXPECTED_MANIFEST = (
    b'<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">  <dependency>  '
    b'<dependentAssembly>  <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" '
    b'version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*" />  '
    b'</dependentAssembly>  </dependency>  </assembly>'
)
# DLLs every supported Windows has and always takes from the system folder (its known DLLs;
# Common Controls through the manifest's side-by-side assembly). Anything else would stop the
# exe from starting (a compiler's run-time, the WebView2 loader) or be looked up in the exe's
# own folder first, where a planted copy would run (bcrypt, WinHTTP): those are loaded at run
# time from the system folder.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "ole32.dll", "oleaut32.dll", "shell32.dll",
    "advapi32.dll", "msvcrt.dll", "comctl32.dll", "shlwapi.dll", "ws2_32.dll",
}
LOOKED_UP_AT_RUN_TIME = {
    b"SetProcessDpiAwarenessContext", b"SetProcessDpiAwareness", b"SetProcessDPIAware",
    b"GetDpiForWindow", b"AdjustWindowRectExForDpi", b"EnableNonClientDpiScaling", b"GetDpiForMonitor",
    b"CreateCoreWebView2EnvironmentWithOptions",
}
# An empty VS_VERSION_INFO with a zeroed fixed part, so a missing block fails field by field.
VERSION_PLACEHOLDER = struct.pack("<HHH", 92, 52, 0) + "VS_VERSION_INFO\0".encode("utf-16-le") + b"\0\0" + bytes(52)
ICON_SIZES = [16, 24, 32, 48, 64, 72, 96, 128, 256]
LANG_EN_US = 1033



def read_ico(path):
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert reserved == 0 and kind == 1, "not an icon file"
    images = []
    for i in range(count):
        w, h, colors, res, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append(data[offset:offset + size])
    return images


def check_icon_image(index, image, size):
    if len(image) < 40:
        check(False, f"icon {index}: an image")
        return
    if size == 256:
        check(image[:8] == b"\x89PNG\r\n\x1a\n", f"icon {index}: a PNG image")
        width, height, depth, color_type = struct.unpack_from(">IIBB", image, 16)
        check((width, height, depth, color_type) == (256, 256, 8, 6), f"icon {index}: 256 x 256 RGBA, 8 bits per channel")
        return
    header = struct.unpack_from("<IiiHHIIiiII", image, 0)
    bi_size, width, height, planes, bits, compression, image_size = header[:7]
    check((bi_size, width, height, planes, bits, compression) == (40, size, size * 2, 1, 32, 0),
          f"icon {index}: 40-byte header, {size} x {size}, height field doubled, 32 bits, uncompressed")
    check(image_size == size * size * 4, f"icon {index}: image size field {image_size}")
    mask_row = ((size + 31) // 32) * 4
    check(len(image) == 40 + size * size * 4 + mask_row * size, f"icon {index}: {len(image)} bytes")


def walk_version_node(data, offset):
    """Returns (end, key, value bytes, children) and checks wLength against the content."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    cursor = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[cursor:cursor + value_bytes]
    cursor = (cursor + value_bytes + 3) & ~3
    children = []
    while cursor < end:
        child_end, *child = walk_version_node(data, cursor)
        children.append(child)
        cursor = (child_end + 3) & ~3
    check(cursor == (end + 3) & ~3 and end <= len(data), f"version node {key!r}: length {length} matches its content")
    return end, key, kind, value, children


def main():
    exe_path, ico_path = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe_path)
    header = pe.OPTIONAL_HEADER

    check(pe.FILE_HEADER.Machine == 0x8664, "machine x86-64")
    check(header.Subsystem == 2, "Windows GUI subsystem")
    check((header.MajorSubsystemVersion, header.MinorSubsystemVersion) == (6, 0), "subsystem version 6.0")
    check(header.DllCharacteristics == 0x8160,
          f"DLL characteristics: dynamic base, high-entropy VA, NX, terminal-server aware (0x{header.DllCharacteristics:04x})")
    check((header.SizeOfStackReserve, header.SizeOfStackCommit) == (1 << 20, 4096), "stack 1 MiB reserved, 4 KiB committed")
    check((header.SizeOfHeapReserve, header.SizeOfHeapCommit) == (1 << 20, 4096), "heap 1 MiB reserved, 4 KiB committed")

    imported = {entry.dll.decode().lower(): entry for entry in pe.DIRECTORY_ENTRY_IMPORT}
    for dll in sorted(imported):
        check(dll in SYSTEM_DLLS or dll.startswith("api-ms-win-"), f"imports system DLLs only ({dll})")
    names = {imp.name for entry in imported.values() for imp in entry.imports if imp.name}
    check(not (names & LOOKED_UP_AT_RUN_TIME), f"optional functions are looked up, not imported ({names & LOOKED_UP_AT_RUN_TIME})")

    resources = {}
    resource_directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resource_directory.entries if resource_directory else []:
        for ident in kind.directory.entries:
            for lang in ident.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                resources[(kind.id, ident.id, lang.id)] = pe.get_data(rva, size)
    expected_keys = {(3, i, LANG_EN_US) for i in range(1, 10)} | {(14, 32512, LANG_EN_US), (16, 1, LANG_EN_US), (24, 1, LANG_EN_US)}
    check(set(resources) == expected_keys, f"resource table: icons 1-9, group 32512, version 1, manifest 1, all 1033 ({sorted(resources)})")

    ico_images = read_ico(ico_path)
    check(len(ico_images) == 9, "the ICO holds nine images")
    for index, size in enumerate(ICON_SIZES, start=1):
        image = resources.get((3, index, LANG_EN_US), b"")
        check(index <= len(ico_images) and image == ico_images[index - 1], f"icon {index} is the ICO's image {index}")
        check_icon_image(index, image, size)

    group = resources.get((14, 32512, LANG_EN_US), b"")
    check(len(group) == 6 + 14 * 9, "icon group: header and nine 14-byte entries")
    if len(group) == 6 + 14 * 9:
        check(struct.unpack_from("<HHH", group, 0) == (0, 1, 9), "icon group header: reserved 0, type 1, count 9")
        for i, size in enumerate(ICON_SIZES):
            w, h, colors, res, planes, bits, length, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            stored = 0 if size == 256 else size
            image = resources.get((3, i + 1, LANG_EN_US), b"")
            check((w, h, colors, res, planes, bits, length, ident) == (stored, stored, 0, 0, 1, 32, len(image), i + 1),
                  f"icon group entry {i + 1}")

    version = resources.get((16, 1, LANG_EN_US), b"")
    if len(version) < 6 + 32 + 52:
        check(False, "a version block")
        version = VERSION_PLACEHOLDER
    end, key, kind, fixed, children = walk_version_node(version, 0)
    check(key == "VS_VERSION_INFO" and end == len(version), "version block: VS_VERSION_INFO spans the resource")
    fields = struct.unpack_from("<13I", fixed)
    check(fields == (0xFEEF04BD, 0x00010000, 0x00000001, 0, 0x00000001, 0, 0x3F, 0, 0x00040004, 1, 0, 0, 0),
          f"fixed version info {tuple(hex(f) for f in fields)}")
    blocks = {child[0]: child for child in children}
    check(list(blocks) == ["StringFileInfo", "VarFileInfo"], f"version blocks {list(blocks)}")
    tables = blocks.get("StringFileInfo", [None] * 4)[3] or []
    check([table[0] for table in tables] == ["000004b0"], "one string table, 000004b0")
    if tables:
        strings = [(s[0], s[2].decode("utf-16-le")) for s in tables[0][3]]
        check(strings == [("ProductVersion", "0.1.0\0"), ("ProductName", "brookfold-chat-app\0"), ("FileVersion", "0.1.0\0")],
              f"version strings {strings}")
    variables = blocks.get("VarFileInfo", [None] * 4)[3] or []
    check([(v[0], v[2]) for v in variables] == [("Translation", struct.pack("<HH", 0x0000, 0x04B0))],
          "Translation 0x0000, 0x04B0")

    check(resources.get((24, 1, LANG_EN_US)) == EXPECTED_MANIFEST, "the one-line manifest, exactly")

    return summary("inspection")


if __name__ == "__main__":
    sys.exit(main())
