#!/usr/bin/python3
"""The editor's Prove in the browser build, in headless Chromium, served by the log server on loopback.

  tests/web/prove_in_browser.py --game build/web/app --logserver build/dev/servers/logserver/pelmora-logserver
                                [--build single|threads] [--native build/dev/app/pelmora] [--shots DIR]

The page opens the editor (--scene 40) with two levels in its data folder, the files
tests/web/levels/ holds (the bridge and the wide zone of the prover's own test): each is opened
from the editor's My levels list with a tap and proven with a tap on Prove. Every probe's run is a
headless game in a web worker (web/pelmora-probe.js); the check sees the editor go on drawing
frames while they run, and then the verdict: the bridge proven, the
wide zone refused naming "plank high", and no run that failed. Then the workers are handed a
module that is not the game, and then the game with its resources zeroed: each time the bridge's
proof must be refused, naming the run that crashed or failed and why. Replay plays the wide
zone's shortcut to a win in the play scene, in the page. With --native, the desktop game
proves each level too (headless, the same taps by a script): what every run did must be the same. Exits 1 naming the first step
that failed. Needs Debian's chromium and python3-websocket.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

LEVELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels")
PROVE = "Canvas/Prove"
REPLAY = "Canvas/ReplayProbe"
EDIT_ROW = "Canvas/MyLevels/EditMyLevel%d"


def fail(step, detail=""):
    print("web prove check: FAILED: %s %s" % (step, detail))
    sys.exit(1)


def logs(browser, start):
    """The game's log lines since start (the page runs --verbose: its console has them all)."""
    browser.eval("1")  # takes in the console entries sent so far
    return browser.console[start:]


def wait_log(browser, start, test, timeout):
    end = time.time() + timeout
    while time.time() < end:
        found = [t for t in logs(browser, start) if test(t)]
        if found:
            return found[0]
        time.sleep(0.3)
    raise TimeoutError("waited %d s for a log line; console tail: %s" % (timeout, browser.console[-15:]))


def tap(browser, point):
    browser.touch("touchStart", [point])
    time.sleep(0.12)
    browser.touch("touchEnd", [])


def prove(browser, row, name, shots, shot_name):
    """Opens row of My levels, proves it; the editor's line about it and the run summary."""
    # The row's edit button shows once the list has the level; the proof below names the level
    # the editor holds, so it shows the tap opened this one.
    tap(browser, browser.wait_for('Module.pelUiCenter("%s")' % (EDIT_ROW % row), 30))
    time.sleep(0.5)
    start = len(browser.console)
    frames0 = browser.eval("Module._pel_frame_count()")
    began = time.time()
    tap(browser, browser.wait_for('Module.pelUiCenter("%s")' % PROVE, 30))
    wait_log(browser, start, lambda t: "[Editor] proving '%s'" % name in t, 20)
    # While the runs go on, the editor keeps drawing: frames advance between two looks.
    time.sleep(1.0)
    frames1 = browser.eval("Module._pel_frame_count()")
    if shot_name:
        browser.screenshot(os.path.join(shots, shot_name))
    verdict = wait_log(browser, start, lambda t: ("[Editor] '%s' is " % name) in t, 600)
    verdict = verdict[verdict.index("[Editor]"):]
    seconds = time.time() - began
    frames2 = browser.eval("Module._pel_frame_count()")
    summary = [t[t.index("[Prove]"):] for t in logs(browser, start) if ("[Prove] '%s'" % name) in t]
    return verdict, summary, frames1 - frames0, frames2 - frames0, seconds


def native_proof(binary, name, row):
    """The same proof by the desktop game, headless: the row opened and Prove pressed by a script;
    its [Prove] line and verdict."""
    work = tempfile.mkdtemp(prefix="pelmora-native-prove-")
    os.makedirs(os.path.join(work, "UserLevels"))
    for level in ("The bridge", "Wide zone"):
        shutil.copy(os.path.join(LEVELS, level + ".json"), os.path.join(work, "UserLevels"))
    script = os.path.join(work, "prove.script")
    with open(script, "w") as f:
        f.write('{"frame":5,"op":"press","path":"%s"}\n{"frame":10,"op":"press","path":"%s"}\n'
                % (EDIT_ROW % row, PROVE))
    run = subprocess.Popen([binary, "--headless", "--scene", "40", "--data-dir", work, "--script", script,
                            "--frames", "10000000", "--verbose"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, errors="replace")
    summary = verdict = None
    try:
        end = time.time() + 300
        for line in run.stdout:
            if "[Prove] '%s'" % name in line:
                summary = line[line.index("[Prove]"):].strip()
            if "[Editor] '%s' is " % name in line:
                verdict = line[line.index("[Editor]"):].strip()
                break
            if time.time() > end:
                break
    finally:
        run.terminate()
        run.wait(10)
        shutil.rmtree(work, ignore_errors=True)
    return summary, verdict


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--logserver", required=True)
    ap.add_argument("--shots")
    ap.add_argument("--build", choices=["threads", "single"], default="single",
                    help="the page's own build: the threaded one (the log server's page is isolated) or the "
                         "single-threaded one; the probes' workers run the single-threaded module either way")
    ap.add_argument("--native", help="the desktop game: each proof is made by it too, and must come out the same, "
                                     "run by run")
    a = ap.parse_args()
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="pelmora-web-prove-")
    server = subprocess.Popen([a.logserver, "--host", "127.0.0.1", "--port", "0", "--db",
                               "sqlite:" + os.path.join(work, "records.sqlite"), "--game", os.path.abspath(a.game)],
                              stdout=subprocess.PIPE, text=True)
    browser = None
    try:
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", server.stdout.readline())
        if not m:
            fail("starting the log server")
        base = "http://127.0.0.1:%s/play/" % m.group(1)
        browser = cdp.Browser(1280, 800, 1.0, mobile=True, profile=os.path.join(work, "profile"))
        query = "threads=0&" if a.build == "single" else ""
        browser.navigate(base + "?" + query + "args=--scene%2040%20--verbose")
        browser.wait_for('Module.calledRun && Module.pelStorage && Module.pelStorage.ready && '
                         'Module.pelUiCenter("%s")' % PROVE, 60)
        loaded = browser.eval('[...document.scripts].map(s => s.src).filter(s => s.endsWith(".js"))'
                              '.map(s => s.split("/").pop())')
        want = "pelmora-threads.js" if a.build == "threads" else "pelmora.js"
        if loaded != [want]:
            fail("the build the page runs", "scripts %s, wanted %s" % (loaded, want))
        # The two levels, as the game saved them, in the page's data folder.
        for name in ("The bridge", "Wide zone"):
            with open(os.path.join(LEVELS, name + ".json")) as f:
                text = f.read()
            browser.eval('(() => { FS.mkdirTree("/data/UserLevels"); FS.writeFile("/data/UserLevels/%s.json", %s); '
                         'return true; })()' % (name, json.dumps(text)))
        results = []
        for row, name, shot in ((1, "The bridge", "prove-running.png"), (2, "Wide zone", "prove-running-2.png")):
            verdict, summary, during, total, seconds = prove(browser, row, name, a.shots, shot if a.shots else None)
            if a.shots:
                time.sleep(0.5)
                browser.screenshot(os.path.join(a.shots, "prove-%d-result.png" % row))
            print("web prove check: %s: %s (%.0f s; the editor drew %d frames meanwhile, %.0f a second)"
                  % (name, verdict, seconds, total, total / seconds))
            for s in summary:
                print("web prove check:   " + s)
            if during <= 0 or total <= during:
                fail("the editor drawing while the runs go on", "frames %d, then %d" % (during, total))
            if not summary or "; failed: none" not in summary[0]:
                fail("every run of %s ending normally" % name, str(summary))
            if a.native:
                native = native_proof(a.native, name, row)
                if native != (summary[0], verdict):
                    fail("the same proof on the desktop", "desktop %s; browser %s" % (native, (summary[0], verdict)))
                print("web prove check:   the desktop's proof is the same, run by run")
            results.append(verdict)
        # Replay plays the wide zone's winning shortcut in the play scene, in the page itself: the
        # plank wins the level; Escape goes back to the editor.
        start = browser.eval("(Module.pelTrace || []).length")
        tap(browser, browser.wait_for('Module.pelUiCenter("%s")' % REPLAY, 30))
        browser.wait_for('(Module.pelTrace || []).slice(%d).some(l => l.includes(\'"name":"user_level_end"\'))'
                         % start, 60)
        if a.shots:
            browser.screenshot(os.path.join(a.shots, "prove-replay-won.png"))
        print("web prove check: Replay: 'plank high' wins the wide zone in the play scene")
        for kind in ("keyDown", "keyUp"):
            browser.call("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape", windowsVirtualKeyCode=27)
        browser.wait_for('Module.pelUiCenter("%s")' % PROVE, 30)
        # Runs that cannot do their work: the workers are handed a module that is not the game (an
        # empty one), or the game with its resource package zeroed. Each proof must be refused
        # naming the run and why, never passed.
        broken = [
            ("a module that is not the game", "WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))",
             "P.good.then(k => k[1])", "the run crashed: "),
            ("resources zeroed", "P.good.then(k => k[0])", "P.good.then(k => new ArrayBuffer(k[1].byteLength))",
             "the run ended with exit code "),
        ]
        for what, module, data, reason in broken:
            browser.eval('(() => { const P = Module.pelProbes; P.good = P.good || P.kit; '
                         'P.kit = Promise.all([%s, %s]); return true; })()' % (module, data))
            verdict, summary, _, _, seconds = prove(browser, 1, "The bridge", None, None)
            if a.shots:
                time.sleep(0.5)
                browser.screenshot(os.path.join(a.shots, "prove-broken-%d.png" % len(results)))
            print("web prove check: %s: %s (%.0f s)" % (what, verdict, seconds))
            if not verdict.startswith("[Editor] 'The bridge' is not proven: the run of 'solution' did not finish: "
                                      + reason):
                fail("refusing a proof whose runs fail (%s)" % what, verdict)
            if not summary or "; won: none; failed: solution, " not in summary[0]:
                fail("every failed run counted as failed (%s)" % what, str(summary))
            results.append(verdict)
        if results[0] != "[Editor] 'The bridge' is proven":
            fail("proving the bridge", results[0])
        if results[1] != "[Editor] 'Wide zone' is not proven: the probe 'plank high' wins":
            fail("refusing the wide zone", results[1])
        same = "; both proofs the desktop's, run by run" if a.native else ""
        print("web prove check: ok (%s page; the bridge proven; the wide zone refused, 'plank high' named and "
              "replayed to a win; every probe a game in a web worker%s; runs that crash or fail refuse the proof, naming why)" % (a.build, same))
    except (TimeoutError, RuntimeError) as e:
        if browser:
            print("\n".join(browser.console[-30:]))
            if a.shots:
                browser.screenshot(os.path.join(a.shots, "prove-failed.png"))
        fail("in the browser", str(e))
    finally:
        if browser:
            browser.close()
        server.terminate()
        server.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
