#!/usr/bin/env python3
"""Draws the docklet's default pictures as SVG: a closed envelope with a wren perched on it (no new
mail), the envelope open with its letter risen (new mail), and the animation strip in which the flap
opens, the letter rises and sinks and the flap closes again, so that the strip loops back to the
closed envelope. All three share the shapes below, so they keep one style.

The About box's picture (about.svg, 48 x 32) is the new-mail scene on a sky of its own: it becomes a
24-bit bitmap without transparency, so it must not rely on the dialog's colour behind it.

Usage: draw_artwork.py OUTPUT_FOLDER   (writes web_postwren_1.svg, web_postwren_2.svg, mail_ani.svg, about.svg)
"""
import math
import os
import sys

SIZE = 128
STRIP_FRAMES = 24

INK = "#26354f"          # outlines: dark enough for light docks, framed by light fills on dark ones
PAPER_FRONT = "#f2f6fb"  # the envelope's front and closed flap
PAPER_BACK = "#d5e0ee"   # its back, seen through the opening
INSIDE = "#a9bcd4"       # inside of the open flap
LETTER = "#ffffff"
LETTER_LINES = "#c9d3e0"
SPARK = "#ffc83d"

# The envelope: its top edge (the opening) and body.
LEFT, RIGHT, TOP, BOTTOM = 12, 116, 44, 108
MIDDLE = (LEFT + RIGHT) / 2
FOLD_DEPTH = 34   # the side folds meet this far below the opening
FLAP_DEPTH = 40   # a closed flap's point lies this far below the opening
# How far the letter rises out of the envelope: its bottom edge stays hidden behind the folds.
LETTER_PEAK = 24


def fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def defs():
    return f"""<defs>
  <linearGradient id="front" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="{PAPER_FRONT}"/><stop offset="1" stop-color="#dfe7f2"/>
  </linearGradient>
  <linearGradient id="flapInside" x1="0" y1="1" x2="0" y2="0">
    <stop offset="0" stop-color="{INSIDE}"/><stop offset="1" stop-color="#8ea5c3"/>
  </linearGradient>
  <linearGradient id="wrenBody" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#b98052"/><stop offset="1" stop-color="#93603a"/>
  </linearGradient>
</defs>"""


def shadow():
    return (f'<ellipse cx="{fmt(MIDDLE)}" cy="{BOTTOM + 6}" rx="54" ry="5" fill="#000" opacity="0.18"/>')


def envelope_back():
    return (f'<rect x="{LEFT}" y="{TOP}" width="{RIGHT - LEFT}" height="{BOTTOM - TOP}" rx="8" '
            f'fill="{PAPER_BACK}" stroke="{INK}" stroke-width="3"/>')


def envelope_front():
    # The body below the opening, with a V cut where the side folds meet: the letter shows through it.
    fold = TOP + FOLD_DEPTH
    path = (f"M{LEFT + 1.5},{TOP + 4} L{fmt(MIDDLE)},{fold} L{RIGHT - 1.5},{TOP + 4} "
            f"L{RIGHT - 1.5},{BOTTOM - 8} Q{RIGHT - 1.5},{BOTTOM - 1.5} {RIGHT - 8},{BOTTOM - 1.5} "
            f"L{LEFT + 8},{BOTTOM - 1.5} Q{LEFT + 1.5},{BOTTOM - 1.5} {LEFT + 1.5},{BOTTOM - 8} Z")
    folds = (f'<path d="M{LEFT + 3},{BOTTOM - 3} L{fmt(MIDDLE - 8)},{fold + 10} M{RIGHT - 3},{BOTTOM - 3} '
             f'L{fmt(MIDDLE + 8)},{fold + 10}" fill="none" stroke="{INK}" stroke-width="2" '
             f'stroke-linecap="round" opacity="0.45"/>')
    outline = (f'<path d="M{LEFT + 1.5},{TOP + 4} L{fmt(MIDDLE)},{fold} L{RIGHT - 1.5},{TOP + 4}" fill="none" '
               f'stroke="{INK}" stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round"/>')
    body = f'<path d="{path}" fill="url(#front)"/>'
    frame = (f'<rect x="{LEFT}" y="{TOP}" width="{RIGHT - LEFT}" height="{BOTTOM - TOP}" rx="8" fill="none" '
             f'stroke="{INK}" stroke-width="3"/>')
    return body + folds + outline + frame


def flap(opening):
    """The flap, `opening` 0 (closed, point down in front) to 1 (open, point up behind the letter)."""
    depth = FLAP_DEPTH * math.cos(math.pi * opening)
    point = TOP + depth
    # A rounded point: the two edges meet in a short curve.
    bend = 6 * (1 if depth >= 0 else -1) * min(1.0, abs(depth) / 12)
    d = (f"M{LEFT + 1},{TOP} L{fmt(MIDDLE - 8)},{fmt(point - bend)} "
         f"Q{fmt(MIDDLE)},{fmt(point + bend * 0.4)} {fmt(MIDDLE + 8)},{fmt(point - bend)} L{RIGHT - 1},{TOP} Z")
    fill = "url(#front)" if depth >= 0 else "url(#flapInside)"
    return (f'<path d="{d}" fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>', depth >= 0)


def letter(rise):
    """The letter, `rise` pixels above its resting place inside the envelope."""
    top = TOP + 6 - rise
    x, width, height = 26, 76, 55
    lines = "".join(
        f'<line x1="{x + 9}" y1="{fmt(top + 10 + 6 * i)}" x2="{x + width - 9 - (18 if i == 2 else 0)}" '
        f'y2="{fmt(top + 10 + 6 * i)}" stroke="{LETTER_LINES}" stroke-width="2.5" stroke-linecap="round"/>'
        for i in range(3))
    return (f'<rect x="{x}" y="{fmt(top)}" width="{width}" height="{height}" rx="4" fill="{LETTER}" '
            f'stroke="{INK}" stroke-width="2.5"/>' + lines)


def wren(hop=0.0, beak_open=False):
    """A wren perched on the envelope's top right corner, facing left, its tail cocked; `hop` lifts it."""
    fx, fy = 96, TOP - 1 - hop
    parts = [
        # tail, cocked up behind the body
        f'<path d="M{fx + 8},{fy - 11} Q{fx + 14},{fy - 22} {fx + 19},{fy - 29} Q{fx + 22},{fy - 27} '
        f'{fx + 20},{fy - 21} Q{fx + 18},{fy - 14} {fx + 12},{fy - 6} Z" fill="#8a5a34" stroke="{INK}" '
        f'stroke-width="2" stroke-linejoin="round"/>',
        # legs
        f'<path d="M{fx - 3},{fy - 4} L{fx - 5},{fy} M{fx + 3},{fy - 4} L{fx + 2},{fy}" stroke="{INK}" '
        f'stroke-width="2" stroke-linecap="round"/>',
        # body and belly
        f'<ellipse cx="{fx + 1}" cy="{fy - 11}" rx="12" ry="8.5" fill="url(#wrenBody)" stroke="{INK}" '
        f'stroke-width="2"/>',
        f'<path d="M{fx - 9},{fy - 9} Q{fx - 1},{fy - 1} {fx + 7},{fy - 6}" fill="none" stroke="#e2c29a" '
        f'stroke-width="3" stroke-linecap="round"/>',
        # wing with bars
        f'<path d="M{fx - 2},{fy - 15} Q{fx + 6},{fy - 17} {fx + 10},{fy - 10}" fill="none" stroke="#4e311b" '
        f'stroke-width="2" stroke-linecap="round"/>',
        f'<path d="M{fx + 1},{fy - 12} l2,-1.5 M{fx + 5},{fy - 12} l2,-1.5" stroke="#e2c29a" stroke-width="1.3" '
        f'stroke-linecap="round"/>',
        # head
        f'<circle cx="{fx - 9}" cy="{fy - 17}" r="6.5" fill="#a87247" stroke="{INK}" stroke-width="2"/>',
        # pale stripe over the eye, then the eye
        f'<path d="M{fx - 14},{fy - 20} Q{fx - 10},{fy - 22} {fx - 5},{fy - 20}" fill="none" stroke="#f0dcc0" '
        f'stroke-width="1.6" stroke-linecap="round"/>',
        f'<circle cx="{fx - 10.5}" cy="{fy - 17.5}" r="1.7" fill="{INK}"/>',
    ]
    if beak_open:
        parts.append(f'<path d="M{fx - 15},{fy - 19} L{fx - 22},{fy - 19.5} L{fx - 15},{fy - 17} '
                     f'L{fx - 21},{fy - 14.5} L{fx - 15},{fy - 15.5} Z" fill="#e0a13a" stroke="{INK}" '
                     f'stroke-width="1.2" stroke-linejoin="round"/>')
    else:
        parts.append(f'<path d="M{fx - 15},{fy - 18.5} L{fx - 22},{fy - 16.5} L{fx - 15},{fy - 15} Z" '
                     f'fill="#e0a13a" stroke="{INK}" stroke-width="1.2" stroke-linejoin="round"/>')
    return "".join(parts)


def sparkles(strength):
    """Four-pointed sparks around the risen letter; `strength` 0 hides them, 1 shows them full size."""
    if strength <= 0.01:
        return ""
    out = []
    for cx, cy, r in ((15, 22, 8), (114, 12, 6), (19, 39, 4.5)):
        s = r * strength
        d = (f"M{cx},{fmt(cy - s)} Q{cx},{cy} {fmt(cx + s)},{cy} Q{cx},{cy} {cx},{fmt(cy + s)} "
             f"Q{cx},{cy} {fmt(cx - s)},{cy} Q{cx},{cy} {cx},{fmt(cy - s)} Z")
        out.append(f'<path d="{d}" fill="{SPARK}" stroke="#b07a10" stroke-width="1" stroke-linejoin="round"/>')
    return "".join(out)


def scene(opening, rise, spark=0.0, hop=0.0, beak_open=False):
    flap_shape, flap_in_front = flap(opening)
    layers = [shadow()]
    if not flap_in_front:
        layers.append(flap_shape)
    layers.append(envelope_back())
    if rise > 0 or not flap_in_front:
        layers.append(letter(rise))
    layers.append(envelope_front())
    if flap_in_front:
        layers.append(flap_shape)
    layers.append(wren(hop, beak_open))
    layers.append(sparkles(spark))
    return "".join(layers)


def ease(t):
    t = min(1.0, max(0.0, t))
    return 0.5 - 0.5 * math.cos(math.pi * t)


def strip_frame(i):
    """Frame i of the strip: flap opens (1-5), letter rises (6-11), holds, sinks (13-18), flap closes
    (19-23); frame 23 is closed again, so the loop back to frame 0 is seamless."""
    peak = LETTER_PEAK
    if i <= 5:
        opening, rise = ease(i / 5), 0.0
    elif i <= 11:
        opening, rise = 1.0, peak * ease((i - 5) / 6)
    elif i <= 12:
        opening, rise = 1.0, peak
    elif i <= 18:
        opening, rise = 1.0, peak * ease(1 - (i - 12) / 6)
    else:
        opening, rise = ease(1 - (i - 18) / 5), 0.0
    spark = max(0.0, (rise - 12) / (peak - 12))
    hop = 3 * math.sin(math.pi * min(1.0, max(0.0, (i - 8) / 6)))
    return scene(opening, rise, spark, hop, beak_open=rise > LETTER_PEAK * 0.7)


def svg(width, height, body, view=None):
    view = view or f"0 0 {width} {height}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="{view}">\n{defs()}\n{body}\n</svg>\n')


# The About picture's window onto the scene: the whole envelope, wren and sparks, at its 3:2 shape.
ABOUT_VIEW = (-26, -2, 180, 120)


def about_scene():
    x, y, w, h = ABOUT_VIEW
    sky = (f'<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#cfe0f3"/>'
           f'<stop offset="1" stop-color="#9fbbdc"/></linearGradient>'
           f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="url(#sky)"/>')
    frame = (f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" fill="none" stroke="{INK}" '
             f'stroke-width="4"/>')
    return sky + scene(1.0, LETTER_PEAK, spark=1.0, beak_open=True) + frame


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    pictures = {
        "web_postwren_1.svg": svg(SIZE, SIZE, scene(0.0, 0.0)),
        "web_postwren_2.svg": svg(SIZE, SIZE, scene(1.0, LETTER_PEAK, spark=1.0, beak_open=True)),
    }
    frames = []
    for i in range(STRIP_FRAMES):
        frames.append(f'<clipPath id="f{i}"><rect x="{i * SIZE}" y="0" width="{SIZE}" height="{SIZE}"/></clipPath>'
                      f'<g clip-path="url(#f{i})"><g transform="translate({i * SIZE},0)">{strip_frame(i)}</g></g>')
    pictures["mail_ani.svg"] = svg(SIZE * STRIP_FRAMES, SIZE, "\n".join(frames))
    pictures["about.svg"] = svg(48, 32, about_scene(), " ".join(str(v) for v in ABOUT_VIEW))
    for name, text in pictures.items():
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
