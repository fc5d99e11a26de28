#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The real game under KDE Plasma's compositor on Wayland: kwin_wayland with a
virtual output, in a D-Bus session of its own with private HOME and XDG
folders. Checked through the game's protocol trace and KWin's own scripting
(over D-Bus, as Plasma's tools drive it): the window maps with its app id
(Plasma's launcher match), a 561 x 361 client area and KWin's decorations;
KWin's full screen is undone at once and the window is configured back to its
size; KWin's close and SIGTERM end the game with exit status 0.

    kwin_wayland_check.py PATH-TO-ZELVIK
"""

import os
import re
import shutil
import subprocess
import sys

# The shared harness is imported from the source folder, which the tests
# leave as they found it: no compiled copy is written there.
sys.dont_write_bytecode = True
from harness import (TracedGame, check, check_sigterm_ends, compositor_main, exit_status, print_game_output, summary,
                     wait_for)

APP_ID = "org.zelvik.Zelvik"




def session(game, children):
    home, runtime = os.environ["HOME"], os.environ["XDG_RUNTIME_DIR"]
    # kwin_wayland carries file capabilities, which a container may refuse to
    # grant at exec ("Operation not permitted"). A copy has none and runs
    # anywhere; its name must still end in kwin_wayland, as KWin's built-in
    # Qt platform plug-in checks the program's name.
    kwin = home + "/bin/kwin_wayland"
    os.makedirs(os.path.dirname(kwin))
    shutil.copy(shutil.which("kwin_wayland"), kwin)
    socket = "zelvik-kwin"
    log = open(home + "/kwin.log", "w")
    children.start([kwin, "--virtual", "--width", "1280", "--height", "1024", "--socket", socket, "--no-lockscreen"],
                   stdout=log, stderr=subprocess.STDOUT)
    up = wait_for(lambda: os.path.exists(runtime + "/" + socket), 30)
    check(up, "kwin_wayland starts with a virtual output and opens its socket")
    if not up:
        print(open(home + "/kwin.log").read())
        return summary()

    def script(body, name):
        """Runs a KWin script on every window of the game, as Plasma's tools
        do, through KWin's scripting interface on the session bus."""
        path = f"{home}/{name}.js"
        with open(path, "w") as f:
            f.write("const all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
                    "for (const w of all)\n"
                    f"    if (w.desktopFileName == \"{APP_ID}\") {{ {body} }}\n")
        loaded = subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                                 "--method", "org.kde.kwin.Scripting.loadScript", path, name],
                                capture_output=True, text=True)
        number = re.search(r"\((-?\d+),\)", loaded.stdout)
        if not number:
            print(f"loadScript said: {loaded.stdout.strip()} {loaded.stderr.strip()}")
            return False
        # The script's object: /Scripting/ScriptN from KWin 6 on, /N before.
        for where in (f"/Scripting/Script{number.group(1)}", f"/{number.group(1)}"):
            ran = subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", where,
                                  "--method", "org.kde.kwin.Script.run"], capture_output=True, text=True)
            if ran.returncode == 0:
                break
        if ran.returncode != 0:
            print(f"run said: {ran.stdout.strip()} {ran.stderr.strip()}")
        return ran.returncode == 0

    traced = TracedGame(children, game, home + "/protocol.log", WAYLAND_DISPLAY=socket)
    trace, start_game = traced.trace, traced.start
    zelvik = start_game()
    shown = wait_for(lambda: re.search(r"wl_surface[@#]\d+\.enter\(wl_output", trace()) is not None, 20)
    check(shown, "KWin shows the game's window on its output")
    if not shown:
        return summary()
    check(f"set_app_id(\"{APP_ID}\")" in trace(), f"app id {APP_ID}, the desktop entry Plasma matches")
    check(wait_for(lambda: re.search(r"xdg_toplevel[@#]\d+\.configure\(561, 361,", trace()) is not None, 5),
          "KWin configures the window at 561 x 361")
    check(traced.server_side_decorations(),
          "KWin draws the decorations (server-side, as the xdg-decoration protocol reports)")

    # KWin's full screen (its window menu offers it): the game undoes it, and
    # KWin configures the window back at its own size.
    check(script("w.fullScreen = true;", "fullscreen"), "KWin's scripting takes a full-screen request")
    full = re.compile(r"xdg_toplevel[@#]\d+\.configure\(1280, 1024,")
    check(wait_for(lambda: full.search(trace()) is not None, 30), "KWin configures the window full screen, 1280 x 1024")

    def undone():
        text = trace()
        m = full.search(text)
        return m is not None and text.find(".unset_fullscreen()", m.end()) >= 0

    def back():
        text = trace()
        m = full.search(text)
        at = text.find(".unset_fullscreen()", m.end()) if m else -1
        return at >= 0 and re.search(r"xdg_toplevel[@#]\d+\.configure\(561, 361,", text[at:]) is not None
    check(wait_for(undone, 30), "the game undoes full screen")
    check(wait_for(back, 30), "KWin configures the window back at 561 x 361")

    # Closing through KWin, then SIGTERM: exit status 0 both times.
    check(script("w.closeWindow();", "close"), "KWin's scripting takes a close request")
    status = exit_status(zelvik)
    check(status == 0, f"KWin's close ends the game with exit status 0 ({status})")
    if status != 0:
        print_game_output(trace())
    check_sigterm_ends(start_game, lambda: re.search(r"wl_surface[@#]\d+\.enter\(wl_output", trace()) is not None, trace)
    return summary()


if __name__ == "__main__":
    compositor_main(__file__, session, ("kwin_wayland", "gdbus"), "zelvik-kwin")
