"""Prints, as JSON, what check-out.mjs needs to know about font files.

Usage: font_facts.py FILE... -> {"FILE": {"flavor", "cmap", "axes"}, ...}
`cmap` is the sorted list of mapped code points, `axes` the variation axes
as [tag, min, default, max]. A file fontTools cannot read gets {"error": text}.
"""

import json
import sys

from fontTools.ttLib import TTFont


def facts(path):
    try:
        font = TTFont(path, lazy=True)
        axes = [[a.axisTag, a.minValue, a.defaultValue, a.maxValue] for a in font["fvar"].axes] if "fvar" in font else []
        return {
            "flavor": font.flavor,
            "cmap": sorted(font.getBestCmap() or {}),
            "axes": axes,
        }
    except Exception as error:  # any unreadable file is a finding, not a crash
        return {"error": "%s: %s" % (type(error).__name__, error)}


if __name__ == "__main__":
    json.dump({path: facts(path) for path in sys.argv[1:]}, sys.stdout)
