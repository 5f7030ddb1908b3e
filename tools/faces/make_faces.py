#!/usr/bin/env python3
"""Draws the face pictures of drawn shapes: resources/Sprites/Faces/Eye1..4.png, Mouth1..4.png.

Standard library only. Each picture is a stack of layers; a layer is a signed distance
function in pixel units (negative inside) painted with coverage clamp(0.5 - d, 0, 1), which
gives edges about one pixel soft at the picture's size. Run from anywhere:

    python3 tools/faces/make_faces.py
"""
import json
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Sprites", "Faces")
PIXELS_PER_UNIT = 90  # 128 px eyes are 1.42 units wide before the face group's scale

INK = (34, 28, 40)          # near-black with a little warmth
WHITE = (255, 255, 255)
TONGUE = (238, 96, 112)
MOUTH_IN = (92, 30, 48)
CHEEK = (255, 140, 150)


# ---- distance functions ----

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    def d(x, y):
        px, py = (x - cx) / rx, (y - cy) / ry
        k = math.hypot(px, py)
        if k == 0:
            return -min(rx, ry)
        # Scaled by the gradient length: close to the true distance near the edge.
        g = math.hypot(px / rx, py / ry)
        return (k - 1) * k / max(g, 1e-6)
    return d


def segment(ax, ay, bx, by, r):
    def d(x, y):
        pax, pay, bax, bay = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (pax * bax + pay * bay) / (bax * bax + bay * bay)))
        return math.hypot(pax - bax * h, pay - bay * h) - r
    return d


def arc(cx, cy, radius, a0, a1, r):
    """A stroke of half-width r along a circle arc from angle a0 to a1 (degrees, y down)."""
    a0, a1 = math.radians(a0), math.radians(a1)
    e0 = (cx + radius * math.cos(a0), cy + radius * math.sin(a0))
    e1 = (cx + radius * math.cos(a1), cy + radius * math.sin(a1))

    def d(x, y):
        ang = math.atan2(y - cy, x - cx)
        t = (ang - a0) % (2 * math.pi)
        if t <= (a1 - a0) % (2 * math.pi):
            return abs(math.hypot(x - cx, y - cy) - radius) - r
        return min(math.hypot(x - e0[0], y - e0[1]), math.hypot(x - e1[0], y - e1[1])) - r
    return d


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def intersect(*fs):
    return lambda x, y: max(f(x, y) for f in fs)


def lower_than(y0):
    """The part of the picture under the row y0 (y grows downwards)."""
    return lambda x, y: y0 - y


# ---- painting ----

def paint(width, height, layers):
    """layers: (distance function, (r, g, b), alpha) bottom first. Returns straight RGBA bytes."""
    out = bytearray(width * height * 4)
    for j in range(height):
        for i in range(width):
            x, y = i + 0.5, j + 0.5
            r = g = b = a = 0.0  # premultiplied
            for f, col, alpha in layers:
                c = max(0.0, min(1.0, 0.5 - f(x, y))) * alpha
                if c <= 0:
                    continue
                r = col[0] / 255 * c + r * (1 - c)
                g = col[1] / 255 * c + g * (1 - c)
                b = col[2] / 255 * c + b * (1 - c)
                a = c + a * (1 - c)
            k = (j * width + i) * 4
            if a > 0:
                out[k:k + 4] = bytes((round(r / a * 255), round(g / a * 255), round(b / a * 255), round(a * 255)))
    return out


def write_png(path, width, height, rgba):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += rgba[y * width * 4:(y + 1) * width * 4]

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- the pictures (128 x 128 eyes, 192 x 128 mouths, y down) ----

def eyes():
    c = 64
    yield "Eye1", 128, 128, [  # round and shiny
        (circle(c, c, 30), INK, 1),
        (circle(c - 10, c - 11, 9.5), WHITE, 1),
        (circle(c + 9, c + 10, 4.5), WHITE, 0.85),
    ]
    yield "Eye2", 128, 128, [  # tall oval
        (ellipse(c, c, 21, 33), INK, 1),
        (ellipse(c - 6, c - 14, 7.5, 10), WHITE, 1),
        (circle(c + 6, c + 14, 3.5), WHITE, 0.8),
    ]
    yield "Eye3", 128, 128, [  # happy, closed
        (arc(c, c + 14, 26, 200, 340, 7.5), INK, 1),
    ]
    yield "Eye4", 128, 128, [  # big, with a white
        (circle(c, c, 36), INK, 1),
        (circle(c, c, 30), WHITE, 1),
        (circle(c + 5, c + 4, 19), INK, 1),
        (circle(c - 2, c - 4, 6.5), WHITE, 1),
    ]


def mouths():
    cx, cy = 96, 64
    yield "Mouth1", 192, 128, [  # smile
        (arc(cx, cy - 34, 50, 35, 145, 7), INK, 1),
    ]
    open_mouth = intersect(ellipse(cx, cy - 6, 46, 40), lower_than(cy - 10))
    yield "Mouth2", 192, 128, [  # open laugh with a tongue
        (union(open_mouth, segment(cx - 44, cy - 10, cx + 44, cy - 10, 3)), INK, 1),
        (intersect(ellipse(cx, cy - 6, 39, 33), lower_than(cy - 4)), MOUTH_IN, 1),
        (intersect(ellipse(cx, cy + 26, 24, 14), ellipse(cx, cy - 6, 39, 33)), TONGUE, 1),
    ]
    yield "Mouth3", 192, 128, [  # small surprised "o"
        (ellipse(cx, cy, 19, 23), INK, 1),
        (ellipse(cx, cy + 3, 11, 14), MOUTH_IN, 1),
    ]
    yield "Mouth4", 192, 128, [  # cat smile with a tongue
        (intersect(ellipse(cx, cy + 10, 13, 16), lower_than(cy + 2)), TONGUE, 1),
        (union(arc(cx - 21, cy - 8, 21, 20, 160, 6.5), arc(cx + 21, cy - 8, 21, 20, 160, 6.5)), INK, 1),
    ]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, w, h, layers in list(eyes()) + list(mouths()):
        write_png(os.path.join(OUT, name + ".png"), w, h, paint(w, h, layers))
        with open(os.path.join(OUT, name + ".json"), "w") as f:
            json.dump({"pixelsPerUnit": PIXELS_PER_UNIT, "pivot": [0.5, 0.5]}, f)
            f.write("\n")
        print("wrote", name)


if __name__ == "__main__":
    main()
