# SPDX-License-Identifier: MIT
"""What the Python tests share: checks counted for the closing line, and the
processes a test starts, stopped by their PID when it ends."""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PASSES, FAILURES, SKIPS = [], [], []
WATCHED = []


def watch(path):
    """A log that a failed check shows the end of (each file that Children.start
    sends a program's output to is watched)."""
    if path not in WATCHED:
        WATCHED.append(path)


def check(ok, what, seen=None):
    """PASS or FAIL and what is checked; a failure prints what was seen
    when that is given, and the first failure the last lines of every log
    watched (those of later failures mostly follow from it)."""
    if not ok and seen is not None:
        what += f" (seen: {seen})"
    print(("PASS: " if ok else "FAIL: ") + what, flush=True)
    (PASSES if ok else FAILURES).append(what)
    if not ok and len(FAILURES) == 1:
        # what the test's programs said at that moment, so that one failed
        # run is enough to find why
        for path in WATCHED:
            try:
                with open(path, errors="replace") as f:
                    tail = f.readlines()[-20:]
            except OSError:
                continue
            print(f"  | the last {len(tail)} lines of {path}:")
            for line in tail:
                print("  | " + line.rstrip("\n"))
        sys.stdout.flush()


def skip(what, why):
    """A check that cannot be made here, and why: reported as a skip."""
    print(f"SKIP: {what}: {why}", flush=True)
    SKIPS.append(what)


def summary():
    """Prints the closing line; the exit status."""
    print(f"{len(PASSES)} passed, " + (f"{len(SKIPS)} skipped, " if SKIPS else "") + f"{len(FAILURES)} failed")
    return 1 if FAILURES else 0


def in_private_session(script, args, programs, prefix):
    """Runs script --in-session ARGS in a D-Bus session of its own, with
    private HOME, XDG folders and runtime folder and in-memory settings, so
    nothing is written into the user's settings; its exit status. Fails,
    naming it, when a program the test needs is not installed."""
    for program in ("dbus-run-session",) + tuple(programs):
        if not shutil.which(program):
            check(False, f"{program} is installed (scripts/install-deps installs it)")
            return 1
    home = tempfile.mkdtemp(prefix=prefix + "-home-")
    runtime = tempfile.mkdtemp(prefix=prefix + "-runtime-")
    os.chmod(runtime, 0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                                            "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_STATE_HOME=home + "/state", GSETTINGS_BACKEND="memory")
    try:
        return subprocess.run(["dbus-run-session", "--", sys.executable, script, "--in-session"] + list(args),
                              env=env, timeout=900, preexec_fn=_end_with_parent).returncode
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)


def _end_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


# SIGTERM (ctest's timeout, or the end of the process that started this one:
# the test inside its D-Bus session) ends a test as a failure would, its
# processes stopped on the way out.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
_end_with_parent()


class Children:
    """Processes started here, stopped by their PID when the test ends."""

    def __init__(self):
        self.procs = []

    def start(self, argv, **kw):
        for stream in (kw.get("stdout"), kw.get("stderr")):
            if isinstance(getattr(stream, "name", None), str):
                watch(stream.name)
        # Should the test itself be killed (ctest's timeout), what it
        # started goes with it.
        p = subprocess.Popen(argv, preexec_fn=_end_with_parent, **kw)
        self.procs.append(p)
        return p

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


# The page's own line (what it says when the game cannot start, or that it
# has ended), or null while it is hidden, or while the document shown is not
# yet the page (a navigation under way).
PAGE_STATUS = "(s => !s || s.hidden ? null : s.textContent)(document.getElementById('status'))"


def wait_for(condition, seconds):
    """Polls condition until it holds or seconds have passed; its last value."""
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def exit_status(process, seconds=120):
    """The process's exit status once it ends, or None if it runs on."""
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        return None


def check_sigterm_ends(start_game, shown, output=None):
    """Starts the game again, waits until it is shown, and checks that SIGTERM
    ends it with exit status 0. Both waits leave room for a busy machine. When
    it does not, what the game itself wrote (output(), its protocol trace
    left out) is printed."""
    game = start_game()
    check(wait_for(shown, 120), "the game shows again before SIGTERM is sent")
    game.terminate()
    status = exit_status(game, 120)
    check(status == 0, f"SIGTERM ends the game with exit status 0 ({status})")
    if status != 0 and output is not None:
        print_game_output(output())


def print_game_output(trace):
    """What the game wrote itself, its protocol trace (WAYLAND_DEBUG lines)
    left out, and the last requests and events of that trace."""
    lines = trace.splitlines()
    protocol = [line for line in lines if re.match(r"\s*\[\s*\d", line)]
    said = [line for line in lines if not re.match(r"\s*\[\s*\d", line)]
    print("the game wrote:\n" + "\n".join(said[-40:]))
    print("the last of its protocol trace:\n" + "\n".join(protocol[-25:]))


def compositor_main(script, session, programs, prefix):
    """The command line of a test of the game under one compositor,
    SCRIPT PATH-TO-ZELVIK: session(game, children) runs in a private D-Bus
    session, and what it started is stopped when it returns."""
    if len(sys.argv) == 3 and sys.argv[1] == "--in-session":
        children = Children()
        try:
            sys.exit(session(sys.argv[2], children))
        finally:
            children.stop()
    if len(sys.argv) != 2:
        sys.exit(f"usage: {os.path.basename(script)} PATH-TO-ZELVIK")
    sys.exit(in_private_session(script, [sys.argv[1]], programs, prefix))


class TracedGame:
    """The game on a Wayland display, its protocol trace (WAYLAND_DEBUG) in a
    file that each start begins anew."""

    def __init__(self, children, game, path, **env):
        self.children, self.game, self.path = children, game, path
        self.env = dict(os.environ, WAYLAND_DEBUG="1", **env)

    def start(self):
        out = open(self.path, "w")
        return self.children.start([self.game], env=self.env, stdout=out, stderr=subprocess.STDOUT)

    def trace(self):
        return open(self.path, errors="replace").read()

    def server_side_decorations(self):
        """The compositor answered the decoration request with its own."""
        return re.search(r"zxdg_toplevel_decoration_v1[@#]\d+\.configure\(2\)", self.trace()) is not None


class Picture:
    """A screenshot in binary PPM (what grim -t ppm writes): its size, and the
    RGB bytes of a block of it."""

    def __init__(self, data):
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def block(self, x, y, width, height):
        row = 3 * self.width
        return b"".join(self.pixels[(y + r) * row + 3 * x:(y + r) * row + 3 * (x + width)] for r in range(height))

    def pixel(self, x, y):
        return tuple(self.block(x, y, 1, 1))

