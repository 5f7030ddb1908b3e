"""What tools/levels/check plays beyond a level's own solution, kept apart so other tools (a level
editor) can make the same plays: a careful hand copying the solution, random convex shapes placed
in the level's free sky, and the difficulty those give.

Everything here is in world units and 60 Hz frames and takes a random.Random, so a seed gives the
same plays everywhere. Nothing runs the game: the plays come out as input ops, which
check.Runner plays.
"""
import math

# The play area in world units: inside the side walls, above the bottom buttons, below the top bar.
AREA_X = 4.5
AREA_BOTTOM = -6.6
AREA_TOP = 6.4

# The autoplay's timing, in 60 Hz frames (game/flow/Autoplay.cpp).
FIRST_STEP = 40          # the level is made in frame 1 and settles for 0.6 s
AFTER_DRAW = 72          # 1.2 s after an outline is let go
AFTER_TAP = 12           # 0.2 s after a tap

# ---- input ops ----


def finger(pts, limit=100):
    """The samples the game keeps of a stroke through pts: each more than 0.05 from the last
    (0.06 here, for rounding), at most `limit` of them."""
    out = [pts[0]]
    for p in pts[1:]:
        if math.hypot(p[0] - out[-1][0], p[1] - out[-1][1]) > 0.06:
            out.append(p)
    return out[:limit]


def clip(pts, margin=0.2):
    """Points pulled into the play area: a finger stays on the screen."""
    return [(max(-AREA_X + margin, min(AREA_X - margin, x)), max(AREA_BOTTOM + margin + 0.1, min(AREA_TOP - margin - 0.1, y)))
            for x, y in pts]


def stroke_ops(pts, start):
    """A press at the first point, one move a frame, a release at the last. Returns (ops, last frame)."""
    ops = [{"frame": start, "op": "down", "wx": pts[0][0], "wy": pts[0][1]}]
    for i, (x, y) in enumerate(pts[1:], start=1):
        ops.append({"frame": start + i, "op": "move", "wx": x, "wy": y})
    ops.append({"frame": start + len(pts), "op": "up", "wx": pts[-1][0], "wy": pts[-1][1]})
    return ops, start + len(pts)


def tap_ops(x, y, start):
    return [{"frame": start, "op": "down", "wx": x, "wy": y}, {"frame": start + 1, "op": "up", "wx": x, "wy": y}], start + 1


# ---- plane geometry ----


def centroid(pts):
    return sum(p[0] for p in pts) / len(pts), sum(p[1] for p in pts) / len(pts)


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def _crosses(a, b, c, d):
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    return side(a, b, c) * side(a, b, d) < 0 and side(c, d, a) * side(c, d, b) < 0


def overlap(p, q):
    """Whether two polygons (any, closed) share area or touch through an edge."""
    if any(inside(q, *v) for v in p) or any(inside(p, *v) for v in q):
        return True
    return any(_crosses(p[i], p[(i + 1) % len(p)], q[j], q[(j + 1) % len(q)])
               for i in range(len(p)) for j in range(len(q)))


def grown(poly, by):
    """The polygon pushed out from its centre by `by` (exact for convex ones, a fair margin for others)."""
    cx, cy = centroid(poly)
    out = []
    for x, y in poly:
        d = math.hypot(x - cx, y - cy) or 1.0
        out.append((x + (x - cx) / d * by, y + (y - cy) / d * by))
    return out


# ---- the level's solid things, from its template ----


def _place(pos, rot_deg, pts):
    a = math.radians(rot_deg)
    c, s = math.cos(a), math.sin(a)
    return [(pos[0] + x * c - y * s, pos[1] + x * s + y * c) for x, y in pts]


def occupied(template):
    """World polygons a drawn shape may not be finished over, nor should a random one start in:
    every collider of the level (ground, shelves, obstacles, spikes, loose props) and every red
    zone. Finish zones, triggers the shapes fall into, are free sky."""
    out = []

    def visit(obj, pos, rot):
        if "template" in obj:
            return
        p = obj.get("position", [0, 0, 0])
        r = obj.get("rotation", 0) or 0
        wp = _place(pos, rot, [(p[0], p[1])])[0]
        wr = rot + r
        for comp in obj.get("components", []):
            kind = comp.get("type")
            if comp.get("isTrigger") and obj.get("tag") != "redzone":
                continue
            if kind == "BoxCollider2D":
                w, h = comp["size"]
                ox, oy = comp.get("offset", [0, 0])
                out.append(_place(wp, wr, [(ox - w / 2, oy - h / 2), (ox + w / 2, oy - h / 2),
                                           (ox + w / 2, oy + h / 2), (ox - w / 2, oy + h / 2)]))
            elif kind == "PolygonCollider2D":
                for path in comp["paths"]:
                    out.append(_place(wp, wr, [tuple(v) for v in path]))
            elif kind == "CircleCollider2D":
                rad = comp["radius"]
                ox, oy = comp.get("offset", [0, 0])
                out.append(_place(wp, wr, [(ox + rad * math.cos(2 * math.pi * i / 16), oy + rad * math.sin(2 * math.pi * i / 16))
                                           for i in range(16)]))
        for child in obj.get("children", []):
            visit(child, wp, wr)

    for child in template.get("children", []):
        visit(child, (0.0, 0.0), 0.0)
    # Only what reaches into the play area matters (the walls stand outside it). By extent, not
    # corners: ground wider than the area has every corner outside it.
    return [poly for poly in out
            if min(x for x, _ in poly) < AREA_X + 0.2 and max(x for x, _ in poly) > -AREA_X - 0.2]


# ---- a careful hand ----

HAND_WOBBLE = 0.3          # units an outline bends by, at most, as it goes along
HAND_SHIFT = 0.5           # units it lies from where the hint shows it, at most
HAND_SCALE = (0.85, 1.15)  # its size against the hint's
HAND_TURN = 10.0           # degrees it is turned by, at most
HAND_LATE = 30             # frames each step comes early or late by, at most (0.5 s)
TAP_MISS = 0.1             # units a tap lands from where it aims
TAP_REACH = 0.8            # a tap this close to a shape drawn before is aimed at that shape


class Copy:
    """One outline as a careful person copies it from the hint: moved, resized and turned as a
    whole, and bent by a smooth wobble that changes along the outline (two long waves in each
    direction, 1.5 to 4 units long, so the two sides of a plank bend together as a hand copying
    a picture bends them). `place` moves a point with the outline, without the wobble: where the
    person taps a shape they drew."""

    def __init__(self, outline, rng):
        self.cx, self.cy = centroid(outline)
        r = HAND_SHIFT * math.sqrt(rng.random())
        a = rng.uniform(0, 2 * math.pi)
        self.dx, self.dy = r * math.cos(a), r * math.sin(a)
        self.scale = rng.uniform(*HAND_SCALE)
        self.turn = math.radians(rng.uniform(-HAND_TURN, HAND_TURN))
        amp = rng.uniform(0, HAND_WOBBLE) / math.sqrt(2)
        self.waves = []
        for _ in range(4):  # x, x, y, y: each half the amplitude, so the bend stays within amp
            length = rng.uniform(1.5, 4.0)
            heading = rng.uniform(0, 2 * math.pi)
            k = 2 * math.pi / length
            self.waves.append((k * math.cos(heading), k * math.sin(heading), rng.uniform(0, 2 * math.pi), amp / 2))
        self.points = finger(clip([self.bend(self.place(p)) for p in outline]))

    def place(self, p):
        x, y = (p[0] - self.cx) * self.scale, (p[1] - self.cy) * self.scale
        c, s = math.cos(self.turn), math.sin(self.turn)
        return self.cx + self.dx + x * c - y * s, self.cy + self.dy + x * s + y * c

    def bend(self, p):
        w = [a * math.sin(kx * p[0] + ky * p[1] + ph) for kx, ky, ph, a in self.waves]
        return p[0] + w[0] + w[1], p[1] + w[2] + w[3]


def distance_to(poly, x, y):
    """How far the point is from the polygon: 0 inside, else to its nearest edge."""
    if inside(poly, x, y):
        return 0.0
    best = float("inf")
    n = len(poly)
    for i in range(n):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % n]
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ((dx * dx + dy * dy) or 1.0)))
        best = min(best, math.hypot(ax + t * dx - x, ay + t * dy - y))
    return best


def careful_hand(actions, rng):
    """The solution's actions ((kind, data): draw an outline, tap a point, wait seconds) as a
    careful person plays them, timed as the autoplay times them but each step up to HAND_LATE
    frames early or late, never before the last one ended. A tap aimed at a shape drawn before
    (inside its outline or within TAP_REACH of it, as where the shape came to rest after falling)
    follows that shape sideways, as far as it was drawn aside. Returns (ops, last frame with input)."""
    ops = []
    planned = FIRST_STEP   # where the autoplay would start the next step
    free = 2               # the first frame after the last step's input
    drawn = []             # (outline as the hint shows it, its copy)
    for kind, data in actions:
        if kind == "wait":
            planned += int(round(data * 60))
            continue
        start = max(free + 1, planned + rng.randint(-HAND_LATE, HAND_LATE))
        if kind == "tap":
            x, y = data
            near = [(distance_to(outline, x, y), -i, copy) for i, (outline, copy) in enumerate(drawn)]
            near = [n for n in near if n[0] <= TAP_REACH]
            if near:
                # The shape fell to where it rests: it lies aside as it was drawn aside, but at
                # the height it came to rest at, the one the solution taps at.
                x = min(near, key=lambda n: n[:2])[2].place((x, y))[0]
            miss = TAP_MISS * math.sqrt(rng.random())
            a = rng.uniform(0, 2 * math.pi)
            more, end = tap_ops(x + miss * math.cos(a), y + miss * math.sin(a), start)
            planned += 1 + AFTER_TAP
        else:
            copy = Copy(data, rng)
            drawn.append((data, copy))
            more, end = stroke_ops(copy.points, start)
            planned += len(data) + AFTER_DRAW
        ops += more
        free = end + 1
    return ops, free - 1


# ---- random convex shapes in free sky ----


def convex_shape(rng, cx, cy):
    """A convex polygon of 3 to 8 corners on an ellipse 0.3 to 1.2 units across each way, turned
    at random, as corners (not yet sampled)."""
    k = rng.randint(3, 8)
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(k))
    # Corners bunched on one side make a sliver, which the game drops as a line: spread them.
    angles = [a + 2 * math.pi * i / k for i, a in enumerate(angles)]
    angles = sorted(a % (2 * math.pi) for a in angles)
    rx, ry = rng.uniform(0.3, 1.2), rng.uniform(0.3, 1.2)
    turn = rng.uniform(0, math.pi)
    c, s = math.cos(turn), math.sin(turn)
    return [(cx + rx * math.cos(a) * c - ry * math.sin(a) * s, cy + rx * math.cos(a) * s + ry * math.sin(a) * c)
            for a in angles]


def sampled(corners, step=0.1):
    pts = []
    n = len(corners)
    for i in range(n):
        a, b = corners[i], corners[(i + 1) % n]
        k = max(1, int(round(math.hypot(b[0] - a[0], b[1] - a[1]) / step)))
        for j in range(k):
            pts.append((a[0] + (b[0] - a[0]) * j / k, a[1] + (b[1] - a[1]) * j / k))
    return pts


def in_area(poly, margin=0.2):
    return all(abs(x) < AREA_X - margin and AREA_BOTTOM + margin < y < AREA_TOP - margin for x, y in poly)


def sky_shapes(rng, taken, count):
    """`count` random convex outlines, each lying in the play area clear (by 0.15) of everything in
    `taken` (from occupied()) and of each other: shapes a player might drop anywhere open."""
    taken = [grown(t, 0.15) for t in taken]
    out = []
    for _ in range(count):
        for _attempt in range(400):
            cx, cy = rng.uniform(-AREA_X + 0.5, AREA_X - 0.5), rng.uniform(AREA_BOTTOM + 0.5, AREA_TOP - 0.5)
            corners = convex_shape(rng, cx, cy)
            if not in_area(corners) or any(overlap(corners, t) for t in taken):
                continue
            pts = finger(sampled(corners))
            if len(pts) >= 8:
                out.append(pts)
                taken.append(grown(corners, 0.15))
                break
    return out


def sky_play(rng, taken):
    """One try: 1 to 3 random shapes in free sky, drawn one after another as the autoplay draws."""
    shapes = sky_shapes(rng, taken, rng.randint(1, 3))
    ops, frame, last = [], FIRST_STEP, FIRST_STEP
    for pts in shapes:
        more, last = stroke_ops(pts, frame)
        ops += more
        frame = last + AFTER_DRAW
    return ops, last


# ---- difficulty ----


def difficulty(tolerance, steps):
    """A level's difficulty from the share of a careful hand's tries that win (0 to 1) and the
    number of steps (draws and taps) of its solution: 1 for a one-step level any copy wins, one
    more for every quarter of the tries lost and a half for each step past the first."""
    return 1.0 + 4.0 * (1.0 - tolerance) + 0.5 * (steps - 1)


ORDER_SLACK = 0.75  # a level may fall this far below the hardest before it and still count as rising


def order_faults(levels):
    """The difficulty order of one world: `levels` is [(number, difficulty, breather)] in play
    order. Each level not marked a breather is at least as hard as the hardest non-breather
    before it (less ORDER_SLACK); a breather is easier than the level before it. Returns
    [(number, reason)]."""
    faults = []
    top = None
    prev = None
    for number, d, breather in levels:
        if breather:
            if prev is not None and d >= prev:
                faults.append((number, "marked a breather but not easier than the level before (%.1f >= %.1f)" % (d, prev)))
        else:
            if top is not None and d < top - ORDER_SLACK:
                faults.append((number, "difficulty %.1f falls below %.1f, the hardest before it, and it is no breather"
                               % (d, top)))
            top = d if top is None else max(top, d)
        prev = d
    return faults
