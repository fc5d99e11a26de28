#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What a screen reader finds: the real game on its own Xvfb, read over the real
accessibility bus with pyatspi, in a D-Bus session of its own with private HOME,
XDG_RUNTIME_DIR and in-memory settings, so nothing persists. Checks names,
roles, relations, extents, states and hit tests, presses buttons through the
Action interface, types through the EditableText interface, and follows the
events of a whole game: start, a win, a loss and a pause. With --orca, the
screen reader itself (Orca) runs on the bus instead, and what it says of a
win, a loss and a pause is awaited in its debug log, read as Orca writes it.

    atspi_check.py [--orca] [--announces] PATH-TO-ZELVIK
    atspi_check.py --page FOLDER [chromium|firefox]

--page: the page in FOLDER, in Chromium or Firefox ESR, read by Orca
(ZELVIK_ORCA_LOG=FILE keeps Orca's whole debug log there).

--announces: the game's Qt (6.8 and later) has accessibility announcements of
its own, so messages are announced as the window's announcements; without it
they are announced as a notification object that shows.
"""

import os
import re
import subprocess
import sys
import threading
import time
import tty

# The shared harness is imported from the source folder, which the tests
# leave as they found it: no compiled copy is written there.
sys.dont_write_bytecode = True
from harness import FAILURES, PASSES, Children, check, in_private_session, wait_for


# The accessibility bus's launcher, as the build found it, or where Debian
# keeps it (outside PATH).
BUS_LAUNCHER = os.environ.get("AT_SPI_BUS_LAUNCHER") or next(
    (p for p in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
     if os.access(p, os.X_OK)), "at-spi-bus-launcher")


def spoken(log):
    """What Orca has said, one utterance an entry."""
    # (each line: SPEECH OUTPUT: 'the words' and, on some versions, the
    # voice's settings in braces)
    return re.findall(r"SPEECH OUTPUT: '(.*?)'\s*(?:\{|$)", log(), re.MULTILINE)


def played_by_keys(env, log, frame, find, showing, wait_for, everything):
    """The game played with keys pressed as from a keyboard (xdotool), and
    what Orca says of it held against what the window shows: Tab through the
    window, a start, a target hit, the countdown with the focus in Time
    Left, a loss, a win and Next Level?, and three error boxes."""
    import pyatspi

    def keys(*names):
        subprocess.run(["xdotool", "key", "--delay", "30", *names], env=env, check=True)

    def typed(text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], env=env, check=True)

    def since(mark):
        return spoken(log)[mark:]

    def hears(mark, wanted, seconds=120):
        # what Orca says from mark on, once wanted(utterance) holds for one
        return wait_for(lambda: any(wanted(u) for u in since(mark)), seconds)

    window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Hobrenne ~ Quenlar$"], env=env,
                            capture_output=True, text=True).stdout.split()
    check(bool(window), "the game's window is found on the X server")
    mark = len(spoken(log))
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=env, check=True)
    check(hears(mark, lambda u: u.startswith("Hobrenne ~ Quenlar")), "the window focused: Orca says its title",
          since(mark))
    focused = lambda: next((o for o in everything() if o.getState().contains(pyatspi.STATE_FOCUSED)), None)  # noqa: E731

    def tab_to(name):
        # Tab until name has the focus, once round the window at most
        for _ in range(14):
            if focused() is not None and focused().name == name:
                return
            before = focused()
            keys("Tab")
            wait_for(lambda: focused() is not None and focused() != before, 10)
        check(False, f"Tab reaches {name}")

    # Tab through the window: each control heard by its name as it takes
    # the focus; each box's value heard whole, and nothing said of its
    # selection going as the focus leaves it.
    mark = len(spoken(log))
    names = []
    for _ in range(12):
        before = focused()
        keys("Tab")
        wait_for(lambda: focused() is not None and focused() != before, 10)
        now = focused()
        names.append(now.name if now else None)
        if now is not None and now.name == "Time Left":
            at_time_left = len(spoken(log)) - 1
        if now is not None:
            check(hears(mark, lambda u: now.name in u), f"Tab to {now.name}: Orca says its name", since(mark))
        if now is not None and now.name == "Time Left":
            # (all it says of the box)
            wait_for(lambda: False, 1.5)
            break
    check("Time Left" in names, "Tab reaches Time Left", names)
    # (a box read while the window's tree changes may be missing from it for
    # a moment: each is waited for)
    box = []
    wait_for(lambda: box.append(find("Time Left", "text")) or box[-1] is not None, 30)
    shown = box[-1].queryText().getText(0, -1) if box[-1] is not None else ""
    heard = since(at_time_left)
    check(len(shown) > 1 and any(re.search(rf"(^|\s){shown}\b", u) for u in heard)
          and not any(re.search(rf"(^|\s){shown[:-1]}(\s|\.|$)", u) for u in heard),
          f"in Time Left, Orca says its value whole, {shown}", heard)
    keys("Tab")
    # (what Orca says as the focus leaves the box)
    wait_for(lambda: False, 1.5)
    check(not any("unselected" in u.lower() for u in since(mark)),
          "and nothing of a selection going as the focus leaves a box", since(mark))

    # A start, by Start's mnemonic: heard once, with the level.
    mark = len(spoken(log))
    # (and at once, up: the ball is steered before it leaves the field)
    keys("alt+s", "alt+u")
    check(wait_for(lambda: (o := find("Instructions", "text")) is not None and not showing(o), 30),
          "Alt+S starts the game")
    ball = find("Ball", "image")

    def cell():
        m = re.fullmatch(r"column (\d+), row (\d+)", ball.description or "")
        return (int(m.group(1)), int(m.group(2))) if m else None

    # A target hit: up to row 4, then left onto the inner target at column
    # 4 (its cells counted from 1), as a player steers.
    check(wait_for(lambda: (c := cell()) is not None and c[1] <= 4, 30), "Alt+U turns the ball up", cell())
    keys("alt+l")
    check(hears(mark, lambda u: "level 1" in u.lower() and "in play" in u.lower()),
          "Orca says the game is in play at level 1", since(mark))
    mark = len(spoken(log))
    check(wait_for(lambda: (o := find("Score", "text")) is not None and o.queryText().getText(0, -1) == "1", 30),
          "Alt+L steers the ball onto the inner target: the score is 1", cell())
    # (then right, along the row, its longest way in the field, and paused)
    keys("alt+r", "alt+p")
    check(hears(mark, lambda u: "score" in u.lower() and re.search(r"\b1\b", u)), "Orca says the score, 1",
          since(mark))

    # The countdown with the focus moved into Time Left by Tab during play
    # (Orca takes the changes of a box a key just moved into for the
    # player's): not read out each tick.
    keys("alt+p")
    mark = len(spoken(log))
    tab_to("Time Left")
    # (what Orca says of the box as the focus comes to it, first)
    check(hears(mark, lambda u: "Time Left" in u), "Tab to Time Left in play: Orca says its name", since(mark))

    def value_after_name():
        heard = since(mark)
        named = [i for i, u in enumerate(heard) if "Time Left" in u]
        return bool(named) and any(re.search(r"\d", u) for u in heard[named[0]:])
    check(wait_for(value_after_name, 120), "and its value", since(mark))
    mark = len(spoken(log))
    time_box = find("Time Left", "text")
    start = int(time_box.queryText().getText(0, -1))
    check(wait_for(lambda: time_box.queryText().getText(0, -1) in ("", str(start - 2)), 30),
          "the countdown goes on, two ticks")
    check(not since(mark), "with the focus in Time Left, Orca says nothing as the countdown ticks (no number, no "
          "selection gone)", since(mark))

    # A loss: the ball, going left, leaves the field.
    check(hears(mark, lambda u: "You Lost" in u), "the ball leaves the field: Orca says the loss", since(mark))

    # A win and Next Level?: 6 typed into the score box, the next step wins.
    keys("alt+s", "alt+p")
    check(wait_for(lambda: frame.description.endswith("paused"), 30), "started and paused")
    tab_to("Score")
    keys("ctrl+a")
    typed("6")
    mark = len(spoken(log))
    keys("alt+p")
    check(hears(mark, lambda u: "You Won" in u), "6 in the score box, the next step wins: Orca says the win",
          since(mark))
    check(wait_for(lambda: (b := find("Next Level?", "push button")) is not None and showing(b), 30),
          "Next Level? shows")
    tab_to("Next Level?")
    mark = len(spoken(log))
    keys("space")
    check(hears(mark, lambda u: "level 2" in u.lower() and "in play" in u.lower()),
          "Space on Next Level?: Orca says level 2 is in play", since(mark))
    keys("alt+p")

    # Three error boxes: a letter in the time box, each tick a box, each
    # heard as it opens.
    tab_to("Time Left")
    keys("ctrl+a")
    typed("x")
    mark = len(spoken(log))
    keys("alt+p")
    check(wait_for(lambda: sum("Invalid variant type conversion" in u for u in since(mark)) >= 3, 120),
          "three error boxes open, one a tick: Orca says each one's message", since(mark))
    keys("Return", "Return", "Return")


def mirrored_on_bus(name):
    """Whether a browser on the accessibility bus shows a page whose
    document has loaded (is not busy) and holds the button name."""
    import pyatspi

    def found(node, in_document, depth=0):
        if node is None or depth > 60:
            return False
        try:
            role, state = node.getRole(), node.getState()
            if role == pyatspi.ROLE_DOCUMENT_WEB:
                if state.contains(pyatspi.STATE_BUSY):
                    return False
                in_document = True
            if in_document and role == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
                return True
            return any(found(node.getChildAtIndex(i), in_document, depth + 1) for i in range(node.childCount))
        except Exception:
            # (an object gone while it is looked at)
            return False
    desktop = pyatspi.Registry.getDesktop(0)
    return any(found(desktop.getChildAtIndex(i), False) for i in range(desktop.childCount))


def played_in_page(folder, children, engine="chromium"):
    """The page in Chromium, in a window on an X server of its own, played
    with Orca running and keys pressed as from a keyboard (xdotool), and
    what Orca says held against what the page shows: Tab through the
    game, a start, a pause and Enter on Pause, the countdown with the focus
    in Time Left, a loss, a win and Next Level?, and three error boxes."""
    if not start_bus(children, True):
        return 1
    display = start_xvfb(children)
    env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
    log, _ = start_orca(children, env)
    # (the page opened as the browser starts)
    if engine == "firefox":
        from engines import Firefox
        browser = Firefox(folder, display=display)
        evaluate = browser.evaluate
    else:
        from browser import Browser
        browser = Browser(folder, display=display)
        evaluate = browser.tools.evaluate
    try:
        check(wait_for(lambda: evaluate("document.title") == "Hobrenne ~ Quenlar", 60), "the page comes up")
        say = lambda: spoken(log)  # noqa: E731

        def keys(*names):
            subprocess.run(["xdotool", "key", "--delay", "30", *names], env=env, check=True)

        def typed(text):
            subprocess.run(["xdotool", "type", "--delay", "30", text], env=env, check=True)

        def hears(mark, wanted, seconds=120):
            return wait_for(lambda: any(wanted(u) for u in say()[mark:]), seconds)

        def said_after(key, words, what):
            # Orca says words once key is pressed
            mark = len(say())
            keys(key)
            return check(hears(mark, lambda u: words in u), what, say()[mark:])

        # what has the page's focus: the name of the mirrored control, or
        # the element's tag in brackets
        focused = evaluate
        focus = ("(() => { let e = document.activeElement;"
                 " while (e && e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;"
                 " if (!e) return null;"
                 " return e.closest('.qt-window-a11y-container') ? (e.getAttribute('aria-label') || e.textContent)"
                 " : '(' + e.tagName.toLowerCase() + (document.hasFocus() ? '' : ', the page unfocused') + ')'; })()")
        # a mirrored text box's value, by its name
        value = lambda name: evaluate(  # noqa: E731
            "(name => { const root = document.querySelector('#qt-shadow-container').shadowRoot;"
            " const box = [...root.querySelectorAll('.qt-window-a11y-container input')]"
            f".find(e => e.getAttribute('aria-label') === name); return box ? box.value : null; }})({name!r})")
        windows = lambda: evaluate(  # noqa: E731
            "[...document.querySelector('#qt-shadow-container').shadowRoot.querySelectorAll('.qt-window')]"
            ".filter(w => w.style.display !== 'none').length")

        def settled():
            # Orca done with what came before: its log still for a moment
            # (a key it takes while it still follows an earlier focus may be
            # taken as its own command, as in its browse mode)
            sizes = []
            return wait_for(lambda: sizes.append(len(log())) or len(sizes) > 15 and sizes[-16] == sizes[-1], 60)

        def tab_to(name):
            start = len(say())
            for tabs in range(14):
                if focused(focus) == name:
                    # (and Orca has told of it)
                    return (tabs == 0 or hears(start, lambda u: name in u, 60)) and settled()
                before = focused(focus)
                keys("Tab")
                wait_for(lambda: focused(focus) != before and not (focused(focus) or "(").startswith("("), 10)
            return check(False, f"Tab reaches {name}", focused(focus))

        window = subprocess.run(["xdotool", "search", "--sync", "--name", "Hobrenne ~ Quenlar"], env=env,
                                capture_output=True, text=True).stdout.split()
        check(bool(window), "the browser's window is found on the X server")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[-1]], env=env, check=True)
        # A player begins once the page is there to be read: the game makes
        # the controls' mirror just after its first picture, a little after
        # it sets the title, and the browser hands it to the accessibility
        # bus after that. A key pressed before, while the page is still
        # made, Orca answers "Loading. Please wait." or not at all (each seen
        # once on a loaded machine, the first Tab heard so).
        mirrored = ("(() => { const root = document.querySelector('#qt-shadow-container');"
                    " return !!(root && root.shadowRoot.querySelector('.qt-window-a11y-container button')); })()")
        check(wait_for(lambda: evaluate("document.readyState") == "complete" and evaluate(mirrored), 60)
              and wait_for(lambda: mirrored_on_bus("Up"), 60) and settled(),
              "the page has loaded, its controls are on the accessibility bus, and Orca has told of it")

        # Tab through the game: each control heard by its name as it takes
        # the page's focus, the boxes with their values whole.
        mark = len(say())
        names = []
        for _ in range(12):
            before = focused(focus)
            keys("Tab")
            # (Qt's input element has the page's focus for a moment on the
            # way to a text box's mirrored element)
            wait_for(lambda: focused(focus) != before and not (focused(focus) or "(").startswith("("), 10)
            now = focused(focus)
            names.append(now)
            check(hears(mark, lambda u: now in u), f"Tab to {now}: Orca says its name", say()[mark:])
            if now == "Time Left":
                check(hears(mark, lambda u: re.search(r"(^|\s)60\b", u) is not None, 30),
                      "in Time Left, Orca says its value whole, 60", say()[mark:])
                break
        check({"Up", "Start", "Score", "Time Left"} <= set(names), "Tab reaches Up, Start, Score and Time Left", names)

        # The ball moves on its own in play: between the checks the game
        # is paused, and a look in play is short.
        # A start, by Start's mnemonic: heard once, with the level; a pause.
        said_after("alt+s", "Level 1, in play", "Alt+S: Orca says level 1 is in play")
        said_after("alt+p", "Game Paused", "Alt+P: Orca says the game is paused")
        # Enter on the mirrored Pause goes on.
        if tab_to("Pause"):
            said_after("Return", "Level 1, in play", "Enter on Pause: Orca says play goes on")
            keys("alt+p")

        # The countdown with the focus in Time Left: not read out each tick.
        tab_to("Time Left")
        mark = len(say())
        keys("alt+p")
        start = value("Time Left")
        check(wait_for(lambda: value("Time Left") in ("", None, str(int(start or 0) - 2)), 30),
              "the countdown goes on, two ticks", value("Time Left"))
        check(not any(re.fullmatch(r"\s*\d+\s*", u) for u in say()[mark:]),
              "with the focus in Time Left, Orca reads out no number as the countdown ticks", say()[mark:])
        # A loss: 1 typed into the time box, and the countdown runs out (or
        # the ball has left the field by then).
        keys("ctrl+a")
        typed("1")
        check(hears(mark, lambda u: "You Lost" in u), "Orca says the loss", say()[mark:])

        # A win and Next Level?: 6 typed into the score box, the next step wins.
        keys("alt+s", "alt+p")
        tab_to("Score")
        keys("ctrl+a")
        typed("6")
        check(wait_for(lambda: value("Score") == "6", 30), "6 is typed into the score box", value("Score"))
        said_after("alt+p", "You Won", "6 in the score box, the next step wins: Orca says the win")
        if tab_to("Next Level?"):
            said_after("space", "Level 2, in play", "Space on Next Level?: Orca says level 2 is in play")
        keys("alt+p")

        # Three error boxes: a letter in the time box, each tick a box, each
        # heard as it opens.
        tab_to("Time Left")
        keys("ctrl+a")
        typed("x")
        mark = len(say())
        keys("alt+p")
        check(wait_for(lambda: sum("Invalid variant type conversion" in u for u in say()[mark:]) >= 3, 120),
              "three error boxes open, one a tick: Orca says each one's message",
              f"{say()[mark:]}; the page shows {windows()} windows")
    finally:
        if FAILURES:
            print("what Orca said:", spoken(log))
        if os.environ.get("ZELVIK_ORCA_LOG"):
            open(os.environ["ZELVIK_ORCA_LOG"], "w").write(log())
        browser.close()
    print(f"{len(PASSES)} passed, {len(FAILURES)} failed")
    return 1 if FAILURES else 0


def outer(game, orca):
    programs = (BUS_LAUNCHER, "gdbus", "Xvfb") + (("orca",) if orca else ())
    return in_private_session(__file__, [game] + (["--orca"] if orca else []) + (["--announces"] if ANNOUNCES else []),
                              programs, "zelvik-atspi")


def inner(game, orca):
    children = Children()
    try:
        return run(game, orca, children)
    finally:
        children.stop()


def start_bus(children, orca):
    """The accessibility bus, switched on as a screen reader does:
    IsEnabled, and for a screen reader ScreenReaderEnabled where the bus has
    it (AT-SPI 2.62 has only IsEnabled). Whether it is on."""
    children.start([BUS_LAUNCHER, "--launch-immediately"])
    bus = ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method"]
    for _ in range(100):
        properties = subprocess.run(bus + ["org.freedesktop.DBus.Properties.GetAll", "org.a11y.Status"],
                                    capture_output=True, text=True)
        if properties.returncode == 0:
            break
        time.sleep(0.1)
    else:
        check(False, "the accessibility bus starts")
        return False
    statuses = ["IsEnabled"]
    if orca and "'ScreenReaderEnabled'" in properties.stdout:
        statuses.append("ScreenReaderEnabled")
    for status in statuses:
        enable = bus + ["org.freedesktop.DBus.Properties.Set", "org.a11y.Status", status, "<true>"]
        if subprocess.run(enable, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            check(False, f"the accessibility bus can be switched on ({status})")
            return False
    return True


def start_xvfb(children):
    """An X server of its own; its display's name."""
    read, write = os.pipe()
    children.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   pass_fds=(write,))
    os.close(write)
    return ":" + os.read(read, 100).decode().strip()


def start_orca(children, env):
    """Orca on the bus, on env's display: what it has written to its debug
    log so far, as a function, and its process."""
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
    # Orca's debug log, in which it writes what it says, goes to a terminal
    # the test reads as Orca writes: Orca flushes a log file only when it
    # ends, but a terminal a line at a time, so each message can be awaited
    # as it is spoken.
    speech, terminal = os.openpty()
    tty.setraw(terminal)
    heard = []

    def listen():
        while True:
            try:
                data = os.read(speech, 65536)
            except OSError:
                return
            if not data:
                return
            heard.append(data)
    threading.Thread(target=listen, daemon=True).start()

    def log():
        return b"".join(heard).decode(errors="replace").replace("\r", "")
    # Orca looks for other Orcas of this user by name among all of the
    # machine's processes (pgrep): with --replace it kills them, which would
    # end the user's own screen reader, or the Orca of another run of the
    # suite, and without it it will not start beside one. Its PATH leads
    # first to a pgrep that finds none.
    shim = os.path.join(os.environ["HOME"], "orca-path")
    os.makedirs(shim, exist_ok=True)
    with open(os.path.join(shim, "pgrep"), "w") as f:
        f.write("#!/bin/sh\nexit 1\n")
    os.chmod(os.path.join(shim, "pgrep"), 0o755)
    screen_reader = children.start(["orca", "--debug-file=" + os.ttyname(terminal)],
                                   env=dict(env, QT_QPA_PLATFORM="", PATH=shim + os.pathsep + env["PATH"]),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # Orca reads what it is given once it is on the accessibility bus
    # itself, as an application of its own.
    def orca_ready():
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
        return any(a is not None and a.name == "orca" for a in apps)
    end = time.time() + 120
    while time.time() < end and not orca_ready():
        time.sleep(0.1)
    check(orca_ready(), "Orca starts and is on the accessibility bus")
    return log, screen_reader


def run(game, orca, children):
    if not start_bus(children, orca):
        return 1

    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi

    display = start_xvfb(children)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
    if orca:
        log, screen_reader = start_orca(children, env)
    zelvik = children.start([game], env=env)

    events = []
    listened = ["object:state-changed:showing", "object:property-change:accessible-description",
                "object:property-change:accessible-name", "object:bounds-changed", "object:children-changed"]
    if ANNOUNCES:
        listened.append("object:announcement")

    def on_event(e):
        try:
            events.append((e.type, e.source.name, e.source.getRole(), e.detail1, e.any_data))
        except Exception:  # an object gone by the time it is read
            events.append((e.type, None, None, e.detail1, None))

    pyatspi.Registry.registerEventListener(on_event, *listened)
    context = GLib.MainContext.default()

    def pump(seconds):
        end = time.time() + seconds
        while time.time() < end:
            while context.iteration(False):
                pass
            time.sleep(0.01)

    def wait_for(condition, seconds):
        end = time.time() + seconds
        while time.time() < end:
            pump(0.05)
            if condition():
                return True
        return condition()

    def find_app():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Zelvik":
                return app
        return None

    app = None
    check(wait_for(lambda: (find_app() is not None), 20), "the game is on the accessibility bus as \"Zelvik\"")
    app = find_app()
    if app is None:
        return 1
    frame = app.getChildAtIndex(0)
    check(frame.getRole() == pyatspi.ROLE_FRAME and frame.name == "Hobrenne ~ Quenlar", "its window is a frame, named by its title")

    def descendants(o):
        for i in range(o.childCount):
            c = o.getChildAtIndex(i)
            if c is not None:
                yield c
                yield from descendants(c)

    # Roles by their AT-SPI number, not by the name the library gives it (a
    # button is "push button" on AT-SPI 2.46, "button" on 2.56).
    roles = {"push button": pyatspi.ROLE_PUSH_BUTTON, "text": pyatspi.ROLE_TEXT, "label": pyatspi.ROLE_LABEL,
             "image": pyatspi.ROLE_IMAGE, "frame": pyatspi.ROLE_FRAME, "notification": pyatspi.ROLE_NOTIFICATION}

    def find(name, role=None):
        for o in descendants(frame):
            if o.name == name and (role is None or o.getRole() == roles[role]):
                return o
        return None

    def extents(o):
        e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def showing(o):
        return o.getState().contains(pyatspi.STATE_SHOWING)

    def press(name):
        o = find(name, "push button")
        action = o.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press") if "Press" in names else 0)

    def type_into(box, text):
        find(box, "text").queryEditableText().setTextContents(text)

    if orca:
        # What Orca says when play shows a message: the notification, spoken.
        def win():
            press("Start")
            wait_for(lambda: not showing(find("Instructions", "text")), 30)
            type_into("Score", "6")

        def loss():
            press("Next Level?")
            type_into("Time Left", "0")

        def pause():
            press("Start")
            press("Pause")

        messages = ((win, "Yipeeeeeeeee You Won - I am impressed!!! We're gonna get faster"),
                    (loss, "Oooooops You Lost   Ha Ha Ha GAME OVER"),
                    (pause, "Game Paused Press P or Pause button to continue"))
        # Each message is awaited in what Orca says before the next one
        # replaces it.
        check(wait_for(lambda: "SPEECH OUTPUT: 'Screen reader on." in log(), 120),
              "Orca runs and says \"Screen reader on\"")
        for act, text in messages:
            act()
            first = text.split("!!!")[0].split("   ")[0]
            shown = wait_for(lambda: any(o.name.startswith(first) and showing(o) for o in descendants(frame)
                                         if o.getRole() == pyatspi.ROLE_LABEL), 30)
            check(shown, f"the game shows \"{first}\"")
            said = f"{text}" if ANNOUNCES else f"notification {text}"
            check(wait_for(lambda: f"SPEECH OUTPUT: '{said}" in log(), 120), f"Orca says \"{said}\"")
        played_by_keys(env, log, frame, find, showing, wait_for, lambda: descendants(frame))
        zelvik.terminate()
        check(zelvik.wait(60) == 0, "SIGTERM ends the game with exit status 0")
        # Orca is only stopped here, nothing is asked of it: a busy machine
        # may keep it a while, and what is left is killed with the rest.
        screen_reader.terminate()
        try:
            screen_reader.wait(60)
        except subprocess.TimeoutExpired:
            pass
        if FAILURES:
            print("".join(line for line in log().splitlines(True) if "SPEECH OUTPUT" in line))
            # Whether a message went missing before Orca or in it: what the
            # game announced, as this test heard it on the bus, and the end
            # of what Orca wrote.
            if ANNOUNCES:
                print("announced:", [e[4] for e in events if e[0] == "object:announcement"])
            print("the end of Orca's log:")
            print("".join(log().splitlines(True)[-150:]))
        print(f"{len(PASSES)} passed, {len(FAILURES)} failed")
        return 1 if FAILURES else 0

    origin = extents(frame)[:2]

    def at(o):
        x, y, w, h = extents(o)
        return (x - origin[0], y - origin[1], w, h)

    # Every label of the layout: role label, its caption as its name, its
    # place as its extents while it shows.
    labels = [("Oooooops You Lost   Ha Ha Ha", 80, 84, 225, 20), ("GAME OVER", 144, 112, 98, 20),
              ("Game Paused Press P or Pause button to continue", 28, 196, 360, 20),
              ("Yipeeeeeeeee You Won - I am impressed!!!", 44, 76, 307, 20),
              ("Sorry there are no more levels", 96, 236, 210, 20),
              ("Now things are going to get a bit tricky!!", 68, 144, 275, 20),
              ("We're gonna get faster", 120, 144, 162, 20),
              ("Score", 420 + 44, 252, 28, 13), ("Time Left", 420 + 28, 292, 44, 13)]

    def label_in_place(caption, left, top, width, height):
        o = find(caption, "label")
        if o is None or not showing(o):
            return False
        x, y, w, h = at(o)
        return (x, y, h) == (left, top, height) and abs(w - width) <= 2

    for caption, *_ in labels:
        o = find(caption, "label")
        check(o is not None, f"label \"{caption}\" is an object with role label")
        if o is not None and caption not in ("Score", "Time Left"):
            check(not showing(o), f"label \"{caption}\" is not showing before play")
    for caption, *place in labels[7:]:
        check(label_in_place(caption, *place), f"label \"{caption}\" shows at its place {tuple(place)}")

    # The score and time boxes are labelled by their labels and named as they read.
    for box, label in (("Score", "Score"), ("Time Left", "Time Left")):
        o = find(box, "text")
        targets = []
        if o is not None:
            for r in o.getRelationSet():
                if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                    targets += [r.getTarget(i) for i in range(r.getNTargets())]
        check(o is not None and any(t.name == label and t.getRole() == pyatspi.ROLE_LABEL for t in targets),
              f"the box \"{box}\" is labelled by the label \"{label}\"")

    # The play field: the ball and the markers are images with a name, a place
    # on the grid, and extents.
    shapes = [("Ball", 180, 151, 30, 29, "column 7, row 6"), ("Top-left target", 4, 4, 24, 24, "column 1, row 1"),
              ("Bottom-left target", 4, 332, 24, 24, "column 1, row 12"),
              ("First inner target", 94, 95, 24, 24, "column 4, row 4"),
              ("Second inner target", 394, 245, 24, 24, "column 14, row 9")]
    for name, left, top, width, height, cell in shapes:
        o = find(name, "image")
        check(o is not None and at(o) == (left, top, width, height) and o.description == cell,
              f"\"{name}\" is an image at {left}, {top}, {width} x {height}, described as \"{cell}\"")

    # Start, through the Action interface: the instructions go and the ball runs.
    events.clear()
    press("Start")
    check(wait_for(lambda: not showing(find("Instructions", "text")), 30), "Start pressed through Action: the instructions go")
    ball = find("Ball", "image")
    # Wherever the ball is seen: a busy machine may show it a cell or two on.
    def ball_row():
        m = re.fullmatch(r"column 7, row (\d+)", ball.description or "")
        return int(m.group(1)) if m else 0
    check(wait_for(lambda: ball_row() >= 7, 30), "the ball's description follows it down column 7")
    check(wait_for(lambda: at(ball)[:2] == (180, 151 + 30 * (ball_row() - 6)), 30),
          "the ball's extents follow it, in the cell its description names")
    # Hit tests find the ball and a marker where they lie.
    fx, fy = origin
    hit = frame.queryComponent().getAccessibleAtPoint(fx + 15 + 4, fy + 15 + 4, pyatspi.DESKTOP_COORDS)
    check(hit is not None and hit.name == "Top-left target", "a hit test on the top-left marker finds it")
    x, y, w, h = extents(ball)
    hit = frame.queryComponent().getAccessibleAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
    check(hit is not None and hit.name == "Ball", "a hit test on the ball finds it")
    # Each ball step sends at most one event about the ball.
    events.clear()
    start_top = at(ball)[1]
    wait_for(lambda: (at(ball)[1] - start_top) // 30 >= 3, 30)
    steps = (at(ball)[1] - start_top) // 30
    about_ball = [e for e in events if e[1] == "Ball"]
    check(steps >= 2 and len(about_ball) <= steps,
          f"{steps} ball steps sent {len(about_ball)} events about the ball: {sorted(set(e[0] for e in about_ball))}")

    def announced(text, seconds=5):
        if ANNOUNCES:
            return wait_for(lambda: any(e[0] == "object:announcement" and e[2] == pyatspi.ROLE_FRAME and e[4] == text
                                        for e in events), seconds)
        return wait_for(lambda: any(e[0] == "object:state-changed:showing" and e[2] == pyatspi.ROLE_NOTIFICATION and e[3] == 1
                                    and e[1] == text for e in events), seconds)

    # Announced one way only: no notification object where Qt announces.
    if ANNOUNCES:
        check(not any(o.getRole() == pyatspi.ROLE_NOTIFICATION for o in descendants(frame)),
              "messages are the window's announcements: no notification object")

    # A win: the score box says 6, the next step wins.
    events.clear()
    type_into("Score", "6")
    win = "Yipeeeeeeeee You Won - I am impressed!!!"
    check(announced(win + " We're gonna get faster"), "the win is announced")
    check(label_in_place(win, 44, 76, 307, 20), "the win message shows at its place")
    check(any(e[0] == "object:state-changed:showing" and e[1] == win and e[3] == 1 for e in events),
          "the win label's showing state changes with an event")
    check(label_in_place("We're gonna get faster", 120, 144, 162, 20), "the faster message shows at its place")
    check(wait_for(lambda: find("Ball", "image") is None, 30), "the hidden ball leaves the tree")
    check(wait_for(lambda: frame.description == "Play field, level 1, won", 30), "the window's description says won")
    # Two pauses after the win run the clock again; it runs out, and the
    # loss, which came last, is what the description tells. (The score box
    # is set back first: while it says 6, every ball step wins again.)
    # (A press through Action is an animated click: the next is made once
    # the first has been seen.)
    press("Pause")
    check(wait_for(lambda: frame.description == "Play field, level 1, paused", 30), "paused after the win")
    press("Pause")
    check(wait_for(lambda: frame.description != "Play field, level 1, paused", 30), "going on after the pause")
    type_into("Score", "0")
    type_into("Time Left", "0")
    check(wait_for(lambda: frame.description == "Play field, level 1, lost, game over", 30),
          "a loss after a win: the window's description says lost")

    # Next Level, then a loss: the time box says 0, the next tick loses.
    press("Next Level?")
    check(wait_for(lambda: not showing(find(win, "label")) and find("Ball", "image") is not None, 30),
          "Next Level: the messages go, the ball is back")
    events.clear()
    type_into("Time Left", "0")
    check(announced("Oooooops You Lost   Ha Ha Ha GAME OVER"), "the loss is announced")
    check(label_in_place("GAME OVER", 144, 112, 98, 20), "GAME OVER shows at its place")

    # Diagonal steps move the ball down, then across: still one event a step.
    press("Cheat")
    check(wait_for(lambda: find("Ball", "image") is not None, 30), "Cheat: the ball is back")
    ball = find("Ball", "image")
    events.clear()
    start_left = at(ball)[0]
    wait_for(lambda: abs(at(ball)[0] - start_left) // 30 >= 3, 30)
    steps = abs(at(ball)[0] - start_left) // 30
    about_ball = [e for e in events if e[1] == "Ball"]
    check(steps >= 2 and len(about_ball) <= steps, f"{steps} diagonal steps sent {len(about_ball)} events about the ball")

    # A pause during play.
    press("Start")
    events.clear()
    press("Pause")
    check(announced("Game Paused Press P or Pause button to continue"), "the pause is announced")
    check(wait_for(lambda: frame.description == "Play field, level 1, paused", 30), "the window's description says paused")
    press("Pause")
    check(wait_for(lambda: not showing(find("Game Paused Press P or Pause button to continue", "label")), 30),
          "Pause again: the pause message stops showing")

    zelvik.terminate()
    check(zelvik.wait(60) == 0, "SIGTERM ends the game with exit status 0")
    print(f"{len(PASSES)} passed, {len(FAILURES)} failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    ANNOUNCES = "--announces" in sys.argv
    argv = [a for a in sys.argv if a != "--announces"]
    if len(argv) >= 4 and argv[1:3] == ["--in-session", "--page"]:
        children = Children()
        try:
            sys.exit(played_in_page(argv[3], children, *argv[4:5]))
        finally:
            children.stop()
    if len(argv) >= 3 and argv[1] == "--page":
        # the page in Chromium, or in Firefox, with Orca
        browser = {"chromium": "chromium", "firefox": "firefox-esr"}[(argv[3:4] or ["chromium"])[0]]
        sys.exit(in_private_session(__file__, argv[1:4], (BUS_LAUNCHER, "gdbus", "Xvfb", "orca", "xdotool", browser),
                                    "zelvik-orca-page"))
    if len(argv) >= 3 and argv[1] == "--in-session":
        sys.exit(inner(argv[2], "--orca" in argv[3:]))
    args = [a for a in argv[1:] if a != "--orca"]
    if len(args) != 1:
        sys.exit("usage: atspi_check.py [--orca] [--announces] PATH-TO-ZELVIK")
    sys.exit(outer(args[0], "--orca" in argv[1:]))
