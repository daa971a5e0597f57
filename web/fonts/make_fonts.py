"""Cuts the Inter variable font into the WOFF2 subsets the stylesheet declares.

Reads every `__Inter_aaf875` @font-face of web/styles/site.css and writes the file
its url() names into this folder, holding exactly the characters of its
unicode-range, so the files can never drift from the ranges the page asks for.
The weight axis stays (100 to 900). Run through make-fonts.sh; the outputs are
committed, so a normal build never needs fontTools.
"""

import io
import os
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
STYLESHEET = os.path.join(REPO, "web", "styles", "site.css")
SOURCE = os.path.join(REPO, "node_modules", "inter-ui", "Inter (web)", "Inter-roman.var.woff2")

FACE = re.compile(r"@font-face\{([^}]*)\}")


def declared_faces(css):
    """(file name, unicode-range text) of each Inter face, in stylesheet order."""
    faces = []
    for body in FACE.findall(css):
        if "font-family:__Inter_aaf875;" not in body:
            continue
        url = re.search(r"src:url\(/_quarn/static/media/([^)]+)\)", body)
        ranges = re.search(r"unicode-range:([^;}]+)", body)
        if not url or not ranges:
            sys.exit("make_fonts: face without url() or unicode-range: " + body)
        faces.append((url.group(1), ranges.group(1)))
    return faces


def codepoints(range_text):
    """Expands a CSS unicode-range list ("u+0301,u+0400-045f,u+1f??") to a set."""
    points = set()
    for item in range_text.split(","):
        item = item.strip().lower()
        if not item.startswith("u+"):
            raise ValueError("not a unicode range: " + item)
        item = item[2:]
        if "?" in item:
            low, high = int(item.replace("?", "0"), 16), int(item.replace("?", "f"), 16)
        elif "-" in item:
            low, high = (int(part, 16) for part in item.split("-"))
        else:
            low = high = int(item, 16)
        points.update(range(low, high + 1))
    return points


def cut(source_bytes, points, target):
    # Keep the source's head timestamp so a re-run gives the same bytes.
    font = TTFont(io.BytesIO(source_bytes), recalcTimestamp=False)
    options = subset.Options()
    options.flavor = "woff2"
    options.name_IDs = ["*"]  # keep the copyright and licence records with the font
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(points))
    subsetter.subset(font)
    font.flavor = "woff2"
    font.save(target)


def main():
    with open(STYLESHEET, encoding="utf-8") as handle:
        faces = declared_faces(handle.read())
    if len(faces) != 7:
        sys.exit("make_fonts: expected 7 Inter faces in the stylesheet, found %d" % len(faces))
    with open(SOURCE, "rb") as handle:
        source_bytes = handle.read()
    for name, range_text in faces:
        target = os.path.join(HERE, name)
        cut(source_bytes, codepoints(range_text), target)
        print("%s  %6d bytes  %s" % (name, os.path.getsize(target), range_text))


if __name__ == "__main__":
    main()
