#!/usr/bin/python3
"""The browser build played in headless Chromium, served by the maker's log server on loopback.

  tests/web/play_level1.py --game build/web/app --logserver build/dev/servers/logserver/pelmora-logserver
                           [--shots DIR]

A phone (390x844 CSS pixels at 3x, touch): the first start shows the privacy panel, a tap on
Continue starts the SDK and the compliance login, whose real-name registration is the game's own
form (fields tapped, text typed, Submit); then the SDK's first records (register, login) must
reach the server's store under the page's own origin. Then level 1 (the page address passes --level 1) is won with a
touch stroke drawn above its zone; once the win is flushed, a reload must load the preferences
back from IndexedDB with the level reached, and the menu's Play must open level 2, with the same player's records in the store. Exits 1 naming the
first step that failed. Needs Debian's chromium and python3-websocket.
"""
import argparse
import base64
import json
import math
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

CONTINUE = "Canvas/PrivacyPanel/Card/Continue"
FORM = "RealNameForm/Card/"
REGISTER_CLOSE = "AntiAddictionAgent/AntiRegisterPanel/Card/Close"
PLAY = "Canvas/Menu/PlayButton"
ADULT_ID = "110105199003071239"  # born 1990-03-07; its check character is right


def fail(step, detail=""):
    print("web check: FAILED: %s %s" % (step, detail))
    sys.exit(1)


def trace(browser):
    return [json.loads(line) for line in (browser.eval("Module.pelTrace || []") or [])]


def records(db):
    with sqlite3.connect(db) as c:
        return c.execute("SELECT name, uuid FROM records WHERE project = 'pelmora' ORDER BY id").fetchall()


def steady_center(browser, path, timeout=40):
    """The element's centre once it has stopped moving (panels slide in)."""
    end = time.time() + timeout
    last = None
    while time.time() < end:
        p = browser.wait_for('Module.calledRun && Module.pelUiCenter("%s")' % path, max(1, end - time.time()))
        if last and abs(p[0] - last[0]) < 0.5 and abs(p[1] - last[1]) < 0.5:
            return p
        last = p
        time.sleep(0.25)
    fail("waiting for %s to settle" % path)


def tap(browser, point):
    browser.touch("touchStart", [point])
    time.sleep(0.12)  # a few frames held, as a finger does
    browser.touch("touchEnd", [])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--logserver", required=True)
    ap.add_argument("--shots")
    ap.add_argument("--build", choices=["threads", "single"], default="single",
                    help="which build the page must run: the threaded one (the log server's page is "
                         "cross-origin isolated) or the single-threaded one (asked for with ?threads=0)")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="pelmora-web-check-")
    db = os.path.join(work, "records.sqlite")
    server = subprocess.Popen([a.logserver, "--host", "127.0.0.1", "--port", "0", "--db", "sqlite:" + db,
                               "--game", os.path.abspath(a.game)], stdout=subprocess.PIPE, text=True)
    browser = None
    try:
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", server.stdout.readline())
        if not m:
            fail("starting the log server")
        base = "http://127.0.0.1:%s/play/" % m.group(1)
        query = "threads=0&" if a.build == "single" else ""
        browser = cdp.Browser(390, 844, 3.0, mobile=True, profile=os.path.join(work, "profile"))

        # First start: the privacy panel, accepted with a tap; the SDK's first records arrive.
        browser.navigate(base + "?" + query)
        tap(browser, steady_center(browser, CONTINUE))
        loaded = browser.eval('[crossOriginIsolated, [...document.scripts].map(s => s.src).filter(s => s.endsWith(".js"))'
                              '.map(s => s.split("/").pop())]')
        want = "pelmora-threads.js" if a.build == "threads" else "pelmora.js"
        if not loaded[0] or loaded[1] != [want]:
            fail("the build the page runs", "isolated %s, scripts %s, wanted %s" % (loaded[0], loaded[1], want))
        # The real-name registration, on the game's own form: a tap on each field, the text typed
        # into it (as a phone's keyboard does), a tap on Submit, then the register panel closed.
        for field, text in (("Name", "张三"), ("IdNumber", ADULT_ID)):
            tap(browser, steady_center(browser, FORM + field))
            time.sleep(0.1)
            browser.call("Input.insertText", text=text)
            time.sleep(0.1)
        if a.shots:
            os.makedirs(a.shots, exist_ok=True)
            browser.screenshot(os.path.join(a.shots, "phone-realname-form.png"))
        tap(browser, steady_center(browser, FORM + "Submit"))
        # Verified, the card closes itself (a refused form stays open, saying why).
        browser.wait_for('!Module.pelUiCenter("%sSubmit")' % FORM, 20)
        tap(browser, steady_center(browser, REGISTER_CLOSE))
        browser.wait_for('(Module.pelTrace || []).some(l => l.includes(\'"url":"/log/pelmora/login/\') && '
                         'l.includes(\'"status":201\'))', 60)
        first = records(db)
        names = [n for n, _ in first]
        if "register" not in names or "login" not in names:
            fail("the first records", str(first))
        player = first[0][1]

        # Level 1, won with a finger: a round outline drawn above the zone, let go.
        browser.navigate(base + "?" + query + "args=--level%201")
        browser.wait_for('Module.calledRun && (Module.pelTrace || []).some(l => l.includes(\'"kind":"scene","index":1\'))'
                         ' && Module.pelWorldToClient(0, 0)', 60)
        time.sleep(1.0)  # the level settles (the autoplay waits 40 frames too)
        points = [browser.eval("Module.pelWorldToClient(%f, %f)" % (math.cos(t) * 1.1, -2.0 + math.sin(t) * 1.1))
                  for t in [2 * math.pi * i / 40 for i in range(41)]]
        if any(p is None for p in points):
            fail("mapping the stroke to the canvas")
        if a.shots:
            browser.screenshot(os.path.join(a.shots, "phone-level1.png"))
        browser.touch("touchStart", [points[0]])
        for p in points[1:]:
            time.sleep(0.02)
            browser.touch("touchMove", [p])
        if a.shots:
            browser.screenshot(os.path.join(a.shots, "phone-drawing.png"))
        browser.touch("touchEnd", [])
        browser.wait_for('(Module.pelTrace || []).some(l => l.includes(\'"name":"end_stage"\'))', 40)
        won = [r for r in trace(browser) if r.get("name") == "end_stage" and r.get("kind") == "event"]
        if not won or won[0].get("stageid") != "1":
            fail("winning level 1", str(won))
        # One stroke, one shape: the touch is taken once (as a finger), not again as the mouse
        # events SDL and the browser make of it.
        made = [r for r in trace(browser) if r.get("kind") == "sound" and r.get("clip") == "Sounds/Create"]
        if len(made) != 1:
            fail("one shape for one stroke", str(made))
        if a.shots:
            time.sleep(1.5)
            browser.screenshot(os.path.join(a.shots, "phone-won.png"))
        # The win is committed to SQLite, whose commit asks for a flush to IndexedDB.
        browser.wait_for("Module.pelStorage && Module.pelStorage.flushes > 0 && !Module.pelStorage.busy", 20)

        # A reload, plainly, as a player comes back. The page's files start empty and are loaded
        # back from IndexedDB: the preferences database read from there (with its write-ahead
        # log) holds the level reached.
        browser.navigate(base + "?" + query)
        browser.wait_for("Module.calledRun && Module.pelStorage && Module.pelStorage.ready", 60)
        kept = os.path.join(work, "kept")
        os.makedirs(kept)
        for name in ("prefs.sqlite", "prefs.sqlite-wal"):
            data = browser.eval('(() => { try { const b = FS.readFile("/data/%s"); let s = ""; '
                                'for (let i = 0; i < b.length; i += 8192) '
                                's += String.fromCharCode.apply(null, b.subarray(i, i + 8192)); '
                                'return btoa(s); } catch (e) { return null; } })()' % name)
            if data is not None:
                with open(os.path.join(kept, name), "wb") as f:
                    f.write(base64.b64decode(data))
        if not os.path.exists(os.path.join(kept, "prefs.sqlite")):
            fail("the preferences after the reload", "no /data/prefs.sqlite")
        with sqlite3.connect(os.path.join(kept, "prefs.sqlite")) as c:
            row = c.execute("SELECT value FROM prefs WHERE key = 'game01'").fetchone()
        if not row or int(row[0]) < 1:
            fail("the progress after the reload", "game01 = %r" % (row,))
        # And the game reads it: the registered player gets past the login, and the menu's Play
        # opens level 2, the first not yet won.
        browser.wait_for('(Module.pelTrace || []).some(l => l.includes(\'"url":"/log/pelmora/login/\') && '
                         'l.includes(\'"status":201\'))', 60)
        tap(browser, steady_center(browser, PLAY))
        browser.wait_for('(Module.pelTrace || []).some(l => l.includes(\'"name":"start_stage"\'))', 40)
        started = [r for r in trace(browser) if r.get("name") == "start_stage" and r.get("kind") == "event"]
        if started[0].get("stageid") != "2":
            fail("the level Play opens after the reload", str(started))
        if a.shots:
            time.sleep(1.0)
            browser.screenshot(os.path.join(a.shots, "phone-level2-after-reload.png"))
        later = records(db)
        if len(later) < len(first) or {u for _, u in later} != {player}:
            fail("the records after the reload", str(later))
        print("web check: ok (%s build; records %s; level 1 won at frame %d; level reached %s kept across a reload, Play then opens level 2)"
              % (a.build, ", ".join(sorted({n for n, _ in later})), won[0]["frame"], row[0]))
    except (TimeoutError, RuntimeError) as e:
        if browser:
            print("\n".join(browser.console[-30:]))
            if a.shots:
                browser.screenshot(os.path.join(a.shots, "failed.png"))
        fail("in the browser", str(e))
    finally:
        if browser:
            browser.close()
        server.terminate()
        server.wait(10)


if __name__ == "__main__":
    main()
