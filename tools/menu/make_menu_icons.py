#!/usr/bin/env python3
"""Draws the menu's icons: resources/Sprites/Menu/*.png (white on transparent, tinted by the UI).

Standard library only. Each icon is a union of signed distance functions in pixel units
(negative inside), painted with coverage clamp(0.5 - d, 0, 1) for edges about one pixel soft.

    python3 tools/menu/make_menu_icons.py
"""
import json
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Sprites", "Menu")
SIZE = 128


def write_png(path, width, height, rgba):
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- distance functions (y down, pixels) ----

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, r=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def segment(ax, ay, bx, by, r):
    def d(x, y):
        pax, pay, bax, bay = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (pax * bax + pay * bay) / (bax * bax + bay * bay)))
        return math.hypot(pax - bax * h, pay - bay * h) - r
    return d


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w


def polygon(points):
    def d(x, y):
        n = len(points)
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            pax, pay, bax, bay = x - ax, y - ay, bx - ax, by - ay
            h = max(0.0, min(1.0, (pax * bax + pay * bay) / (bax * bax + bay * bay)))
            best = min(best, math.hypot(pax - bax * h, pay - bay * h))
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return -best if inside else best
    return d


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def render(name, sdf):
    rgba = bytearray(SIZE * SIZE * 4)
    for py in range(SIZE):
        for px in range(SIZE):
            # 2x2 supersampling on top of the distance coverage keeps thin strokes even.
            cov = 0.0
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                cov += max(0.0, min(1.0, 0.5 - sdf(px + sx, py + sy)))
            a = int(round(cov / 4 * 255))
            i = (py * SIZE + px) * 4
            rgba[i:i + 4] = bytes((255, 255, 255, a))
    write_png(os.path.join(OUT, name + ".png"), SIZE, SIZE, rgba)
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump({"pixelsPerUnit": 100, "pivot": [0.5, 0.5]}, f)
        f.write("\n")


def star_points(cx, cy, outer, inner, n=5):
    pts = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def gear():
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        cx, cy = 64 + 40 * math.cos(a), 64 + 40 * math.sin(a)
        # A tooth: a short thick stroke pointing outwards.
        teeth.append(segment(64 + 30 * math.cos(a), 64 + 30 * math.sin(a), cx, cy, 10))
    return subtract(union(circle(64, 64, 36), *teeth), circle(64, 64, 15))


ICONS = {
    "Lock": union(subtract(ring(64, 50, 22, 7), box(64, 80, 40, 20)), box(64, 82, 34, 28, 8)),
    "LockHole": union(circle(64, 76, 8), box(64, 88, 4, 12)),
    "Star": polygon(star_points(64, 68, 56, 24)),
    "Check": union(segment(30, 66, 54, 90, 10), segment(54, 90, 100, 40, 10)),
    "Gear": gear(),
    "Music": union(circle(46, 94, 16), circle(92, 82, 16), segment(60, 94, 60, 30, 6), segment(106, 82, 106, 18, 6),
                   polygon([(56, 24), (110, 12), (110, 30), (56, 42)])),
    "Sound": union(box(34, 64, 14, 18, 3), polygon([(40, 50), (70, 24), (70, 104), (40, 78)]),
                   intersect(ring(70, 64, 22, 5), box(100, 64, 14, 40)),
                   intersect(ring(70, 64, 40, 5), box(112, 64, 26, 60))),
    "Slash": segment(22, 22, 106, 106, 8),
    "ArrowLeft": union(segment(84, 24, 44, 64, 10), segment(44, 64, 84, 104, 10)),
    "ArrowRight": union(segment(44, 24, 84, 64, 10), segment(84, 64, 44, 104, 10)),
    "Close": union(segment(34, 34, 94, 94, 10), segment(94, 34, 34, 94, 10)),
    "Shield": polygon([(64, 10), (112, 28), (106, 76), (64, 118), (22, 76), (16, 28)]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, sdf in ICONS.items():
        render(name, sdf)
        print("wrote", name)


if __name__ == "__main__":
    main()
