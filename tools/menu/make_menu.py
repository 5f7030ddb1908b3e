#!/usr/bin/env python3
"""Writes the menu's authored content from one description, so the scene stays consistent
with the level list and a designer edits numbers here instead of a 3000-line JSON file:

  resources/Scenes/0.json                 the menu scene (camera, globals, LevelManager, UI)
  resources/Prefabs/Blocks/Block*.json    the falling blocks behind the menu
  resources/Prefabs/BlockVanish.json      the burst a block (or the tutorial line) vanishes into
  resources/Prefabs/TutorialLine.json     the tap-to-remove tutorial line with its text
  resources/Prefabs/PageNotice.json       the notice that a page could not be opened (no browser)
  resources/Vantu/Main/MainBlock.json     the block table (key "0": the block templates in turn)
  resources/Materials/Menu/Block.json     the blocks' body material (colours are per vertex)
  tools/menu/phrases.json                 the menu's phrases in English and Simplified Chinese,
                                          also merged into resources/Localization/<language>.json

The number of level buttons follows resources/Prefabs/Globals.json ("levelsList"), sixteen to
a page, one page per world.

    python3 tools/menu/make_menu.py
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RES = os.path.join(ROOT, "resources")
PER_PAGE = 16

# ---- palette ----
INK = [0.20, 0.16, 0.33, 1]
INK_SOFT = [0.36, 0.31, 0.49, 1]
WHITE = [1, 1, 1, 1]
CARD = [1, 0.985, 0.96, 1]
BACKDROP = [0.13, 0.10, 0.24, 0.62]
GREEN = [0.30, 0.76, 0.42, 1]
GREEN_DARK = [0.17, 0.52, 0.27, 1]
ORANGE = [1.0, 0.62, 0.22, 1]
ORANGE_DARK = [0.80, 0.40, 0.08, 1]
PURPLE = [0.49, 0.42, 0.94, 1]
PURPLE_DARK = [0.33, 0.27, 0.72, 1]
RED = [0.96, 0.38, 0.40, 1]
LOCKED = [0.74, 0.73, 0.80, 1]
LOCKED_DARK = [0.55, 0.54, 0.62, 1]
GOLD = [1.0, 0.80, 0.24, 1]
SKY = [0.76, 0.89, 1.0, 1]

BLOCK_COLOURS = {  # bright hues that stay apart for colour-blind eyes too (blue, orange, yellow, pink)
    "A": (0.29, 0.56, 0.98),
    "B": (1.00, 0.55, 0.16),
    "C": (1.00, 0.84, 0.22),
    "D": (0.93, 0.36, 0.66),
}


def level_count():
    path = os.path.join(RES, "Prefabs", "Globals.json")
    try:
        with open(path) as f:
            data = json.load(f)
        for comp in data.get("components", []):
            if comp.get("type") == "Globals" and comp.get("levelsList"):
                return len(comp["levelsList"])
    except (OSError, ValueError):
        pass
    return 16


# ---- UI helpers ----

def rect(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), fit=None):
    amax = amax or amin
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if fit:
        # Shrinks with its panel so the panel stays whole on a canvas made larger (UI size).
        r["fitContent"] = list(fit)
    return r


def stretch():
    return rect((0, 0), (0, 0), (0, 0), (1, 1))


def image(colour, radius=0, sprite=None, raycast=True):
    c = {"type": "Image", "color": colour, "cornerRadius": radius, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
        c["preserveAspect"] = True
    return c


def text(value="", size=36, colour=INK, bold=False, align="MiddleCenter", outline=None, phrase=None,
         raycast=False):
    t = {"type": "Text", "text": value, "fontSize": size, "color": colour, "bold": bold, "alignment": align,
         "raycastTarget": raycast}
    if outline:
        t.update({"outline": True, "outlineColor": outline[0], "outlineWidth": outline[1]})
    comps = [t]
    if phrase:
        comps.append({"type": "LocalizedText", "phrase": phrase})
    return comps


def node(name, components, children=None, active=True, oid=None):
    n = {"name": name, "components": components}
    if children:
        n["children"] = children
    if not active:
        n["active"] = False
    if oid:
        n["id"] = oid
    return n


def call(method, arg=None, target="#levelmanager", component="LevelManager"):
    c = {"target": target, "component": component, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, pos, size, colour, calls, label=None, label_size=44, icon=None, icon_size=None, radius=None,
           amin=(0.5, 0.5), pivot=(0.5, 0.5), oid=None, children=None, interactable=True, label_colour=WHITE,
           outline=None, active=True):
    radius = min(size) / 2 if radius is None else radius
    kids = []
    if icon:
        s = icon_size or (min(size) * 0.62,) * 2
        kids.append(node("Icon", [rect((0, 0), s), image(WHITE, sprite=icon, raycast=False)]))
    if label:
        kids.append(node("Label", [stretch()] + text(size=label_size, colour=label_colour, bold=True, phrase=label,
                                                      outline=outline)))
    kids += children or []
    comps = [rect(pos, size, amin, amin, pivot), image(colour, radius),
             {"type": "Button", "interactable": interactable, "onClick": calls,
              "pressedColor": [0.85, 0.85, 0.85, 1], "disabledColor": [0.8, 0.8, 0.85, 0.45]}]
    return node(name, comps, kids, active=active, oid=oid)


def pop_in():
    return {"type": "Animation", "playOnEnable": True, "clips": [{"name": "Show", "scale": [
        {"t": 0, "v": [0.82, 0.82], "ease": "EaseOut"}, {"t": 0.18, "v": [1.04, 1.04], "ease": "EaseInOut"},
        {"t": 0.26, "v": [1, 1]}]}]}


def pulse():
    return {"type": "Animation", "playOnEnable": True, "clips": [{"name": "Pulse", "loop": True, "scale": [
        {"t": 0, "v": [1, 1], "ease": "EaseInOut"}, {"t": 0.7, "v": [1.08, 1.08], "ease": "EaseInOut"},
        {"t": 1.4, "v": [1, 1]}]}]}


# ---- the level buttons and pages ----

def level_button(i):
    # Child order is fixed by the button's code: 0 completed (label on its child 2), 1 locked,
    # 2 current (label on its child 1).
    size = 128
    completed = node("Completed", [stretch(), image(GREEN, 30, raycast=False)], [
        node("Shine", [rect((0, 26), (112, 52)), image([1, 1, 1, 0.16], 24, raycast=False)]),
        node("Star", [rect((38, -38), (40, 40)), image(GOLD, sprite="Sprites/Menu/Star", raycast=False)]),
        node("Number", [stretch()] + text(str(i + 1), 54, WHITE, True, outline=(GREEN_DARK, 3))),
    ])
    locked = node("Locked", [stretch(), image(LOCKED, 30, raycast=False)], [
        node("Lock", [rect((0, 0), (60, 60)), image(LOCKED_DARK, sprite="Sprites/Menu/Lock", raycast=False)]),
    ])
    current = node("Current", [stretch(), image(ORANGE, 30, raycast=False), pulse()], [
        node("Ring", [rect((0, 0), (140, 140)), image([1, 0.85, 0.5, 0.35], 36, raycast=False)]),
        node("Number", [stretch()] + text(str(i + 1), 58, WHITE, True, outline=(ORANGE_DARK, 3))),
    ])
    col, row = (i % PER_PAGE) % 4, (i % PER_PAGE) // 4
    pos = (-222 + col * 148, 222 - row * 148)
    comps = [rect(pos, (size, size)), image([1, 1, 1, 0.001], 30),
             {"type": "Button", "onClick": [call("SelectThisLevel", target="#lvl%d" % i, component="OneLevelButton")],
              "pressedColor": [0.85, 0.85, 0.85, 1]},
             {"type": "OneLevelButton"}]
    return node("Level%02d" % (i + 1), comps, [completed, locked, current], oid="lvl%d" % i)


def level_page(p, pages, count):
    first, last = p * PER_PAGE, min(count, (p + 1) * PER_PAGE)
    buttons = [level_button(i) for i in range(first, last)]
    prev_calls = [call("CloseLevelPanel", p), call("OpenLevelPanel", p - 1)] if p > 0 else []
    # The last world's arrow goes on to My levels, the page after the worlds.
    next_calls = [call("CloseLevelPanel", p), call("OpenLevelPanel", p + 1)]
    card = node("Card", [rect((0, -10), (660, 940), fit=(660, 960)), image(CARD, 44), pop_in()], [
        node("Header", [rect((0, 390), (520, 90))] + text(size=56, colour=INK, bold=True, phrase="MenuWorld%d" % (p + 1))),
        node("Subheader", [rect((0, 335), (520, 44))] + text(size=28, colour=INK_SOFT,
                                                            phrase="MenuLevelsRange%d" % (p + 1))),
        node("Grid", [rect((0, -20), (600, 600))], buttons),
        button("PrevPage", (-210, -390), (96, 96), PURPLE, prev_calls, icon="Sprites/Menu/ArrowLeft",
               interactable=p > 0),
        node("PageNumber", [rect((0, -390), (200, 60))] + text("%d / %d" % (p + 1, pages + 1), 34, INK_SOFT, True)),
        button("NextPage", (210, -390), (96, 96), PURPLE, next_calls, icon="Sprites/Menu/ArrowRight"),
        button("Close", (282, 422), (84, 84), RED, [call("CloseLevelPanel", p)], icon="Sprites/Menu/Close"),
        # The player's own levels: the level editor, with My levels beside it.
        button("MakeLevel", (0, -452), (300, 52), GREEN, [call("OpenLevelEditor")], label="MenuEditor", label_size=28,
               radius=26),
    ])
    return node("LevelPage%d" % (p + 1), [stretch(), image(BACKDROP)], [card], oid="page%d" % p)


# ---- panels ----

def switch(name, x, icon, phrase, marker_id, method):
    marker = node("Off", [rect((0, 0), (96, 96)), image(RED, sprite="Sprites/Menu/Slash", raycast=False)],
                  oid=marker_id, active=False)
    return [button(name, (x, 180), (150, 150), PURPLE, [call(method)], icon=icon, icon_size=(92, 92), radius=40,
                   children=[marker]),
            node(name + "Label", [rect((x, 80), (220, 50))] + text(size=32, colour=INK, bold=True, phrase=phrase))]


def link(name, y, method, phrase, arg=None):
    return button(name, (0, y), (440, 84), [0.93, 0.91, 1, 1], [call(method, arg)], label=phrase, label_size=32,
                  label_colour=PURPLE_DARK, radius=28)


def setting_panel():
    card = node("Card", [rect((0, 0), (600, 820), fit=(600, 820)), image(CARD, 44), pop_in()],
                [node("Title", [rect((0, 340), (500, 80))] + text(size=54, colour=INK, bold=True, phrase="MenuSettings"))]
                + switch("Music", -120, "Sprites/Menu/Music", "MenuMusic", "musicoff", "MusicOnClick")
                + switch("Sound", 120, "Sprites/Menu/Sound", "MenuSound", "soundoff", "SoundOnClick")
                + [link("PrivacyLink", 0, "PrivacyOnClick", "MenuPrivacyLink"),
                   link("TermsLink", -95, "ServiceOnClick", "MenuTermsLink"),
                   link("AccessLink", -190, "OpenAccessPanel", "MenuAccessLink"),
                   button("Done", (0, -310), (300, 100), GREEN, [call("OpenSettingPanel", False)], label="MenuDone",
                          label_size=44, radius=36, outline=(GREEN_DARK, 3))])
    return node("SettingPanel", [stretch(), image(BACKDROP)], [card], oid="settings", active=False)


def privacy_panel():
    card = node("Card", [rect((0, 0), (640, 900), fit=(640, 900)), image(CARD, 44), pop_in()], [
        node("Shield", [rect((0, 350), (110, 110)), image(PURPLE, sprite="Sprites/Menu/Shield", raycast=False)]),
        node("Title", [rect((0, 250), (560, 80))] + text(size=50, colour=INK, bold=True, phrase="MenuPrivacyTitle")),
        node("Body", [rect((0, 40), (540, 320))] + text(size=30, colour=INK_SOFT, align="UpperLeft",
                                                        phrase="MenuPrivacyBody")),
        link("PrivacyLink", -150, "PrivacyOnClick", "MenuPrivacyLink"),
        link("TermsLink", -248, "ServiceOnClick", "MenuTermsLink"),
        button("Continue", (0, -360), (400, 110), GREEN, [call("Btn_ContinueClick")], label="MenuContinue",
               label_size=48, radius=40, outline=(GREEN_DARK, 3)),
    ])
    return node("PrivacyPanel", [stretch(), image(BACKDROP)], [card], oid="privacy", active=False)


# The health notice spans the whole reference screen: its parts keep their places together.
HEALTH_FIT = (690, 1230)


def health_panel():
    return node("HealthPanel", [stretch(), image([0.99, 0.96, 0.90, 1])], [
        node("Logo", [rect((0, -250), (640, 140), (0.5, 1), pivot=(0.5, 1), fit=HEALTH_FIT)]
             + text(size=104, colour=PURPLE, bold=True, phrase="MenuTitle", outline=(WHITE, 6))),
        node("Title", [rect((0, 150), (600, 80), fit=HEALTH_FIT)]
             + text(size=46, colour=INK, bold=True, phrase="MenuHealthTitle")),
        node("Body", [rect((0, -60), (600, 320), fit=HEALTH_FIT)]
             + text(size=34, colour=INK_SOFT, phrase="MenuHealthBody")),
        node("Footer", [rect((0, 90), (640, 60), (0.5, 0), fit=HEALTH_FIT)]
             + text(size=26, colour=INK_SOFT, phrase="MenuHealthFooter")),
    ], oid="health", active=False)


def menu_root():
    return node("Menu", [stretch()], [
        node("Title", [rect((0, -150), (660, 150), (0.5, 1), pivot=(0.5, 1))]
             + text(size=112, colour=PURPLE, bold=True, phrase="MenuTitle", outline=(WHITE, 7))),
        node("Subtitle", [rect((0, -300), (640, 60), (0.5, 1), pivot=(0.5, 1))]
             + text(size=36, colour=INK, bold=True, phrase="MenuSubtitle", outline=(WHITE, 3))),
        button("PlayButton", (0, -20), (400, 140), GREEN, [call("PlayCurrentLevelGame01")], label="MenuPlay",
               label_size=66, radius=48, outline=(GREEN_DARK, 4), children=[]),
        button("LevelsButton", (0, -190), (400, 112), ORANGE, [call("OpenLevelPanel", 0)], label="MenuLevels",
               label_size=46, radius=40, outline=(ORANGE_DARK, 3)),
        button("SettingsButton", (-28, -28), (104, 104), PURPLE, [call("OpenSettingPanel", True)],
               icon="Sprites/Menu/Gear", amin=(1, 1), pivot=(1, 1)),
        button("ScoreButton", (-28, -150), (104, 104), GOLD, [call("OpenScorePanel", True)], icon="Sprites/Menu/Star",
               amin=(1, 1), pivot=(1, 1), oid="score"),
        button("AgeButton", (28, -28), (104, 104), RED, [call("Btn_PromptClick")], label="MenuAge", label_size=38,
               radius=24, amin=(0, 1), pivot=(0, 1)),
    ])


MY_ROWS = 6


def my_levels_page(pages):
    """The player's own levels, after the worlds' pages: MyLevelsPage fills the rows."""
    rows = []
    for i in range(MY_ROWS):
        rows.append(button("Row%d" % (i + 1), (0, 250 - i * 88), (560, 76), PURPLE,
                           [call("Play", i, target="#mylevels", component="MyLevelsPage")], radius=24,
                           oid="myrow%d" % i, children=[
                               node("Label", [rect((-20, 0), (470, 70))] + text(size=34, colour=WHITE, bold=True,
                                                                                align="MiddleLeft")),
                               node("Play", [rect((240, 0), (60, 60))] + text("▶", 36, WHITE, True)),
                           ]))
    prev_calls = [call("CloseLevelPanel", pages), call("OpenLevelPanel", pages - 1)]
    card = node("Card", [rect((0, -10), (660, 940), fit=(660, 960)), image(CARD, 44), pop_in()], [
        node("Header", [rect((0, 390), (520, 90))] + text(size=56, colour=INK, bold=True, phrase="MenuMyLevels")),
        node("Subheader", [rect((0, 335), (520, 44))] + text(size=28, colour=INK_SOFT, phrase="MenuMyLevelsSub")),
        node("Rows", [rect((0, 0), (600, 600))], rows),
        node("Empty", [rect((0, 60), (520, 360))] + text(size=34, colour=INK_SOFT, phrase="MenuMyLevelsEmpty"),
             oid="myempty"),
        button("Earlier", (-140, -296), (240, 60), ORANGE,
               [call("ShowEarlier", target="#mylevels", component="MyLevelsPage")], label="MenuMyLevelsEarlier",
               label_size=28, oid="myearlier"),
        button("Later", (140, -296), (240, 60), ORANGE,
               [call("ShowLater", target="#mylevels", component="MyLevelsPage")], label="MenuMyLevelsLater",
               label_size=28, oid="mylater"),
        button("PrevPage", (-210, -390), (96, 96), PURPLE, prev_calls, icon="Sprites/Menu/ArrowLeft"),
        node("PageNumber", [rect((0, -390), (200, 60))] + text("%d / %d" % (pages + 1, pages + 1), 34, INK_SOFT,
                                                               True)),
        button("NextPage", (210, -390), (96, 96), PURPLE, [], icon="Sprites/Menu/ArrowRight", interactable=False),
        button("Close", (282, 422), (84, 84), RED, [call("CloseLevelPanel", pages)], icon="Sprites/Menu/Close"),
        button("MakeLevel", (0, -452), (300, 52), GREEN, [call("OpenLevelEditor")], label="MenuEditor", label_size=28,
               radius=26),
    ])
    page = {"type": "MyLevelsPage", "rows": ["#myrow%d" % i for i in range(MY_ROWS)], "emptyNote": "#myempty",
            "earlierButton": "#myearlier", "laterButton": "#mylater"}
    return node("MyLevelsPage", [stretch(), image(BACKDROP), page], [card], oid="mylevels")


def scene(count):
    pages = max(1, math.ceil(count / PER_PAGE))
    page_nodes = [level_page(p, pages, count) for p in range(pages)] + [my_levels_page(pages)]
    # Expand: every panel authored for 720x1280 fits whole on any window, the corner buttons
    # go out to its corners.
    canvas = node("Canvas", [{"type": "Canvas", "referenceResolution": [720, 1280], "screenMatchMode": "Expand",
                              "followUserScale": True}],
                  [menu_root()] + page_nodes + [setting_panel(), privacy_panel(), health_panel()])
    manager = node("LevelManager", [{
        "type": "LevelManager",
        "levelPanelsList": ["#page%d" % p for p in range(pages)] + ["#mylevels"],
        "levelsButtons01List": ["#lvl%d" % i for i in range(count)],
        # The desktop build sells nothing: no remove-ads or restore-purchases button exists.
        "removeAdsButton": None, "restrePurchasesButton": None,
        "settingPanel": "#settings", "scoreBtn": "#score", "isPlayMusic": "#musicoff", "isPlaySound": "#soundoff",
        "_healthPanel": "#health", "_privacyPanel": "#privacy"}], oid="levelmanager")
    # The ground and the blocks stay above a banner, as the buttons do.
    camera = node("Main Camera", [{"type": "Camera", "orthographicSize": 5.5, "backgroundColor": SKY,
                                   "fitScreenInsets": True},
                                  {"type": "CameraSize"}])
    camera["tag"] = "MainCamera"
    camera["position"] = [0, 0, -10]
    ground = ground_node()
    # The debug button (it removes itself unless the run is a debug build) lives on from here
    # over every later scene.
    return {"objects": [{"template": "Prefabs/Globals"}, camera, hills_node(), ground, manager, canvas,
                        {"template": "Prefabs/AccessPanel"}, {"template": "Prefabs/DebugEntry"}]}


# ---- the notice of a page that could not be opened, over every scene ----

def page_notice():
    label = node("Text", [rect((0, 0), (-48, -24), (0, 0), (1, 1))]
                 + [dict(text(size=28, colour=WHITE, phrase="PageNotOpened")[0], bestFit=True, minFontSize=14),
                    text(phrase="PageNotOpened")[1]], oid="label")
    # Long enough to copy the address; a tap puts it away sooner.
    panel = node("Panel", [rect((0, -24), (660, 170), (0.5, 1), pivot=(0.5, 1)),
                           image([0.2, 0.16, 0.33, 0.94], 24),
                           {"type": "Button", "onClick": [call("Hide", target="#pagenotice", component="PageNotice")],
                            "pressedColor": [0.85, 0.85, 0.85, 1]}], [label], active=False, oid="panel")
    # Above the compliance panels (200 to 230): the real-name page is one of the pages.
    return {"name": "PageNotice",
            "components": [{"type": "Canvas", "referenceResolution": [720, 1280], "screenMatchMode": "Expand",
                            "sortingOrder": 240},
                           {"type": "PageNotice", "panel": "#panel", "label": "#label", "showSeconds": 15}],
            "children": [panel], "id": "pagenotice"}


# ---- world dressing: the ground the blocks land on ----

def quad_mesh(x0, y0, x1, y1, bottom, top):
    return {"vertices": [[x0, y0, 0], [x1, y0, 0], [x1, y1, 0], [x0, y1, 0]], "triangles": [0, 1, 2, 0, 2, 3],
            "colors": [bottom, bottom, top, top]}


def ground_node():
    n = node("Ground", [
        {"type": "MeshFilter", "mesh": quad_mesh(-16, -0.6, 16, 0.6, [0.36, 0.66, 0.33, 1], [0.52, 0.80, 0.42, 1])},
        {"type": "MeshRenderer", "material": "Materials/Menu/Block", "sortingOrder": -3},
        # Out to the window's sides and down to its bottom on any shape.
        {"type": "ViewStretch", "left": True, "right": True, "bottom": True},
        {"type": "BoxCollider2D", "size": [32, 1.2], "friction": 0.7}])
    n["position"] = [0, -5.6, 0]
    return n


def hills_node():
    pts, tris, cols = [], [], []
    steps = 96
    for k in range(steps + 1):
        x = -16 + 32 * k / steps
        y = -3.7 + 0.55 * math.sin(x * 0.9 + 0.6) + 0.25 * math.sin(x * 2.3)
        pts += [[x, -6, 0], [x, y, 0]]
        cols += [[0.62, 0.84, 0.62, 1], [0.74, 0.91, 0.70, 1]]
        if k:
            a = 2 * (k - 1)
            tris += [a, a + 2, a + 3, a, a + 3, a + 1]
    n = node("Hills", [{"type": "MeshFilter", "mesh": {"vertices": pts, "triangles": tris, "colors": cols}},
                       {"type": "MeshRenderer", "material": "Materials/Menu/Block", "sortingOrder": -4},
                       {"type": "ViewStretch", "left": True, "right": True, "border": 4}])
    n["position"] = [0, 0, 2]
    return n


# ---- blocks ----

def polygon_mesh(points, colour):
    top = [min(1.0, c * 1.12 + 0.06) for c in colour] + [1]
    bottom = [c * 0.86 for c in colour] + [1]
    ys = [p[1] for p in points]
    lo, hi = min(ys), max(ys)
    verts = [[0, 0, 0]] + [[x, y, 0] for x, y in points]
    cols = [[(a + b) / 2 for a, b in zip(top, bottom)]]
    for _, y in points:
        t = (y - lo) / (hi - lo) if hi > lo else 0.5
        cols.append([b + (a - b) * t for a, b in zip(top, bottom)])
    tris = []
    n = len(points)
    for i in range(n):
        tris += [0, 1 + i, 1 + (i + 1) % n]
    return {"vertices": verts, "triangles": tris, "colors": cols}


def rounded_rect(hw, hh, r, seg=4):
    pts = []
    for cx, cy, a0 in ((hw - r, hh - r, 0), (-hw + r, hh - r, 90), (-hw + r, -hh + r, 180), (hw - r, -hh + r, 270)):
        for s in range(seg + 1):
            a = math.radians(a0 + 90 * s / seg)
            pts.append((round(cx + r * math.cos(a), 4), round(cy + r * math.sin(a), 4)))
    return pts


def circle_pts(r, n=20):
    return [(round(r * math.cos(2 * math.pi * k / n), 4), round(r * math.sin(2 * math.pi * k / n), 4)) for k in range(n)]


def rounded_triangle(r, corner=0.18, seg=4):
    pts = []
    for k in range(3):
        a = math.radians(90 + 120 * k)
        cx, cy = (r - 2 * corner) * math.cos(a), (r - 2 * corner) * math.sin(a)
        for s in range(seg + 1):
            b = a - math.radians(60) + math.radians(120) * s / seg
            pts.append((round(cx + corner * math.cos(b), 4), round(cy + corner * math.sin(b), 4)))
    return pts


BLOCKS = {
    "A": {"x": -1.7, "rotation": 12, "points": rounded_rect(0.62, 0.62, 0.2)},
    "B": {"x": 1.2, "rotation": -8, "points": circle_pts(0.66)},
    "C": {"x": -0.2, "rotation": 20, "points": rounded_triangle(0.85)},
    "D": {"x": 2.2, "rotation": 0, "points": rounded_rect(0.78, 0.42, 0.38)},
}


def block(name, spec):
    colour = BLOCK_COLOURS[name]
    edge = [c * 0.62 for c in colour] + [1]
    outline = [list(p) + [0] for p in spec["points"]]
    return {"name": "Block" + name, "id": "block", "position": [spec["x"], 0, 0], "rotation": spec["rotation"],
            "components": [
                {"type": "MeshFilter", "mesh": polygon_mesh(spec["points"], colour)},
                {"type": "MeshRenderer", "material": "Materials/Menu/Block", "sortingOrder": -2},
                {"type": "LineRenderer", "material": "Materials/Shapes/Stroke", "positions": outline, "loop": True,
                 "startWidth": 0.07, "endWidth": 0.07, "startColor": edge, "endColor": edge, "useWorldSpace": False,
                 "numCornerVertices": 3, "sortingOrder": -2},
                {"type": "Rigidbody2D", "bodyType": 0, "useAutoMass": True, "gravityScale": 1, "angularDrag": 0.2},
                {"type": "PolygonCollider2D", "paths": [[list(p) for p in spec["points"]]], "friction": 0.6,
                 "bounciness": 0.15, "density": 1},
                {"type": "BlockItem"}],
            "children": [{"template": "Prefabs/Face", "scale": [0.55, 0.55, 1]}]}


def vanish_effect():
    return {"name": "BlockVanish", "components": [
        {"type": "ParticleSystem", "burstCount": 44, "lifetime": [0.45, 0.95], "startSpeed": [1.4, 4.2],
         "startSize": [0.1, 0.26], "angularVelocity": [-260, 260], "gravity": [0, -4], "drag": 0.5,
         "endSizeScale": 0.1, "fadeOut": True, "shape": 0, "playOnAwake": True, "stopAction": 0, "sortingOrder": 2,
         "startColors": [[1, 1, 1, 0.95], [1, 0.92, 0.5, 0.95], [0.82, 0.9, 1, 0.9], [1, 0.7, 0.8, 0.9]]}]}


def tutorial_line():
    # A ready-made plank across the way with a face, and its hint text on a canvas of its own.
    pts = rounded_rect(1.6, 0.16, 0.15, 3)
    colour = (0.55, 0.47, 0.98)
    return {"name": "TutorialLine", "id": "line", "position": [0, 0, 0], "components": [
        {"type": "MeshFilter", "mesh": polygon_mesh(pts, colour)},
        {"type": "MeshRenderer", "material": "Materials/Menu/Block", "sortingOrder": 0},
        {"type": "PolygonCollider2D", "paths": [[list(p) for p in pts]], "friction": 0.6},
        {"type": "OnlickLine", "tutorial_Text": "#text", "lineMesh": "#line"}],
        "children": [
            {"name": "TutorialCanvas", "id": "text", "components": [
                {"type": "Canvas", "referenceResolution": [720, 1280], "screenMatchMode": "Expand", "sortingOrder": 5}],
             "children": [node("Hint", [rect((0, -170), (620, 100), (0.5, 1), pivot=(0.5, 1)), image([1, 1, 1, 0.88], 30, raycast=False)], [
                 node("Text", [stretch()] + text(size=32, colour=INK, bold=True, phrase="TutorialTapToRemove"))])]}]}


PHRASES = {
    "MenuTitle": ("Pelmora", "Pelmora"),
    "MenuSubtitle": ("Draw a shape. Watch it roll.", "画出形状，看它滚动。"),
    "MenuPlay": ("Play", "开始"),
    "MenuLevels": ("Levels", "关卡"),
    "MenuSettings": ("Settings", "设置"),
    "MenuMusic": ("Music", "音乐"),
    "MenuSound": ("Sound", "音效"),
    "MenuPrivacyLink": ("Privacy Policy", "隐私政策"),
    "MenuTermsLink": ("Terms of Service", "用户协议"),
    "MenuAccessLink": ("Easier to play…", "更易上手…"),
    "MenuDone": ("Done", "完成"),
    "MenuAge": ("12+", "12+"),
    "MenuPrivacyTitle": ("Your privacy", "个人信息保护"),
    "MenuPrivacyBody": ("Pelmora keeps your progress and settings on this device. To make the game better it "
                        "counts anonymous play events, such as levels started and finished. Read the details "
                        "below, then press Continue to agree.",
                        "Pelmora 会在本设备上保存你的进度和设置。为了改进游戏，我们会统计匿名的游玩事件，例如关卡的开始与完成。"
                        "请阅读下方的详细说明，点击“继续”即表示同意。"),
    "MenuContinue": ("Continue", "继续"),
    "MenuHealthTitle": ("Healthy gaming", "健康游戏忠告"),
    "MenuHealthBody": ("Say no to harmful games and pirated copies.\nProtect yourself and beware of scams.\n"
                       "A little play is good for the mind;\ntoo much harms the body.\n"
                       "Plan your time and enjoy a healthy life.",
                       "抵制不良游戏，拒绝盗版游戏。\n注意自我保护，谨防受骗上当。\n适度游戏益脑，沉迷游戏伤身。\n"
                       "合理安排时间，享受健康生活。"),
    "MenuHealthFooter": ("Take a break every hour.", "每游戏一小时，请休息一下。"),
    "TutorialTapToRemove": ("Tap the purple line to remove it!", "点击紫色的线条，把它移除！"),
    "MenuMyLevels": ("My levels", "我的关卡"),
    "MenuMyLevelsSub": ("Levels you made", "你制作的关卡"),
    "MenuMyLevelsEmpty": ("No levels of your own yet.\nTap \u201cMake a level\u201d below, build one, win it "
                          "in test-play and save it: it will wait for you here.",
                          "你还没有自己的关卡。\n点击下方的\u201c制作关卡\u201d，搭好一关，试玩过关后保存，它就会出现在这里。"),
    "MenuMyLevelsEarlier": ("\u25b2 Earlier", "\u25b2 上一组"),
    "MenuMyLevelsLater": ("Later \u25bc", "下一组 \u25bc"),
    "PageNotOpened": ("This page could not be opened (no browser was found). Open it in a browser yourself:\n"
                      "{[PAGEURL]}",
                      "无法打开该网页（未找到浏览器）。请自行在浏览器中打开：\n{[PAGEURL]}"),
}


def world_phrases(pages, count):
    out = {}
    for p in range(pages):
        first, last = p * PER_PAGE + 1, min(count, (p + 1) * PER_PAGE)
        out["MenuWorld%d" % (p + 1)] = ("World %d" % (p + 1), "第%d世界" % (p + 1))
        out["MenuLevelsRange%d" % (p + 1)] = ("Levels %d to %d" % (first, last), "第%d至%d关" % (first, last))
    return out


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print("wrote", rel)


def main():
    count = level_count()
    pages = max(1, math.ceil(count / PER_PAGE))
    write("resources/Scenes/0.json", scene(count))
    for name, spec in BLOCKS.items():
        write("resources/Prefabs/Blocks/Block%s.json" % name, block(name, spec))
    write("resources/Prefabs/BlockVanish.json", vanish_effect())
    write("resources/Prefabs/TutorialLine.json", tutorial_line())
    write("resources/Prefabs/PageNotice.json", page_notice())
    write("resources/Materials/Menu/Block.json", {"color": [1, 1, 1, 1]})
    paths = ["Prefabs/Blocks/Block%s" % n for n in BLOCKS]
    write("resources/Vantu/Main/MainBlock.json", {"configs": {"0": {"stageId": "0", "prefabPathList": paths}}})
    phrases = dict(PHRASES)
    phrases.update(world_phrases(pages, count))
    tables = {"en": {k: v[0] for k, v in phrases.items()}, "zh-Hans": {k: v[1] for k, v in phrases.items()}}
    write("tools/menu/phrases.json", tables)
    # The phrase tables are shared with the play scene: only the menu's own keys are set here.
    for language, mine in tables.items():
        rel = "resources/Localization/%s.json" % language
        try:
            with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
                table = json.load(f)
        except (OSError, ValueError):
            table = {}
        table.update(mine)
        write(rel, table)


if __name__ == "__main__":
    main()
