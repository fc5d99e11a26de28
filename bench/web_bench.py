#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page's download and start beside the bare Qt window's page built the
same way (scripts/bench --web), printed as "name value" lines:
- the files of each page, raw and compressed as a site sends them (gzip at
  its best, and brotli where Debian's brotli is installed);
- the time from navigation to the window painted, in headless Chromium over
  loopback, each load from the network (no browser cache, no service
  worker), the two pages taken in turn; the median of the runs.
"Painted" is the first frame in which the middle of the window's canvas is
drawn, the same for both. Both pages take their program for browsers with
JSPI where the browser has JSPI and the build has one (scripts/web builds
it), as the game's page does.
- the same over a home link (DevTools' emulated 20 Mbit/s down, 40 ms), from
  a server of the bench's own that sends every file gzipped, as most sites
  do (HOME_RUNS loads of each, default 3);
- how often each page wakes over WAKE_SECONDS (default 30), and what it
  costs: the timer callbacks (setTimeout and setInterval, through which
  emscripten's and Qt's timers run), the animation frames it asks for, and
  the CPU time of all the browser's processes; the game's before a game, at
  play at level 1 (the ball steered up and down every two seconds, so that
  it stays in the field) and paused; the bare page's at rest, and at play
  (its ball stepping at the game's pace, ?play);
- navigation to painted in Firefox and WebKit beside Chromium's (ENGINE_RUNS
  of each, default 3): each the first load of a browser with a profile of
  its own (cold), then the same page loaded again in it (warm: what its
  caches and the game's service worker keep).
   web_bench.py GAME-FOLDER BASELINE-FOLDER RUNS"""

import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from browser import Browser  # noqa: E402
from harness import wait_for  # noqa: E402

# Set before the page's own scripts run: the moment (from the navigation's
# start) of the first frame whose window canvas is drawn in its middle.
PAINTED = """
(() => {
  const look = () => {
    const root = document.querySelector('#qt-shadow-container');
    const canvas = root && root.shadowRoot && root.shadowRoot.querySelector('.qt-window canvas');
    if (canvas && canvas.width > 0) {
      const pixel = canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
      if (pixel[3] === 255) { window.paintedAt = performance.now(); return; }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})();
"""

# Set before the page's own scripts run: each timer callback and animation
# frame the page runs, counted.
WAKES = """
(() => {
  const wakes = window.zelvikWakes = {timers: 0, frames: 0};
  const counted = (key, f) => typeof f === 'function' ? (...a) => { wakes[key]++; return f(...a); } : f;
  const timeout = window.setTimeout, interval = window.setInterval, frame = window.requestAnimationFrame;
  window.setTimeout = (f, ...a) => timeout(counted('timers', f), ...a);
  window.setInterval = (f, ...a) => interval(counted('timers', f), ...a);
  window.requestAnimationFrame = f => frame(counted('frames', f));
})();
"""

# What a page is made of: the files a site sends for it (licences and the
# service worker's later fetches left out).
SENT = (".html", ".js", ".wasm")


def sizes(folder, program, jspi=False):
    """What a browser is sent: the page, Qt's loader and one program, the
    one for browsers with JSPI (PROGRAM-jspi.js and .wasm) or the other."""
    raw = zipped = brotli = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(SENT) or (name.startswith(program) and name.startswith(program + "-jspi.") != jspi):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        raw += len(data)
        zipped += len(gzip.compress(data, 9, mtime=0))
        if shutil.which("brotli"):
            brotli += len(subprocess.run(["brotli", "-q", "11", "-c"], input=data, capture_output=True,
                                         check=True).stdout)
    return raw, zipped, brotli if shutil.which("brotli") else None


def gzip_server(folder):
    """A server on 127.0.0.1 for folder that sends each file gzipped (at its
    best, once), with .wasm as application/wasm; its address."""
    import functools
    import http.server
    import threading
    packed = {}

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                          ".js": "text/javascript"}

        def do_GET(self):
            name = self.path.split("?")[0].lstrip("/") or "index.html"
            path = os.path.join(folder, name)
            if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
                return super().do_GET()
            if name not in packed:
                with open(path, "rb") as f:
                    packed[name] = gzip.compress(f.read(), 9, mtime=0)
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(packed[name])))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(packed[name])

        def log_message(self, format, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def main():
    game, baseline, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    sent = [("game", game, "ZELVIK", False), ("baseline", baseline, "bench_baseline", False)]
    for label, folder, program in (("game", game, "ZELVIK"), ("baseline", baseline, "bench_baseline")):
        if os.path.exists(os.path.join(folder, program + "-jspi.wasm")):
            sent.append((label + "_jspi", folder, program, True))
    for label, folder, program, jspi in sent:
        raw, zipped, brotli = sizes(folder, program, jspi)
        print(f"web_{label}_raw_bytes {raw}")
        print(f"web_{label}_gzip_bytes {zipped}")
        if brotli is not None:
            print(f"web_{label}_brotli_bytes {brotli}")
    browsers = {label: Browser(folder) for label, folder in (("game", game), ("baseline", baseline))}
    times = {label: [] for label in browsers}
    try:
        for browser in browsers.values():
            tools = browser.tools
            tools.call("Network.enable")
            tools.call("Network.setCacheDisabled", cacheDisabled=True)
            tools.call("Network.setBypassServiceWorker", bypass=True)
            tools.call("Page.addScriptToEvaluateOnNewDocument", source=PAINTED)
        def load(label, browser, url):
            browser.tools.call("Page.navigate", url=url)
            painted = wait_for(lambda: browser.tools.evaluate("window.paintedAt || 0") > 0, 120)
            if not painted:
                sys.exit(f"the {label} page was not painted within 120 s")
            at = browser.tools.evaluate("window.paintedAt")
            browser.tools.call("Page.navigate", url="about:blank")
            return at

        # one load of each first, not counted: the browser's own start
        for run in range(runs + 1):
            for label, browser in browsers.items():
                at = load(label, browser, browser.address + "?run=%d" % run)
                if run:
                    times[label].append(at)
        # over a home link, gzipped
        home = {label: [] for label in browsers}
        servers = {label: gzip_server(folder) for label, folder in (("game", game), ("baseline", baseline))}
        for browser in browsers.values():
            browser.tools.call("Network.emulateNetworkConditions", offline=False, latency=40,
                               downloadThroughput=20e6 / 8, uploadThroughput=5e6 / 8)
        for run in range(int(os.environ.get("HOME_RUNS", "3"))):
            for label, browser in browsers.items():
                home[label].append(load(label, browser, servers[label][1] + "?home=%d" % run))
        for server, _ in servers.values():
            server.shutdown()
    finally:
        for browser in browsers.values():
            browser.close()
    for label, measured in times.items():
        print(f"web_{label}_painted_ms {statistics.median(measured):.1f}")
    for label, measured in home.items():
        print(f"web_{label}_home_painted_ms {statistics.median(measured):.1f}")
    for name, value in wakes(game, baseline, float(os.environ.get("WAKE_SECONDS", "30"))):
        print(f"web_{name} {value}")
    for name, value in elsewhere(game, baseline, int(os.environ.get("ENGINE_RUNS", "3"))):
        print(f"web_{name} {value:.1f}")


def cpu_ms(pid):
    """The CPU time, in ms, that process pid and every process under it have
    used so far (with their children that have ended)."""
    parents, used = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents.setdefault(int(fields[1]), []).append(int(entry))
        used[int(entry)] = sum(int(field) for field in fields[11:15])
    total, todo = 0, [pid]
    while todo:
        process = todo.pop()
        total += used.get(process, 0)
        todo += parents.get(process, [])
    return total * 1000 / os.sysconf("SC_CLK_TCK")


def wakes(game, baseline, seconds):
    """The timer callbacks, animation frames and the browser's CPU over
    seconds: the game's before a game, at play and paused, the bare page's
    at rest and at play."""
    found = []
    for label, folder, path in (("game", game, ""), ("baseline", baseline, ""), ("baseline", baseline, "?play")):
        browser = Browser(folder)
        try:
            browser.tools.call("Page.addScriptToEvaluateOnNewDocument", source=WAKES + PAINTED)
            browser.open(path)
            if not wait_for(lambda: browser.tools.evaluate("window.paintedAt || 0") > 0, 120):
                sys.exit(f"the {label} page was not painted within 120 s")
            time.sleep(2)

            def counted(state, between=None):
                before = browser.tools.evaluate("({...zelvikWakes})")
                cpu = cpu_ms(browser.process.pid)
                end = time.time() + seconds
                while time.time() < end:
                    if between:
                        between()
                    time.sleep(0.05)
                after = browser.tools.evaluate("({...zelvikWakes})")
                found.append((f"{label}_cpu_ms_{state}", round(cpu_ms(browser.process.pid) - cpu)))
                for key in ("timers", "frames"):
                    found.append((f"{label}_{key}_{state}", after[key] - before[key]))
            if label == "baseline":
                counted("play" if path else "rest")
                continue
            counted("before")
            browser.key("s", alt=True)
            browser.key("u", alt=True)
            steered = {"at": time.time(), "up": True}

            def steer():
                if time.time() - steered["at"] >= 2:
                    steered["up"] = not steered["up"]
                    steered["at"] = time.time()
                    browser.key("u" if steered["up"] else "d", alt=True)
            counted("play", steer)
            browser.key("p", alt=True)
            time.sleep(1)
            counted("paused")
        finally:
            browser.close()
    return found


def elsewhere(game, baseline, runs):
    """Navigation to painted in Firefox and WebKit, cold and warm, the
    median of runs: each page a copy whose index.html runs PAINTED first."""
    from engines import Firefox, WebKit
    found = []
    with tempfile.TemporaryDirectory(prefix="zelvik-bench-") as copies:
        pages = {}
        for label, folder in (("game", game), ("baseline", baseline)):
            copy = pages[label] = os.path.join(copies, label)
            shutil.copytree(folder, copy)
            with open(os.path.join(copy, "index.html")) as f:
                page = f.read()
            with open(os.path.join(copy, "index.html"), "w") as f:
                f.write(page.replace("<head>", "<head>\n<script>" + PAINTED + "</script>", 1))
        for name, engine in (("firefox", Firefox), ("webkit", WebKit)):
            times = {}
            for run in range(runs):
                for label, copy in pages.items():
                    browser = engine(copy)
                    try:
                        for load in ("cold", "warm"):
                            browser.open("?%s=%d" % (load, run))
                            if not wait_for(lambda: (browser.evaluate("window.paintedAt || 0") or 0) > 0, 120):
                                sys.exit(f"the {label} page was not painted in {name} within 120 s")
                            times.setdefault(f"{name}_{label}_{load}_painted_ms", []).append(
                                browser.evaluate("window.paintedAt"))
                            time.sleep(2)
                    finally:
                        browser.close()
            found += [(key, statistics.median(measured)) for key, measured in times.items()]
    return found


if __name__ == "__main__":
    main()
