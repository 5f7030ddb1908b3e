"""World 2 (levels 17 to 32), on the dusk background; called by make_levels.py. Each level is
built around one idea or one combination; the difficulty (2 to 5) is in its comment."""
import math

from make_levels import (GROUND_TOP, WALL_X, Level, box_outline, circle_outline, hook_outline,
                         polygon_outline, standard, wedge_outline)


def peg(level, cx, cy, r=0.22):
    n = 20
    pts = [(r * math.cos(2 * math.pi * i / n), r * math.sin(2 * math.pi * i / n)) for i in range(n)]
    return level.prop(pts, (cx, cy), loose=False, friction=0.6, name="Peg")


def build_levels():
    L = []

    # 17 (2). Three zones on three shelves, each full after a short second and a half, all at once.
    l = Level(17, "Three at once", idea="three shapes, one on each shelf, held together")
    standard(l)
    l.spikes(-4.5, 4.5)
    l.shelf(-3.0, 1.5, 2.4)
    l.shelf(0.0, -2.5, 2.2)
    l.shelf(3.0, -0.5, 2.4)
    l.zone(-4.0, -2.0, 1.5, h=1.0, time=1.5)
    l.zone(-0.9, 0.9, -2.5, h=1.0, time=1.5)
    l.zone(2.0, 4.0, -0.5, h=1.0, time=1.5)
    l.draw_box(-3.0, 3.0, 1.0, 0.8)
    l.draw_box(0.0, -1.0, 1.0, 0.8)
    l.draw_box(3.0, 1.0, 1.0, 0.8)
    L.append(l)

    # 18 (3). A peg over spikes: only a hook hangs on it, and a hook takes most of the ink.
    l = Level(18, "Hang on", idea="draw a hook that hangs on the peg")
    standard(l)
    l.spikes(-4.5, 4.5)
    peg(l, 0.0, 1.0)
    l.zone(-1.6, 1.4, -1.6, h=2.3)
    l.draw(hook_outline(-1.0, 1.75, 1.65, 2.9, t=0.3, lip=0.75, step=0.1))
    L.append(l)

    # 19 (3). A shallow slope holds a box by its friction; a roller rolls down it, off the end
    # and into the red pit.
    l = Level(19, "Roll on", idea="draw a wheel: it rolls where a box sticks")
    standard(l)
    l.ramp(-4.6, 0.2, 0.8, -0.9, friction=0.8)
    l.obstacle(-1.2, 3.4, 6.6, 3.6)
    l.redzone(0.9, GROUND_TOP, 4.5, 6.2)
    l.zone(1.1, 4.4, GROUND_TOP, h=1.4, guarded=True)
    l.spikes(-4.5, 0.8)
    l.draw(circle_outline(-3.6, 0.9, 0.55))
    L.append(l)

    # 20 (3). A row of dominoes on a ledge: start the first one falling and the last pushes
    # the shape waiting at the edge into the red pit.
    l = Level(20, "Topple", idea="tip the dominoes so the last one pushes your shape over the edge")
    standard(l)
    l.ground(-WALL_X - 0.5, 2.0, top=-1.0)
    l.ramp(-4.6, 2.6, -3.0, 0.4, friction=0.05)
    for x in (-2.6, -1.75, -0.9, -0.05, 0.8):
        l.domino(x, -1.0, w=0.26, h=1.6, friction=0.4, density=0.5)
    l.redzone(2.0, GROUND_TOP, 4.5, 6.2)
    l.zone(2.2, 4.4, GROUND_TOP, h=1.4, guarded=True)
    l.draw_box(1.55, -0.35, 0.5, 1.1)
    l.draw_box(-3.9, 3.4, 0.7, 0.7)
    L.append(l)

    # 21 (2). No side walls: a tilted shelf runs down to a lip; off either side is the void.
    l = Level(21, "Edge of the world", idea="slide down the tilted shelf and stop at its lip")
    l.ramp(-3.6, 1.0, 2.6, -2.0, friction=0.1)
    l.shelf(2.95, -1.75, 0.5, h=1.2)
    l.redzone(0.8, -3.0, 3.3, 6.2)
    l.zone(1.0, 2.7, -2.4, h=1.6, guarded=True)
    l.obstacle(-1.6, 4.2, 4.0, 3.6)
    l.draw_box(-3.0, 1.9, 0.9, 0.7)
    L.append(l)

    # 22 (4). A ball rolls in at the start and would fill the pit; cover the pit until it has
    # passed, tap the cover away, then drop a shape in.
    l = Level(22, "Cover the pit", idea="a plank to carry the ball over, tapped away before the drop")
    l.walls()
    l.ground(-5.0, -0.5, top=-2.0)
    l.ground(0.5, 5.0, top=-2.0)
    l.ground(-0.5, 0.5, top=-4.0)
    l.ball(-4.0, -1.53, 0.46, velocity=(2.6, 0), angular_drag=0.02)
    l.redzone(-0.5, -4.0, 0.5, -2.0)
    l.zone(-0.5, 0.5, -4.0, h=0.6, guarded=True)
    l.draw_box(0.0, -1.7, 2.0, 0.3)
    l.wait(2.0)
    l.tap(0.0, -1.75)
    l.draw_box(0.0, 0.5, 0.7, 0.6)
    L.append(l)
    return L
