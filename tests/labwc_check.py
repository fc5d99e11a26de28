#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The real game under labwc, a stacking Wayland compositor (wlroots),
headless, in a D-Bus session of its own with private HOME and XDG folders.
Checked through what labwc tells a task bar (the foreign-toplevel list, read
and driven with wlrctl) and the game's protocol trace: the window is listed
with its app id and title, is 561 x 361 with labwc's own decorations; labwc's full screen is undone at once and the window is
configured back to its size; labwc's close and SIGTERM end the game with
exit status 0.

    labwc_check.py PATH-TO-ZELVIK
"""

import os
import re
import subprocess
import sys

# The shared harness is imported from the source folder, which the tests
# leave as they found it: no compiled copy is written there.
sys.dont_write_bytecode = True
from harness import TracedGame, check, check_sigterm_ends, compositor_main, exit_status, summary, wait_for

TITLE = "Hobrenne ~ Quenlar"
APP_ID = "org.zelvik.Zelvik"
CONFIGURE = r"xdg_toplevel[@#]\d+\.configure\({w}, {h},"



def session(game, children):
    home, runtime = os.environ["HOME"], os.environ["XDG_RUNTIME_DIR"]
    config = home + "/labwc"
    os.makedirs(config)
    log = open(home + "/labwc.log", "w")
    env = dict(os.environ, WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
               WLR_HEADLESS_OUTPUTS="1")
    children.start(["labwc", "-C", config], env=env, stdout=log, stderr=subprocess.STDOUT)

    def socket():
        names = [n for n in os.listdir(runtime) if re.fullmatch(r"wayland-\d+", n)]
        return names[0] if names else None

    up = wait_for(lambda: socket() is not None, 30)
    check(up, "labwc starts headless and opens its socket")
    if not up:
        print(open(home + "/labwc.log").read())
        return summary()
    display = socket()

    def wlrctl(*args):
        return subprocess.run(["wlrctl"] + list(args), env=dict(os.environ, WAYLAND_DISPLAY=display),
                              capture_output=True, text=True)

    traced = TracedGame(children, game, home + "/protocol.log", WAYLAND_DISPLAY=display)
    trace, start_game = traced.trace, traced.start
    zelvik = start_game()
    listed = wait_for(lambda: f"{APP_ID}: {TITLE}" in wlrctl("toplevel", "list").stdout, 20)
    check(listed, f"labwc lists the window for task bars as {APP_ID}: {TITLE}")
    if not listed:
        return summary()
    # labwc lets the window choose its size (a configure of 0 x 0), and the
    # window takes its own.
    geometry = re.compile(r"xdg_surface[@#]\d+\.set_window_geometry\(0, 0, 561, 361\)")
    check(wait_for(lambda: geometry.search(trace()) is not None, 30), "the window is 561 x 361")
    size = re.compile(CONFIGURE.format(w=561, h=361))
    check(traced.server_side_decorations(),
          "labwc draws the decorations (server-side, as the xdg-decoration protocol reports)")

    # labwc's full screen: the game undoes it, and labwc configures the
    # window back at its own size.
    before = len(trace())
    # What is observed is the game's answer in the protocol trace, below:
    # wlrctl's own status says only whether it saw the state stay, and the
    # game may undo it before wlrctl looks.
    asked = wlrctl("toplevel", "fullscreen", f"app_id:{APP_ID}")
    if asked.returncode != 0:
        print(f"NOTE: wlrctl toplevel fullscreen exited with {asked.returncode}: {asked.stderr.strip()}")

    def back():
        text = trace()[before:]
        at = text.find(".unset_fullscreen()")
        return at >= 0 and size.search(text, at) is not None
    undone = wait_for(lambda: ".unset_fullscreen()" in trace()[before:], 30)
    check(undone, "the game undoes full screen")
    if not undone:
        print("the protocol since the request:\n" + "\n".join(trace()[before:].splitlines()[-40:]))
    check(wait_for(back, 30), "labwc configures the window back at 561 x 361")

    # Closing through labwc, then SIGTERM: exit status 0 both times.
    wlrctl("toplevel", "close", f"app_id:{APP_ID}")
    status = exit_status(zelvik)
    check(status == 0, f"labwc's close ends the game with exit status 0 ({status})")
    check_sigterm_ends(start_game, lambda: APP_ID in wlrctl("toplevel", "list").stdout, trace)
    return summary()


if __name__ == "__main__":
    compositor_main(__file__, session, ("labwc", "wlrctl"), "zelvik-labwc")
