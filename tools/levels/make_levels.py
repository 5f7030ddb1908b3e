#!/usr/bin/env python3
"""Writes World 1 and the play scene's authored content from the layouts below.

  python3 tools/levels/make_levels.py            # from the repository root

Output (all under resources/): Levels/LevelNN.json, the stage hint table
Vantu/Hint/StageHint.json with one hint template per solution outline under
Vantu/Hint/Stage/, Prefabs/Globals.json (levelsList), Worlds/World1.json and World2.json,
Prefabs/Confetti.json, Materials/Level/*.json, Scenes/1.json and the phrase tables
Localization/en.json and zh-Hans.json.

World units: the camera sees 8 units above and below the origin; at 9:16 the view is
x -4.5..4.5. The ground's top is y = -6; the top bar and the bottom buttons cover y > 6.4 and
y < -6.6, so nothing is drawn there. A solution outline is a list of points one finger sample
apart (more than 0.05 and at most 100 points), drawn top-left first, clockwise.
"""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
RES = os.path.join(ROOT, "resources")

GROUND_TOP = -6.0
WALL_X = 4.5

# ---- colours (bright, told apart by lightness as well as hue) ----
C_GROUND = [0.39, 0.69, 0.42, 1]
C_GROUND_DARK = [0.27, 0.52, 0.31, 1]
C_DIRT = [0.55, 0.40, 0.29, 1]
C_SHELF = [0.63, 0.47, 0.34, 1]
C_SHELF_TOP = [0.46, 0.75, 0.44, 1]
C_OBSTACLE = [0.40, 0.45, 0.56, 1]
C_OBSTACLE_STRIPE = [0.50, 0.56, 0.67, 1]
C_SPIKE = [0.33, 0.33, 0.40, 1]
C_SPIKE_TIP = [0.93, 0.93, 0.96, 1]
C_RED = [0.95, 0.27, 0.30, 0.22]
C_RED_EDGE = [0.93, 0.22, 0.25, 0.9]
C_ZONE = [1.0, 0.84, 0.25, 0.28]
C_ZONE_EDGE = [1.0, 0.78, 0.10, 1]
C_ZONE_FILL = [0.30, 0.86, 0.45, 0.55]
C_HOLD_TRACK = [0.12, 0.16, 0.26, 0.55]
C_HOLD_FILL = [0.36, 0.90, 0.50, 1]
C_LOOSE = [0.85, 0.62, 0.30, 1]
C_LOOSE_DARK = [0.66, 0.46, 0.22, 1]
C_HINT = [1, 1, 1, 0.9]


def write(rel, data):
    path = os.path.join(RES, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def r3(v):
    return round(v, 4)


# ---- geometry ----

def rounded_rect(w, h, r, seg=4):
    """Counter-clockwise outline of a w x h rectangle centred on the origin, corners of radius r."""
    r = max(0.0, min(r, w / 2 - 1e-3, h / 2 - 1e-3))
    if r <= 0:
        return [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]
    pts = []
    corners = [(w / 2 - r, -h / 2 + r, -90), (w / 2 - r, h / 2 - r, 0), (-w / 2 + r, h / 2 - r, 90),
               (-w / 2 + r, -h / 2 + r, 180)]
    for cx, cy, a0 in corners:
        for i in range(seg + 1):
            a = math.radians(a0 + 90 * i / seg)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def fan_mesh(outline, color, z=0.0, offset=(0.0, 0.0)):
    """A convex outline as a triangle fan around its centre."""
    cx = sum(p[0] for p in outline) / len(outline) + offset[0]
    cy = sum(p[1] for p in outline) / len(outline) + offset[1]
    verts = [[r3(cx), r3(cy), z]] + [[r3(p[0] + offset[0]), r3(p[1] + offset[1]), z] for p in outline]
    tris = []
    n = len(outline)
    for i in range(n):
        tris += [0, 1 + i, 1 + (i + 1) % n]
    return {"vertices": verts, "triangles": tris, "colors": [color] * len(verts)}


def rect_mesh(w, h, r, color, offset=(0.0, 0.0), step=0.35):
    """A rounded rectangle as a row of columns (rows when it is tall), so no triangle is long and thin."""
    if h > w:
        m = rect_mesh(h, w, r, color, (0.0, 0.0), step)
        m["vertices"] = [[r3(-v[1] + offset[0]), r3(v[0] + offset[1]), 0] for v in m["vertices"]]
        return m
    r = max(0.0, min(r, w / 2 - 1e-3, h / 2 - 1e-3))
    xs = [-w / 2]
    if r > 0:
        for i in range(1, 7):
            xs.append(-w / 2 + r - r * math.cos(math.pi / 2 * i / 6))
    k = max(1, int(math.ceil((w - 2 * r) / step)))
    for i in range(k + 1):
        xs.append(-w / 2 + r + (w - 2 * r) * i / k)
    if r > 0:
        for i in range(5, -1, -1):
            xs.append(w / 2 - r + r * math.cos(math.pi / 2 * i / 6))
    xs = sorted(set(round(x, 5) for x in xs))

    def half(x):
        d = max(0.0, abs(x) - (w / 2 - r))
        return h / 2 - r + math.sqrt(max(0.0, r * r - d * d)) if r > 0 else h / 2

    verts, tris = [], []
    for x in xs:
        hh = half(x)
        verts += [[r3(x + offset[0]), r3(-hh + offset[1]), 0], [r3(x + offset[0]), r3(hh + offset[1]), 0]]
    for i in range(len(xs) - 1):
        a, b, c, d = 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3
        tris += [a, c, d, a, d, b]
    return {"vertices": verts, "triangles": tris, "colors": [color] * len(verts)}


def merge(*meshes):
    out = {"vertices": [], "triangles": [], "colors": []}
    for m in meshes:
        base = len(out["vertices"])
        out["vertices"] += m["vertices"]
        out["triangles"] += [base + t for t in m["triangles"]]
        out["colors"] += m["colors"]
    return out


def layers(*meshes):
    """Meshes that overlap, bottom first. Each becomes a renderer of its own: one mesh is
    filled as one coverage, so overlapping triangles inside it would not stack."""
    return list(meshes)


FLAT_MATERIALS = {}


def paint(mesh, order):
    """The mesh and its renderer. A mesh of one colour drops its vertex colours for a shared
    material of that colour: plain fills are much cheaper to draw than interpolated ones."""
    colors = mesh.get("colors") or []
    material = "Materials/Level/Vertex"
    if colors and all(c == colors[0] for c in colors):
        c = [round(v, 3) for v in colors[0]]
        key = "".join("%02x" % int(round(v * 255)) for v in c)
        material = "Materials/Level/Flat/" + key
        FLAT_MATERIALS[material] = c
        mesh = {k: v for k, v in mesh.items() if k != "colors"}
    return [{"type": "MeshFilter", "mesh": mesh},
            {"type": "MeshRenderer", "material": material, "sortingOrder": order}]


def mesh_obj(name, mesh, order, z=0.0, pos=(0, 0), **extra):
    stack = mesh if isinstance(mesh, list) else [mesh]
    o = {"name": name, "position": [r3(pos[0]), r3(pos[1]), z], "components": paint(stack[0], order)}
    kids = [{"name": "Layer%d" % i, "position": [0, 0, r3(-0.01 * i)], "components": paint(m, order)}
            for i, m in enumerate(stack[1:], start=1)]
    children = extra.pop("children", [])
    o.update(extra)
    if kids or children:
        o["children"] = kids + children
    return o


def view_stretch(**sides):
    """Stretches the object's mesh to the camera's view on the sides named true."""
    return dict({"type": "ViewStretch"}, **{k: v for k, v in sides.items() if v})


def sample_polyline(corners, step):
    """Points along the closed polygon through corners, about step apart, starting at corner 0."""
    pts = []
    n = len(corners)
    for i in range(n):
        a, b = corners[i], corners[(i + 1) % n]
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        k = max(1, int(round(L / step)))
        for j in range(k):
            t = j / k
            pts.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return pts


def box_outline(cx, cy, w, h, step=0.16):
    # Clockwise from the top-left corner, as a finger draws it.
    corners = [(cx - w / 2, cy + h / 2), (cx + w / 2, cy + h / 2), (cx + w / 2, cy - h / 2), (cx - w / 2, cy - h / 2)]
    return sample_polyline(corners, step)


def polygon_outline(corners, step=0.12):
    """A finger tracing the corners in the given order (any polygon, concave ones too)."""
    return sample_polyline(corners, step)


def wedge_outline(x0, y0, w, h, high="left", step=0.12):
    """A right triangle standing on y0 from x0 to x0 + w, h tall on its high side: a ramp."""
    if high == "left":
        corners = [(x0, y0 + h), (x0 + w, y0), (x0, y0)]
    else:
        corners = [(x0 + w, y0 + h), (x0 + w, y0), (x0, y0)]
    return sample_polyline(corners, step)


def hook_outline(x0, top, w, h, t=0.35, lip=0.8, step=0.12):
    """An upside-down J: a bar w wide along the top with a drop h on its left side and a lip
    down on its right end, bars t thick. It hangs from a peg by its crook."""
    x1 = x0 + w
    corners = [(x0, top), (x1, top), (x1, top - lip), (x1 - t, top - lip), (x1 - t, top - t),
               (x0 + t, top - t), (x0 + t, top - h), (x0, top - h)]
    return sample_polyline(corners, step)


def circle_outline(cx, cy, r, n=None):
    """A round outline (a roller), clockwise from the top."""
    if n is None:
        n = max(8, min(100, int(2 * math.pi * r / 0.1)))
    return [(cx + r * math.sin(2 * math.pi * i / n), cy + r * math.cos(2 * math.pi * i / n)) for i in range(n)]


def ear_clip(poly):
    """Triangles (index triples) of a simple polygon of either winding."""
    n = len(poly)
    area = sum(poly[i][0] * poly[(i + 1) % n][1] - poly[(i + 1) % n][0] * poly[i][1] for i in range(n))
    idx = list(range(n)) if area > 0 else list(range(n - 1, -1, -1))

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    tris = []
    guard = 0
    while len(idx) > 3 and guard < 10000:
        guard += 1
        for k in range(len(idx)):
            i0, i1, i2 = idx[k - 1], idx[k], idx[(k + 1) % len(idx)]
            a, b, c = poly[i0], poly[i1], poly[i2]
            if cross(a, b, c) <= 1e-9:
                continue
            if any(cross(a, b, poly[j]) >= 0 and cross(b, c, poly[j]) >= 0 and cross(c, a, poly[j]) >= 0
                   for j in idx if j not in (i0, i1, i2)):
                continue
            tris += [i0, i1, i2]
            idx.pop(k)
            break
        else:
            break
    if len(idx) == 3:
        tris += idx
    return tris


def poly_mesh(outline, color, offset=(0.0, 0.0)):
    verts = [[r3(p[0] + offset[0]), r3(p[1] + offset[1]), 0] for p in outline]
    return {"vertices": verts, "triangles": ear_clip(outline), "colors": [color] * len(verts)}


# The boulder sprite: 2 x 1.5 units at 100 pixels a unit, and the outline its collider follows.
BOULDER = [(0.98 * math.cos(2 * math.pi * i / 16) * (1 + 0.06 * math.sin(3 * i)),
            0.72 * math.sin(2 * math.pi * i / 16) * (1 + 0.06 * math.cos(5 * i))) for i in range(16)]


def write_boulder_sprite():
    import struct
    import zlib
    w, h = 200, 150
    rows = []
    for py in range(h):
        row = bytearray([0])
        for px in range(w):
            x, y = (px + 0.5 - w / 2) / 100, (h / 2 - py - 0.5) / 100
            inside, shade = _in_poly(BOULDER, x, y), 0.0
            if inside:
                shade = 0.82 + 0.18 * max(-1.0, min(1.0, (y * 0.8 - x * 0.3)))
                grain = 0.04 * math.sin(px * 0.9) * math.sin(py * 0.7)
                c = [min(255, int(255 * (v * shade + grain))) for v in (0.56, 0.58, 0.66)]
                row += bytes(c + [255])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    path = os.path.join(RES, "Sprites", "Level", "Boulder.png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)
    write("Sprites/Level/Boulder.json", {"pixelsPerUnit": 100, "pivot": [0.5, 0.5]})


def _in_poly(poly, x, y):
    inside = False
    n = len(poly)
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


# ---- level pieces ----

class Level:
    def __init__(self, number, title, tutorial=False, idea="", breather=False):
        self.number = number
        self.title = title
        # A breather is easier than the level before it on purpose: the check's difficulty order
        # lets it fall below the levels before it.
        self.breather = breather
        # What the check's hand, sky and difficulty probes or a known shortcut still find wrong
        # with the level, until it is reworked: shown by the check, not failing it.
        self.pending = ""
        # A tutorial level may be won by many shapes: the check lets a line, a plank or a blob
        # through there.
        self.tutorial = tutorial
        self.idea = idea
        self.children = []
        self.solution = []   # outlines in world units, in drawing order: the stage hint entry
        self.steps = []      # the solution as played: ("draw", k), ("tap", (x, y)), ("wait", s)
        self.zone_info = []  # per zone: box (x0, y0, x1, y1), guarded, hold time
        self.failing = []    # plays that look close to the solution and must not win: (name, steps)
        self.zones = 0
        self.ids = 0
        self.grounds = []    # (x0, x1, top, bottom) of each ground piece

    def nid(self, stem):
        self.ids += 1
        return "%s%d" % (stem, self.ids)

    def add(self, obj):
        self.children.append(obj)
        return obj

    # Solid, untagged ground with a grassy top, from x0 to x1, top at y.
    def ground(self, x0, x1, top=GROUND_TOP, bottom=-8.6, friction=0.6):
        w, h = x1 - x0, top - bottom
        cx, cy = (x0 + x1) / 2, (top + bottom) / 2
        self.grounds.append((x0, x1, top, bottom))
        body = rect_mesh(w, h, 0.0, C_DIRT)
        grass = rect_mesh(w, 0.34, 0.12, C_GROUND, offset=(0, h / 2 - 0.17))
        lip = rect_mesh(w, 0.12, 0.05, C_GROUND_DARK, offset=(0, h / 2 - 0.36))
        # Solid ground rejects a shape finished inside it, as a grey obstacle does: otherwise
        # the physics pushes such a shape out on top, wherever it was drawn.
        o = mesh_obj("Ground", layers(body, lip, grass), -5, pos=(cx, cy), tag="obstaculo")
        # Drawn down to the window's bottom whatever its shape, and out to its side where the
        # piece is at the level's edge, where it is solid as far as it is drawn.
        left, right = x0 <= -WALL_X - 0.5 + 1e-6, x1 >= WALL_X + 0.5 - 1e-6
        o["components"].append(view_stretch(left=left, right=right, bottom=True))
        for kid in o["children"]:
            if left or right:
                kid["components"].append(view_stretch(left=left, right=right))
        o["components"].append({"type": "BoxCollider2D", "size": [r3(w), r3(h)], "friction": friction})
        if left or right:
            o["components"].append({"type": "FitBoxToMesh"})
        return self.add(o)

    def walls(self):
        for side in (-1, 1):
            self.add({"name": "Wall", "position": [side * (WALL_X + 0.5), 0, 0],
                      "components": [{"type": "BoxCollider2D", "size": [1.0, 30], "friction": 0.3}]})

    # A static shelf (untagged), centre cx, top at y.
    def shelf(self, cx, top, w, h=0.5, rot=0.0):
        body = rect_mesh(w, h, 0.12, C_SHELF)
        cap = rect_mesh(w, 0.18, 0.09, C_SHELF_TOP, offset=(0, h / 2 - 0.09))
        o = mesh_obj("Shelf", layers(body, cap), -5, pos=(cx, top - h / 2), rotation=rot, tag="obstaculo")
        o["components"].append({"type": "BoxCollider2D", "size": [r3(w), r3(h)], "friction": 0.5})
        return self.add(o)

    # A plank from (x0, y0) to (x1, y1) along its top surface: the ramps and chutes.
    def ramp(self, x0, y0, x1, y1, h=0.4, friction=0.12):
        if x1 < x0:  # the grassy side faces up whichever way it slopes
            x0, y0, x1, y1 = x1, y1, x0, y0
        L = math.hypot(x1 - x0, y1 - y0)
        ang = math.degrees(math.atan2(y1 - y0, x1 - x0))
        nx, ny = -math.sin(math.radians(ang)), math.cos(math.radians(ang))
        cx, cy = (x0 + x1) / 2 - nx * h / 2, (y0 + y1) / 2 - ny * h / 2
        body = rect_mesh(L, h, 0.15, C_SHELF)
        cap = rect_mesh(L, 0.16, 0.08, C_SHELF_TOP, offset=(0, h / 2 - 0.08))
        o = mesh_obj("Ramp", layers(body, cap), -5, pos=(cx, cy), rotation=r3(ang), tag="obstaculo")
        o["components"].append({"type": "BoxCollider2D", "size": [r3(L), h], "friction": friction})
        return self.add(o)

    def obstacle(self, cx, cy, w, h):
        body = rect_mesh(w, h, 0.14, C_OBSTACLE)
        stripes = []
        k = int(w / 0.5)
        for i in range(k):
            x = -w / 2 + (i + 0.5) * w / k
            stripes.append(rect_mesh(0.12, max(0.1, h - 0.3), 0.05, C_OBSTACLE_STRIPE, offset=(x, 0)))
        o = mesh_obj("Obstacle", layers(body, merge(*stripes)), -4, pos=(cx, cy), tag="obstaculo")
        o["components"].append({"type": "BoxCollider2D", "size": [r3(w), r3(h)], "friction": 0.5})
        return self.add(o)

    # A row of spikes standing on y = base from x0 to x1.
    def spikes(self, x0, x1, base=GROUND_TOP, h=0.55):
        n = max(1, int(round((x1 - x0) / 0.45)))
        wd = (x1 - x0) / n
        cx = (x0 + x1) / 2
        strip = rect_mesh(x1 - x0, 0.16, 0.06, C_SPIKE, offset=(0, -h / 2 + 0.08))
        teeth, tips = [], []
        for i in range(n):
            lx = -(x1 - x0) / 2 + i * wd
            tri = [(lx + 0.03, -h / 2), (lx + wd - 0.03, -h / 2), (lx + wd / 2, h / 2)]
            teeth.append(fan_mesh(tri, C_SPIKE))
            tip = [(lx + wd / 2 - 0.07, h / 2 - 0.16), (lx + wd / 2 + 0.07, h / 2 - 0.16), (lx + wd / 2, h / 2)]
            tips.append(fan_mesh(tip, C_SPIKE_TIP))
        o = mesh_obj("Spikes", layers(strip, merge(*teeth), merge(*tips)), -4, pos=(cx, base + h / 2), tag="spike")
        o["components"].append({"type": "BoxCollider2D", "size": [r3(x1 - x0), r3(h * 0.8)], "offset": [0, r3(-h * 0.1)]})
        return self.add(o)

    def redzone(self, x0, y0, x1, y1):
        w, h = x1 - x0, y1 - y0
        body = rect_mesh(w, h, 0.2, C_RED)
        o = mesh_obj("RedZone", body, -6, pos=((x0 + x1) / 2, (y0 + y1) / 2), tag="redzone")
        edge = rounded_rect(w - 0.06, h - 0.06, 0.18)
        o["components"] += [
            {"type": "BoxCollider2D", "size": [r3(w), r3(h)], "isTrigger": True},
            {"type": "LineRenderer", "useWorldSpace": False, "loop": True, "startWidth": 0.06, "endWidth": 0.06,
             "startColor": C_RED_EDGE, "endColor": C_RED_EDGE, "sortingOrder": -6, "material": "Materials/Level/Dotted",
             "positions": [[r3(p[0]), r3(p[1]), 0] for p in edge]}]
        return self.add(o)

    # A finish zone: a trigger box from x0 to x1, bottom y0, height h; its fill shows while
    # a shape is in it.
    def zone(self, x0, x1, y0, h=1.3, time=None, guarded=False):
        """guarded: a red zone covers it, so a shape cannot simply be drawn in it."""
        self.zones += 1
        self.zone_info.append({"box": [r3(x0), r3(y0), r3(x1), r3(y0 + h)], "guarded": guarded,
                               "time": 3 if time is None else time})
        w = x1 - x0
        fid = self.nid("fill")
        frame = rect_mesh(w, h, 0.22, C_ZONE)
        edge = rounded_rect(w - 0.05, h - 0.05, 0.2)
        fill = mesh_obj("Fill", rect_mesh(w - 0.16, h - 0.16, 0.16, C_ZONE_FILL), -6, id=fid)
        flag_pole = rect_mesh(0.06, 0.7, 0.03, [0.95, 0.95, 0.98, 1], offset=(w / 2 - 0.25, h / 2 + 0.2))
        # The flag flies off the pole to the right, or to the left where that would pass the
        # right edge of the view.
        tip = w / 2 + 0.2 if x1 + 0.25 <= WALL_X else w / 2 - 0.7
        flag = fan_mesh([(w / 2 - 0.22, h / 2 + 0.52), (tip, h / 2 + 0.4), (w / 2 - 0.22, h / 2 + 0.28)], C_ZONE_EDGE)
        # The hold bar above the zone, left of the flag: its fill grows from the left edge as a
        # shape holds the zone.
        bid, hid = fid + "hold", fid + "holdfill"
        bw = max(0.6, w - 0.7)
        bx = -w / 2 + 0.1
        track = rect_mesh(bw, 0.2, 0.1, C_HOLD_TRACK, offset=(bw / 2, 0))
        hold_fill = mesh_obj("Fill", rect_mesh(bw - 0.08, 0.12, 0.06, C_HOLD_FILL, offset=((bw - 0.08) / 2, 0)), 4,
                             pos=(0.04, 0), z=-0.01, id=hid)
        hold = mesh_obj("HoldBar", track, 3, pos=(bx, h / 2 + 0.24), z=-0.5, id=bid, active=False,
                        children=[hold_fill])
        trig = {"type": "FinishTrigger", "fillImage": "#" + fid, "holdBar": "#" + bid, "holdFill": "#" + hid}
        if time is not None:
            trig["timeToSucceed"] = time
        o = mesh_obj("FinishZone", layers(frame, flag_pole, flag), -7, pos=(x0 + w / 2, y0 + h / 2),
                     children=[fill, hold])
        o["components"] += [
            {"type": "BoxCollider2D", "size": [r3(w), r3(h)], "isTrigger": True},
            {"type": "LineRenderer", "useWorldSpace": False, "loop": True, "startWidth": 0.07, "endWidth": 0.07,
             "startColor": C_ZONE_EDGE, "endColor": C_ZONE_EDGE, "sortingOrder": -6, "material": "Materials/Level/Dotted",
             "positions": [[r3(p[0]), r3(p[1]), 0] for p in edge]},
            trig]
        return self.add(o)

    # A loose body the shapes push around: a crate or a ball.
    def crate(self, cx, cy, s=0.9):
        body = rect_mesh(s, s, 0.1, C_LOOSE)
        inner = rect_mesh(s - 0.24, s - 0.24, 0.06, C_LOOSE_DARK)
        inner2 = rect_mesh(s - 0.36, s - 0.36, 0.05, C_LOOSE)
        o = mesh_obj("Crate", layers(body, inner, inner2), -3, pos=(cx, cy))
        o["components"] += [{"type": "Rigidbody2D", "bodyType": 0, "useAutoMass": True},
                            {"type": "BoxCollider2D", "size": [s, s], "friction": 0.5, "density": 0.6}]
        return self.add(o)

    def ball(self, cx, cy, r=0.45, velocity=None, bounce=0.0, angular_drag=0.6):
        n = 32
        circ = [(r * math.cos(2 * math.pi * i / n), r * math.sin(2 * math.pi * i / n)) for i in range(n)]
        inner = [(0.55 * x, 0.55 * y) for x, y in circ]
        o = mesh_obj("Ball", layers(fan_mesh(circ, C_LOOSE), fan_mesh(inner, C_LOOSE_DARK)), -3, pos=(cx, cy))
        body = {"type": "Rigidbody2D", "bodyType": 0, "useAutoMass": True, "angularDrag": angular_drag}
        if velocity:
            body["velocity"] = [r3(velocity[0]), r3(velocity[1])]
        o["components"] += [body, {"type": "CircleCollider2D", "radius": r, "friction": 0.5, "density": 0.5,
                                   "bounciness": bounce}]
        return self.add(o)

    # A loose or static body of any polygon (corners counter-clockwise or clockwise, around
    # its own centre at pos), with its friction and bounce; loose ones may start moving.
    def prop(self, corners, pos, loose=True, friction=0.5, bounce=0.0, density=0.6, rot=0.0, tag=None,
             velocity=None, spin=None, color=None, name="Prop"):
        color = color or (C_LOOSE if loose else C_OBSTACLE if tag == "obstaculo" else C_SHELF)
        dark = [max(0.0, c * 0.78) for c in color[:3]] + [1]
        inner = [(x * 0.72, y * 0.72) for x, y in corners]
        o = mesh_obj(name, layers(poly_mesh(corners, color), poly_mesh(inner, dark)), -3 if loose else -4,
                     pos=pos, rotation=r3(rot))
        if tag:
            o["tag"] = tag
        if loose:
            body = {"type": "Rigidbody2D", "bodyType": 0, "useAutoMass": True, "angularDrag": 0.3}
            if velocity:
                body["velocity"] = [r3(velocity[0]), r3(velocity[1])]
            if spin:
                body["angularVelocity"] = r3(spin)
            o["components"].append(body)
        o["components"].append({"type": "PolygonCollider2D", "paths": [[[r3(x), r3(y)] for x, y in corners]],
                                "friction": friction, "bounciness": bounce, "density": density})
        return self.add(o)

    # A lever: a loose plank pinned at `pivot` (world units) to a fulcrum it turns on.
    def lever(self, cx, cy, w, pivot, h=0.3, rot=0.0, density=0.6, friction=0.6):
        o = self.plank(cx, cy, w, h=h, rot=rot, density=density, friction=friction)
        a = math.radians(rot)
        dx, dy = pivot[0] - cx, pivot[1] - cy
        local = (dx * math.cos(a) + dy * math.sin(a), -dx * math.sin(a) + dy * math.cos(a))
        o["components"].append({"type": "HingeJoint2D", "anchor": [r3(local[0]), r3(local[1])]})
        o["name"] = "Lever"
        tri = [(-0.4, -0.55), (0.4, -0.55), (0.0, 0.0)]
        self.add(mesh_obj("Fulcrum", fan_mesh(tri, C_OBSTACLE), -2, pos=(pivot[0], pivot[1])))
        return o

    # A boulder: a static sprite with a polygon collider that casts the level's flat shadow.
    def boulder(self, cx, cy, tag=None, rot=0.0):
        o = {"name": "Boulder", "position": [r3(cx), r3(cy), 0], "rotation": r3(rot),
             "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Level/Boulder", "sortingOrder": -4},
                            {"type": "PolygonCollider2D", "paths": [[[r3(x), r3(y)] for x, y in BOULDER]],
                             "friction": 0.7},
                            {"type": "CreateShadow", "offset": [0.12, -0.12, 0]}]}
        if tag:
            o["tag"] = tag
        return self.add(o)

    def plank(self, cx, cy, w, h=0.3, rot=0.0, **kw):
        return self.prop([(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)], (cx, cy),
                         rot=rot, name="Plank", **kw)

    def domino(self, cx, base, w=0.26, h=1.5, **kw):
        return self.prop([(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)], (cx, base + h / 2),
                         name="Domino", **kw)

    # The solution, step by step. Each outline drawn is also an outline of the stage hint.
    def draw(self, outline):
        self.solution.append(outline)
        self.steps.append(("draw", len(self.solution)))

    def draw_box(self, cx, cy, w, h):
        self.draw(box_outline(cx, cy, w, h))

    def tap(self, x, y):
        self.steps.append(("tap", (x, y)))

    def wait(self, seconds):
        self.steps.append(("wait", seconds))

    def must_fail(self, name, steps):
        """A play that must not win, shown by the check: what the level's idea rules out. Steps
        are those of a solution, or ("outline", points) for a shape of the play's own."""
        self.failing.append((name, steps))

    def must_fail_shapes(self, name, *shapes):
        """A play of the play's own shapes (outlines, drawn in order; a number is a wait in
        seconds) that must not win."""
        steps = []
        for s in shapes:
            steps.append(("wait", s) if isinstance(s, (int, float)) else ("outline", s))
        self.failing.append((name, steps))

    @staticmethod
    def _steps_json(raw):
        steps = []
        for kind, v in raw:
            if kind == "draw":
                steps.append({"draw": v})
            elif kind == "outline":  # a must-fail play's own outline, not one of the solution's
                steps.append({"outline": [[r3(x), r3(y)] for x, y in v]})
            elif kind == "tap":
                steps.append({"tap": [r3(v[0]), r3(v[1])]})
            else:
                steps.append({"wait": v})
        return steps

    def solution_entry(self):
        entry = {"level": self.number, "name": self.title, "tutorial": self.tutorial, "idea": self.idea,
                 "zones": self.zone_info, "steps": self._steps_json(self.steps)}
        if self.breather:
            entry["breather"] = True
        if self.pending:
            entry["pending"] = self.pending
        if self.failing:
            entry["mustFail"] = [{"name": n, "steps": self._steps_json(st)} for n, st in self.failing]
        return entry

    def template(self):
        return {"name": "Level%02d" % self.number, "tag": "level", "children": self.children + self.join_fillers()}

    def join_fillers(self):
        """A strip of dirt behind each place two ground pieces meet: each piece's antialiased edge
        covers half of the pixels along the join, and without something of the ground's colour
        behind them the sky shows through as a faint line down to the window's bottom."""
        out = []
        for a in self.grounds:
            for b in self.grounds:
                if abs(a[1] - b[0]) > 1e-6:
                    continue
                top, bottom = min(a[2], b[2]) - 0.05, max(a[3], b[3])
                strip = rect_mesh(0.1, top - bottom, 0.0, C_DIRT)
                o = mesh_obj("GroundJoin", strip, -8, pos=(a[1], (top + bottom) / 2))
                o["components"].append(view_stretch(bottom=True))
                out.append(o)
        return out


def tip_canvas(phrase, top=170):
    """A one-line tip `top` pixels below the top of the screen, on a canvas of its own that takes
    no presses."""
    return {"name": "Tip", "components": [
        {"type": "Canvas", "referenceResolution": [720, 1280], "screenMatchMode": "Expand", "sortingOrder": 5}],
        "children": [{"name": "Hint", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
             "anchoredPosition": [0, -top], "sizeDelta": [620, 100]},
            {"type": "Image", "color": [1, 1, 1, 0.88], "cornerRadius": 30, "raycastTarget": False}],
            "children": [{"name": "Text", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                 "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                {"type": "Text", "text": "", "fontSize": 32, "color": [0.20, 0.16, 0.33, 1], "bold": True,
                 "alignment": "MiddleCenter", "raycastTarget": False},
                {"type": "LocalizedText", "phrase": phrase}]}]}]}


def standard(level, floor=True):
    level.walls()
    if floor:
        level.ground(-WALL_X - 0.5, WALL_X + 0.5)


def build_levels():
    L = []

    # 1. A zone on the ground: draw anything above it.
    l = Level(1, "First drop", tutorial=True, idea="draw anything above the zone")
    standard(l)
    l.zone(-1.3, 1.3, GROUND_TOP)
    l.draw_box(0, -1.5, 1.4, 1.0)
    l.add(tip_canvas("TutorialDrawAbove"))
    # A stroke with a hand's wobble encloses a sliver next to nothing thick: it is a line, dropped.
    l.must_fail_shapes("sliver", polygon_outline([(-1.2, -1.0), (1.2, -1.0), (1.2, -1.06), (-1.2, -1.06)]))
    L.append(l)

    # 2. Two zones, one shape each.
    l = Level(2, "Side by side", tutorial=True, idea="one shape in each zone")
    standard(l)
    l.zone(-4.2, -1.8, GROUND_TOP)
    l.zone(1.8, 4.2, GROUND_TOP)
    l.draw_box(-3.0, -2.0, 1.3, 1.0)
    l.draw_box(3.0, -2.0, 1.3, 1.0)
    # The tap-to-remove tutorial (its template belongs to the menu's content), out of the way.
    l.add({"template": "Prefabs/TutorialLine", "position": [0, 2.5, 0]})
    # One shape over both zones fills neither: the tip says so before the first try.
    # Below the tap-to-remove tip, above its purple line.
    l.add(tip_canvas("TutorialOneEach", top=290))
    L.append(l)

    # 3. A zone up on a shelf.
    l = Level(3, "High shelf", tutorial=True, idea="aim for the shelf")
    standard(l)
    l.shelf(2.75, 0.0, 3.5)
    l.zone(1.4, 4.2, 0.0)
    l.draw_box(2.8, 2.6, 1.3, 1.0)
    L.append(l)

    # 4. Obstacles reject shapes finished on them: a grey block hangs over the zone, so the
    # shape goes into the gap beneath it.
    l = Level(4, "Keep off the grey", tutorial=True, idea="draw in the gap under the grey block")
    standard(l)
    # The gap is high enough for a hand's copy of the answer, a little larger or turned.
    l.obstacle(2.3, -1.9, 3.8, 3.0)
    l.obstacle(-1.0, 1.9, 1.0, 5.2)
    l.zone(0.6, 4.0, GROUND_TOP)
    l.draw_box(2.3, -4.75, 1.3, 0.8)
    L.append(l)

    # 5. Spikes on both sides of the zone.
    l = Level(5, "Sharp neighbours", tutorial=True, idea="drop a shape between the spikes")
    standard(l)
    # The gap between the spikes leaves room for a hand that draws a little off or too large.
    l.spikes(-4.5, -2.4)
    l.spikes(2.4, 4.5)
    l.zone(-2.1, 2.1, GROUND_TOP)
    l.draw_box(0, -4.2, 1.0, 0.9)
    L.append(l)

    # 6. A red zone over the target: slide in down a ramp. A grey block leaves a pocket at the
    # top of the ramp to draw in, and a grey roof follows the ramp down with room for the shape
    # to slide beneath, so a shape dropped at random seldom lands on the ramp.
    l = Level(6, "Slide", idea="draw on the ramp and let the shape slide under the red")
    standard(l)
    l.ramp(-4.6, 1.6, 0.2, -3.2)
    # The block and the roof end well below the top, so much of the sky is over them: a shape
    # dropped there rests on them or slides back to the wall, and few random drops find the
    # pocket. The roof's top rises to the right, so nothing falls off its end into the zone.
    top, rise = 3.8, 0.4
    l.obstacle(-3.525, (2.8 + top) / 2, 2.15, top - 2.8)
    gap = 1.2
    roof = [(-2.45, 1.6 - 2.15 + gap), (0.2, -3.2 + gap), (0.5, -3.2 + gap), (0.5, top + rise), (-2.45, top)]
    cx, cy = sum(p[0] for p in roof) / 5, sum(p[1] for p in roof) / 5
    l.prop([(x - cx, y - cy) for x, y in roof], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Roof")
    # A grey post under the ramp's foot: a shape dropped beneath the ramp stays there.
    l.obstacle(0.0, -4.9, 0.4, 2.2)
    # A grey canopy over the red zone, from the roof to the wall: the sky over the zone is sky
    # a shape dropped in stays in, so few random drops find the pocket.
    l.obstacle(2.5, -0.7, 4.0, 0.6)
    l.redzone(0.5, GROUND_TOP, 4.5, -1.0)
    l.zone(0.6, 4.5, GROUND_TOP, h=1.5, guarded=True)
    l.draw_box(-3.3, 1.9, 0.7, 0.6)
    # Dropped on the roof's top beside the canopy, a shape slides back towards the wall; dropped
    # on the canopy, it stays there.
    l.must_fail_shapes("on the roof", box_outline(0.0, 5.0, 0.6, 0.6))
    l.must_fail_shapes("on the canopy", box_outline(2.5, 1.5, 1.0, 0.8))
    L.append(l)

    # 7. A wide gap over spikes: the bridge is the answer. The pit is wider than any shape a
    # player drops at random, the zone only its middle, so a shape resting on a ledge and
    # hanging over the edge stays out of it; grey posts at the ledges' far ends hold a plank as
    # wide as the level up out of the zone, and a bridge between them lands on the ledges.
    l = Level(7, "Mind the gap", idea="a bridge long enough to span the pit")
    l.walls()
    pit = 3.2
    l.ground(-5.0, -pit / 2, top=-2.0)
    l.ground(pit / 2, 5.0, top=-2.0)
    l.ground(-pit / 2, pit / 2, top=-6.0)
    l.spikes(-pit / 2, pit / 2, base=-6.0)
    l.obstacle(-4.2, -1.0, 0.6, 2.0)
    l.obstacle(4.2, -1.0, 0.6, 2.0)
    l.zone(-0.6, 0.6, -2.6, h=1.2)
    l.draw_box(0, 0.8, 5.8, 0.45)
    # The old answer, a bridge shorter than the pit, falls in; a big shape on a ledge, hanging
    # well over the edge, does not reach the zone.
    l.must_fail_shapes("short bridge", box_outline(0, 0.8, 2.7, 0.45))
    l.must_fail_shapes("hanging over the edge", box_outline(-2.4, -1.45, 2.9, 0.7))
    L.append(l)

    # 8. A crate stands at the far end of a ledge under a red zone. The zone is the crate's far
    # half and the air past the lip, so nothing but the crate reaches it until the crate has gone
    # over: a shape resting beside or on the crate is not in it. A shape sliding down the ramp
    # shoves the crate off and takes its place.
    l = Level(8, "Shove", idea="slide a shape down to push the crate out of the zone")
    standard(l)
    lip, crate = 2.4, 0.8
    l.ramp(-4.6, 2.6, -0.9, -1.8, friction=0.05)
    # A smooth ledge, so the shape reaches the crate fast enough to shove it over.
    l.ramp(-0.95, -1.8, lip, -1.8, h=0.5, friction=0.07)
    l.redzone(-0.8, -1.8, 4.5, 6.2)
    l.spikes(-0.9, 4.5)
    l.crate(lip - crate / 2, -1.8 + crate / 2, crate)
    # Its left edge lies a little past the crate's middle: once a shape is in it the crate's
    # weight is past the lip.
    l.zone(lip - crate / 2 + 0.05, lip + 0.45, -1.8, h=crate - 0.15, guarded=True)
    # A grey beam from the lip on, just high enough for the crate to pass beneath: the taller
    # shape that shoves the crate over stops against it, in the zone.
    l.obstacle((lip + 4.5) / 2, -0.5, 4.5 - lip, 0.8)
    # A grey block over the ramp's lower part leaves a shape room to slide under it and a pocket
    # at the top to draw in: a shape dropped anywhere does not slide in by chance.
    ceiling = [(-2.6, 2.6 - 1.19 * 2.0 + 2.6), (-0.85, -1.8 + 2.6), (-0.85, 5.4), (-2.6, 5.4)]
    cx, cy = sum(p[0] for p in ceiling) / 4, sum(p[1] for p in ceiling) / 4
    l.prop([(x - cx, y - cy) for x, y in ceiling], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Ceiling")
    l.draw_box(-3.6, 3.3, 1.0, 1.2)
    # Let go low on the ramp, the answer reaches the crate too slowly to shove it over and stops
    # against it, the crate still on the zone; a small shape let go there stops short of it.
    l.must_fail_shapes("beside the crate", box_outline(-1.4, 0.15, 1.0, 1.2))
    l.must_fail_shapes("small and slow", box_outline(-1.4, -0.4, 0.6, 0.4))
    L.append(l)

    # 9. Two zones at two heights, an obstacle and spikes between.
    l = Level(9, "Two floors", idea="two zones on two floors")
    standard(l)
    l.shelf(-2.75, -0.5, 3.5)
    l.zone(-4.2, -1.4, -0.5)
    l.obstacle(0.0, -3.0, 0.9, 6.0)
    l.spikes(0.45, 2.0)
    l.zone(2.1, 4.4, GROUND_TOP)
    l.draw_box(-2.8, 2.2, 1.3, 1.0)
    l.draw_box(3.25, -2.5, 1.2, 1.0)
    L.append(l)

    # 10. A tight space under an obstacle ceiling, spikes at its far end.
    l = Level(10, "Low ceiling", idea="a flat shape that fits the slot and stops short of the spikes")
    standard(l)
    l.shelf(2.5, -1.0, 4.0)
    # The slot is tall enough for a hand's copy of the answer drawn a little high or low.
    l.obstacle(2.5, 0.85, 4.0, 0.6)
    l.obstacle(-2.0, -0.6, 5.0, 2.4)
    l.spikes(3.5, 4.5, base=-1.0)
    l.zone(0.5, 3.4, -1.0, h=1.0)
    l.draw_box(1.8, -0.4, 1.3, 0.6)
    L.append(l)

    # 11. A narrow shaft between obstacles.
    l = Level(11, "Shaft", idea="a shape narrow enough for the shaft")
    standard(l)
    # Narrow enough that few shapes dropped at random fit; a small one drawn over it does.
    l.obstacle(-2.45, -2.5, 4.1, 7.0)
    l.obstacle(2.45, -2.5, 4.1, 7.0)
    l.zone(-0.4, 0.4, GROUND_TOP)
    l.draw_box(0, 2.8, 0.5, 0.5)
    L.append(l)

    # 12. Loose crates sit in both zones; shapes land on top of them.
    l = Level(12, "Crowded", idea="land on the crates, one slide under the red")
    standard(l)
    l.zone(-4.3, -2.3, GROUND_TOP, h=2.2)
    l.crate(-3.3, -5.5, 0.9)
    l.ramp(4.6, 1.6, 0.9, -2.1)
    l.redzone(-0.6, GROUND_TOP, 2.6, 6.2)
    l.zone(-0.4, 2.4, GROUND_TOP, h=2.2, guarded=True)
    l.crate(1.0, -5.5, 0.9)
    l.obstacle(-0.9, -4.7, 0.5, 2.6)
    # A grey block over the ramp's top leaves a pocket to draw in: a shape dropped high on the
    # right rests on it, not on the ramp.
    l.obstacle(3.55, 4.8, 1.9, 2.8)
    l.draw_box(-3.3, -1.6, 1.1, 0.9)
    l.draw_box(3.6, 2.2, 0.9, 0.8)
    L.append(l)

    # 13. Two pillars over a field of spikes, a grey beam between them.
    l = Level(13, "Pillars", idea="one shape on each pillar")
    standard(l)
    l.spikes(-4.5, 4.5)
    l.shelf(-2.2, -1.5, 1.5, h=4.5)
    l.shelf(2.2, 0.5, 1.5, h=6.5)
    l.obstacle(0.0, 2.0, 2.2, 0.8)
    # Grey ceilings over both pillars, high enough for the answers beneath them: a shape dropped
    # from high up does not land on a pillar.
    l.obstacle(-2.2, 4.35, 2.6, 3.7)
    l.obstacle(2.2, 5.35, 2.6, 1.7)
    l.zone(-2.9, -1.5, -1.5, h=1.1)
    l.zone(1.5, 2.9, 0.5, h=1.1)
    l.draw_box(-2.2, 1.2, 0.9, 0.8)
    l.draw_box(2.2, 3.2, 0.9, 0.8)
    L.append(l)

    # 14. Two zones: one behind a red zone down a ramp on the right, one between spikes.
    l = Level(14, "Both ways", idea="a slide into one zone, a drop into the other")
    standard(l)
    l.ramp(4.6, 1.6, -0.2, -3.2)
    # A grey block over the ramp leaves a sliding shape room beneath and a pocket at its top to
    # draw in: a shape dropped anywhere does not slide under the red by chance.
    roof = [(-0.5, -1.9), (2.6, 1.2), (2.6, 5.4), (-0.5, 5.4)]
    cx, cy = sum(p[0] for p in roof) / 4, sum(p[1] for p in roof) / 4
    l.prop([(x - cx, y - cy) for x, y in roof], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Roof")
    l.obstacle(3.55, 4.4, 1.9, 2.0)
    l.redzone(-4.5, GROUND_TOP, -0.5, 6.2)
    l.zone(-4.5, -0.6, GROUND_TOP, h=1.5, guarded=True)
    l.spikes(-0.4, 0.6)
    # The zone reaches on under the ramp, so a drop a little to the right still lands in it,
    # and the answer is drawn clear of the spikes.
    l.zone(0.8, 2.5, GROUND_TOP)
    l.draw_box(1.65, -4.0, 1.0, 0.8)
    l.draw_box(3.6, 2.2, 1.0, 0.8)
    L.append(l)

    # 15. Nothing rolls off a flat ledge by itself: draw a wedge at its edge, then a shape that
    # slides down the wedge, off the ledge and into the red.
    l = Level(15, "Wedge", idea="draw a ramp, then slide a shape down it")
    l.walls()
    l.ground(-5.0, -0.6, top=-1.0)
    l.ground(-0.6, 5.0)
    l.redzone(-0.6, GROUND_TOP, 4.5, 6.2)
    l.zone(0.4, 4.3, GROUND_TOP, h=1.6, guarded=True)
    # A grey ceiling over the ledge, high enough for the answer beneath it: a shape dropped from
    # high up has less speed to roll off the edge by itself.
    l.obstacle(-2.55, 5.05, 3.9, 2.3)
    # Drawn clear of the ledge, so a hand that draws a little low does not draw into it.
    l.draw(wedge_outline(-3.7, -0.4, 2.8, 2.0, high="left"))
    l.draw_box(-3.2, 2.6, 0.9, 0.8)
    L.append(l)

    # 16. Everything at once: a bridge over spikes under a grey roof, and a slide under a red zone.
    l = Level(16, "Grand finale", idea="a bridge and a slide")
    l.walls()
    l.ground(-5.0, -2.2, top=-2.5)
    l.ground(-0.6, 1.0, top=-2.5)
    l.ground(-2.2, -0.6, top=-6.0)
    l.spikes(-2.2, -0.6, base=-6.0)
    l.ground(1.0, 5.0)
    l.zone(-2.2, -0.6, -3.1, h=1.2)
    l.obstacle(-1.4, 0.6, 3.0, 0.6)
    l.ramp(4.6, 0.6, 2.4, -2.6)
    l.redzone(1.0, GROUND_TOP, 3.3, 6.2)
    l.zone(1.0, 3.4, GROUND_TOP, h=1.6, guarded=True)
    l.draw_box(-1.4, -1.9, 2.6, 0.4)
    l.draw_box(3.95, 1.9, 0.9, 0.8)
    L.append(l)
    return L


# ---- hints ----

def blunt_sharp_corners(outline, min_degrees=80):
    """The outline without its sharp convex corners: the tracing area of hint 2 pushes each point
    along its outgoing edge only, which leaves the tip of a sharp corner outside, so a finger
    tracing through it would be turned away. Dropping the tip point cuts a sliver (one sample
    step long) off the shape."""
    pts = list(outline)
    area2 = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]))
    winding = 1 if area2 >= 0 else -1
    changed = True
    while changed and len(pts) > 6:
        changed = False
        for i in range(len(pts)):
            a, b, c = pts[i - 1], pts[i], pts[(i + 1) % len(pts)]
            ux, uy, vx, vy = a[0] - b[0], a[1] - b[1], c[0] - b[0], c[1] - b[1]
            turn = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])
            lu, lv = math.hypot(ux, uy), math.hypot(vx, vy)
            if turn * winding <= 0 or lu == 0 or lv == 0:
                continue
            cosine = max(-1.0, min(1.0, (ux * vx + uy * vy) / (lu * lv)))
            if math.degrees(math.acos(cosine)) < min_degrees:
                del pts[i]
                changed = True
                break
    return pts


def hint_template(level, k, outline):
    outline = blunt_sharp_corners(outline)
    pts = [[r3(x), r3(y), 0] for x, y in outline]
    cx = sum(p[0] for p in outline) / len(outline)
    cy = sum(p[1] for p in outline) / len(outline)
    # The fill is cut into triangles by ear clipping, so hooks and other concave outlines fill too.
    return {"name": "Hint%02d_%d" % (level.number, k), "tag": "hint",
            "components": [
                {"type": "LineRenderer", "useWorldSpace": True, "loop": True, "startWidth": 0.12, "endWidth": 0.12,
                 "startColor": C_HINT, "endColor": C_HINT, "sortingOrder": 2, "positions": pts},
                {"type": "MeshFilter", "mesh": poly_mesh(outline, [1, 1, 1, 1])},
                {"type": "MeshRenderer", "material": "Materials/Level/Hint", "sortingOrder": -2},
                # Held still while its outline waits to be traced; traced, it falls like a drawn shape.
                {"type": "Rigidbody2D", "bodyType": 1, "useAutoMass": True, "gravityScale": 1, "angularDrag": 0.05}]}


# Hint 2 turns each traced outline into a solid shape whose collider is the tracing area: the
# outline pushed out by the hint size. A small size keeps the solid shape true to its picture, so
# the stage hint fits the gaps its level is about, while a stroke that wanders a little outside
# the outline still counts (the whole inside always does).
HINT_SIZE = 0.05


def write_hint_settings(levels):
    """The per-level hint settings of Vantu/GameConfig.json; its other members are kept."""
    path = os.path.join(RES, "Vantu/GameConfig.json")
    with open(path, encoding="utf-8") as f:
        config = json.load(f)
    config["hintConfigs"] = [
        {"stageId": str(l.number),
         "patternList": [{"order": k, "hintSize": HINT_SIZE, "isEnable": True}
                         for k in range(1, len(l.solution) + 1)]}
        for l in levels]
    write("Vantu/GameConfig.json", config)


# ---- worlds, confetti, materials ----

# The clouds of a world repeat this often along x when the window is wider than the level.
CLOUD_PERIOD = 11.0


def world(n, top, bottom, hills, clouds, cloud):
    kids = []
    # The row of hills repeats along x, each copy overlapping the last a little, so a wide
    # window sees rolling hills from edge to edge.
    hill_period = r3(max(cx + rx for cx, _, rx, _, _ in hills) - min(cx - rx for cx, _, rx, _, _ in hills) - 0.6)
    for i, (cx, cy, rx, ry, col) in enumerate(hills):
        seg = 40
        pts = [(rx * math.cos(math.pi * j / seg), ry * math.sin(math.pi * j / seg)) for j in range(seg + 1)]
        hill = mesh_obj("Hill", fan_mesh(pts, col), -90 + i, z=4.0, pos=(cx, cy))
        hill["components"].append({"type": "ViewTile", "period": hill_period})
        kids.append(hill)
    for cx, cy, s in clouds:
        puffs = []
        for dx, dy, r in ((-0.5, 0, 0.45), (0, 0.18, 0.6), (0.55, 0.02, 0.42), (0.05, -0.12, 0.5)):
            seg = 28
            pts = [(dx * s + r * s * math.cos(2 * math.pi * j / seg), dy * s + r * s * math.sin(2 * math.pi * j / seg))
                   for j in range(seg)]
            puffs.append(fan_mesh(pts, cloud))
        o = mesh_obj("Cloud", layers(*puffs), -95, z=4.5, pos=(cx, cy))
        for part in [o] + o["children"]:
            part["components"].append({"type": "ViewTile", "period": CLOUD_PERIOD})
        kids.append(o)
    quad = {"vertices": [[-12, -9, 0], [12, -9, 0], [12, 9, 0], [-12, 9, 0]], "triangles": [0, 1, 2, 0, 2, 3],
            "colors": [[1, 1, 1, 1]] * 4}
    return {"name": "World%d" % n, "position": [0, 0, 5],
            "components": [{"type": "MeshFilter", "mesh": quad},
                           {"type": "MeshRenderer", "material": "Materials/Level/Gradient", "sortingOrder": -100},
                           view_stretch(left=True, right=True, top=True, bottom=True),
                           {"type": "OneWorld", "bgTopColor": top, "bgBottomColor": bottom,
                            "bgGradientMat": "Materials/Level/Gradient"}],
            "children": kids}


# Shape colours after the Okabe-Ito set, which stays apart under every common colour-vision
# deficiency (each also differs in lightness), brightened for the game; none is close to the sky.
PALETTE = [[1.0, 0.66, 0.10, 1], [0.10, 0.72, 0.55, 1], [0.98, 0.88, 0.28, 1], [0.16, 0.52, 0.88, 1],
           [0.92, 0.40, 0.10, 1], [0.86, 0.50, 0.72, 1]]


# Levels the check's careful hand, random sky shapes, difficulty order or a known shortcut still
# find wanting, with what they found (full sweep), until each is reworked. The check shows their
# faults as pending and fails once a level here passes, so an entry goes with its rework.
PENDING = {
    22: "10 of 80 random sky tries win; a tall box dropped in first wins (the ball rolls over it)",
}
# Levels easier than the one before them on purpose (the check's difficulty order lets them fall).
BREATHERS = {
    7,   # one long bridge, after the slide under the red
    11,  # one small shape down a shaft, after the low ceiling
    18,  # one hook on one peg, after three shapes held at once
    29,  # one shape and a wait, before the hooks and the world's last two levels
}


def all_levels():
    import world2
    levels = build_levels() + world2.build_levels()
    for l in levels:
        l.pending = l.pending or PENDING.get(l.number, "")
        l.breather = l.breather or l.number in BREATHERS
    # Run as a script, this file is __main__ and World 2 built its pieces with the module of
    # the same file: collect the materials those pieces asked for.
    import make_levels
    if make_levels.FLAT_MATERIALS is not FLAT_MATERIALS:
        FLAT_MATERIALS.update(make_levels.FLAT_MATERIALS)
    return levels


def main():
    levels = all_levels()
    hint_table = {"configs": {}}
    for i, l in enumerate(levels):
        write("Levels/Level%02d.json" % l.number, l.template())
        paths = []
        for k, outline in enumerate(l.solution, start=1):
            assert 6 <= len(outline) <= 100, (l.number, k, len(outline))
            for a, b in zip(outline, outline[1:]):
                assert math.hypot(b[0] - a[0], b[1] - a[1]) > 0.05, (l.number, k)
            rel = "Vantu/Hint/Stage/Level%02d_%d" % (l.number, k)
            write(rel + ".json", hint_template(l, k, outline))
            paths.append(rel)
        hint_table["configs"][str(i)] = {"stageId": str(i), "prefabPathList": paths}
    write("Vantu/Hint/StageHint.json", hint_table)
    write_hint_settings(levels)
    # How each level is won, step by step (the autoplay and tools/levels/check play it), and
    # what the check needs to know of its zones.
    write("Levels/Solutions.json", {"levels": [l.solution_entry() for l in levels]})
    write("Prefabs/Globals.json", {"name": "Globals", "components": [
        {"type": "Globals", "levelsList": ["Levels/Level%02d" % l.number for l in levels]}]})

    write("Worlds/World1.json", world(1, [0.49, 0.78, 0.98, 1], [0.93, 0.97, 1.0, 1],
                                      [(-3.5, -6.2, 5.0, 3.2, [0.66, 0.86, 0.70, 1]),
                                       (3.8, -6.2, 4.4, 2.4, [0.56, 0.80, 0.62, 1])],
                                      [(-2.6, 4.6, 1.0), (2.8, 2.4, 0.8), (0.2, 6.0, 0.7)], [0.94, 0.98, 1.0, 1]))
    write("Worlds/World2.json", world(2, [0.36, 0.28, 0.62, 1], [1.0, 0.70, 0.52, 1],
                                      [(-3.2, -6.2, 5.2, 3.6, [0.62, 0.44, 0.62, 1]),
                                       (3.6, -6.2, 4.6, 2.8, [0.50, 0.36, 0.56, 1])],
                                      [(-2.2, 4.2, 0.9), (2.6, 5.6, 0.7)], [1.0, 0.86, 0.80, 1]))
    write_boulder_sprite()
    # The win's dim layer lies in the world, under the confetti (sorting order 30) and so under
    # the level-complete card, which the canvas draws over the world.
    dim_color = [0.06, 0.07, 0.12, 0.45]
    far = 400.0
    win_dim = mesh_obj("WinDim", {"vertices": [[-far, -far, 0], [far, -far, 0], [far, far, 0], [-far, far, 0]],
                                  "triangles": [0, 1, 2, 0, 2, 3], "colors": [dim_color] * 4}, 29, id="windim",
                       active=False)
    write("Materials/Level/Vertex.json", {"color": [1, 1, 1, 1]})
    for path, color in sorted(FLAT_MATERIALS.items()):
        write(path + ".json", {"color": color})
    write("Materials/Level/Gradient.json", {"color": [1, 1, 1, 1]})
    write("Materials/Level/Dotted.json", {"color": [1, 1, 1, 1], "dotted": True, "dashLength": 0.22, "gapLength": 0.14})
    write("Materials/Level/Hint.json", {"color": [1, 1, 1, 0.35]})
    write("Prefabs/Confetti.json", {"name": "Confetti", "components": [
        {"type": "ParticleSystem", "sortingOrder": 30, "burstCount": 70, "lifetime": [1.4, 2.4],
         "startSpeed": [5, 11], "startSize": [0.14, 0.26], "startRotation": [0, 360], "angularVelocity": [-540, 540],
         "startColors": PALETTE, "gravity": [0, -7], "drag": 0.9, "emissionRadius": 0.25, "endSizeScale": 0.7,
         "fadeOut": True, "shape": 2, "playOnAwake": True, "stopAction": 2}]})
    write("Settings/PlayScene.json", {"ratingUrl": "https://pelmora.example.com/rate"})
    import scene1
    scene1.write_scene(write, PALETTE, [win_dim])
    print("wrote %d levels" % len(levels))


if __name__ == "__main__":
    main()
