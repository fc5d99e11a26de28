#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The real game under sway, a tiling Wayland compositor (wlroots), headless,
in a D-Bus session of its own with private HOME and XDG folders. Checked
through what sway reports (its tree, over its IPC socket) and the game's
protocol trace: the window maps floating (its size is fixed) with its title,
app id and a 561 x 361 client area, with sway's own decorations; sway's full
screen is undone at once and the window comes back as it was; tiled, the
layout stands whole in the middle of the tile (a screenshot with grim); sway's
kill and SIGTERM end the game with exit status 0.

With ZELVIK_SWAY_OUTPUTS=1, two outputs instead, at scales 1 and 2: moved
from one to the other, the window draws its buffers at each output's scale
(the protocol trace's buffer sizes), and back at scale 1 it shows the same
picture as before.

    [ZELVIK_SWAY_OUTPUTS=1] sway_check.py PATH-TO-ZELVIK
"""

import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile

# The shared harness is imported from the source folder, which the tests
# leave as they found it: no compiled copy is written there.
sys.dont_write_bytecode = True
from harness import Picture, TracedGame, check, check_sigterm_ends, compositor_main, exit_status, summary, wait_for

TITLE = "Hobrenne ~ Quenlar"
APP_ID = "org.zelvik.Zelvik"



def session(game, children):
    # sway's runtime folder of its own, which the user it runs as (below)
    # can reach.
    runtime = tempfile.mkdtemp(prefix="zelvik-sway-runtime-")
    try:
        return under_sway(game, children, runtime)
    finally:
        children.stop()
        shutil.rmtree(runtime, ignore_errors=True)


def under_sway(game, children, runtime):
    outputs = os.environ.get("ZELVIK_SWAY_OUTPUTS") == "1"
    config = os.environ["HOME"] + "/sway.config"
    with open(config, "w") as f:
        f.write("output HEADLESS-1 resolution 1280x1024 position 0 0 scale 1\n")
        if outputs:
            f.write("output HEADLESS-2 resolution 1280x1024 position 1280 0 scale 2\n")
    os.chmod(config, 0o644)
    env = {"HOME": os.environ["HOME"], "XDG_RUNTIME_DIR": runtime, "PATH": os.environ["PATH"],
           "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
           "WLR_HEADLESS_OUTPUTS": "2" if outputs else "1"}
    argv = ["sway", "-c", config]
    if os.geteuid() == 0:
        # sway (1.7 at least) refuses to run as root: here, as in a container
        # or CI, it runs as the unprivileged user nobody, in its own runtime
        # folder, which nobody owns. The game, as root, may still reach its
        # socket.
        nobody = pwd.getpwnam("nobody")
        os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
        os.chmod(os.environ["HOME"], 0o755)
        argv = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"] + argv
    log = open(os.environ["HOME"] + "/sway.log", "w")
    children.start(argv, env=env, stdout=log, stderr=subprocess.STDOUT)

    def sockets():
        names = os.listdir(runtime) if os.path.isdir(runtime) else []
        wayland = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
        ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
        return (wayland[0], runtime + "/" + ipc[0]) if wayland and ipc else None

    up = wait_for(lambda: sockets() is not None, 30)
    check(up, "sway starts headless and opens its Wayland and IPC sockets")
    if not up:
        print(open(os.environ["HOME"] + "/sway.log").read())
        return 1
    display, ipc = sockets()

    def swaymsg(*args):
        return subprocess.run(["swaymsg", "-s", ipc] + list(args), capture_output=True, text=True)

    def window():
        tree = swaymsg("-t", "get_tree")
        if tree.returncode != 0:
            return None
        found = []

        def walk(node):
            if node.get("app_id") == APP_ID:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(tree.stdout))
        return found[0] if found else None

    traced = TracedGame(children, game, os.environ["HOME"] + "/protocol.log", XDG_RUNTIME_DIR=runtime,
                        WAYLAND_DISPLAY=display)
    start_game = traced.start
    zelvik = start_game()
    shown = wait_for(lambda: (w := window()) is not None and w["geometry"]["width"] == 561, 20)
    check(shown, f"sway shows the game's window, app id {APP_ID}")
    if not shown:
        return summary()
    if outputs:
        return two_outputs(swaymsg, window, traced, runtime, display)
    w = window()
    check(w["name"] == TITLE, f"its title is \"{TITLE}\" (\"{w['name']}\")")
    check(w["type"] == "floating_con", f"sway floats it, as a window of fixed size ({w['type']})")
    check((w["geometry"]["width"], w["geometry"]["height"]) == (561, 361),
          f"the client area is 561 x 361 ({w['geometry']['width']} x {w['geometry']['height']})")
    check(wait_for(traced.server_side_decorations, 30),
          "sway draws the decorations (server-side, as the xdg-decoration protocol reports)")
    # Sway places the window again once it draws its title bar and border
    # ("normal"): the place to come back to is read after that.
    check(wait_for(lambda: (now := window()) is not None and now["border"] == "normal", 30),
          f"sway gives the window its title bar and border ({(window() or {}).get('border')})")
    place = window()["rect"]

    # sway's own full screen ($mod+f by default): the game undoes it, and the
    # window floats again as it was.
    check(swaymsg(f"[app_id=\"{APP_ID}\"]", "fullscreen", "enable").returncode == 0, "sway takes the full-screen command")
    check(wait_for(lambda: ".unset_fullscreen()" in traced.trace(), 30), "the game undoes full screen")

    def as_before():
        now = window()
        return (now is not None and now["fullscreen_mode"] == 0 and now["type"] == "floating_con" and
                (now["geometry"]["width"], now["geometry"]["height"]) == (561, 361) and now["rect"] == place)
    back = wait_for(as_before, 30)
    now = window() or {}
    check(back, f"after full screen the window floats as it was, 561 x 361 at {place['x']}, {place['y']} "
                f"(full screen {now.get('fullscreen_mode')}, {now.get('type')}, {now.get('rect')})")

    # Tiled ("floating disable", $mod+Shift+space by default), the window is
    # offered the tile's size: the layout stands whole in the middle of the
    # tile, on a plain background: the window's own where Qt takes that size,
    # sway's around the window where Qt keeps its fixed size.
    def shot():
        taken = subprocess.run(["grim", "-t", "ppm", "-"], capture_output=True,
                               env=dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=display))
        return Picture(taken.stdout) if taken.returncode == 0 else None

    def content(node):
        return (node["rect"]["x"] + node["window_rect"]["x"], node["rect"]["y"] + node["window_rect"]["y"],
                node["window_rect"]["width"], node["window_rect"]["height"])

    floating = shot()
    check(floating is not None, "grim takes a screenshot of sway's output")
    x, y = content(window())[:2]
    layout = floating.block(x, y, 561, 361) if floating else b""
    check(swaymsg(f"[app_id=\"{APP_ID}\"]", "floating", "disable").returncode == 0, "sway takes the tiling command")
    check(wait_for(lambda: (now := window()) is not None and now["type"] == "con", 30), "sway tiles the window")

    def centred():
        picture, node = shot(), window()
        if picture is None or node is None:
            return False
        x, y, width, height = content(node)
        left, top = x + (width - 561) // 2, y + (height - 361) // 2
        plain = {picture.pixel(*p) for p in ((x, y), (x + width - 1, y + height - 1), (left - 1, top + 200))}
        return picture.block(left, top, 561, 361) == layout and len(plain) == 1
    tiled = floating is not None and wait_for(centred, 30)
    now = window() or {"rect": {"x": 0, "y": 0}, "window_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
                       "geometry": {"width": 0, "height": 0}}
    x, y, width, height = content(now)
    check(tiled, f"tiled, {width} x {height} at {x}, {y}: the layout stands whole in its middle, on a plain background "
                 f"(the window {now['geometry']['width']} x {now['geometry']['height']})")

    # Closing through sway, then SIGTERM: exit status 0 both times.
    swaymsg(f"[app_id=\"{APP_ID}\"]", "kill")
    status = exit_status(zelvik)
    check(status == 0, f"sway's kill command ends the game with exit status 0 ({status})")
    check_sigterm_ends(start_game, lambda: window() is not None, traced.trace)
    return summary()


def two_outputs(swaymsg, window, traced, runtime, display):
    """Outputs at scales 1 and 2 side by side: the window moved to each draws
    at its scale, and shows the same picture at scale 1 each time it is back.
    Where the compositor's fractional scale is taken (Qt 6.8 on), sway 1.10
    gives a new window, before it has entered an output, the largest scale of
    them all; so the picture at scale 1 is first taken once the window has
    been moved there."""
    def shot(output):
        taken = subprocess.run(["grim", "-o", output, "-t", "ppm", "-"], capture_output=True,
                               env=dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=display))
        return Picture(taken.stdout) if taken.returncode == 0 else None

    def client_area():
        node = window()
        return (node["rect"]["x"] + node["window_rect"]["x"], node["rect"]["y"] + node["window_rect"]["y"])

    def buffers():
        """The sizes of the buffers the game has made, in order."""
        return re.findall(r"create_buffer\(new id wl_buffer[@#]\d+, \d+, (\d+), (\d+),", traced.trace())

    def shown_buffer():
        """The size of the buffer the game last attached to its surface (a
        buffer may be used again: its size is the one it was made with)."""
        sizes, shown = {}, None
        for line in traced.trace().splitlines():
            made = re.search(r"create_buffer\(new id wl_buffer[@#](\d+), \d+, (\d+), (\d+),", line)
            if made:
                sizes[made.group(1)] = (int(made.group(2)), int(made.group(3)))
            attached = re.search(r"wl_surface[@#]\d+\.attach\(wl_buffer[@#](\d+),", line)
            if attached:
                shown = sizes.get(attached.group(1))
        return shown

    def drawing_at(width, height):
        return shown_buffer() == (width, height)

    def move(output, scale):
        check(swaymsg(f"[app_id=\"{APP_ID}\"]", "move", "container", "to", "output", output).returncode == 0,
              f"sway moves the window to {output}, at scale {scale}")
        drawn = wait_for(lambda: drawing_at(561 * scale, 361 * scale), 30)
        check(drawn, f"on {output} the game draws its buffers at scale {scale}: {561 * scale} x {361 * scale}")
        if not drawn:
            outputs = json.loads(swaymsg("-t", "get_outputs").stdout or "[]")
            print("outputs:", [(o.get("name"), o.get("scale"), o.get("rect")) for o in outputs])
            print("buffers made:", buffers(), "shown:", shown_buffer())
            print("scale requests:", re.findall(r"(?:set_buffer_scale|preferred_buffer_scale|"
                                                r"wp_fractional_scale_v1[@#]\d+\.preferred_scale)\(\d+\)",
                                                traced.trace())[-6:])

    def picture_at_scale_1():
        x, y = client_area()
        taken = shot("HEADLESS-1")
        return taken.block(x, y, 561, 361) if taken else None

    check(wait_for(lambda: (w := window()) is not None and w["border"] == "normal", 30),
          "sway gives the window its title bar and border")
    check(wait_for(lambda: bool(buffers()), 30), "the game draws its window")
    move("HEADLESS-2", 2)
    move("HEADLESS-1", 1)
    # The picture once it has settled: two shots in a row alike.
    last = [None]

    def settled():
        taken = picture_at_scale_1()
        same = taken is not None and taken == last[0]
        last[0] = taken
        return same
    check(wait_for(settled, 30), "grim takes a picture of the window at scale 1")
    picture = last[0]
    move("HEADLESS-2", 2)
    move("HEADLESS-1", 1)
    check(wait_for(lambda: picture is not None and picture_at_scale_1() == picture, 30),
          "back at scale 1 again, the window shows the same picture as before")
    return summary()


if __name__ == "__main__":
    compositor_main(__file__, session, ("sway", "swaymsg", "setpriv"), "zelvik-sway")
