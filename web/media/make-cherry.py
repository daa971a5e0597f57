#!/usr/bin/env python3
"""Makes cherry.gif, the looping background: petals drifting past a blossoming branch.

540 x 304, 62 frames of 30 ms, looping forever. Every petal rides a straight lane
and moves exactly one petal spacing per cycle, and everything about a petal's look
is a function of where it is on its lane and of the cycle phase, so frame 62 runs
into frame 1 without a seam.

Needs rsvg-convert and ImageMagick; takes about half a minute.
Run: python3 web/media/make-cherry.py
"""

import math
import os
import random
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 540, 304
FRAMES = 62
DELAY_CS = 3  # GIF delays are in hundredths of a second: 30 ms

BACKDROP = f"""<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">
<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#8fc3ea"/>
    <stop offset="0.55" stop-color="#c9dff2"/>
    <stop offset="1" stop-color="#ffdfe4"/>
  </linearGradient>
  <radialGradient id="sun" cx="0.78" cy="0.3" r="0.5">
    <stop offset="0" stop-color="#fff8e8" stop-opacity="0.95"/>
    <stop offset="0.25" stop-color="#fff2dc" stop-opacity="0.45"/>
    <stop offset="1" stop-color="#fff2dc" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="farHill" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#d6c2e4"/><stop offset="1" stop-color="#eed5e6"/>
  </linearGradient>
  <linearGradient id="nearHill" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#b9d8b0"/><stop offset="1" stop-color="#d7e8c6"/>
  </linearGradient>
  <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="6"/></filter>
  <filter id="haze" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="2"/></filter>
  <radialGradient id="bloom" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#fff3f6"/><stop offset="0.7" stop-color="#ffc3d3"/><stop offset="1" stop-color="#f7a1bb"/>
  </radialGradient>
  <g id="flower">
    <g fill="url(#bloom)" stroke="#e9879f" stroke-width="0.6">
      <path d="M0 0 C -4 -4 -4 -9 -1.2 -10.5 L 0 -9 L 1.2 -10.5 C 4 -9 4 -4 0 0 Z"/>
      <path d="M0 0 C -4 -4 -4 -9 -1.2 -10.5 L 0 -9 L 1.2 -10.5 C 4 -9 4 -4 0 0 Z" transform="rotate(72)"/>
      <path d="M0 0 C -4 -4 -4 -9 -1.2 -10.5 L 0 -9 L 1.2 -10.5 C 4 -9 4 -4 0 0 Z" transform="rotate(144)"/>
      <path d="M0 0 C -4 -4 -4 -9 -1.2 -10.5 L 0 -9 L 1.2 -10.5 C 4 -9 4 -4 0 0 Z" transform="rotate(216)"/>
      <path d="M0 0 C -4 -4 -4 -9 -1.2 -10.5 L 0 -9 L 1.2 -10.5 C 4 -9 4 -4 0 0 Z" transform="rotate(288)"/>
    </g>
    <circle r="2.2" fill="#f06b8e"/>
    <g fill="#c2365e"><circle cx="0" cy="-3.4" r="0.8"/><circle cx="3.2" cy="-1" r="0.8"/><circle cx="2" cy="2.8" r="0.8"/><circle cx="-2" cy="2.8" r="0.8"/><circle cx="-3.2" cy="-1" r="0.8"/></g>
  </g>
  <g id="bud"><ellipse rx="3" ry="4.2" fill="#f58fab" stroke="#d86586" stroke-width="0.6"/></g>
</defs>
<rect width="{W}" height="{H}" fill="url(#sky)"/>
<rect width="{W}" height="{H}" fill="url(#sun)"/>
<g fill="#ffffff" opacity="0.7" filter="url(#soft)">
  <ellipse cx="120" cy="70" rx="70" ry="14"/><ellipse cx="170" cy="62" rx="40" ry="12"/>
  <ellipse cx="330" cy="110" rx="90" ry="12"/><ellipse cx="470" cy="60" rx="50" ry="10"/>
</g>
<path d="M0 232 C 60 206 120 200 180 214 C 240 228 290 204 350 196 C 420 188 480 206 540 218 V 304 H 0 Z" fill="url(#farHill)" filter="url(#haze)"/>
<path d="M0 262 C 80 246 150 250 230 262 C 310 274 380 252 450 248 C 490 246 520 250 540 254 V 304 H 0 Z" fill="url(#nearHill)"/>
{{trees}}
{{branches}}
</svg>
"""


def far_trees(rng):
    """Small blossoming trees on the far hills, soft pink puffs on thin trunks."""
    out = []
    for x in (30, 70, 138, 205, 300, 372, 420, 500):
        base = 250 + rng.uniform(-6, 6)
        h = rng.uniform(18, 26)
        out.append(f'<path d="M{x} {base} L{x} {base - h * 0.6}" stroke="#9a7a82" stroke-width="2"/>')
        for _ in range(5):
            dx, dy = rng.uniform(-9, 9), rng.uniform(-h, -h * 0.5)
            r = rng.uniform(5, 8)
            out.append(f'<circle cx="{x + dx:.1f}" cy="{base + dy:.1f}" r="{r:.1f}" fill="#f7c6d5" opacity="0.9"/>')
    return "\n".join(out)


def branch(points, width_start, width_end):
    """A tapering bough through the points, built as a filled outline."""
    left, right = [], []
    n = len(points)
    for i, (x, y) in enumerate(points):
        x2, y2 = points[min(i + 1, n - 1)]
        x1, y1 = points[max(i - 1, 0)]
        dx, dy = x2 - x1, y2 - y1
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length, dx / length
        w = (width_start + (width_end - width_start) * i / (n - 1)) / 2
        left.append((x + nx * w, y + ny * w))
        right.append((x - nx * w, y - ny * w))
    outline = left + right[::-1]
    d = "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in outline) + " Z"
    return (
        f'<path d="{d}" fill="#6e4a45" stroke="#4d302d" stroke-width="1" stroke-linejoin="round"/>'
        f'<path d="M' + " L".join(f"{x:.1f} {y - 1.5:.1f}" for x, y in points[:-1])
        + f'" fill="none" stroke="#9b736b" stroke-width="{max(1, width_end * 0.6):.1f}" stroke-linecap="round" opacity="0.6"/>'
    )


def curve(p0, p1, p2, steps=14):
    return [
        ((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
         (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
        for t in (i / steps for i in range(steps + 1))
    ]


def branches(rng):
    boughs = [
        (curve((-10, 24), (110, 30), (230, 66)), 16, 4),
        (curve((120, 38), (150, 70), (190, 96)), 6, 2),
        (curve((60, 30), (80, 6), (130, -6)), 7, 2),
        (curve((550, 10), (470, 18), (410, 50)), 13, 3),
        (curve((480, 20), (470, 50), (440, 84)), 5, 2),
    ]
    out = []
    clusters = []
    for pts, w0, w1 in boughs:
        out.append(branch(pts, w0, w1))
        for i in range(3, len(pts), 2):
            clusters.append(pts[i])
    for cx, cy in clusters:
        for _ in range(rng.randint(2, 4)):
            x, y = cx + rng.uniform(-12, 12), cy + rng.uniform(-10, 10)
            s = rng.uniform(0.7, 1.15)
            if rng.random() < 0.2:
                out.append(f'<use href="#bud" transform="translate({x:.1f} {y:.1f}) rotate({rng.uniform(0, 360):.0f}) scale({s:.2f})"/>')
            else:
                out.append(f'<use href="#flower" transform="translate({x:.1f} {y:.1f}) rotate({rng.uniform(0, 72):.0f}) scale({s:.2f})"/>')
    return "\n".join(out)


PETAL = "M0 -6 C 4 -5 5 1 0 6 C -5 1 -4 -5 0 -6 Z"
PETAL_NOTCH = "M -1.3 -6.1 L 0 -4.6 L 1.3 -6.1"


class Lane:
    """Petals evenly spaced on a straight line, each moving one spacing per cycle."""

    def __init__(self, rng, depth):
        self.depth = depth  # 0 far .. 1 near
        angle = math.radians(rng.uniform(14, 34))
        self.ux, self.uy = math.cos(angle), math.sin(angle)
        # start off-screen on the left or top edge, long enough to leave on the right or bottom
        if rng.random() < 0.55:
            self.x0, self.y0 = -40.0, rng.uniform(-260, H - 20)
        else:
            self.x0, self.y0 = rng.uniform(-300, W - 40), -40.0
        self.count = rng.randint(3, 5) if depth > 0.6 else rng.randint(4, 7)
        self.length = 900.0
        self.spacing = self.length / self.count
        self.offset = rng.uniform(0, self.spacing)
        self.sway = rng.uniform(6, 16) * (0.6 + depth)
        self.sway_waves = rng.randint(1, 3)
        self.sway_phase = rng.uniform(0, 2 * math.pi)
        self.spin = rng.choice((-1, 1))
        self.size = 0.8 + 1.0 * depth
        self.hue = rng.choice(("#ffd1dd", "#ffc4d4", "#ffdbe4", "#ffb8cb"))

    def petals(self, phase):
        """(x, y, angle, flip, size, colour) for each petal at a cycle phase in [0, 1)."""
        for k in range(self.count):
            s = (self.offset + (k + phase) * self.spacing) % self.length
            along = s / self.length  # lane position as a fraction: everything below is periodic in it
            w = 2 * math.pi * (self.sway_waves * along) + self.sway_phase
            sway = self.sway * math.sin(w + 2 * math.pi * phase)
            x = self.x0 + s * self.ux - sway * self.uy
            y = self.y0 + s * self.uy + sway * self.ux
            angle = self.spin * (360 * 2 * along + 360 * phase) + math.degrees(self.sway_phase)
            flip = math.cos(2 * math.pi * (3 * along + phase) + self.sway_phase)
            yield x, y, angle, flip, self.size * (0.9 + 0.2 * math.sin(2 * math.pi * along)), self.hue


def petal_layer(lanes, phase):
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">']
    for lane in sorted(lanes, key=lambda l: l.depth):
        opacity = 0.65 + 0.35 * lane.depth
        for x, y, angle, flip, size, hue in lane.petals(phase):
            if not (-20 < x < W + 20 and -20 < y < H + 20):
                continue
            sx = max(0.18, abs(flip)) * size
            parts.append(
                f'<g transform="translate({x:.2f} {y:.2f}) rotate({angle:.1f}) scale({sx:.3f} {size:.3f})" opacity="{opacity:.2f}">'
                f'<path d="{PETAL}" fill="{hue}" stroke="#e993aa" stroke-width="0.7"/>'
                f'<path d="{PETAL_NOTCH}" fill="none" stroke="#e993aa" stroke-width="0.7"/>'
                f'<path d="M0 -3 L0 3" stroke="#fff2f5" stroke-width="1.1" stroke-linecap="round" opacity="0.8"/></g>'
            )
    parts.append("</svg>")
    return "\n".join(parts)


def main():
    rng = random.Random(20240417)
    lanes = [Lane(rng, depth=rng.random() ** 1.4) for _ in range(28)]
    backdrop_svg = BACKDROP.replace("{trees}", far_trees(rng)).replace("{branches}", branches(rng))
    out = os.path.join(HERE, "cherry.gif")
    with tempfile.TemporaryDirectory() as tmp:
        backdrop_svg_path = os.path.join(tmp, "backdrop.svg")
        with open(backdrop_svg_path, "w") as f:
            f.write(backdrop_svg)
        backdrop = os.path.join(tmp, "backdrop.png")
        subprocess.run(["rsvg-convert", "-o", backdrop, backdrop_svg_path], check=True)
        # dither the still backdrop once, so the sky has no bands yet stays identical in every frame
        subprocess.run(["convert", backdrop, "-alpha", "off", "-dither", "FloydSteinberg", "-colors", "200", backdrop], check=True)
        frames = []
        for i in range(FRAMES):
            svg = os.path.join(tmp, f"petals{i:02d}.svg")
            with open(svg, "w") as f:
                f.write(petal_layer(lanes, i / FRAMES))
            layer = os.path.join(tmp, f"petals{i:02d}.png")
            subprocess.run(["rsvg-convert", "-o", layer, svg], check=True)
            frames.append(layer)
        composed = []
        for i, layer in enumerate(frames):
            composed += ["(", backdrop, layer, "-composite", "-alpha", "off", ")"]
        full = os.path.join(tmp, "frames.miff")
        subprocess.run(["convert", *composed, full], check=True)
        frames = [f"{full}[{i}]" for i in range(FRAMES)]
        # one palette for the whole loop: every backdrop colour plus the petals' own,
        # so the still parts map onto themselves and come out identical in every frame
        palette = os.path.join(tmp, "palette.png")
        subprocess.run(
            ["convert", "(", backdrop, "-unique-colors", ")",
             "(", *frames[::8], "+append", "-dither", "None", "-colors", "55", "-unique-colors", ")",
             "+append", "-unique-colors", palette],
            check=True,
        )
        subprocess.run(
            ["convert", "-delay", str(DELAY_CS), *frames, "-dither", "None", "-remap", palette,
             "-loop", "0", "-layers", "OptimizeTransparency", out],
            check=True,
        )


if __name__ == "__main__":
    main()
