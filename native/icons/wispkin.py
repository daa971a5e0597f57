"""The Wispkin mark as SVG text: a salmon whose tail trails off into a wisp.

`mark_svg(detail)` returns the drawing on a transparent 256 x 256 canvas;
small sizes ask for less detail so the silhouette stays readable at 16 px.
`mark_svg(detail, backdrop=True)` paints it on an opaque rounded tile.
"""

ORANGE = "#ff7a45"
ORANGE_DEEP = "#f0582c"
PEACH = "#ffd0b0"
PEACH_LIGHT = "#ffe6d4"
OUTLINE = "#6e2614"

# Body: head to the right, back arching over, tail curling up-left as a flame.
BODY = (
    "M 230 138 "
    "C 230 98 196 66 150 64 "
    "C 112 62 84 78 62 98 "
    "C 42 80 32 50 58 22 "
    "C 22 40 8 84 26 120 "
    "C 14 136 12 160 20 184 "
    "C 34 170 50 160 66 158 "
    "C 90 186 122 200 158 198 "
    "C 200 196 230 174 230 138 Z"
)
BELLY = (
    "M 222 150 "
    "C 212 178 184 192 154 190 "
    "C 120 188 94 174 76 156 "
    "C 110 166 150 168 186 158 "
    "C 200 154 212 150 222 150 Z"
)
WISP_INNER = (
    "M 60 104 C 46 88 42 66 50 46 C 32 66 30 96 42 116 Z"
)
FIN = "M 134 66 C 142 46 160 34 182 32 C 174 46 172 58 176 70 Z"


def mark_svg(detail=2, backdrop=False, size=256):
    outline = {0: 14, 1: 11, 2: 8}[detail]
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        'viewBox="0 0 256 256">',
        "<defs>",
        '<linearGradient id="body" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="{ORANGE}"/>'
        f'<stop offset="1" stop-color="{ORANGE_DEEP}"/></linearGradient>',
        '<radialGradient id="tile" cx="0.35" cy="0.3" r="0.9">'
        '<stop offset="0" stop-color="#fff6ee"/>'
        '<stop offset="1" stop-color="#ffd9c2"/></radialGradient>',
        "</defs>",
    ]
    if backdrop:
        parts.append('<rect width="256" height="256" fill="url(#tile)"/>')
        parts.append('<g transform="translate(24 28) scale(0.82)">')
    else:
        parts.append('<g transform="translate(0 14)">')
    stroke = f'stroke="{OUTLINE}" stroke-width="{outline}" stroke-linejoin="round"'
    if detail >= 1:
        parts.append(f'<path d="{FIN}" fill="{ORANGE_DEEP}" {stroke}/>')
    parts.append(f'<path d="{BODY}" fill="url(#body)" {stroke}/>')
    parts.append(f'<path d="{BELLY}" fill="{PEACH}"/>')
    if detail >= 1:
        parts.append(f'<path d="{WISP_INNER}" fill="{PEACH}" opacity="0.9"/>')
    if detail >= 2:
        # scale marks on the back, a gill line and a cheek blush
        for x, y in ((112, 96), (136, 90), (124, 116), (148, 112)):
            parts.append(
                f'<path d="M {x-9} {y+4} Q {x} {y-8} {x+9} {y+4}" fill="none" '
                f'stroke="{PEACH_LIGHT}" stroke-width="5" stroke-linecap="round" opacity="0.8"/>'
            )
        parts.append(
            f'<path d="M 176 96 Q 166 124 178 150" fill="none" stroke="{OUTLINE}" '
            'stroke-width="6" stroke-linecap="round" opacity="0.55"/>'
        )
        parts.append('<ellipse cx="204" cy="150" rx="11" ry="7" fill="#ff9f8a" opacity="0.8"/>')
    eye_r, eye_x = {0: (24, 188), 1: (19, 194), 2: (15, 198)}[detail]
    parts.append(f'<circle cx="{eye_x}" cy="118" r="{eye_r}" fill="{OUTLINE}"/>')
    if detail >= 1:
        parts.append(f'<circle cx="{eye_x+eye_r*0.3:.1f}" cy="{118-eye_r*0.35:.1f}" r="{eye_r*0.38:.1f}" fill="#fff"/>')
    if detail >= 2:
        # embers the wisp leaves behind
        parts.append(f'<circle cx="86" cy="30" r="8" fill="{PEACH}" stroke="{OUTLINE}" stroke-width="4"/>')
        parts.append(f'<circle cx="104" cy="12" r="5" fill="{PEACH}" stroke="{OUTLINE}" stroke-width="3"/>')
    if detail >= 2:
        parts.append(f'<circle cx="192" cy="126" r="3" fill="#fff" opacity="0.8"/>')
    parts.append("</g></svg>")
    return "\n".join(parts) + "\n"


if __name__ == "__main__":
    import sys

    detail = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    backdrop = len(sys.argv) > 2 and sys.argv[2] == "tile"
    sys.stdout.write(mark_svg(detail, backdrop))
