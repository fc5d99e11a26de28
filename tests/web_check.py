#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The game's page as a player meets it, in Debian's headless Chromium (and,
with engines, in Firefox ESR and WebKit: tests/engines.py): the page served
on 127.0.0.1, the browser in a private profile inside a D-Bus
session of its own with private HOME and XDG folders, driven only as a
player would be (clicks and keys through the DevTools protocol) and read
back as a player sees it (the page's pixels, its title). The ball is
followed wherever it is seen, so a slow machine makes the test slower,
never wrong.
   web_check.py FOLDER STARTUP_PNG PICTURES [engines]"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import TOP  # noqa: E402
from harness import check, in_private_session, skip, summary, wait_for  # noqa: E402

TITLE = "Hobrenne ~ Quenlar"
YELLOW, TEAL, BLACK = (255, 255, 0), (0, 128, 128), (0, 0, 0)
# Client coordinates of what is clicked: the buttons' middles.
PAUSE, RIGHT, PANEL, TIME_BOX, SCORE_BOX = (490, 98), (530, 184), (490, 124), (520, 298), (520, 258)
RED, WHITE = (255, 0, 0), (255, 255, 255)
# the page's own background, around the game (#3b3b3b)
PAGE_GREY = (59, 59, 59)
# the play field's own grey, between its lines
FIELD_GREY = (239, 239, 239)
# the time box's text: left, top, width, height
TIME_TEXT = (503, 291, 47, 15)
START, NEXT = (490, 30), (197, 244)
# Level 1: a step every 500 ms and a countdown tick every 700 ms; a click is
# given a few milliseconds of the page's time to be answered.
LEVEL_1_INTERVAL, COUNTDOWN_TICK, KEY_TIME = 500, 700, 20
STEPS = {"u": (0, -1), "d": (0, 1), "l": (-1, 0), "r": (1, 0)}
# From the start (6, 5): up to row 3, left through the first inner target
# (3, 3) to the left edge, up to the top-left corner, right along the top to
# the top-right corner (17, 0, under the panel), down to row 8, left through
# the second inner target (13, 8) to the left edge, down to the bottom-left
# corner and right to the bottom-right one: the six targets.
LEVEL_1_ROUTE = [("u", 2), ("l", 6), ("u", 3), ("r", 17), ("d", 8), ("l", 17), ("d", 3), ("r", 17)]
# The level box, the GAME OVER label, and the top-left marker on the
# orthogonal and on the diagonal levels.
LEVEL_BOX, GAME_OVER = (476, 328, 517, 345), (144, 112, 242, 132)
ORTHOGONAL_MARKER, DIAGONAL_MARKER = (4, 4, 28, 28), (64, 34, 88, 58)
# An error box's OK button: this far left of the box's right edge and above
# its bottom (the frame's page element), where Fusion puts it.
OK_FROM_CORNER = (57, 26)


def ball_cell(picture):
    """The grid cell (column, row) whose middle shows the ball's colour, or None."""
    for row in range(12):
        for column in range(14):
            if picture.getpixel((column * 30 + 15, row * 30 + 15)) == TEAL:
                return column, row
    return None


def like_linux(what, field, startup, saved):
    """The picture field() gives, once two in a row are the same (drawn,
    and no longer changing), is the one the game draws on Linux, but for
    the glyphs' smoothing."""
    from PIL import Image, ImageChops
    want = Image.open(startup).convert("RGB")
    pictures_seen = [field()]

    def settled():
        pictures_seen.append(field())
        return ImageChops.difference(pictures_seen[-1], pictures_seen[-2]).getbbox() is None

    wait_for(settled, 20)
    seen = pictures_seen[-1]
    seen.save(saved)
    check(seen.size == want.size, f"{what}'s picture is the client area's size ({seen.size})")
    diff = ImageChops.difference(seen, want)
    differing = sum(1 for p in diff.getdata() if p != (0, 0, 0))
    largest = max(max(p) for p in diff.getdata())
    print(f"NOTE: {what}'s picture differs from Linux's in {differing} of {561 * 361} pixels, "
          f"by at most {largest} of 255 in a channel; bounds of the difference: {diff.getbbox()}")
    # Qt's own FreeType (Debian 13's Qt) and Debian 12's rasterise the
    # glyphs' edges a little apart; nothing else may differ.
    check(largest <= 16, f"{what}'s picture is Linux's, but for the glyphs' smoothing (a channel 16 apart at most)",
          f"{largest} apart at most, in {diff.getbbox()}")


def play(folder, startup, pictures, without_jspi=False):
    """The game played in the page. without_jspi: as a browser without JSPI
    plays it (Chromium with its WebAssembly.Suspending hidden from the
    page), with the program for every browser."""
    from browser import Browser
    browser = Browser(folder)
    try:
        if without_jspi:
            browser.tools.call("Page.addScriptToEvaluateOnNewDocument",
                               source="delete WebAssembly.Suspending; delete WebAssembly.promising;")
        browser.open()
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60),
              f"the page's title is the game's, \"{TITLE}\" ({browser.tools.evaluate('document.title')!r})")
        takes_its_program("Chromium" + (" without JSPI" if without_jspi else ""), folder,
                          browser.tools.evaluate(TAKEN))
        rect = browser.rect("#screen")
        left, top = rect[0], rect[1]
        check(rect == [(browser.width - 561) / 2, (browser.height - 361) / 2, 561, 361],
              f"the game is 561 x 361, in the middle of the page ({rect})")
        os.makedirs(pictures, exist_ok=True)
        field = lambda: browser.picture(left, top, 561, 361)  # noqa: E731
        check(wait_for(lambda: field().getpixel((60, 100)) == YELLOW, 60), "the yellow instructions show at start")

        like_linux("the page", field, startup, os.path.join(pictures, "web-startup.png"))

        # Start, by its mnemonic's letter, as on the desktop.
        # The page's keys go to the game once it has been clicked: on the
        # side panel's bare face, which takes no focus of its own.
        browser.click(left + PANEL[0], top + PANEL[1])
        browser.key("s")
        started = wait_for(lambda: (p := field()).getpixel((60, 100)) != YELLOW and (ball_cell(p) or (-1,))[0] == 6,
                           30)
        check(started, "S starts level 1: the instructions go, the ball is in its column")
        # Nothing of the game's shows past its window: the page around it is
        # the page's own grey (the accessibility mirror's names, longer than
        # their controls, once showed below the field).
        shot = browser.screenshot()
        stray = [(x, y) for y in range(0, shot.height, 2) for x in range(0, shot.width, 2)
                 if not (left - 1 <= x <= left + 561 and top - 1 <= y <= top + 361)
                 and shot.getpixel((x, y)) != PAGE_GREY]
        check(not stray, "around the game's window the page shows its own grey alone",
              f"{len(stray)} other pixels, the first at {stray[:3]}")
        rows = []
        wait_for(lambda: (c := ball_cell(field())) and c[0] == 6 and (not rows or c[1] > rows[-1])
                 and rows.append(c[1]) is None and len(rows) >= 3, 30)
        check(len(rows) >= 3, f"the ball steps down its column ({rows})")

        browser.click(left + PAUSE[0], top + PAUSE[1])
        check(wait_for(lambda: field().getpixel((10, 200)) == BLACK, 30), "a click on Pause turns the field black")
        paused_at = ball_cell(field())
        browser.key("p")
        check(wait_for(lambda: field().getpixel((10, 200)) != BLACK, 30), "P goes on with the game")
        check(paused_at is not None and paused_at[0] == 6 and paused_at[1] >= rows[-1],
              f"the ball waited in its column while paused ({paused_at})")

        browser.click(left + RIGHT[0], top + RIGHT[1])
        check(wait_for(lambda: (c := ball_cell(field())) is not None and c[0] >= 8, 30),
              "a click on Right turns the ball right")
        browser.key("l", alt=True)
        check(wait_for(lambda: (c := ball_cell(field())) is not None and c[0] <= 5, 30),
              "Alt+L, Left's mnemonic, turns it left")
        check(wait_for(lambda: (p := field()).getpixel((10, 200)) == BLACK and ball_cell(p) is None, 60),
              "the field turns black when the ball leaves it")
        field().save(os.path.join(pictures, "web-lost.png"))

        # From here on the page's clock is stopped and run on by the test:
        # each key is pressed, and each look taken, between two of the game's
        # ticks, however slowly the machine runs the page. A look is what the
        # game has painted (Browser.picture), the clock run on a little until
        # it shows what the look wants (Browser.until), never as far as the
        # game's next tick.
        def shows(wanted):
            return browser.until(lambda: wanted(field()))

        browser.stop_time()

        # The error box cascade: a letter in the time box, and a box on every
        # countdown tick that follows, each in an event loop of its own within
        # the page's, while the ball goes on. Each look comes half a tick
        # after a tick.
        browser.key("s")
        begun = browser.clock
        browser.advance(KEY_TIME)
        check(shows(lambda p: ball_cell(p) == (6, 5)), "S starts a new game, the ball at its start",
              ball_cell(field()))
        browser.click(left + TIME_BOX[0], top + TIME_BOX[1])
        browser.key("x")
        browser.key("l", alt=True)
        browser.advance_to(begun + COUNTDOWN_TICK + COUNTDOWN_TICK // 2)
        check(browser.until(lambda: len(browser.windows()) == 2), "a failing countdown tick opens an error box",
              browser.windows())
        browser.advance_to(begun + 3 * COUNTDOWN_TICK + COUNTDOWN_TICK // 2)
        check(browser.until(lambda: len(browser.windows()) == 4),
              "and each tick after it opens another over it: the timers go on", browser.windows())
        check(set(browser.windows()[1:]) == {"Zelvik"}, "each box is titled with the program's name, as on the desktop",
              browser.windows())
        # The boxes' title bars as on the desktop: no Qt logo, the title in
        # the game's face.
        frames = browser._shown_windows(
            "(t => [getComputedStyle(t.querySelector('.image-button')).display,"
            " getComputedStyle(t.querySelector('.window-name')).fontFamily])(w.querySelector('.title-bar'))")[1:]
        check(frames and all(display == "none" and face.startswith('"Liberation Sans"') for display, face in frames),
              "the boxes' title bars show no Qt logo, and their titles are in the game's face", f"{frames}")
        field().save(os.path.join(pictures, "web-cascade.png"))
        # The ball, turned left from the edit box in column 6, leaves the
        # field on its seventh step: the game is over and no tick comes. OK
        # closes each box in turn, the one on top first.
        browser.advance(4 * LEVEL_1_INTERVAL)
        check(shows(lambda p: p.getpixel((10, 200)) == BLACK), "the ball leaves the field: game over")
        opened = len(browser.windows())
        browser.advance(2 * COUNTDOWN_TICK)
        check(len(browser.windows()) == opened, "once the game is over no tick opens another box",
              f"{opened} windows, then {len(browser.windows())}")
        for _ in range(16):
            boxes = browser.window_rects()[1:]
            if not boxes:
                break
            x, y, width, height = boxes[-1]
            browser.click(x + width - OK_FROM_CORNER[0], y + height - OK_FROM_CORNER[1])
            # its event loop left, the one below it goes on
            browser.advance(KEY_TIME)
            browser.until(lambda: len(browser.window_rects()) <= len(boxes))
        check(len(browser.windows()) == 1, "OK closes the boxes one by one, and the game's window is left",
              browser.window_rects())

        # A level played to its win, a step at a time: each look comes half
        # a step after a step, and each key is read at once.
        browser.click(left + START[0], top + START[1])
        begun = browser.clock
        browser.advance(LEVEL_1_INTERVAL // 2)
        check(shows(lambda p: ball_cell(p) == (6, 5)), "Start begins level 1 afresh, the ball at its start",
              ball_cell(field()))
        missed = []
        cell = (6, 5)
        stepped = 0
        for letter, steps in LEVEL_1_ROUTE:
            browser.key(letter, alt=True)
            step = STEPS[letter]
            for _ in range(steps):
                stepped += 1
                browser.advance_to(begun + stepped * LEVEL_1_INTERVAL + LEVEL_1_INTERVAL // 2)
                cell = (cell[0] + step[0], cell[1] + step[1])
                # under the side panel the ball is not seen
                if cell[0] < 14 and not shows(lambda p: ball_cell(p) == cell):
                    missed.append((cell, ball_cell(field())))
                    break
            if missed:
                break
        won = shows(lambda p: p.getpixel((10, 200)) == RED)
        field().save(os.path.join(pictures, "web-won.png"))
        check(not missed and won,
              "the six targets hit in 73 steps, Alt and the mnemonics turning the ball: the field turns red, won",
              f"the first cell wanted and the one seen: {missed}, {field().getpixel((10, 200))} at 10, 200")
        level_box = lambda: field().crop(LEVEL_BOX)  # noqa: E731
        level_1 = level_box()
        browser.click(left + NEXT[0], top + NEXT[1])
        browser.advance(KEY_TIME)
        check(shows(lambda p: p.getpixel((10, 200)) != RED and ball_cell(p) == (6, 5)
                    and p.crop(LEVEL_BOX).tobytes() != level_1.tobytes()),
              "Next Level? starts level 2, the ball at its start")

        # A loss by time: the countdown set to 1 from the time box, two
        # ticks, and the ball still well inside the field.
        browser.click(left + TIME_BOX[0], top + TIME_BOX[1])
        browser.key("a", ctrl=True)
        browser.key("1")
        browser.advance(3 * COUNTDOWN_TICK)
        lost = shows(lambda p: p.getpixel((10, 200)) == BLACK
                     and WHITE in [c for _, c in p.crop(GAME_OVER).getcolors(4096)])
        field().save(os.path.join(pictures, "web-lost-by-time.png"))
        check(lost, "the countdown runs out with the ball in the field: black, and GAME OVER")

        # Cheat begins at level 4, the first diagonal one: its markers move.
        # It is pressed from the keyboard: Start clicked (and focused), Up
        # moves the focus round the side panel's group to Cheat, Space
        # presses it.
        browser.click(left + START[0], top + START[1])
        browser.advance(KEY_TIME)
        browser.press("ArrowUp", "ArrowUp", 38)
        browser.advance(KEY_TIME)
        browser.press(" ", "Space", 32, " ")
        browser.advance(KEY_TIME)

        def reds(picture):
            return [sum(n for n, c in picture.crop(box).getcolors(4096) if c == RED)
                    for box in (ORTHOGONAL_MARKER, DIAGONAL_MARKER)]

        diagonal = shows(lambda p: reds(p)[0] == 0 and reds(p)[1] > 0)
        cheat = field()
        cheat.save(os.path.join(pictures, "web-cheat.png"))
        check(diagonal,
              "Up from Start focuses Cheat, and Space on it begins level 4: the top-left marker stands where the"
              " diagonal levels have it",
              f"red pixels where the orthogonal and the diagonal levels have it: {reds(cheat)}")

        # Leaving the page ends the game, as closing its window does.
        browser.tools.evaluate("window.dispatchEvent(new PageTransitionEvent('pagehide')), true")
        check(wait_for(lambda: browser.status() == "The game has ended.", 30),
              "leaving the page ends the game with status 0 (the page says \"The game has ended.\")", browser.status())
    finally:
        for line in browser.tools.console()[-20:]:
            print("  console: " + line)
        browser.close()


def locale(folder, pictures):
    """The countdown read and written in the browser's language: German's
    decimal comma. A tick after 1,5 typed in, the game writes 0,5, and it
    looks just as a 0,5 typed in does, each seen with the focus moved on (no
    caret)."""
    from browser import Browser
    browser = Browser(folder, language="de-DE")
    try:
        browser.open()
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60)
              and browser.tools.evaluate("navigator.language") == "de-DE", "the page opens in German",
              browser.tools.evaluate("navigator.language"))
        left, top = browser.rect("#screen")[:2]
        box = lambda: browser.picture(left + TIME_TEXT[0], top + TIME_TEXT[1], TIME_TEXT[2], TIME_TEXT[3])  # noqa
        time_left = lambda: browser.heard_value("Time Left")  # noqa: E731

        def type_time(*keys):
            browser.click(left + TIME_BOX[0], top + TIME_BOX[1])
            browser.key("a", ctrl=True)
            for k in keys:
                browser.comma() if k == "," else browser.key(k)
            # Tab takes the focus on (to Pause), and the box's caret with it.
            browser.tab()

        # Each look runs the clock on a little until the page shows what it
        # waits for (Browser.until), never as far as the next tick.
        browser.stop_time()
        browser.click(left + START[0], top + START[1])
        begun = browser.clock
        type_time("1", ",", "5")
        check(browser.until(lambda: time_left() == ["1,5"]), "1,5 is typed in the time box", time_left())
        browser.advance_to(begun + COUNTDOWN_TICK + KEY_TIME)
        written = browser.until(lambda: time_left() == ["0,5"])
        browser.advance(KEY_TIME)
        counted = box()
        type_time("0", ",", "5")
        same = browser.until(lambda: box().tobytes() == counted.tobytes())
        box().save(os.path.join(pictures, "web-de-typed.png"))
        counted.save(os.path.join(pictures, "web-de-counted.png"))
        check(written and same and len(browser.windows()) == 1,
              "in German the countdown reads 1,5 and writes 0,5 a tick later, as a 0,5 typed in looks"
              " (navigator.language)",
              f"the time heard {time_left()}, {len(browser.windows())} windows, the two pictures "
              f"{'the same' if same else 'different'}")
    finally:
        browser.close()


def starts_and_plays(browser, what):
    """The page comes up with the game, and S starts a ball that steps down
    its column."""
    shown = wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60)
    rect = browser.rect("#screen")
    left, top = rect[0], rect[1]
    field = lambda: browser.picture(left, top, 561, 361)  # noqa: E731
    browser.click(left + PANEL[0], top + PANEL[1])
    browser.key("s")
    rows = []
    wait_for(lambda: (c := ball_cell(field())) and c[0] == 6 and (not rows or c[1] > rows[-1])
             and rows.append(c[1]) is None and len(rows) >= 2, 30)
    check(shown and len(rows) >= 2, f"{what}: the game comes up, and S starts the ball down its column",
          f"the title {browser.tools.evaluate('document.title')!r}, the ball's rows {rows}")


def held(folder, pictures):
    """The page as players hold it: made smaller after loading (the game
    moves in it), zoomed after loading, and smaller than the game. Clicks
    land where the game is drawn now; the canvas follows the scale; the
    game's left and top are never out of reach, and the wheel over it
    scrolls the page."""
    from browser import Browser
    browser = Browser(folder, 1280, 900)

    def middle(rect, width, height):
        # in the middle of a page of width x height, to the whole device
        # pixels the game is placed on (within 2 CSS pixels)
        return abs(rect[0] - (width - 561) / 2) <= 2 and abs(rect[1] - (height - 361) / 2) <= 2
    try:
        browser.open()
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60), "the page comes up at 1280 x 900")
        browser.resize(900, 700)
        check(wait_for(lambda: middle(browser.rect("#screen"), 900, 700), 10),
              "made 900 x 700, the game is in the middle of it again", f"{browser.rect('#screen')}")
        left, top = browser.rect("#screen")[:2]
        field = lambda: browser.picture(left, top, 561, 361)  # noqa: E731
        check(wait_for(lambda: field().getpixel((60, 100)) == YELLOW, 30), "the instructions show where it is now")
        browser.click(left + START[0], top + START[1])
        check(wait_for(lambda: field().getpixel((60, 100)) != YELLOW and ball_cell(field()) is not None, 30),
              "a click on Start where Start is drawn now starts the game")
        browser.click(left + PAUSE[0], top + PAUSE[1])
        check(wait_for(lambda: field().getpixel((10, 200)) == BLACK, 30),
              "a click on Pause where Pause is drawn now pauses it")

        # A zoom after loading, as the browser's zoom makes it: the device
        # pixel ratio from 1 to 1.25 and to 1.5, and the page that much
        # smaller in CSS pixels (900 x 700 device pixels all along).
        for scale in (1.25, 1.5):
            browser.resize(round(900 / scale), round(700 / scale), scale)
            check(wait_for(lambda: middle(browser.rect("#screen"), round(900 / scale), round(700 / scale)), 10),
                  f"zoomed to {scale}, the game is in the middle of the page again", f"{browser.rect('#screen')}")
            left, top = browser.rect("#screen")[:2]
            check(wait_for(lambda: browser.tools.evaluate(CANVAS)[:2] == [round(561 * scale), round(361 * scale)], 10),
                  f"zoomed to {scale} after loading, the game is drawn in the new scale's pixels",
                  f"{browser.tools.evaluate(CANVAS)}")
            browser.click(left + PAUSE[0], top + PAUSE[1])
            check(wait_for(lambda: field().getpixel((10, 200)) != BLACK, 30),
                  f"at {scale}, a click on Pause where it is drawn goes on with the game")
            browser.click(left + PAUSE[0], top + PAUSE[1])
            check(wait_for(lambda: field().getpixel((10, 200)) == BLACK, 30), "and pauses it again")
        field().save(os.path.join(pictures, "web-zoomed.png"))

        # Smaller than the game: the game is drawn smaller, whole on the
        # page, its cells all one size in whole device pixels (20 of them
        # here, two thirds of 30), and takes clicks where it is drawn.
        browser.resize(400, 300)
        check(wait_for(lambda: (r := browser.rect("#screen")) and r[0] >= 0 and r[1] >= 0 and r[0] + r[2] <= 400
                       and r[1] + r[3] <= 300 and abs(r[2] - 561 * 20 / 30) < 0.01, 10),
              "in a 400 x 300 window the whole game is on the page, two thirds of its size", f"{browser.rect('#screen')}")
        left, top, width, height = browser.rect("#screen")
        small = lambda: browser.picture(left, top, round(width), round(height))  # noqa: E731
        check(wait_for(lambda: small().getpixel((6, 133)) == BLACK, 10), "the game paused still")

        def lines():
            # where the vertical lines cross the field's bottom row of cells
            picture = small()
            row = [picture.getpixel((x, 230)) for x in range(0, 280)]
            return [x for x in range(1, 280) if row[x] == BLACK and row[x - 1] != BLACK]

        browser.click(left + PAUSE[0] * 2 / 3, top + PAUSE[1] * 2 / 3)
        check(wait_for(lambda: small().getpixel((6, 133)) != BLACK, 30),
              "a click on Pause where it is drawn, smaller, goes on with the game")
        check(wait_for(lambda: (x := lines()) and all(b - a == 20 for a, b in zip(x, x[1:])) and len(x) >= 12, 10),
              "its grid's lines 20 pixels apart, every one", f"{lines()}")
        browser.click(left + PAUSE[0] * 2 / 3, top + PAUSE[1] * 2 / 3)
        check(wait_for(lambda: small().getpixel((6, 133)) == BLACK, 30), "and pauses it again")
        small().save(os.path.join(pictures, "web-small.png"))
        # The wheel over the game scrolls the page where it can scroll.
        browser.tools.evaluate("document.body.appendChild(Object.assign(document.createElement('div'),"
                               " {style: 'flex: none; width: 1px; height: 2000px'})) && 1")
        browser.tools.call("Input.dispatchMouseEvent", type="mouseWheel", x=left + 100, y=top + 100, deltaX=0,
                           deltaY=120)
        check(wait_for(lambda: browser.tools.evaluate("scrollY") > 0, 10), "the wheel over the game scrolls the page",
              f"scrollY {browser.tools.evaluate('scrollY')}")
        # With room again, the game is its own size.
        browser.resize(900, 700)
        check(wait_for(lambda: browser.rect("#screen")[2:] == [561, 361], 10),
              "made 900 x 700 again, the game is its own size", f"{browser.rect('#screen')}")
    finally:
        browser.close()


# What the game's windows drew, in their own pixels, each where it is on the
# first (the panel and the boxes are windows of their own), as a PNG's data
# URL.
DRAWN = ("(() => { const all = [...document.querySelector('#qt-shadow-container').shadowRoot"
         ".querySelectorAll('.qt-window')].filter(w => w.style.display !== 'none')"
         ".map(w => w.querySelector('canvas'));"
         " const first = all[0].getBoundingClientRect(), out = document.createElement('canvas');"
         " out.width = all[0].width; out.height = all[0].height; const paint = out.getContext('2d');"
         " for (const c of all) { const r = c.getBoundingClientRect();"
         "  paint.drawImage(c, Math.round((r.x - first.x) * devicePixelRatio),"
         " Math.round((r.y - first.y) * devicePixelRatio)); }"
         " return out.toDataURL('image/png'); })()")
# the first window's canvas: its pixels, and its place in the page
CANVAS = ("(() => { const c = document.querySelector('#qt-shadow-container').shadowRoot"
          ".querySelector('.qt-window canvas'); const r = c.getBoundingClientRect();"
          " return [c.width, c.height, r.x, r.y]; })()")
# whether Qt's input element is read-only (and so shows no caret, whose
# blinking has the browser draw again while nothing moves)
READ_ONLY = "(e => !!e && e.readOnly)(document.body.querySelector(':scope > input'))"
# what has the keyboard focus, through Qt's shadow tree: an input element's
# inputmode ("text" where it has none), or "none"
FOCUSED = ("(() => { let e = document.activeElement;"
           " while (e && e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;"
           " return e && e.tagName === 'INPUT' ? (e.getAttribute('inputmode') || 'text') : 'none'; })()")


def shown_crisp(engine, evaluate, screenshot, scale, pictures):
    """At scale, set after loading: the game draws itself in the scale's
    pixels, and the screen shows them one for one: the window exactly as the
    game drew it, and each grid line as many whole device pixels wide as the
    desktop draws it (one below 2, else the scale's whole part), none
    blended into its neighbours."""
    import base64
    import io
    import math
    from PIL import Image, ImageChops
    check(wait_for(lambda: screenshot() and evaluate(CANVAS)[:2] == [round(561 * scale), round(361 * scale)], 30),
          f"{engine} at {scale}: the game draws itself in the scale's pixels", f"{evaluate(CANVAS)}")
    width, height, x, y = evaluate(CANVAS)
    # (the browser shows an element from the device pixel nearest its place)
    left, top = math.floor(x * scale + 0.5), math.floor(y * scale + 0.5)
    seen = {}

    def differ():
        # the screen and the canvas, once the game has drawn itself at the
        # new scale and the screen shows it: where they differ
        seen["shot"] = screenshot()
        seen["drawn"] = Image.open(io.BytesIO(base64.b64decode(evaluate(DRAWN).split(",", 1)[1]))).convert("RGB")
        seen["shown"] = seen["shot"].crop((left, top, left + width, top + height))
        return ImageChops.difference(seen["shown"], seen["drawn"]).getbbox()

    wait_for(lambda: differ() is None, 30)
    where = differ()
    check(where is None, f"{engine} at {scale}: the screen shows the window exactly as the game drew it",
          f"they differ within {where}")
    name = f"{engine.lower()}-scale-{scale}"
    seen["shown"].save(os.path.join(pictures, f"{name}.png"))
    if where:
        seen["drawn"].save(os.path.join(pictures, f"{name}-drawn.png"))

    def runs(pixels):
        # the lengths of the runs of line colour, and anything but the line
        # and the field's own grey
        lengths, run = [], 0
        for value in pixels + [None]:
            if value == BLACK:
                run += 1
                continue
            if run:
                lengths.append(run)
            run = 0
        return lengths, {p for p in pixels if p not in (BLACK, FIELD_GREY)}

    thick = max(1, int(scale))
    # along the bottom row of cells, from beside its target to the panel:
    # the vertical lines at 60 ... 390; down the left-hand column, between
    # its targets: the horizontal lines at 60 ... 300
    shot = seen["shot"]
    row = [shot.getpixel((left + i, top + round(345 * scale))) for i in range(round(45 * scale), round(405 * scale))]
    column = [shot.getpixel((left + round(10 * scale), top + i)) for i in range(round(45 * scale), round(315 * scale))]
    for kind, pixels, count in (("vertical", row, 12), ("horizontal", column, 9)):
        lengths, others = runs(pixels)
        check(lengths == [thick] * count and not others,
              f"{engine} at {scale}: the {kind} grid lines are {thick} device pixel{'s' if thick > 1 else ''} wide "
              "each, on the field's own grey", f"line widths {lengths}, other colours {sorted(others)[:6]}")


def crisp(folder, pictures):
    """Crisp at every scale from 1 to 3, set after loading as a zoom or
    another monitor sets it (shown_crisp)."""
    from browser import Browser
    browser = Browser(folder, 800, 600)
    try:
        browser.open()
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60), "the page comes up")
        for scale in (1, 1.25, 1.5, 1.75, 2, 3):
            browser.resize(800, 600, scale)
            # (headless Chromium renders, and tells the page of its new
            # scale, when a picture is asked for)
            shown_crisp("Chromium", browser.tools.evaluate, browser.screenshot, scale, pictures)
    finally:
        browser.close()


def phone(folder, pictures):
    """The page on a phone: held upright (390 x 844 at 3), the browser shows
    the whole game scaled to the screen's width, drawn in its own pixels, and
    a tap on Start starts it without asking for the on-screen keyboard, which
    a tap on the time box asks for; turned sideways (844 x 390), the game is
    at its own size, whole on the screen, and a tap on Pause where it is now
    pauses it."""
    from browser import Browser
    browser = Browser(folder, 390, 844)
    try:
        browser.phone(390, 844, 3)
        browser.open()
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60), "the page comes up on a phone")
        view = lambda: browser.tools.evaluate("[visualViewport.width, visualViewport.height, visualViewport.scale]")  # noqa: E731
        rect = browser.rect("#screen")
        width, height, scale = view()
        check(rect[0] >= 0 and rect[0] + rect[2] <= width and abs(width * scale - 390) < 1,
              "upright, the whole game is on the screen, scaled to its width, with no panning",
              f"the game at {rect}, the view {width} x {height} at {scale}")
        check(browser.tools.evaluate(CANVAS)[0] >= round(561 * 3 * scale) - 1,
              "and drawn in the screen's own pixels", f"{browser.tools.evaluate(CANVAS)}")
        shown = ("(() => { const r = document.querySelector('#qt-shadow-container').shadowRoot"
                 ".querySelector('.qt-window canvas').getBoundingClientRect(); return [r.width, r.height]; })()")
        check(wait_for(lambda: all(abs(a - b) < 1 for a, b in zip(browser.tools.evaluate(shown), (561, 361))), 10),
              "its picture fills the game's whole place in the page", f"{browser.tools.evaluate(shown)}")
        left, top = rect[0], rect[1]
        # what the game's windows have painted there (a capture of the page
        # is taken at the phone's own scale)
        field = lambda: browser.painted(left, top, 561, 361)  # noqa: E731
        # The on-screen keyboard: asked for by the focused input element
        # unless it says inputmode="none".
        focused = FOCUSED
        browser.tap(left + START[0], top + START[1])
        check(wait_for(lambda: field().getpixel((60, 100)) != YELLOW and ball_cell(field()) is not None, 30),
              "a tap on Start starts the game")
        check(browser.tools.evaluate(focused) == "none", "and leaves no text input asking for the on-screen keyboard",
              browser.tools.evaluate(focused))
        check(browser.tools.evaluate(READ_ONLY), "nor one showing a caret")
        browser.tap(left + TIME_BOX[0], top + TIME_BOX[1])
        check(wait_for(lambda: browser.tools.evaluate(focused) == "text", 10),
              "a tap on the time box focuses a text input, for the on-screen keyboard", browser.tools.evaluate(focused))
        browser.phone(844, 390, 3, sideways=True)
        check(wait_for(lambda: abs(view()[2] - 1) < 0.01 and browser.rect("#screen")[1] >= 0
                       and browser.rect("#screen")[1] + 361 <= 390, 10),
              "turned sideways, the game is at its own size, whole on the screen",
              f"the game at {browser.rect('#screen')}, the view {view()}")
        left, top = browser.rect("#screen")[:2]
        browser.tap(left + PAUSE[0], top + PAUSE[1])
        check(wait_for(lambda: field().getpixel((10, 200)) == BLACK, 30),
              "a tap on Pause where it is now pauses it")
        field().save(os.path.join(pictures, "web-phone-sideways.png"))
    finally:
        browser.close()


def layouts(folder):
    """Under a layout without Latin letters (Russian), the key marked S
    starts the game as S does: with Alt, and alone on a focused button."""
    from browser import Browser
    browser = Browser(folder)
    try:
        browser.open()
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60), "the page comes up")
        left, top = browser.rect("#screen")[:2]
        field = lambda: browser.picture(left, top, 561, 361)  # noqa: E731

        def russian_s(alt):
            # the key marked S under a Russian layout: the letter ы, at KeyS
            for kind in ("keyDown", "keyUp"):
                browser.tools.call("Input.dispatchKeyEvent", type=kind, key="ы", code="KeyS",
                                   windowsVirtualKeyCode=83, nativeVirtualKeyCode=83, modifiers=1 if alt else 0,
                                   **({"text": "ы"} if kind == "keyDown" and not alt else {}))

        browser.click(left + PANEL[0], top + PANEL[1])
        russian_s(alt=True)
        check(wait_for(lambda: field().getpixel((60, 100)) != YELLOW and ball_cell(field()) is not None, 30),
              "under a Russian layout, Alt with the key marked S starts the game")
        browser.click(left + PAUSE[0], top + PAUSE[1])
        check(wait_for(lambda: field().getpixel((10, 200)) == BLACK, 30), "a click on Pause pauses it")
        # Pause has the focus now: the key alone is its mnemonic, and S
        # starts level 1 again.
        russian_s(alt=False)
        check(wait_for(lambda: field().getpixel((10, 200)) != BLACK, 30),
              "and the key marked S alone, on the focused button, starts it again")
    finally:
        browser.close()


def licences(folder):
    """The licences are pages of the page's own, each with the game's icon
    (a plain text file would have the browser ask the server's root for
    one), and the index's links open each."""
    from browser import Browser
    browser = Browser(folder)
    icon = ("(async () => { const link = document.querySelector('link[rel=icon]');"
            " return !!link && (await fetch(link.href)).ok && document.body.innerText.length > 200; })()")
    try:
        browser.open("licences/")
        check(wait_for(lambda: browser.tools.evaluate("document.title") == "The licences", 30),
              "licences/ is the index of the licences", browser.tools.evaluate("document.title"))
        pages = browser.tools.evaluate("[...document.querySelectorAll('a')].map(a => a.getAttribute('href'))")
        check(len(set(pages)) == len(os.listdir(os.path.join(folder, "licences"))) - 1,
              "its links name every other licence in the folder", f"{sorted(set(pages))}")
        check(browser.tools.evaluate(icon), "it has the game's icon")
        for page in sorted(set(pages)):
            browser.open("licences/" + page)
            check(wait_for(lambda: browser.tools.evaluate("document.title") == page.removesuffix(".html")
                           and browser.tools.evaluate(icon), 30),
                  f"licences/{page} opens, with the game's icon", browser.tools.evaluate("document.title"))
    finally:
        browser.close()


def page_programs(folder):
    """The page's programs: ZELVIK.wasm for every browser, and
    ZELVIK-jspi.wasm, where the build has it, for those with JSPI."""
    return [name for name in ("ZELVIK.wasm", "ZELVIK-jspi.wasm") if os.path.exists(os.path.join(folder, name))]


# the program a page took, and whether its browser has JSPI
TAKEN = ("[performance.getEntriesByType('resource').map(e => new URL(e.name).pathname.slice(1))"
         ".filter(n => n.endsWith('.wasm')), typeof WebAssembly.Suspending === 'function']")


def takes_its_program(name, folder, taken):
    """A browser with JSPI takes the program built for it, where the page
    has it; another takes the one for every browser."""
    wasm, jspi = taken
    wanted = "ZELVIK-jspi.wasm" if jspi and "ZELVIK-jspi.wasm" in page_programs(folder) else "ZELVIK.wasm"
    check(wasm == [wanted], f"{name}: {'with' if jspi else 'without'} JSPI, the page takes {wanted}", f"{wasm}")


def broken(folder):
    """The page hosted wrongly says so in one line a host can act on: its
    program missing, its program damaged, its program sent as another type
    (where the game still starts), the page opened from a file."""
    import shutil
    import tempfile
    from browser import Browser
    work = tempfile.mkdtemp(prefix="zelvik-web-broken-")
    missing, damaged = os.path.join(work, "missing"), os.path.join(work, "damaged")
    shutil.copytree(folder, missing)
    shutil.copytree(folder, damaged)
    for program in page_programs(folder):
        os.remove(os.path.join(missing, program))
        with open(os.path.join(damaged, program), "r+b") as f:
            f.truncate(os.path.getsize(os.path.join(damaged, program)) // 2)
    browser = Browser(missing)
    try:
        for where, wanted in ((missing, "could not be fetched from the server"), (damaged, "is damaged")):
            browser.serve(where)
            browser.open()
            check(wait_for(lambda: wanted in (browser.status() or ""), 60),
                  f"its program {os.path.basename(where)}, the page says it \"{wanted}\"", f"{browser.status()!r}")
        browser.tools.call("Page.navigate", url="file://" + os.path.join(folder, "index.html"))
        check(wait_for(lambda: "open it through a web server" in (browser.status() or ""), 30),
              "opened from a file, the page says to open it through a web server", f"{browser.status()!r}")
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)
    # In a browser of its own: once the game is up, the page's worker keeps
    # its files, and would serve them to the cases above.
    browser = Browser(folder)
    try:
        browser.serve_wasm_as(folder, "application/octet-stream")
        browser.open()
        note = lambda: browser.tools.evaluate("(n => n.hidden ? '' : n.textContent)(document.getElementById('note'))")  # noqa: E731
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE and "application/wasm" in note(), 60),
              "served as application/octet-stream, the game starts, and the page says to serve .wasm as "
              "application/wasm", f"the title {browser.tools.evaluate('document.title')!r}, the note {note()!r}")
    finally:
        browser.close()


def engines(folder, startup, pictures):
    """The page in Firefox ESR and in WebKit, as in Chromium: the same
    picture, the same play by clicks and keys, the game followed when the
    window changes, crisp at a fractional scale, the on-screen keyboard
    asked for only by a text box, a window smaller than the game, and a
    page hosted wrongly. What an engine's driver cannot do is a skip, with
    the reason."""
    import shutil
    import tempfile
    from engines import Firefox, WebKit
    work = tempfile.mkdtemp(prefix="zelvik-web-engines-")
    missing = os.path.join(work, "missing")
    shutil.copytree(folder, missing)
    for program in page_programs(folder):
        os.remove(os.path.join(missing, program))
    for engine in (Firefox, WebKit):
        # first without its program: once the game has come up, the page's
        # worker would keep its files
        browser = engine(missing)
        name = engine.name
        try:
            browser.open()
            check(wait_for(lambda: "could not be fetched from the server" in (browser.status() or ""), 60),
                  f"{name}: without its program, the page says it could not be fetched", f"{browser.status()!r}")
            browser.serve(folder)
            browser.open()
            check(wait_for(lambda: browser.title() == TITLE, 60), f"{name}: the page comes up with the game's title",
                  browser.title())
            takes_its_program(name, folder, browser.evaluate(TAKEN))
            rect = browser.rect("#screen")
            check(abs(rect[0] - (1001 - 561) / 2) <= 2 and abs(rect[1] - (701 - 361) / 2) <= 2 and rect[2:] == [561, 361],
                  f"{name}: the game is 561 x 361 in the middle of the page", f"{rect}")
            left, top = rect[:2]
            field = lambda: browser.picture(left, top, 561, 361)  # noqa: E731
            check(wait_for(lambda: field().getpixel((60, 100)) == YELLOW, 60), f"{name}: the instructions show")
            like_linux(name, field, startup, os.path.join(pictures, f"{name.lower()}-startup.png"))
            # zoomed, before the game starts (the grid all on show)
            if engine is Firefox:
                for scale in (1.25, 1.5):
                    browser.resize(1001, 701, scale)
                    shown_crisp(name, browser.evaluate, browser.screenshot, scale, pictures)
                browser.resize(1001, 701)
                check(wait_for(lambda: browser.evaluate(CANVAS)[:2] == [561, 361], 30), f"{name}: back at 1")
            else:
                skip(f"{name} at 1.25 and 1.5", "WebKitGTK takes its scale from GTK's, a whole number fixed when it "
                     "starts (GDK_SCALE), and WebKitWebDriver sets none: it is tested at 2 from the start")

            browser.click(left + PANEL[0], top + PANEL[1])
            browser.key("s")
            check(wait_for(lambda: (p := field()).getpixel((60, 100)) != YELLOW and (ball_cell(p) or (-1,))[0] == 6,
                           30), f"{name}: S starts level 1, the ball in its column")
            browser.click(left + PAUSE[0], top + PAUSE[1])
            check(wait_for(lambda: field().getpixel((10, 200)) == BLACK, 30), f"{name}: a click on Pause pauses")
            browser.key("p")
            check(wait_for(lambda: field().getpixel((10, 200)) != BLACK, 30), f"{name}: P goes on")
            browser.key("l", alt=True)
            check(wait_for(lambda: (c := ball_cell(field())) is not None and c[0] <= 5, 30),
                  f"{name}: Alt+L turns the ball left")

            # made smaller: the game moves, and a click lands where it is now
            browser.resize(800, 600)
            check(wait_for(lambda: abs(browser.rect("#screen")[0] - (800 - 561) / 2) <= 2, 10),
                  f"{name}: made 800 x 600, the game is in the middle again", f"{browser.rect('#screen')}")
            left, top = browser.rect("#screen")[:2]
            browser.click(left + START[0], top + START[1])
            check(wait_for(lambda: ball_cell(field()) == (6, 5) or (ball_cell(field()) or (0, 0))[1] > 5, 30),
                  f"{name}: a click on Start where it is now starts the game again")
            browser.click(left + PAUSE[0], top + PAUSE[1])
            check(wait_for(lambda: field().getpixel((10, 200)) == BLACK, 30),
                  f"{name}: a click on Pause where it is now pauses it")

            browser.tap(left + START[0], top + START[1])
            check(wait_for(lambda: field().getpixel((10, 200)) != BLACK, 30), f"{name}: a tap on Start starts")
            check(browser.evaluate(FOCUSED) == "none",
                  f"{name}: and leaves no text input asking for the on-screen keyboard", browser.evaluate(FOCUSED))
            check(browser.evaluate(READ_ONLY), f"{name}: nor one showing a caret")
            browser.tap(left + TIME_BOX[0], top + TIME_BOX[1])
            check(wait_for(lambda: browser.evaluate(FOCUSED) == "text", 10),
                  f"{name}: a tap on the time box focuses a text input", browser.evaluate(FOCUSED))
            check(not browser.evaluate(READ_ONLY), f"{name}: which takes typing")
            skip(f"{name}: a phone held upright", "a desktop browser lays a page out by its window, whatever its "
                 "viewport asks; Chromium's phone emulation is the test")
            skip(f"{name}: the key S under a Russian layout", "WebDriver sends a key by the character it types under "
                 "a US layout, and cannot send the key S giving another letter")

            # (MiniBrowser's window is 447 wide at the least)
            browser.resize(450, 300)
            check(wait_for(lambda: (r := browser.rect("#screen")) and r[0] >= 0 and r[1] >= 0 and r[0] + r[2] <= 450
                           and r[1] + r[3] <= 300 and abs(r[2] - 561 * 23 / 30) < 0.01, 10),
                  f"{name}: in a 450 x 300 window the whole game is on the page, drawn at 23/30 of its size",
                  f"{browser.rect('#screen')}")
            left, top = browser.rect("#screen")[:2]
            browser.click(left + PAUSE[0] * 23 / 30, top + PAUSE[1] * 23 / 30)
            check(wait_for(lambda: browser.picture(left, top, 400, 250).getpixel((8, 153)) == BLACK, 30),
                  f"{name}: a click on Pause where it is drawn, smaller, pauses the game")

        finally:
            browser.close()
    # WebKit at 2, from the start
    browser = WebKit(folder, scale=2)
    try:
        browser.open()
        check(wait_for(lambda: browser.title() == TITLE, 60), "WebKit at 2: the page comes up")
        shown_crisp("WebKit", browser.evaluate, browser.screenshot, 2, pictures)
    finally:
        browser.close()
    shutil.rmtree(work, ignore_errors=True)


def another_build(folder, work):
    """The page's folder as a rebuild with a change makes it: a copy with
    its program changed, and its own files written again for it (as the
    build writes them), so that it is another version. Its folder and
    version."""
    import shutil
    import subprocess
    rebuilt = os.path.join(work, "rebuilt")
    shutil.copytree(folder, rebuilt)
    with open(os.path.join(rebuilt, "ZELVIK.js"), "a") as f:
        f.write("\n// rebuilt\n")
    # the face as the build gave it
    import json
    with open(os.path.join(folder, "manifest.webmanifest")) as f:
        face = json.load(f)["background_color"]
    subprocess.run(["cmake", f"-DPAGE={rebuilt}", f"-DDESKTOP={TOP}/desktop/org.zelvik.Zelvik.desktop",
                    f"-DFACE={face}", "-P", f"{TOP}/web/stamp.cmake"], check=True, stdout=subprocess.DEVNULL)
    return rebuilt, version_of(rebuilt)


def version_of(folder):
    import re
    with open(os.path.join(folder, "index.html")) as f:
        return re.search(r'data-version="([0-9a-f]+)"', f.read()).group(1)


def kept(folder, pictures):
    """The page a player keeps: installable, kept by its service worker
    after one visit, so that it loads and plays with the server gone and
    with the network off, and replaced whole by a new build on the next
    visit after one is served."""
    import json
    import tempfile
    from browser import Browser
    browser = Browser(folder)
    work = tempfile.mkdtemp(prefix="zelvik-web-kept-")
    page_version = lambda: browser.tools.evaluate("document.documentElement.dataset.version")  # noqa: E731
    caches = lambda: browser.tools.evaluate("caches.keys()")  # noqa: E731
    # the files the page has asked for since it was loaded, by their names
    asked = lambda: browser.tools.evaluate(  # noqa: E731
        "performance.getEntriesByType('resource').map(e => e.name.slice(location.origin.length))"
        ".filter(n => !n.startsWith('/service-worker'))")
    try:
        first = version_of(folder)
        browser.open()
        starts_and_plays(browser, "the first visit")
        kept_whole = wait_for(lambda: browser.tools.evaluate("navigator.serviceWorker.controller !== null")
                              and caches() == [f"zelvik-{first}"], 60)
        check(kept_whole, "the service worker keeps the page's build, by its version", caches())
        kept_files = browser.tools.evaluate(
            f"caches.open('zelvik-{first}').then(c => c.keys()).then(k => k.map(r => new URL(r.url).pathname.slice(1)))")
        check([n for n in kept_files if n.endswith(".wasm")] == browser.tools.evaluate(TAKEN)[0],
              "the worker keeps the program its browser took, alone", kept_files)

        # What Chromium asks of a page it offers to install as an app.
        manifest = browser.tools.call("Page.getAppManifest")
        data = json.loads(manifest.get("data") or "{}")
        installability = browser.tools.call("Page.getInstallabilityErrors")["installabilityErrors"]
        check(not manifest["errors"] and not installability,
              "Chromium finds the page installable: its manifest has no errors, nor its installability",
              f"{manifest['errors']}, {installability}")
        sizes = {(i.get("sizes"), i.get("purpose", "any")) for i in data.get("icons", [])}
        check(data.get("name") == "ZELVIK" and data.get("display") == "standalone"
              and {("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")} <= sizes,
              "the manifest names the game ZELVIK, opens it standalone, with its icons at 192 and 512 px and a"
              " maskable one", f"{data.get('name')}, {data.get('display')}, {sizes}")
        icon = browser.tools.evaluate("document.querySelector('link[rel=icon]').href")
        check(icon.endswith(f"/icons/zelvik.svg?v={first}"), "the page's icon is the game's", icon)

        browser.stop_serving()
        browser.reload()
        starts_and_plays(browser, "the server gone")
        browser.picture(*browser.rect("#screen")).save(os.path.join(pictures, "web-offline.png"))

        # A new build served, and the network off: the page kept comes, and
        # its build.
        rebuilt, second = another_build(folder, work)
        browser.serve(rebuilt)
        # The worker woken by a request it answers, so that it runs (and its
        # network can be turned off) however long the rebuild took.
        browser.tools.evaluate(f"fetch('manifest.webmanifest?v={first}').then(r => r.ok)")
        workers = browser.offline(True)
        check(workers == 1, "the network is off for the page and for its one service worker", workers)
        browser.reload()
        starts_and_plays(browser, "the network off")
        check(page_version() == first and all(f"?v={first}" in n for n in asked()),
              "with the network off, the kept build comes, every one of its files",
              f"the page {page_version()}, its files {asked()}")

        # The network back: the next visit is the new build's, and only its
        # files come; its worker then keeps it in place of the old one.
        browser.offline(False)
        browser.reload()
        starts_and_plays(browser, "the next visit after a new build")
        check(page_version() == second and all(f"?v={second}" in n for n in asked()),
              "the next visit after a new build is the new build's, every one of its files",
              f"the page {page_version()} (the new {second}), its files {asked()}")
        check(wait_for(lambda: caches() == [f"zelvik-{second}"], 60), "the new build is kept in place of the old",
              caches())
        browser.stop_serving()
        browser.reload()
        starts_and_plays(browser, "the new build, the server gone")
        check(page_version() == second, "the new build is the one kept", page_version())
    finally:
        for line in browser.tools.console()[-20:]:
            print("  console: " + line)
        browser.close()
        import shutil
        shutil.rmtree(work, ignore_errors=True)


def heard(folder):
    """What a screen reader in the browser hears of the game, as the
    desktop's accessibility tree says it: the buttons by name, the score
    and the time with their values, and the outcome as the play field's
    description; before a game, in play, after a win and after a loss."""
    from browser import Browser
    browser = Browser(folder)
    try:
        browser.open()
        check(wait_for(lambda: browser.tools.evaluate("document.title") == TITLE, 60), "the page comes up")
        left, top = browser.rect("#screen")[:2]
        # a mirrored button of that name given the page's focus, as a screen
        # reader may move it
        mirrored = ("(name => { const root = document.querySelector('#qt-shadow-container').shadowRoot;"
                    " const b = [...root.querySelectorAll('.qt-window-a11y-container button')]"
                    ".find(b => (b.getAttribute('aria-label') || b.textContent) === name);"
                    " if (b) b.focus(); return !!b; })")
        # what the game tells a screen reader, in the page's live region
        told = lambda: browser.tools.evaluate(  # noqa: E731
            "(r => r && r.getAttribute('aria-live') === 'polite' ? r.textContent : null)"
            "(document.getElementById('zelvik-heard'))")

        def field():
            return [d for _, _, _, d in browser.heard() if d and d.startswith("Play field")]

        value = browser.heard_value

        check(wait_for(lambda: field() == ["Play field, before the first game"], 30),
              "before a game, the play field is described so", field())
        buttons = {n for role, n, _, _ in browser.heard() if role == "button"}
        check({"Start", "Cheat", "Pause", "Up", "Down", "Left", "Right"} <= buttons,
              "the seven buttons are heard by name", sorted(buttons))
        check(value("Score") == ["0"] and value("Time Left") == ["60"], "the score and the time are heard, 0 and 60",
              f"{value('Score')}, {value('Time Left')}")
        # No button to press first: the mirror is there from the start.
        check(not any(n == "Enable Screen Reader" for _, n, _, _ in browser.heard()),
              "with no Enable Screen Reader button before it")

        # Tab: the page's focus follows the game's, so a screen reader tells
        # of each control as it comes to it, in the game's order.
        # (the mirrored control with the page's focus, by its name)
        focused = ("(() => { let e = document.activeElement;"
                   " while (e && e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;"
                   " return e && e.closest('.qt-window-a11y-container') ?"
                   " (e.getAttribute('aria-label') || e.textContent) : null; })()")
        order = []
        for _ in range(11):
            browser.tab()
            wait_for(lambda: browser.tools.evaluate(focused) not in [None] + order[-1:], 10)
            order.append(browser.tools.evaluate(focused))
        check(order == ["Instructions", "Up", "Down", "Left", "Right", "Start", "Score", "Time Left", "Pause", "Level",
                        "Cheat"], "Tab takes the page's focus to each mirrored control in turn", order)

        browser.stop_time()
        browser.click(left + START[0], top + START[1])
        # Each check runs the clock on a little until the page's tree says
        # what it waits for (Browser.until), never as far as the game's next
        # tick.
        browser.advance(KEY_TIME)
        check(browser.until(lambda: field() == ["Play field, level 1, in play"]), "in play, the play field says so",
              field())
        check(browser.until(lambda: (told() or "").endswith("Level 1, in play")), "and the page's live region tells it",
              told())
        browser.advance(COUNTDOWN_TICK)
        check(browser.until(lambda: value("Time Left") == ["59"]), "the time heard follows the countdown",
              value("Time Left"))
        # Enter on a mirrored button presses that button.
        check(browser.tools.evaluate(f"{mirrored}('Pause')"), "the mirror has Pause")
        browser.press("Enter", "Enter", 13, "\r")
        check(browser.until(lambda: field() == ["Play field, level 1, paused"]), "Enter on the mirrored Pause pauses",
              field())
        browser.press("Enter", "Enter", 13, "\r")
        check(browser.until(lambda: field() == ["Play field, level 1, in play"]), "and again goes on", field())

        # A win: the score typed to six, and the next step counts it.
        browser.click(left + SCORE_BOX[0], top + SCORE_BOX[1])
        browser.key("a", ctrl=True)
        browser.key("6")
        browser.advance(KEY_TIME)
        check(browser.until(lambda: value("Score") == ["6"]), "what is typed in the score box is heard", value("Score"))
        browser.advance(LEVEL_1_INTERVAL)
        buttons = lambda: {n for role, n, _, _ in browser.heard() if role == "button"}  # noqa: E731
        check(browser.until(lambda: field() == ["Play field, level 1, won"] and "Next Level?" in buttons()),
              "a win is heard as the play field's description, and Next Level? with it", f"{field()}, {buttons()}")
        check(browser.until(lambda: "You Won" in (told() or "")), "and the live region tells the win", told())

        def restarted_with_time(text):
            # a game started, and text typed over the time box's
            browser.click(left + START[0], top + START[1])
            browser.advance(KEY_TIME)
            browser.click(left + TIME_BOX[0], top + TIME_BOX[1])
            browser.key("a", ctrl=True)
            browser.key(text)

        # A loss: the time typed down to 1, and the countdown runs out.
        restarted_with_time("1")
        browser.advance(3 * COUNTDOWN_TICK)
        check(browser.until(lambda: field() == ["Play field, level 1, lost, game over"]
                            and value("Time Left") == [None]),
              "a loss is heard as the play field's description, and the time box emptied", f"{field()}, "
              f"{value('Time Left')}")
        check(browser.until(lambda: "You Lost" in (told() or "")), "and the live region tells the loss", told())

        # An error box: a letter in the time box, and the next tick.
        restarted_with_time("x")
        browser.advance(COUNTDOWN_TICK)
        check(browser.until(lambda: "Invalid variant type conversion" in (told() or "")),
              "an error box's message is told in the live region as it opens", f"{told()}, {browser.windows()}")
    finally:
        browser.close()


def main():
    # web_check.py FOLDER STARTUP_PNG PICTURES [engines]: the page in
    # Chromium, or in Firefox ESR and WebKit
    if sys.argv[1] == "--in-session":
        folder, startup, pictures = sys.argv[2:5]
        os.makedirs(pictures, exist_ok=True)
        if sys.argv[5:] == ["engines"]:
            engines(folder, startup, pictures)
            return summary()
        play(folder, startup, pictures)
        if "ZELVIK-jspi.wasm" in page_programs(folder):
            play(folder, startup, os.path.join(pictures, "without-jspi"), without_jspi=True)
        locale(folder, pictures)
        kept(folder, pictures)
        heard(folder)
        held(folder, pictures)
        crisp(folder, pictures)
        phone(folder, pictures)
        layouts(folder)
        broken(folder)
        licences(folder)
        return summary()
    programs = ["firefox-esr", "WebKitWebDriver", "Xvfb"] if sys.argv[4:] == ["engines"] else ["chromium"]
    return in_private_session(os.path.abspath(__file__), sys.argv[1:5], programs, "zelvik-web")


if __name__ == "__main__":
    sys.exit(main())
