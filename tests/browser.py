# SPDX-License-Identifier: MIT
"""What the browser tests share: the page's folder served on 127.0.0.1 on a
port of its own, Debian's headless Chromium with a private profile, driven
through the DevTools protocol (python3-websocket), both stopped by their PID
when the test ends; the page's pictures read back with PIL."""

import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

from harness import PAGE_STATUS, Children, check, wait_for

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# With the page's clock stopped, in milliseconds of its time: how long a look
# may run the clock on for what it waits for (well within the game's shortest
# step, 300 ms), and by how much at a time.
LOOK_WITHIN, LOOK_STEP = 200, 10


class DevTools:
    """One page's DevTools connection: commands, and the events met while
    waiting for their answers."""

    def __init__(self, url):
        import websocket
        # No Origin header: Chromium takes connections without one.
        self.ws = websocket.create_connection(url, timeout=120, suppress_origin=True)
        self.serial = 0
        self.events = []

    def call(self, method, session=None, **params):
        """A command, to the page or to another target attached in its
        session."""
        self.serial += 1
        message = {"id": self.serial, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.serial:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def console(self):
        """What the page has written to its console so far, as lines."""
        lines = []
        for e in self.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in e["params"]["args"]))
            elif e.get("method") == "Runtime.exceptionThrown":
                lines.append("exception: " + json.dumps(e["params"]["exceptionDetails"])[:500])
        return lines


class Browser:
    """The page's folder served, and Chromium showing it at a viewport of
    width x height CSS pixels at a device pixel ratio of 1: headless, or in
    a window on display."""

    def __init__(self, folder, width=1001, height=701, language="en-US", display=None):
        self.children = Children()
        for program in ("chromium",):
            if not shutil.which(program):
                check(False, f"{program} is installed (scripts/install-deps --web installs it)")
                sys.exit(1)
        self.logs = tempfile.mkdtemp(prefix="zelvik-web-")
        self.server = None
        self.serve(folder)
        profile = os.path.join(self.logs, "profile")
        argv = ["chromium", "--headless=new", f"--user-data-dir={profile}", "--remote-debugging-port=0",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                f"--lang={language}", f"--window-size={width},{height}", "about:blank"]
        env = None
        if display:
            # A window on that X server, its accessibility tree given to
            # the desktop's accessibility bus, as a screen reader has it.
            # The page is opened as a player opens it, its address given
            # (as one typed): the page, not the toolbar, has the keyboard.
            argv[1:2] = ["--ozone-platform=x11", "--force-renderer-accessibility", "--window-position=0,0"]
            argv[-1] = self.address
            env = dict(os.environ, DISPLAY=display)
        if os.geteuid() == 0:
            # Chromium's sandbox will not start as root (a container's
            # usual user): the test runs it without.
            argv.insert(1, "--no-sandbox")
            # (and without the bar that warns of it, which would take a
            # place in the window's Tab order)
            argv.insert(1, "--test-type")
        log = open(os.path.join(self.logs, "chromium.log"), "w")
        # (its PID: every process of the browser's is one of its own)
        self.process = self.children.start(argv, stdout=log, stderr=log, env=env)
        port_file = os.path.join(profile, "DevToolsActivePort")
        up = wait_for(lambda: os.path.exists(port_file) and len(open(port_file).read().split()) >= 2, 60)
        check(up, "headless Chromium starts and opens its DevTools port")
        if not up:
            sys.exit(1)
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.tools = DevTools(page["webSocketDebuggerUrl"])
        self.tools.call("Runtime.enable")
        self.tools.call("Page.enable")
        self.tools.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                        mobile=False)
        # The page's language (navigator.language), which headless Chromium
        # takes from here rather than from --lang.
        self.tools.call("Emulation.setUserAgentOverride", userAgent=self.tools.evaluate("navigator.userAgent"),
                        acceptLanguage=language)
        self.tools.call("Emulation.setLocaleOverride", locale=language)
        self.width, self.height = width, height
        # the page's own time in milliseconds since stop_time, or None while
        # its clock runs
        self.clock = None

    def resize(self, width, height, scale=1):
        """The window made width x height CSS pixels at a device pixel
        ratio of scale, as a player resizes it, zooms or turns a phone."""
        self.tools.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                        mobile=False)
        self.width, self.height = width, height

    def phone(self, width, height, scale, sideways=False):
        """The page on a phone's screen of width x height CSS pixels at a
        device pixel ratio of scale, with touch, upright or sideways."""
        orientation = {"type": "landscapePrimary", "angle": 90} if sideways else {"type": "portraitPrimary",
                                                                                    "angle": 0}
        self.tools.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.tools.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                        mobile=True, screenWidth=width, screenHeight=height, screenOrientation=orientation)
        self.width, self.height = width, height

    def tap(self, x, y):
        """A finger's tap at x, y of the page (its layout, in CSS pixels)."""
        self.tools.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.tools.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def status(self):
        """The page's own line, or None (PAGE_STATUS)."""
        return self.tools.evaluate(PAGE_STATUS)

    def serve(self, folder):
        """Serves folder, on the port of the folder served before if there
        was one (the page's origin stays the same), or on a free one."""
        port = "0"
        if self.server is not None:
            port = self.address.rsplit(":", 1)[1].strip("/")
            self.stop_serving()
        self.server = self.children.start([sys.executable, os.path.join(TOP, "scripts", "web-serve"), folder, port],
                                          stdout=subprocess.PIPE, text=True)
        self.address = self.server.stdout.readline().strip()
        check(self.address.startswith("http://127.0.0.1:"), f"the page is served on 127.0.0.1 ({self.address})")

    def serve_wasm_as(self, folder, kind):
        """Serves folder on the port of the folder served before, as a
        server that sends .wasm files as kind would."""
        port = self.address.rsplit(":", 1)[1].strip("/")
        self.stop_serving()
        program = ("import functools, http.server, sys\n"
                   "class H(http.server.SimpleHTTPRequestHandler):\n"
                   "    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,"
                   f" '.wasm': {kind!r}, '.js': 'text/javascript'}}\n"
                   "    def log_message(self, *a): pass\n"
                   f"s = http.server.ThreadingHTTPServer(('127.0.0.1', {port}),"
                   f" functools.partial(H, directory={folder!r}))\n"
                   "print('ready', flush=True)\n"
                   "s.serve_forever()\n")
        self.server = self.children.start([sys.executable, "-c", program], stdout=subprocess.PIPE, text=True)
        check(self.server.stdout.readline().strip() == "ready", f"the page is served with .wasm as {kind}")

    def stop_serving(self):
        """The server stopped: the page's address answers no more."""
        self.server.terminate()
        self.server.wait()

    def open(self, path=""):
        self.tools.call("Page.navigate", url=self.address + path)

    def reload(self):
        """The page loaded again, as the player's reload does, once the
        document it had is gone."""
        self.tools.evaluate("document.title = ''")
        self.tools.call("Page.reload", ignoreCache=False)

    def offline(self, off):
        """The browser's network off (or on again), for the page and for
        the service workers running for it (each a target of its own, whose
        requests the page's emulation does not reach)."""
        # each worker attached once (its emulation is its session's), and
        # one that has ended forgotten
        running = {t["targetId"] for t in self.tools.call("Target.getTargets")["targetInfos"]
                   if t["type"] == "service_worker"}
        self.workers = {t: s for t, s in getattr(self, "workers", {}).items() if t in running}
        for target in running - set(self.workers):
            self.workers[target] = self.tools.call("Target.attachToTarget", targetId=target,
                                                   flatten=True)["sessionId"]
        sessions = [None] + list(self.workers.values())
        for session in sessions:
            self.tools.call("Network.enable", session=session)
            self.tools.call("Network.emulateNetworkConditions", session=session, offline=off, latency=0,
                            downloadThroughput=-1, uploadThroughput=-1)
        return len(sessions) - 1

    def heard_value(self, name):
        """The values heard of the text boxes of that name."""
        return [v for role, n, v, _ in self.heard() if role == "textbox" and n == name]

    def heard(self):
        """What a screen reader finds in the page: (role, name, value,
        description) of each node of its accessibility tree that is not
        ignored."""
        def text(node, key):
            return (node.get(key) or {}).get("value")
        return [(text(n, "role"), text(n, "name"), text(n, "value"), text(n, "description"))
                for n in self.tools.call("Accessibility.getFullAXTree")["nodes"] if not n.get("ignored")]

    def rect(self, selector):
        """An element's place in the page, in CSS pixels, or None."""
        return self.tools.evaluate(
            f"(() => {{ const e = document.querySelector({json.dumps(selector)}); if (!e) return null;"
            " const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")

    def _shown_windows(self, each):
        """each (a JavaScript expression of w) for every game window the page
        shows (Qt's, in its screen's shadow tree), the first shown first."""
        return self.tools.evaluate(
            "(() => { const root = document.querySelector('#qt-shadow-container');"
            " if (!root || !root.shadowRoot) return [];"
            " return [...root.shadowRoot.querySelectorAll('.qt-window')]"
            f".filter(w => w.style.display !== 'none').map(w => {each}); }})()")

    def windows(self):
        """The game's windows the page shows, as their titles."""
        return self._shown_windows("(w.querySelector('.window-name') || {}).textContent || ''")

    def window_rects(self):
        """The places in the page of the windows windows() names, the same order."""
        return self._shown_windows("(r => [r.x, r.y, r.width, r.height])(w.getBoundingClientRect())")

    def picture(self, x, y, width, height):
        """What the page shows there, in CSS pixels: a capture of the page
        as its compositor shows it, or with the page's clock stopped
        (stop_time), what the game's windows have painted there."""
        from PIL import Image
        if self.clock is not None:
            return self.painted(x, y, width, height)
        shot = self.tools.call("Page.captureScreenshot", format="png",
                               clip={"x": x, "y": y, "width": width, "height": height, "scale": 1})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def screenshot(self):
        """The whole page as the screen shows it, in device pixels."""
        from PIL import Image
        shot = self.tools.call("Page.captureScreenshot", format="png")
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def painted(self, x, y, width, height):
        """What the game's windows have painted there, the first shown
        lowest, on the page's background, read from their canvases. The
        windows' frames are the page's own elements, not the game's
        painting, and are left out."""
        from PIL import Image
        url = self.tools.evaluate(
            "(() => { const root = document.querySelector('#qt-shadow-container');"
            f" const out = document.createElement('canvas'); out.width = {width}; out.height = {height};"
            " const paint = out.getContext('2d');"
            " paint.fillStyle = getComputedStyle(document.body).backgroundColor;"
            f" paint.fillRect(0, 0, {width}, {height});"
            " for (const w of (root && root.shadowRoot ? root.shadowRoot.querySelectorAll('.qt-window') : [])) {"
            "  if (w.style.display === 'none') continue;"
            "  for (const c of w.querySelectorAll('canvas')) {"
            "   const r = c.getBoundingClientRect();"
            f"   paint.drawImage(c, r.x - {x}, r.y - {y}, r.width, r.height); }} }}"
            " return out.toDataURL('image/png'); })()")
        return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.tools.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def key(self, letter, alt=False, ctrl=False):
        """A letter or digit key as a player types it, with Alt or Ctrl held."""
        code = ord(letter.upper())
        name = ("Digit" if letter.isdigit() else "Key") + letter.upper()
        modifiers = (1 if alt else 0) | (2 if ctrl else 0)
        down = {"type": "keyDown", "key": letter, "code": name, "windowsVirtualKeyCode": code,
                "nativeVirtualKeyCode": code, "modifiers": modifiers}
        if not modifiers:
            down["text"] = letter
        self.tools.call("Input.dispatchKeyEvent", **down)
        self.tools.call("Input.dispatchKeyEvent", type="keyUp", key=letter, code=name, windowsVirtualKeyCode=code,
                        nativeVirtualKeyCode=code, modifiers=modifiers)

    def press(self, key, code, virtual, text=None):
        """A key by its DOM name and code and its virtual key code."""
        for kind in ("keyDown", "keyUp"):
            self.tools.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=virtual,
                            nativeVirtualKeyCode=virtual, **({"text": text} if text and kind == "keyDown" else {}))

    def comma(self):
        self.press(",", "Comma", 188, ",")

    def tab(self):
        self.press("Tab", "Tab", 9)

    def stop_time(self):
        """From here on the page's clock moves only when advance() moves it:
        its timers fire at the moments of its own time, however slowly the
        machine runs them.
        On that clock the page's animation frames come every 16 ms of its
        own time, as timers: Qt paints in them, and so each paint the game
        asks for is done before the clock stops again. The compositor's
        frames do not follow that clock: with it stopped a capture may wait
        for a frame for ever, or be answered with one made before the game's
        last paint; so what is seen is what the windows have painted
        (painted())."""
        self.tools.evaluate(
            "(() => { const frames = new Map(); let last = 0;"
            " window.requestAnimationFrame = callback => { const id = ++last;"
            "  frames.set(id, setTimeout(() => { frames.delete(id); callback(performance.now()); }, 16));"
            "  return id; };"
            " window.cancelAnimationFrame = id => { clearTimeout(frames.get(id)); frames.delete(id); };"
            " return true; })()")
        self.tools.call("Emulation.setVirtualTimePolicy", policy="pause")
        self.clock = 0

    def advance(self, milliseconds):
        """Runs the page's clock on by this much of its own time, and waits
        until it has."""
        self.clock += milliseconds
        expired = "Emulation.virtualTimeBudgetExpired"
        self.tools.events = [e for e in self.tools.events if e.get("method") != expired]
        self.tools.call("Emulation.setVirtualTimePolicy", policy="advance", budget=milliseconds)
        # Each answer read brings the events that came before it.
        while not any(e.get("method") == expired for e in self.tools.events):
            self.tools.call("Runtime.evaluate", expression="0")
            time.sleep(0.005)

    def advance_to(self, moment):
        """Runs the page's clock on to this moment of its own time (clock,
        in milliseconds since stop_time)."""
        if moment > self.clock:
            self.advance(moment - self.clock)

    def until(self, condition, within=LOOK_WITHIN):
        """With the page's clock stopped: whether condition holds, the clock
        run on a few milliseconds at a time until it does, for at most
        within milliseconds of the page's time. The game takes in a key or a
        click, and paints what follows, over a few of the page's animation
        frames: on a busy machine, now and then, over more of them."""
        for _ in range(within // LOOK_STEP):
            if condition():
                return True
            self.advance(LOOK_STEP)
        return condition()

    def close(self):
        self.children.stop()
        shutil.rmtree(self.logs, ignore_errors=True)
