"""World 2 (levels 17 to 32), on the dusk background; called by make_levels.py. Each level is
built around one idea or one combination; the difficulty (2 to 5) is in its comment."""
import math

from make_levels import (C_SHELF, C_SPIKE, C_SPIKE_TIP, GROUND_TOP, WALL_X, Level, box_outline, circle_outline, fan_mesh,
                         hook_outline, layers, merge, mesh_obj, polygon_outline, standard, wedge_outline)


def peg(level, cx, cy, r=0.28):
    n = 20
    pts = [(r * math.cos(2 * math.pi * i / n), r * math.sin(2 * math.pi * i / n)) for i in range(n)]
    return level.prop(pts, (cx, cy), loose=False, friction=0.6, name="Peg")


def spiked_ball(level, cx, cy, r, velocity):
    """A loose ball with teeth, tagged as a spike: a drawn shape it touches is destroyed. It
    rolls without drag, so it keeps the speed it starts with on flat ground: a clock."""
    n = 12
    teeth = []
    for i in range(n):
        a0, a1 = 2 * math.pi * (i - 0.5) / n, 2 * math.pi * (i + 0.5) / n
        am = 2 * math.pi * i / n
        teeth.append([(0.9 * r * math.cos(a0), 0.9 * r * math.sin(a0)), (0.9 * r * math.cos(a1), 0.9 * r * math.sin(a1)),
                      ((r + 0.1) * math.cos(am), (r + 0.1) * math.sin(am))])
    circ = [(0.92 * r * math.cos(2 * math.pi * i / 28), 0.92 * r * math.sin(2 * math.pi * i / 28)) for i in range(28)]
    core = [(0.5 * x, 0.5 * y) for x, y in circ]
    o = mesh_obj("SpikedBall", layers(merge(*[fan_mesh(t, C_SPIKE) for t in teeth]), fan_mesh(circ, C_SPIKE),
                                      fan_mesh(core, C_SPIKE_TIP)), -3, pos=(cx, cy), tag="spike")
    # Spun to match its speed, so it rolls from the first frame instead of slipping.
    o["components"] += [{"type": "Rigidbody2D", "bodyType": 0, "useAutoMass": True, "angularDrag": 0.0,
                         "velocity": [round(velocity[0], 4), round(velocity[1], 4)],
                         "angularVelocity": round(-math.degrees(velocity[0] / r), 3)},
                        {"type": "CircleCollider2D", "radius": r, "friction": 0.8, "density": 1.0}]
    return level.add(o)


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
    peg(l, 0.0, 1.6)
    l.zone(-1.6, 1.4, -1.0, h=2.3)
    l.draw(hook_outline(-1.0, 2.41, 1.65, 2.9, t=0.3, lip=0.75, step=0.1))
    L.append(l)

    # 19 (3). A shallow slope holds a box by its friction; a wheel rolls down it, across the flat
    # landing at its foot and off into the red pit. A grey block over the slope's lower part and
    # the landing leaves room for a wheel to pass but none to draw a box that would tip off the
    # end; the place to draw is the pocket at the top.
    l = Level(19, "Roll on", idea="draw a wheel: it rolls where a box sticks")
    standard(l)
    l.ramp(-4.6, 0.2, 0.3, -0.8, friction=0.8)
    l.shelf(0.75, -0.8, 0.9, h=0.4)
    l.obstacle(-3.05, 4.1, 2.9, 2.6)
    top, gap = 5.4, 1.5
    ceiling = [(-1.6, 0.2 - 0.204 * 3.0 + gap), (0.3, -0.8 + gap), (1.2, -0.8 + gap), (1.2, top), (-1.6, top)]
    cx, cy = sum(p[0] for p in ceiling) / 5, sum(p[1] for p in ceiling) / 5
    l.prop([(x - cx, y - cy) for x, y in ceiling], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Ceiling")
    l.redzone(1.2, GROUND_TOP, 4.5, 6.2)
    l.zone(1.4, 4.4, GROUND_TOP, h=1.4, guarded=True)
    l.spikes(-4.5, 1.2)
    l.draw(circle_outline(-3.6, 0.85, 0.5))
    l.must_fail_shapes("box off the end", box_outline(0.1, 0.3, 0.6, 0.6))
    l.must_fail_shapes("box on the slope", box_outline(-3.6, 0.7, 0.8, 0.6))
    L.append(l)

    # 20 (3). A row of dominoes on a ledge: start the first one falling and the last pushes
    # the shape waiting at the edge into the red pit.
    l = Level(20, "Topple", idea="tip the dominoes so the last one pushes your shape over the edge")
    standard(l)
    # The ledge's end, past the last domino, is bare ice: the shape the last domino shoves
    # slides on over the edge from wherever it waited, yet one left there stays put.
    l.ground(-WALL_X - 0.5, 1.0, top=-1.0)
    l.ground(1.0, 2.2, top=-1.0, friction=0.0)
    l.ramp(-4.6, 2.6, -3.0, 0.4, friction=0.05)
    for x in (-2.6, -1.75, -0.9, -0.05, 0.8):
        l.domino(x, -1.0, w=0.26, h=1.6, friction=0.4, density=0.5)
    # A grey slab over the ledge keeps shapes dropped from high off the dominoes and the
    # ledge's end.
    l.obstacle(0.15, 1.9, 4.1, 0.5)
    l.redzone(2.2, GROUND_TOP, 4.5, 6.2)
    l.zone(2.4, 4.4, GROUND_TOP, h=1.4, guarded=True)
    l.draw_box(1.45, 0.1, 0.5, 1.1)
    l.draw_box(-3.9, 3.4, 0.7, 0.7)
    # The dominoes are the idea: one wheel rolled from the top must not do their job alone,
    # and a shape left at the ledge's end does not fall in by itself.
    l.must_fail_shapes("one wheel from the top", circle_outline(-3.9, 3.4, 0.4))
    l.must_fail_shapes("box at the edge", box_outline(1.8, 0.1, 0.5, 1.1))
    L.append(l)

    # 21 (2). No side walls: a tilted shelf runs down to a lip; off either side is the void.
    l = Level(21, "Edge of the world", idea="slide down the tilted shelf and stop at its lip")
    l.ramp(-3.6, 1.0, 2.6, -2.0, friction=0.1)
    l.shelf(2.95, -1.75, 0.5, h=1.2)
    l.redzone(0.8, -3.0, 3.3, 6.2)
    l.zone(1.0, 2.7, -2.4, h=1.6, guarded=True)
    # A small pocket at the shelf's top to draw in, between a grey wall at its end and a grey
    # block over it, and a grey roof following the shelf down, just room for a flat shape to
    # slide beneath: a shape dropped at random seldom lands on the shelf.
    l.obstacle(-2.725, 4.375, 1.75, 3.25)
    l.obstacle(-4.1, 3.6, 1.0, 4.8)
    slope, gap = 3.0 / 6.2, 0.95
    roof = [(-1.85, 1.0 - slope * 1.75 + gap), (0.8, 1.0 - slope * 4.4 + gap), (0.8, 6.0), (-1.85, 6.0)]
    cx, cy = sum(p[0] for p in roof) / 4, sum(p[1] for p in roof) / 4
    l.prop([(x - cx, y - cy) for x, y in roof], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Roof")
    l.draw_box(-2.8, 1.75, 0.9, 0.6)
    L.append(l)

    # 22 (4). A ball rolls in at the start and would fill the pit: a plank laid over the pit
    # stops it at its edge; once it is still, tap the plank away and drop a shape in.
    l = Level(22, "Cover the pit", idea="a plank over the pit stops the ball; tap it away, then drop a shape in")
    l.walls()
    l.ground(-5.0, -0.5, top=-2.0)
    l.ground(0.5, 5.0, top=-2.0)
    l.ground(-0.5, 0.5, top=-4.0)
    # Slow enough for a player to lay the plank first: it reaches the pit after about two seconds.
    l.ball(-4.0, -1.53, 0.46, velocity=(1.8, 0), angular_drag=0.02)
    l.redzone(-0.5, -4.0, 0.5, -2.0)
    l.zone(-0.5, 0.5, -4.0, h=0.6, guarded=True)
    l.draw_box(0.0, -1.2, 2.0, 0.3)
    l.wait(2.0)
    l.tap(0.0, -1.75)
    l.draw_box(0.0, 0.5, 0.7, 0.6)
    # The ball must be stopped first: a tall box dropped into the pit before it arrives, with
    # no plank, tap or wait, does not win.
    l.must_fail_shapes("tall box first", box_outline(0.0, -1.0, 0.7, 1.6))
    L.append(l)

    # 23 (4). A lever rests with its long end down; a heavy shape on its high end tips it into
    # a slide that pours the shape into the red column. A grey roof leaves a slot to draw in.
    l = Level(23, "Tip the scale", idea="weigh down the lever's high end so it becomes a slide")
    standard(l)
    l.spikes(-1.4, 1.6)
    l.shelf(-2.6, -3.95, 0.9, h=2.05)
    l.shelf(2.2, -4.2, 0.5, h=1.8)
    l.lever(-0.086, -3.1, 5.0, (0.3, -3.0), rot=15, friction=0.25)
    # The slot under the roof is tall enough for a hand's box drawn a little high.
    l.obstacle(0.45, 2.95, 2.9, 6.5)
    l.redzone(1.9, GROUND_TOP, 4.5, 6.2)
    l.zone(2.0, 4.4, GROUND_TOP, h=1.4, guarded=True)
    l.draw_box(1.0, -1.6, 0.8, 0.8)
    L.append(l)

    # 24 (2). A breather after the lever: a spiked pit with the zone in it, a crate at its edge: a shape sliding down the
    # ramp shoves the crate in and lands on it, safe from the spikes. Drawn straight in, or
    # falling in first, the shape meets the spikes. A grey roof over the ramp leaves a pocket
    # at its top to draw in.
    l = Level(24, "Crate first", idea="push the crate into the spiked pit and land on it")
    l.walls()
    # Slippery up to the pit, so the shape slides on after the shove and follows the crate in.
    l.ground(-5.0, 0.0, top=-1.6, friction=0.05)
    # Wider than the crate's diagonal, so the crate turns freely as it falls and lands flat,
    # narrower than a shape beside it.
    l.ground(0.0, 1.2, top=-3.6)
    l.spikes(0.0, 1.2, base=-3.6)
    l.ground(1.2, 5.0, top=-1.6)
    l.ramp(-4.6, 1.2, -0.8, -1.6, friction=0.02)
    l.crate(-0.35, -1.6 + 0.4, 0.8)
    # A grey block over a small pocket at the ramp's top, where the shape is drawn, and a grey
    # roof following the ramp down, just high enough for the shape to slide beneath: a shape
    # dropped at random fits the pocket seldom and the slot under the roof hardly ever. Over
    # the crate the roof rises, so the crate tips into the pit without catching on it.
    l.obstacle(-3.75, 3.45, 1.5, 1.9)
    gap = 1.15
    roof = [(-3.0, 1.2 - 0.737 * 1.6 + gap), (-0.8, -1.6 + gap), (0.0, -1.6 + 1.4), (0.0, 4.4), (-3.0, 4.4)]
    cx, cy = sum(p[0] for p in roof) / 5, sum(p[1] for p in roof) / 5
    l.prop([(x - cx, y - cy) for x, y in roof], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Roof")
    # A grey wall at the pit's far side: a wide shape dropped beside the pit would tip in and
    # wedge across it, clear of the spikes.
    l.obstacle(2.0, 1.4, 1.6, 6.0)
    l.redzone(0.0, -3.6, 1.2, 6.2)
    l.zone(0.0, 1.2, -3.2, h=1.6, guarded=True)
    l.draw_box(-3.85, 1.6, 0.7, 0.6)
    # The crate is the idea: a box laid across the pit's mouth, the crate left alone, does not win.
    l.must_fail_shapes("box over the pit", box_outline(0.6, -1.25, 2.2, 0.5))
    L.append(l)

    # 25 (3). A crate corks the shaft; a shape sliding down the ramp knocks it away and drops in.
    # The shaft is wide enough that a shape slowed by the shove does not stop on its lip.
    l = Level(25, "Uncork", idea="knock the crate off the shaft's mouth, then fall in")
    l.walls()
    # The ground under the ramp is sunk deep: shapes dropped there land out of the way, and the
    # pocket at the ramp's top is a smaller share of the open sky.
    l.ground(-5.0, -1.7, top=-4.0)
    l.ground(-1.7, -0.8, top=-2.0)
    l.ground(0.8, 5.0, top=-2.0)
    l.ground(-0.8, 0.8)
    l.ramp(-4.6, 2.4, -1.2, -1.95, friction=0.05)
    l.plank(0.0, -1.82, 2.1, h=0.35, friction=0.15, density=0.4)
    l.redzone(-0.8, GROUND_TOP, 0.8, -2.0)
    l.spikes(2.4, 4.5, base=-2.0)
    l.zone(-0.8, 0.8, GROUND_TOP, h=1.2, guarded=True)
    # A grey slab over the crate keeps shapes dropped from above off it; a grey lid low over the
    # ramp's top leaves a pocket just tall enough to draw in, and a grey roof following the ramp
    # down, room for the shape to slide beneath it, joins the slab: a shape dropped at random
    # seldom lands on the ramp, and above them it rests harmlessly.
    l.obstacle(0.9, 0.45, 3.4, 0.5)
    l.obstacle(-3.55, 3.85, 1.9, 0.5)
    roof = [(-2.6, 1.94), (-1.2, 0.15), (-0.8, 0.15), (-0.8, 4.1), (-2.6, 4.1)]
    cx, cy = sum(p[0] for p in roof) / 5, sum(p[1] for p in roof) / 5
    l.prop([(x - cx, y - cy) for x, y in roof], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Roof")
    l.draw_box(-3.6, 2.75, 0.9, 0.8)
    L.append(l)

    # 26 (2). Boulders cast their shadows over a sunken valley: a wheel rolled off a boulder
    # keeps rolling across the flat ledge and drops in; a shape that only tumbles off it stops
    # on the ledge, short of the edge.
    l = Level(26, "Boulders", idea="let a wheel roll off the boulder, across the ledge and into the valley")
    l.walls()
    l.ground(-5.0, 0.0, top=-4.4)
    l.ground(0.0, 1.2)
    l.ground(1.2, 5.0, top=-3.0)
    l.boulder(-3.3, -3.7)
    # A grey slab over the boulder leaves a pocket to draw in, low enough that a shape dropped
    # in it only tumbles off the boulder; a grey roof over the ledge leaves a wheel room to
    # roll beneath it and none to drop a shape beside the valley. Shapes dropped above them
    # rest there.
    l.obstacle(-3.1, -0.35, 2.8, 0.5)
    roof = [(-1.7, -2.35), (-1.3, -3.0), (4.5, -3.0), (4.5, -0.1), (-1.7, -0.1)]
    cx, cy = sum(p[0] for p in roof) / 5, sum(p[1] for p in roof) / 5
    l.prop([(x - cx, y - cy) for x, y in roof], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Roof")
    l.redzone(0.0, GROUND_TOP, 1.2, -3.0)
    l.zone(0.0, 1.2, GROUND_TOP, h=1.1, guarded=True)
    l.draw(circle_outline(-2.75, -2.2, 0.45))
    # Dropped beside the valley, or tumbling off the boulder, a box must not win.
    l.must_fail_shapes("drop beside the valley", box_outline(-0.9, -3.8, 0.6, 0.6))
    l.must_fail_shapes("box off the boulder", box_outline(-2.75, -2.3, 0.7, 0.6))
    L.append(l)

    # 27 (4). Four zones at once: two on shelves fill in a second, two on the ground take five.
    l = Level(27, "Four corners", idea="four shapes held together, quick shelves and slow floor")
    standard(l)
    l.spikes(-1.0, 1.0)
    l.shelf(-3.1, 1.8, 2.2)
    l.shelf(3.1, 1.8, 2.2)
    l.obstacle(0.0, 0.2, 1.4, 8.4)
    l.zone(-4.0, -2.2, 1.8, h=1.0, time=1)
    l.zone(2.2, 4.0, 1.8, h=1.0, time=1)
    l.zone(-4.2, -1.4, GROUND_TOP, h=1.2, time=5)
    l.zone(1.4, 4.2, GROUND_TOP, h=1.2, time=5)
    l.obstacle(-2.8, -2.4, 2.8, 0.5)
    l.obstacle(2.8, -2.4, 2.8, 0.5)
    l.draw_box(-2.8, -4.0, 1.1, 0.9)
    l.draw_box(2.8, -4.0, 1.1, 0.9)
    l.draw_box(-3.1, 3.0, 0.9, 0.8)
    l.draw_box(3.1, 3.0, 0.9, 0.8)
    L.append(l)

    # 28 (5). A wedge to start a wheel rolling, a wheel to cross the spiked dip and reach the red.
    l = Level(28, "Wheel and wedge", idea="draw a ramp, then a wheel that rolls down it over the spikes")
    l.walls()
    l.ground(-5.0, -1.2, top=-1.0)
    l.ground(-1.2, -0.4, top=-2.2)
    l.spikes(-1.2, -0.4, base=-2.2, h=0.45)
    l.ground(-0.4, 2.8, top=-1.6)
    l.ground(2.8, 5.0, top=-2.3)
    l.redzone(-0.4, -2.3, 4.5, 6.2)
    l.zone(2.8, 4.5, -2.3, h=1.0, guarded=True)
    # The grey block leaves room above the wedge for a wheel drawn a little high.
    l.obstacle(-1.6, 4.3, 5.8, 3.8)
    # Drawn clear of the ledge, so a hand that draws a little low does not draw into it.
    l.draw(wedge_outline(-4.4, -0.4, 2.9, 1.5, high="left"))
    l.draw(circle_outline(-3.7, 1.3, 0.38))
    L.append(l)
    # 29 (3). A ball rolls down the slide ahead of you and plugs the spiked gap at its foot;
    # the shape that follows stops against it, in the zone. Too early, and the shape pushes
    # past nothing: it goes first into the spikes.
    l = Level(29, "Plug", idea="the ball plugs the spiked gap; your shape stops against it")
    standard(l)
    l.ramp(-4.6, 1.4, 2.4, -2.8, friction=0.05)
    l.ground(2.4, 3.1, top=-4.2)
    l.spikes(2.4, 3.1, base=-4.2, h=0.4)
    l.shelf(3.8, -2.4, 1.4, h=3.6)
    l.ball(-3.8, 1.45, 0.45, velocity=(0.6, 0), angular_drag=0.0)
    l.obstacle(0.3, 3.75, 5.6, 4.9)
    # Over the slide's middle a grey wedge leaves the ball and the shape room to roll under it
    # and none to drop a shape onto the slide there.
    wedge = [(-2.5, 1.3), (-0.2, 1.3), (-0.2, -1.24 + 1.2)]
    cx, cy = sum(p[0] for p in wedge) / 3, sum(p[1] for p in wedge) / 3
    l.prop([(x - cx, y - cy) for x, y in wedge], (cx, cy), loose=False, friction=0.5, tag="obstaculo", name="Ceiling")
    # And a lid over the slide's top leaves a pocket to draw in, not a column of sky.
    l.obstacle(-3.5, 4.6, 2.0, 3.2)
    l.redzone(-0.2, GROUND_TOP, 4.5, 1.0)
    l.zone(0.2, 2.4, -2.8, h=1.4, guarded=True)
    l.wait(2.5)
    l.draw_box(-4.0, 2.0, 0.6, 0.6)
    L.append(l)

    # 30 (5). Two pegs over the spikes, two hooks, each taking most of a shape's ink, held
    # together; the right peg sits low, under a grey ledge.
    l = Level(30, "Two hooks", idea="hang a hook on each peg, the second under the ledge")
    standard(l)
    l.spikes(-4.5, 4.5)
    peg(l, -2.2, 1.6)
    peg(l, 2.2, -0.6)
    l.obstacle(2.6, 2.6, 3.8, 0.6)
    l.zone(-3.8, -0.8, -1.0, h=2.3)
    l.zone(0.6, 3.6, -3.2, h=2.3)
    l.draw(hook_outline(-3.2, 2.35, 1.65, 2.9, t=0.3, lip=0.75, step=0.1))
    l.draw(hook_outline(1.2, 0.15, 1.65, 2.9, t=0.3, lip=0.75, step=0.1))
    L.append(l)

    # 31 (4). Any shape leaving a zone starts it over, also one tapped away. The bridge that
    # carries a wheel over the pit lies in the zone; a slow spiked ball drops on the bridge at
    # about eight seconds and another reaches the wheel at about fifteen. Tapped away once the
    # wheel is across, the bridge restarts the eight-second hold early enough; left for the
    # ball, it restarts it too late. The ledge tilts a little toward the grey block, so the
    # wheel comes to rest against it.
    l = Level(31, "Burn the bridge", idea="roll across, then tap the bridge away at once: when it goes, the zone starts over")
    l.walls()
    l.ground(-5.0, -1.2, top=-1.6)
    l.ground(-1.2, 0.4)
    l.spikes(-1.2, 0.4)
    l.ground(0.4, 5.0, top=-1.9)
    # The bridge lands on a long frictionless slope that nothing stands on (a shape there would
    # hold the zone by itself), so a bridge drawn a little long or aside still lands; then the
    # ledge tilts a little toward the grey block.
    l.prop([(0.0, 0.0), (1.1, 0.0), (1.1, 0.25)], (0.4, -1.9), loose=False, friction=0.0, tag="obstaculo",
           color=C_SHELF, name="Landing")
    l.ramp(1.5, -1.65, 2.62, -1.75, h=0.3, friction=0.6)
    # The wheel's ramp ends high over the ground, so the wheel drops onto the bridge with speed
    # wherever its end lies.
    l.ramp(-4.6, 1.6, -2.2, -0.7, friction=0.1)
    l.shelf(-1.45, 0.4, 0.6, h=0.3)
    spiked_ball(l, -1.7, 0.4 + 0.32, 0.32, velocity=(0.079, 0))
    l.obstacle(3.55, -0.7, 1.9, 1.8)
    spiked_ball(l, 4.0, 0.2 + 0.32, 0.32, velocity=(-0.096, 0))
    l.redzone(1.5, -1.75, 2.6, 6.2)
    l.zone(-0.4, 2.6, -1.6, h=1.1, time=8, guarded=True)
    l.draw_box(-0.4, -0.9, 2.6, 0.3)
    # Drawn well clear of the ramp, so a hand drawing a little low does not draw into it.
    l.draw(circle_outline(-3.7, 1.8, 0.35))
    # Time for the wheel to get across before the bridge goes.
    l.wait(2.4)
    l.tap(-1.3, -1.4)
    # The same moves with the tap left until just before the ball: the restart comes too late.
    l.must_fail("late tap", l.steps[:3] + [("wait", 1.6)] + l.steps[3:])
    # The bridge is to be burnt: a plank across the pit, left there, and nothing else, does not win.
    l.must_fail("bridge alone", l.steps[:1])
    l.must_fail_shapes("long plank across", box_outline(0.0, -1.2, 3.4, 0.3))
    L.append(l)

    # 32 (5). The finale: a plank over the pit stops the slow ball, is tapped away once the ball
    # is still, a shape drops into the pit, and another weighs down the lever to pour into the red.
    l = Level(32, "Last light", idea="stop the ball, uncover the pit and drop, then tip the lever")
    l.walls()
    l.ground(-5.0, -3.0, top=-2.0)
    l.ground(-3.0, -2.0, top=-4.0)
    l.ground(-2.0, -1.0, top=-2.0)
    l.ground(-1.0, 0.0, top=-4.0)
    l.ground(0.0, 5.0, top=GROUND_TOP)
    l.ball(-3.95, -1.53, 0.46, velocity=(0.45, 0), angular_drag=0.02)
    l.redzone(-3.0, -4.0, -2.0, -2.0)
    l.zone(-3.0, -2.0, -4.0, h=0.6, guarded=True)
    l.lever(3.1, -3.3, 2.6, (2.85, -3.3), rot=-12, friction=0.25)
    l.shelf(4.2, -3.75, 0.4, h=2.25)
    l.shelf(1.75, -4.4, 0.3, h=1.6)
    l.obstacle(2.6, 1.9, 3.8, 7.6)
    l.redzone(0.0, GROUND_TOP, 1.6, 6.2)
    l.zone(0.05, 1.55, GROUND_TOP, h=1.3, guarded=True)
    l.draw_box(-2.5, -1.6, 1.6, 0.3)
    l.wait(2.0)
    l.tap(-2.5, -1.82)
    l.draw_box(-2.5, 0.5, 0.6, 0.6)
    l.draw_box(2.3, -2.45, 0.7, 0.6)
    # No plank, tap or lever: a shape dropped into the pit ahead of the ball, and one into the
    # red's column, do not win.
    l.must_fail_shapes("no plank, no lever", box_outline(-2.5, -1.2, 0.6, 0.6), box_outline(0.8, -1.0, 0.7, 0.6))
    L.append(l)
    return L

