#!/usr/bin/env python3
"""Shows a screenshot as players with the three kinds of dichromacy see it.

    tools/screens/colour_blind.py IN.png OUT.png [--scale 0.5] [--crop X,Y,W,H]

OUT.png is a strip of four pictures: IN as it is, then as seen with protanopia, deuteranopia and
tritanopia, each simulated with the full-severity matrices of Machado, Oliveira and Fernandes
(2009) applied to linear RGB. Only the standard library: the PNG is decoded and written here
(8-bit RGB or RGBA, not interlaced, which is what the game writes).
"""
import struct
import sys
import zlib

MATRICES = {
    "protanopia": ((0.152286, 1.052583, -0.204868), (0.114503, 0.786281, 0.099216),
                   (-0.003882, -0.048116, 1.051998)),
    "deuteranopia": ((0.367322, 0.860646, -0.227968), (0.280085, 0.672501, 0.047413),
                     (-0.011820, 0.042940, 0.968881)),
    "tritanopia": ((1.255528, -0.076749, -0.178779), (-0.078411, 0.930809, 0.147602),
                   (0.004733, 0.691367, 0.303900)),
}


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG" % path)
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit("%s: only 8-bit RGB or RGBA without interlacing" % path)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        c = channels
        if f == 1:
            for i in range(c, stride):
                line[i] = (line[i] + line[i - c]) & 255
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif f == 3:
            for i in range(stride):
                left = line[i - c] if i >= c else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - c] if i >= c else 0
                b = prev[i]
                cc = prev[i - c] if i >= c else 0
                p = a + b - cc
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - cc)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else cc)) & 255
        rows.append(bytes(line[j:j + 3]) for j in range(0, stride, c))
        rows[-1] = [px for px in rows[-1]]
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + b"".join(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


TO_LINEAR = [((v / 255) / 12.92 if v / 255 <= 0.04045 else ((v / 255 + 0.055) / 1.055) ** 2.4) for v in range(256)]


def to_srgb(v):
    v = min(1.0, max(0.0, v))
    s = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(round(s * 255))


def simulate(rows, m):
    cache = {}
    out = []
    for row in rows:
        line = []
        for px in row:
            got = cache.get(px)
            if got is None:
                r, g, b = TO_LINEAR[px[0]], TO_LINEAR[px[1]], TO_LINEAR[px[2]]
                got = bytes(to_srgb(m[i][0] * r + m[i][1] * g + m[i][2] * b) for i in range(3))
                cache[px] = got
            line.append(got)
        out.append(line)
    return out


def shrink(width, height, rows, scale):
    if scale >= 1:
        return width, height, rows
    step = int(round(1 / scale))
    rows = [row[::step] for row in rows[::step]]
    return len(rows[0]), len(rows), rows


def main():
    args = sys.argv[1:]
    scale = 1.0
    if "--scale" in args:
        i = args.index("--scale")
        scale = float(args[i + 1])
        del args[i:i + 2]
    crop = None
    if "--crop" in args:
        i = args.index("--crop")
        crop = [int(v) for v in args[i + 1].split(",")]
        del args[i:i + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    width, height, rows = read_png(args[0])
    if crop:
        x, y, w, h = crop
        rows = [row[x:x + w] for row in rows[y:y + h]]
        width, height = len(rows[0]), len(rows)
    width, height, rows = shrink(width, height, rows, scale)
    views = [rows] + [simulate(rows, MATRICES[k]) for k in ("protanopia", "deuteranopia", "tritanopia")]
    gap = [b"\xff\xff\xff"] * 8
    strip = []
    for y in range(height):
        line = []
        for i, v in enumerate(views):
            if i:
                line += gap
            line += v[y]
        strip.append(line)
    write_png(args[1], width * 4 + 8 * 3, height, strip)


if __name__ == "__main__":
    main()
