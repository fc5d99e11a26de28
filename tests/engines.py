# SPDX-License-Identifier: MIT
"""The page in the other two engines a player has: Debian's Firefox ESR,
headless, driven through WebDriver BiDi, which Firefox speaks itself on its
remote debugging port (no geckodriver: python3-websocket is the client), and
WebKitGTK's MiniBrowser under an Xvfb of its own, driven through Debian's
WebKitWebDriver. Each has a private profile, a server of its own on
127.0.0.1, and is stopped by its PID. Both answer the few things the tests
ask of a browser the same way: open, evaluate, screenshot, picture, click,
tap, key, resize, close."""

import base64
import io
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import urllib.request

from harness import PAGE_STATUS, Children, check, wait_for

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
# WebDriver's key for Alt
ALT = "\ue00a"


def _needs(*programs):
    for program in programs:
        if not (shutil.which(program) or os.access(program, os.X_OK)):
            check(False, f"{program} is installed (scripts/install-deps --web installs it)")
            sys.exit(1)


class Engine:
    """What the two drivers share: the page's folder served, the pictures
    read back, and the actions (WebDriver's, in both) sent as a player's."""

    name = ""

    def __init__(self, folder):
        self.children = Children()
        self.logs = tempfile.mkdtemp(prefix=f"zelvik-{self.name.lower()}-")
        server = self.children.start([sys.executable, os.path.join(TOP, "scripts", "web-serve"), folder, "0"],
                                     stdout=subprocess.PIPE, text=True)
        self.address = server.stdout.readline().strip()
        self.server = server
        check(self.address.startswith("http://127.0.0.1:"), f"{self.name}: the page is served on 127.0.0.1")
        self.scale = 1

    def serve(self, folder):
        """Serves folder instead, on the same port."""
        port = self.address.rsplit(":", 1)[1].strip("/")
        self.server.terminate()
        self.server.wait()
        self.server = self.children.start([sys.executable, os.path.join(TOP, "scripts", "web-serve"), folder, port],
                                          stdout=subprocess.PIPE, text=True)
        self.server.stdout.readline()

    def title(self):
        return self.evaluate("document.title")

    def rect(self, selector):
        return self.evaluate(f"(e => {{ if (!e) return null; const r = e.getBoundingClientRect();"
                             f" return [r.x, r.y, r.width, r.height]; }})(document.querySelector({json.dumps(selector)}))")

    def status(self):
        return self.evaluate(PAGE_STATUS)

    def picture(self, x, y, width, height):
        """What the screen shows there, in CSS pixels (at a scale of 1)."""
        return self.screenshot().crop((round(x), round(y), round(x) + width, round(y) + height))

    def click(self, x, y):
        self.perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                       "actions": [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"},
                                   {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def tap(self, x, y):
        self.perform([{"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
                       "actions": [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"},
                                   {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def key(self, letter, alt=False):
        keys = [{"type": "keyDown", "value": letter}, {"type": "keyUp", "value": letter}]
        if alt:
            keys = [{"type": "keyDown", "value": ALT}, *keys, {"type": "keyUp", "value": ALT}]
        self.perform([{"type": "key", "id": "keyboard", "actions": keys}])

    def close(self):
        self.children.stop()
        shutil.rmtree(self.logs, ignore_errors=True)

    @staticmethod
    def _png(data):
        from PIL import Image
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")


class Firefox(Engine):
    """Firefox ESR through WebDriver BiDi, a viewport of width x height CSS
    pixels: headless, or in a window on display with the page open."""

    name = "Firefox"

    def __init__(self, folder, width=1001, height=701, display=None):
        _needs("firefox-esr")
        super().__init__(folder)
        import websocket
        profile = os.path.join(self.logs, "profile")
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            # no first-run pages, no update or report traffic
            for pref, value in (("browser.shell.checkDefaultBrowser", False),
                                ("browser.startup.homepage_override.mstone", "ignore"),
                                ("datareporting.policy.dataSubmissionEnabled", False),
                                ("toolkit.telemetry.reportingpolicy.firstRun", False),
                                ("app.update.disabledForTesting", True)):
                f.write(f"user_pref({json.dumps(pref)}, {json.dumps(value)});\n")
        log = open(os.path.join(self.logs, "firefox.log"), "w+")
        env = dict(os.environ)
        if os.geteuid() == 0:
            # As root in a container, Firefox's content sandbox cannot make
            # the namespaces it needs, and its processes would not start.
            env["MOZ_DISABLE_CONTENT_SANDBOX"] = "1"
        argv = ["firefox-esr", "--headless", "--no-remote", "--profile", profile, "--remote-debugging-port=0",
                "about:blank"]
        if display:
            # A window on that X server, its accessibility given to the
            # desktop's bus, the page opened as a player opens it (its
            # address given: the page, not the address bar, has the keyboard).
            argv.remove("--headless")
            argv[-1] = self.address
            env.update(DISPLAY=display, GNOME_ACCESSIBILITY="1")
        self.children.start(argv, stdout=log, stderr=log, env=env)

        def listening():
            log.seek(0)
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", log.read())
            return found and found.group(1)

        up = wait_for(listening, 60)
        check(bool(up), "Firefox starts and listens for WebDriver BiDi")
        if not up:
            sys.exit(1)
        # (Firefox turns away a handshake that sends an Origin)
        self.socket = websocket.create_connection(listening().rstrip("/") + "/session", suppress_origin=True,
                                                  timeout=120)
        self.next_id = 0
        version = self.call("session.new", capabilities={})["capabilities"]["browserVersion"]
        print(f"NOTE: Firefox {version}")
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.resize(width, height)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            answer = json.loads(self.socket.recv())
            if answer.get("id") == self.next_id:
                if answer.get("type") == "error":
                    raise RuntimeError(f"{method}: {answer.get('error')}: {answer.get('message')}")
                return answer["result"]

    def open(self, path=""):
        self.call("browsingContext.navigate", context=self.context, url=self.address + path, wait="none")

    def evaluate(self, expression):
        result = self.call("script.evaluate", target={"context": self.context}, awaitPromise=True,
                           expression=f"(async () => JSON.stringify(await ({expression})))()")
        if result.get("type") == "exception":
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def screenshot(self):
        return self._png(self.call("browsingContext.captureScreenshot", context=self.context)["data"])

    def perform(self, actions):
        self.call("input.performActions", context=self.context, actions=actions)
        self.call("input.releaseActions", context=self.context)

    def resize(self, width, height, scale=1):
        self.call("browsingContext.setViewport", context=self.context, viewport={"width": width, "height": height},
                  devicePixelRatio=scale)
        self.scale = scale


class WebKit(Engine):
    """WebKitGTK's MiniBrowser under an Xvfb of its own, through
    WebKitWebDriver, a viewport of width x height CSS pixels."""

    name = "WebKit"

    def __init__(self, folder, width=1001, height=701, scale=1):
        _needs("Xvfb", "WebKitWebDriver", MINIBROWSER)
        super().__init__(folder)
        read, write = os.pipe()
        self.children.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        check(display.isdigit(), f"Xvfb starts for WebKit (display :{display})")
        # (GTK's scale, a whole number, is the page's device pixel ratio)
        env = dict(os.environ, DISPLAY=f":{display}", GDK_BACKEND="x11", GDK_SCALE=str(scale))
        env.pop("WAYLAND_DISPLAY", None)
        if os.geteuid() == 0:
            # As root in a container, bubblewrap cannot make the namespaces
            # WebKit's sandbox needs, and its web process would not start.
            env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        log = open(os.path.join(self.logs, "webkit.log"), "w")
        self.children.start(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"], stdout=log, stderr=log,
                            env=env)
        self.driver = f"http://127.0.0.1:{port}"
        check(wait_for(lambda: self._up(), 60), "WebKitWebDriver starts")
        answer = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": ["--automation"]}}}})
        print(f"NOTE: WebKitGTK {answer['capabilities'].get('browserVersion')}")
        self.session = f"/session/{answer['sessionId']}"
        self.resize(width, height)
        self.scale = scale

    def _up(self):
        try:
            return self.request("GET", "/status")["ready"]
        except OSError:
            return False

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        asked = urllib.request.Request(self.driver + path, data=data, method=method,
                                       headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(asked, timeout=120) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode(errors='replace')}") from None

    def open(self, path=""):
        # (WebDriver's navigation waits for the page's load; the tests wait
        # for what they look for themselves)
        self.request("POST", self.session + "/url", {"url": self.address + path})

    def evaluate(self, expression):
        script = ("const done = arguments[arguments.length - 1];"
                  f" (async () => JSON.stringify(await ({expression})))().then(done, e => done(JSON.stringify("
                  "{zelvikError: String(e)})));")
        try:
            value = self.request("POST", self.session + "/execute/async", {"script": script, "args": []})
        except RuntimeError as error:
            # The document went while the script ran (the page loading
            # another): no answer from it, as from a page not there yet.
            if "Could not parse script result" in str(error):
                return None
            raise
        value = None if value is None else json.loads(value)
        if isinstance(value, dict) and "zelvikError" in value:
            raise RuntimeError(f"{expression}: {value['zelvikError']}")
        return value

    def screenshot(self):
        return self._png(self.request("GET", self.session + "/screenshot"))

    def perform(self, actions):
        self.request("POST", self.session + "/actions", {"actions": actions})
        self.request("DELETE", self.session + "/actions")

    def resize(self, width, height):
        """The window made to give the page width x height CSS pixels
        (its scale is the one it started with)."""
        inner = self.evaluate("[innerWidth, innerHeight]")
        outer = self.request("GET", self.session + "/window/rect")
        if inner != [width, height]:
            # the window's frame and bars take what they took before
            self.request("POST", self.session + "/window/rect",
                         {"width": outer["width"] + width - inner[0], "height": outer["height"] + height - inner[1]})
        check(wait_for(lambda: self.evaluate("[innerWidth, innerHeight]") == [width, height], 30),
              f"WebKit's page is made {width} x {height}", self.evaluate("[innerWidth, innerHeight]"))
