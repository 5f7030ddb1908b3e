"""A small client of Chromium's DevTools protocol (headless Debian chromium, one page), for the
browser build's tests and screenshots. Needs Debian's python3-websocket (/usr/bin/python3)."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket

CHROMIUM = "/usr/bin/chromium"


class Browser:
    def __init__(self, width=390, height=844, scale=3.0, mobile=True, profile=None):
        self.profile = profile or tempfile.mkdtemp(prefix="pelmora-chromium-")
        self.own_profile = profile is None
        args = [CHROMIUM, "--headless=new", "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--metrics-recording-only",
                "--autoplay-policy=no-user-gesture-required", "--enable-unsafe-swiftshader",
                "--use-angle=swiftshader", "--mute-audio", "--window-size=%d,%d" % (width, height),
                "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(200):
            if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
                break
            time.sleep(0.05)
        port = int(open(port_file).read().split("\n")[0])
        import urllib.request
        for _ in range(100):
            try:
                targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port))
                pages = [t for t in targets if t.get("type") == "page"]
                if pages:
                    break
            except OSError:
                pass
            time.sleep(0.05)
        self.ws = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=60)
        self.next_id = 0
        self.events = []
        self.console = []
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Page.enable")
        self.set_viewport(width, height, scale, mobile)

    def set_viewport(self, width, height, scale, mobile):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile)
        if mobile:
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            self._event(msg)

    def _event(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            args = msg["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif msg.get("method") == "Runtime.exceptionThrown":
            d = msg["params"]["exceptionDetails"]
            self.console.append("EXCEPTION " + str(d.get("exception", {}).get("description", d.get("text"))))
        elif msg.get("method") == "Log.entryAdded":
            e = msg["params"]["entry"]
            self.console.append("LOG %s %s %s" % (e.get("level"), e.get("text"), e.get("url", "")))
        self.events.append(msg.get("method"))

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("evaluate %s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=60, poll=0.1):
        end = time.time() + timeout
        guarded = "(() => { try { return (%s); } catch (e) { return null; } })()" % expression
        while time.time() < end:
            v = self.eval(guarded)
            if v:
                return v
            time.sleep(poll)
        raise TimeoutError("waited %d s for %s; console tail: %s" % (timeout, expression, self.console[-15:]))

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=False)

    def touch(self, kind, points):
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": 1} for x, y in points])

    def mouse(self, kind, x, y, button="left"):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                  buttons=1 if kind != "mouseReleased" else 0, clickCount=1)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)
