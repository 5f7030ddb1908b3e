"""The play scene (scene 1), the minimal menu scene (scene 0) and the phrase tables; called by
make_levels.py."""

WHITE = [1, 1, 1, 1]
INK = [0.16, 0.18, 0.27, 1]
DIM = [0.06, 0.07, 0.12, 0.38]
CARD = [1, 1, 1, 1]
# Over another panel's card: dark enough that the card under it is gone.
DIM_OVER_CARD = [0.06, 0.07, 0.12, 0.86]
# The level-complete panel's own layer only takes presses; its dim lies in the world, under the
# confetti.
NO_DIM = [0, 0, 0, 0]
GREEN = [0.26, 0.78, 0.42, 1]
BLUE = [0.25, 0.55, 0.96, 1]
ORANGE = [1.0, 0.62, 0.18, 1]
YELLOW = [1.0, 0.80, 0.20, 1]
GLASS = [0.12, 0.15, 0.26, 0.55]


def rect(amin, amax, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


STRETCH = ((0, 0), (1, 1))


def image(color, corner=0, raycast=True, fill=None):
    c = {"type": "Image", "color": color, "cornerRadius": corner, "raycastTarget": raycast}
    if fill is not None:
        c["fillAmount"] = fill
    return c


def label(phrase, size, color=WHITE, bold=True, outline=False, align="MiddleCenter", text=None):
    comps = [{"type": "Text", "text": text or "", "fontSize": size, "bold": bold, "color": color,
              "alignment": align, "raycastTarget": False, "bestFit": True, "minFontSize": 14}]
    if outline:
        comps[0].update({"outline": True, "outlineColor": [0.1, 0.12, 0.2, 0.85], "outlineWidth": 3})
    if phrase:
        comps.append({"type": "LocalizedText", "phrase": phrase})
    return comps


def text_obj(name, phrase, size, amin, amax, pos, box, color=WHITE, outline=False, text=None, **extra):
    o = {"name": name, "components": [rect(amin, amax, pos, box)] + label(phrase, size, color, outline=outline, text=text)}
    o.update(extra)
    return o


def call(method, arg=None):
    c = {"target": "#manager", "component": "Manager", "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, amin, amax, pos, size, color, calls, caption=None, icon=None, corner=28, caption_size=34,
           caption_color=WHITE):
    kids = []
    if icon:
        kids.append(text_obj("Icon", None, int(size[1] * 0.55), (0, 0), (1, 1), (0, 0), (0, 0), caption_color, text=icon))
    if caption:
        kids.append(text_obj("Caption", caption, caption_size, (0, 0), (1, 1), (0, 0), (-16, -8), caption_color))
    return {"name": name, "components": [rect(amin, amax, pos, size), image(color, corner),
                                         {"type": "Button", "onClick": calls}],
            "children": kids}


def fit(obj, box):
    """The object shrinks with its panel's card so the card stays whole on a canvas made larger
    (the UI size setting)."""
    for c in obj["components"]:
        if c["type"] == "RectTransform":
            c["fitContent"] = list(box)
    return obj


def panel(name, card_size, title, buttons, active=False, id=None, dim=DIM):
    o = {"name": name, "active": active,
         "components": [rect(*STRETCH, size=(0, 0)), image(dim)],
         "children": [fit(c, card_size) for c in
                      [{"name": "Card", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 0), card_size), image(CARD, 36)]},
                       text_obj("Title", title, 46, (0.5, 0.5), (0.5, 0.5), (0, card_size[1] / 2 - 90),
                                (card_size[0] - 60, 90), INK)] + buttons]}
    if id:
        o["id"] = id
    return o


def access_call(method, arg=None):
    c = {"target": "#accesspanel", "component": "AccessPanel", "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def access_panel():
    """The accessibility panel, on a canvas of its own over the menu's or the play scene's."""
    C = (0.5, 0.5)
    card_size = (620, 800)

    def switch(name, y, phrase, hint, on_id, method):
        on = {"name": "On", "id": on_id, "active": False,
              "components": [rect(*STRETCH, size=(0, 0)), image(GREEN, 30, raycast=False)],
              "children": [text_obj("Label", "AccessOn", 32, (0, 0), (1, 1), (0, 0), (-10, -6))]}
        off = text_obj("Off", "AccessOff", 32, (0, 0), (1, 1), (0, 0), (-10, -6), INK)
        return [text_obj(name + "Label", phrase, 34, C, C, (-90, y + 18), (400, 50), INK),
                text_obj(name + "Hint", hint, 24, C, C, (-90, y - 22), (400, 36), [0.35, 0.38, 0.5, 1]),
                {"name": name, "components": [rect(C, C, (200, y), (150, 76)), image([0.85, 0.87, 0.92, 1], 30),
                                              {"type": "Button", "onClick": [access_call(method)]}],
                 "children": [off, on]}]

    sizes = []
    for i, (caption, x) in enumerate((("100%", -180), ("125%", 0), ("150%", 180))):
        mark = {"name": "Chosen", "id": "size%d" % i, "active": False,
                "components": [rect(*STRETCH, size=(0, 0)), image(BLUE, 26, raycast=False)]}
        sizes.append({"name": "Size%d" % i,
                      "components": [rect(C, C, (x, -40), (160, 80)), image([0.85, 0.87, 0.92, 1], 26),
                                     {"type": "Button", "onClick": [access_call("ChooseSize", i)]}],
                      "children": [mark, text_obj("Caption", None, 32, (0, 0), (1, 1), (0, 0), (-8, -6), INK,
                                                  text=caption)]})
    card_children = ([text_obj("Title", "AccessTitle", 46, C, C, (0, 320), (560, 80), INK)]
                     + switch("ColourSafe", 190, "AccessColourSafe", "AccessColourSafeHint", "colourson",
                              "ToggleColourSafe")
                     + [text_obj("SizeLabel", "AccessUiSize", 34, C, C, (0, 50), (560, 50), INK)] + sizes
                     + switch("ReducedMotion", -170, "AccessReducedMotion", "AccessReducedMotionHint", "motionon",
                              "ToggleReducedMotion")
                     + [button("Done", C, C, (0, -310), (300, 96), GREEN, [], caption="AccessDone", caption_size=40)])
    card_children[-1]["components"][2]["onClick"] = [access_call("Open", False)]
    card = {"name": "Card", "components": [rect(C, C, (0, 0), card_size), image(CARD, 36)],
            "children": card_children}
    fit(card, card_size)
    panel_obj = {"name": "Panel", "id": "accesspanelroot", "active": False,
                 "components": [rect(*STRETCH, size=(0, 0)), image(DIM_OVER_CARD)], "children": [card]}
    return {"name": "AccessPanel", "id": "accesspanel",
            "components": [{"type": "Canvas", "referenceResolution": [720, 1280], "screenMatchMode": "Expand",
                            "sortingOrder": 200, "followUserScale": True},
                           {"type": "AccessPanel", "panel": "#accesspanelroot", "colourSafeOn": "#colourson",
                            "reducedMotionOn": "#motionon", "sizeMarks": ["#size0", "#size1", "#size2"]}],
            "children": [panel_obj]}


def write_scene(write, palette, world_objects=()):
    C = (0.5, 0.5)
    TOP = (0.5, 1)
    canvas_children = [
        # Between the Home button and the Undo button beside Retry, at any width the canvas has
        # (a larger UI size leaves fewer units): its text shrinks to fit rather than run under them.
        text_obj("LevelLabel", "LevelTitle", 46, (0, 1), (1, 1), (-52, -64), (-348, 76), outline=True),
        button("HomeButton", (0, 1), (0, 1), (66, -64), (92, 92), GLASS, [call("Restart")], icon="\u2302"),
        button("RetryButton", (1, 1), (1, 1), (-66, -64), (92, 92), GLASS, [call("Reset")], icon="\u21bb"),
        button("UndoButton", (1, 1), (1, 1), (-170, -64), (92, 92), GLASS, [call("Undo")], icon="\u21b6"),

        {"name": "InkBar", "id": "inkbar",
         "components": [rect(TOP, TOP, (0, -128), (400, 26)), image(GLASS, 13, raycast=False)],
         "children": [{"name": "Fill", "id": "inkfill",
                       "components": [rect(*STRETCH, size=(-8, -8)), image(WHITE, 10, raycast=False, fill=1)]}]},
        {"name": "HintBar", "id": "hintbar", "active": False,
         "components": [rect(TOP, TOP, (0, -344), (400, 26)), image(GLASS, 13, raycast=False)],
         "children": [{"name": "Fill", "id": "hintfill",
                       "components": [rect(*STRETCH, size=(-8, -8)), image(YELLOW, 10, raycast=False, fill=1)]},
                      text_obj("Count", "HintCountDown", 30, (1, 0.5), (1, 0.5), (36, 0), (60, 40), id="hintcount")]},
        # Rows from the top, in canvas units: the buttons to 110, the ink bar 115 to 141, a level's
        # tip 170 to 270 (the level's own canvas), then the hint's prompt, its bar and the
        # notification line, so none of them covers another.
        text_obj("Prompt", "HintPrompt", 30, (0, 1), (1, 1), (0, -300), (-60, 44), outline=True, id="prompt",
                 active=False),
        {"name": "Notification", "id": "notif",
         # From the top, under the hint's rows: at any UI size clear of the corner buttons.
         "components": [rect((0, 1), (1, 1), (0, -410), (-60, 96))] + label("CantCollide", 38, WHITE, outline=True) + [
             {"type": "Animation", "defaultClip": "Show", "clips": [
                 {"name": "Show",
                  "scale": [{"t": 0, "v": [0.6, 0.6], "ease": "EaseOut"}, {"t": 0.16, "v": [1.08, 1.08], "ease": "EaseInOut"},
                            {"t": 0.28, "v": [1, 1]}],
                  "alpha": [{"t": 0, "v": 1}, {"t": 1.6, "v": 1, "ease": "EaseIn"}, {"t": 2.2, "v": 0}]}]}]},
        button("SkipButton", (0, 0), (0, 0), (86, 78), (140, 92), GLASS, [call("SkipLevel")], caption="Skip",
               caption_size=32),
        button("AccessButton", (0, 0), (0, 0), (214, 78), (92, 92), GLASS, [call("OpenAccessPanel")], icon="\u2699"),
        button("HintButton", (1, 0), (1, 0), (-86, 78), (140, 92), YELLOW, [call("HintOnClick", True)], caption="Hint",
               caption_size=32, caption_color=INK),
        panel("HintPanel", (600, 620), "HintTitle", [
            text_obj("Cost", "HintCost", 26, C, C, (0, 160), (520, 40), INK),
            button("Hint1", C, C, (0, 70), (480, 112), BLUE, [call("HintOnClick", 1)], caption="HintShow",
                   caption_size=30),
            button("Hint2", C, C, (0, -62), (480, 112), ORANGE, [call("HintOnClick", 2)], caption="HintTrace",
                   caption_size=30),
            button("Close", C, C, (0, -200), (240, 76), [0.85, 0.87, 0.92, 1], [call("HintOnClick", False)],
                   caption="Close", caption_color=INK, caption_size=30)], id="hintpanel"),
        panel("AfterGameUI", (600, 560), "LevelComplete", [
            text_obj("Stars", None, 64, C, C, (0, 90), (400, 90), YELLOW, text="\u2605 \u2605 \u2605"),
            button("Next", C, C, (0, -40), (420, 110), GREEN, [call("GoToNextLevel")], caption="Next", caption_size=44),
            button("Home", C, C, (-110, -170), (190, 88), BLUE, [call("Restart")], caption="Home", caption_size=32),
            button("Retry", C, C, (110, -170), (190, 88), ORANGE, [call("Reset")], caption="Retry", caption_size=32),
            button("Rate", (0.5, 0.5), (0.5, 0.5), (250, 240), (72, 72), YELLOW, [call("OpenScorePanel", True)],
                   icon="\u2665", caption_color=[0.95, 0.3, 0.4, 1], corner=36),
            # Takes the presses of the card's first moment: a finger still drawing where Next pops
            # up would otherwise leave the level before the win is seen.
            {"name": "Shield", "id": "cardshield", "active": False,
             "components": [rect(*STRETCH, size=(0, 0)), image(NO_DIM)]}], id="aftergame", dim=NO_DIM),
        panel("ScorePanel", (580, 420), "RateTitle", [
            button("Like", C, C, (0, -10), (400, 100), GREEN, [call("LikeOnClick")], caption="Like"),
            button("Close", C, C, (0, -130), (240, 76), [0.85, 0.87, 0.92, 1], [call("OpenScorePanel", False)],
                   caption="Later", caption_color=INK, caption_size=30)], id="score", dim=DIM_OVER_CARD),
        panel("Score2Panel", (580, 420), "Rate2", [
            button("RateNow", C, C, (0, -10), (400, 100), BLUE, [call("OpenScoreURL")], caption="RateNow"),
            button("Close", C, C, (0, -130), (240, 76), [0.85, 0.87, 0.92, 1], [call("OpenScore2Panel", False)],
                   caption="Later", caption_color=INK, caption_size=30)], id="score2", dim=DIM_OVER_CARD),
        # Next on the last level of a world shows this a moment before going on.
        panel("WorldComplete", (600, 420), "WorldComplete", [
            text_obj("Stars", None, 72, C, C, (0, 10), (400, 100), YELLOW, text="\u2605 \u2605 \u2605"),
            text_obj("NextWorld", "WorldCompleteNext", 34, C, C, (0, -110), (540, 60), INK, id="worldnext"),
            text_obj("AllDone", "WorldCompleteAll", 34, C, C, (0, -110), (540, 60), INK, id="worldlast",
                     active=False)], id="worldcomplete", dim=DIM_OVER_CARD),
    ]
    scene = {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         # The level is fitted into the rows a banner leaves open, as the buttons are.
         "components": [{"type": "Camera", "orthographicSize": 8, "backgroundColor": [0.49, 0.78, 0.98, 1],
                         "fitScreenInsets": True},
                        {"type": "CameraFit", "viewWidth": 9.2, "viewHeight": 16}]},
        {"name": "Manager", "id": "manager", "components": [{
            "type": "Manager", "notificationText": "#notif", "barGroup": "#inkbar", "barFill": "#inkfill",
            "afterGameUI": "#aftergame", "winDim": "#windim", "cardShield": "#cardshield",
            "cardShieldSeconds": 0.8, "celebrationParticlesPrefab": "Prefabs/Confetti",
            "worldList": ["Worlds/World1", "Worlds/World2"], "levelNumberToken": "LEVEL",
            "cantCollidePhrase": "CantCollide", "redZonePhrase": "RedZone",
            "tooShortPhrase": "TooShort", "outOfInkPhrase": "OutOfInk", "flatLinePhrase": "FlatLine",
            "noVideoPhrase": "NoVideo", "offTheDotsPhrase": "OffTheDots",
            "hintPanel": "#hintpanel",
            "hintbarGroup": "#hintbar", "hintBarFill": "#hintfill", "hintItem": "#hintbutton",
            "hintCountDown": "HINTCOUNT", "hintCountDownTxt": "#hintcount", "promptPanel": "#prompt",
            "scorePanel": "#score", "score2Panel": "#score2", "worldCompletePanel": "#worldcomplete",
            "worldCompleteNextLine": "#worldnext", "worldCompleteLastLine": "#worldlast",
            "worldNumberToken": "WORLD", "nextWorldNumberToken": "NEXTWORLD", "worldCompleteSeconds": 1.8}]},
        {"name": "DrawLines", "components": [{"type": "DrawLines", "linePrefab": "Prefabs/Line",
                                              "possibleColorsOfShapeList": palette}]},
        # Expand: the layout authored for 720x1280 keeps its size against the level (which the
        # camera fits the same way) and its corner buttons go out to the window's corners.
        {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [720, 1280],
                                           "screenMatchMode": "Expand", "sortingOrder": 10,
                                           "followUserScale": True}],
         "children": canvas_children},
        {"template": "Prefabs/AccessPanel"},
    ] + list(world_objects)}
    for child in canvas_children:
        if child["name"] == "HintButton":
            child["id"] = "hintbutton"
    write("Scenes/1.json", scene)
    write("Prefabs/AccessPanel.json", access_panel())
    # The menu scene is the menu's own once it exists; until then a camera and the globals.
    import os
    if not os.path.exists(os.path.join(os.path.dirname(__file__), "..", "..", "resources", "Scenes", "0.json")):
      write("Scenes/0.json", {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 8, "backgroundColor": [0.49, 0.78, 0.98, 1]}]},
        {"template": "Prefabs/Globals"}]})

    en = {
        "LevelTitle": "Level {[LEVEL]}",
        "CantCollide": "Can't draw on obstacles!",
        "RedZone": "No drawing in the red zone!",
        "TooShort": "Too short! Draw bigger",
        "FlatLine": "Just a line! Draw a shape",
        "TutorialDrawAbove": "Draw a shape above the box!",
        "TutorialOneEach": "One shape in each box!",
        "OutOfInk": "Out of ink! Let go to drop it",
        "NoVideo": "No video ready yet. Try again in a moment",
        "OffTheDots": "Stay on the dots",
        "LevelComplete": "Level complete!",
        "Next": "Next", "Home": "Home", "Retry": "Retry", "Skip": "Skip", "Hint": "Hint",
        "HintTitle": "Need a hand?", "HintCost": "\u25b6 Each hint plays a short video",
        "HintShow": "Show the answer\nfor a while", "HintTrace": "Trace the answer\nstep by step",
        "HintPrompt": "Watch closely!", "HintCountDown": "{[HINTCOUNT]}", "Close": "Close",
        "RateTitle": "Enjoying Pelmora?", "Like": "I love it!", "Rate2": "Would you rate us?",
        "RateNow": "Rate now", "Later": "Later",
        "WorldComplete": "World {[WORLD]} complete!", "WorldCompleteNext": "On to World {[NEXTWORLD]}!",
        "WorldCompleteAll": "You have finished every level!",
        "AccessTitle": "Easier to play", "AccessColourSafe": "Colour-safe marks",
        "AccessColourSafeHint": "Zones, red zones and spikes get patterns",
        "AccessUiSize": "Text and button size", "AccessReducedMotion": "Reduced motion",
        "AccessReducedMotionHint": "No confetti, bouncing or pop-ins",
        "AccessOn": "On", "AccessOff": "Off", "AccessDone": "Done",
    }
    zh = {
        "LevelTitle": "第 {[LEVEL]} 关",
        "CantCollide": "不能画在障碍物上！",
        "RedZone": "红色区域里不能画！",
        "TooShort": "太短啦！画大一点",
        "FlatLine": "只是一条线！画个形状吧",
        "TutorialDrawAbove": "在黄色框上方画一个形状吧！",
        "TutorialOneEach": "每个黄色框都要放一个形状！",
        "OutOfInk": "墨水用完啦！松手放下它",
        "NoVideo": "视频还没准备好，请稍后再试",
        "OffTheDots": "沿着虚线描哦",
        "LevelComplete": "过关啦！",
        "Next": "下一关", "Home": "主页", "Retry": "重玩", "Skip": "跳过", "Hint": "提示",
        "HintTitle": "需要帮忙吗？", "HintCost": "\u25b6 每个提示需观看一段短视频",
        "HintShow": "显示答案\n一段时间", "HintTrace": "一步一步\n描出答案",
        "HintPrompt": "看仔细哦！", "HintCountDown": "{[HINTCOUNT]}", "Close": "关闭",
        "RateTitle": "喜欢 Pelmora 吗？", "Like": "超喜欢！", "Rate2": "给我们评个分吧？",
        "RateNow": "去评分", "Later": "以后再说",
        "WorldComplete": "第{[WORLD]}世界完成！", "WorldCompleteNext": "前往第{[NEXTWORLD]}世界！",
        "WorldCompleteAll": "你已完成全部关卡！",
        "AccessTitle": "更易上手", "AccessColourSafe": "色弱友好标记",
        "AccessColourSafeHint": "终点区、红色区域和尖刺加上花纹",
        "AccessUiSize": "文字和按钮大小", "AccessReducedMotion": "减少动态效果",
        "AccessReducedMotionHint": "不放彩纸，不弹跳，不缩放",
        "AccessOn": "开", "AccessOff": "关", "AccessDone": "完成",
    }
    # The tables are shared with the menu (tools/menu/make_menu.py): keep the phrases of others.
    import json
    for name, mine in (("Localization/en.json", en), ("Localization/zh-Hans.json", zh)):
        path = os.path.join(os.path.dirname(__file__), "..", "..", "resources", name)
        try:
            with open(path, encoding="utf-8") as f:
                table = json.load(f)
        except (OSError, ValueError):
            table = {}
        table.update(mine)
        write(name, table)
