"""Scaled screens: under QT_SCALE_FACTOR 2 and 1.5 on a 1280 x 1024 display every window opens inside
the screen, its title bar, menus and buttons within reach; at scale 1 every window keeps its designed
place. Judged by the windows' geometry as the X server has it, in the display's pixels."""

import re

from rig import MAIN_TITLE, TWIPS, CellFailure, Rig, judging, wait_until

MENU_LIMIT = 1.5  # seconds from Alt+P to the open menu

# How each window opens from the main window: the keys, and its designed top-left in twips where it
# has one (the chart's place is the system's, the settings dialog's and module dialogs' are designed).
WINDOWS = (
    ("Heizungseinstellungen", ("alt+h", "h"), (2970, 3675)),
    ("Reglereinstellungen", ("alt+h", "r"), (11775, 4395)),
    ("Speichereinstellungen", ("alt+h", "s"), (6645, 6225)),
    ("Einstellungen", ("alt+e",), (7380, 4905)),
    ("Temperaturverlauf", ("alt+p", "t"), None),
)


def screen_size(rig):
    out = rig._run("xwininfo", "-root").stdout
    width = re.search(r"Width: (\d+)", out)
    height = re.search(r"Height: (\d+)", out)
    if not width or not height:
        raise CellFailure("xwininfo gave no size of the screen")
    return int(width.group(1)), int(height.group(1))


def start(rig):
    """Starts the program and takes its main window: at a large scale the splash is as wide as the main
    window, so the main window is told from it by its window type."""
    rig.wait_main = False
    rig.start()

    def main_window():
        for w in rig.windows():
            if w["name"] != MAIN_TITLE:
                continue
            kind = rig._run("xprop", "-id", str(w["id"]), "_NET_WM_WINDOW_TYPE").stdout
            if "_NET_WM_WINDOW_TYPE_NORMAL" in kind and "_NET_WM_WINDOW_TYPE_SPLASH" not in kind:
                return w
        return None

    main = wait_until(main_window, 20)
    if not main:
        raise CellFailure("the main window did not appear")
    rig.main = main["id"]
    return main


def outside(w, screen):
    """What of window `w` lies outside the screen, or an empty list."""
    width, height = screen
    found = []
    if w["x"] < 0 or w["y"] < 0:
        found.append(f"its top-left {w['x']},{w['y']} is off the screen")
    if w["x"] + w["width"] > width:
        found.append(f"its right edge {w['x'] + w['width']} is beyond the screen's {width}")
    if w["y"] + w["height"] > height:
        found.append(f"its bottom {w['y'] + w['height']} is below the screen's {height}")
    return found


def describe(w):
    return f"{w['width']}x{w['height']}+{w['x']}+{w['y']}"


def open_window(rig, title, keys):
    """Opens a window from the main window and returns it as the X server has it; a window that comes
    up but is not yet where it stays is waited for until its place holds still."""
    rig.keys(rig.main, *keys)
    found = rig.wait_window(title, 30)
    if not found:
        raise CellFailure(f"{title} did not open")
    last = [None]

    def settled():
        now = rig.of_kind(title)
        if not now:
            return None
        place = describe(now[0])
        same = place == last[0]
        last[0] = place
        return now[0] if same else None

    return wait_until(settled, 5, 0.2) or found


def close_window(rig, w):
    rig.close_window(w["id"])
    if not wait_until(lambda: not rig.of_kind(w["name"]), 10):
        raise CellFailure(f"{w['name']} did not close on its close box")


def scaled(factor):
    """At QT_SCALE_FACTOR=`factor` the main window and each dialog lie inside the screen."""
    def scenario(folder, program, modsim):
        failures = []
        rig = Rig(folder, program, modsim, 2, env={"QT_SCALE_FACTOR": factor})
        with judging(rig, failures):
            main = start(rig)
            screen = screen_size(rig)
            rig.screenshot("main.png")
            for what in outside(main, screen):
                failures.append(f"main window {describe(main)}: {what}")
            try:
                rig.menu_opens(MENU_LIMIT)
            except CellFailure as e:
                failures.append(str(e))
            for title, keys, _ in WINDOWS:
                w = open_window(rig, title, keys)
                rig.screenshot(f"{title}.png")
                for what in outside(w, screen):
                    failures.append(f"{title} {describe(w)}: {what}")
                close_window(rig, w)
        return failures
    return scenario


def unscaled(folder, program, modsim):
    """At scale 1 every window that fits stays where it was designed: each dialog at its designed
    top-left, the main window centred."""
    failures = []
    rig = Rig(folder, program, modsim, 2)
    with judging(rig, failures):
        main = start(rig)
        width, height = screen_size(rig)
        centre = (main["x"] + main["width"] // 2, main["y"] + main["height"] // 2)
        if abs(centre[0] - width // 2) > 1 or abs(centre[1] - height // 2) > 1:
            failures.append(f"main window {describe(main)} is not centred on the {width}x{height} screen")
        for title, keys, designed in WINDOWS:
            w = open_window(rig, title, keys)
            if designed and (w["x"], w["y"]) != (round(designed[0] / TWIPS), round(designed[1] / TWIPS)):
                failures.append(f"{title} {describe(w)} is not at its designed place "
                                f"{round(designed[0] / TWIPS)},{round(designed[1] / TWIPS)}")
            for what in outside(w, (width, height)):
                failures.append(f"{title} {describe(w)}: {what}")
            close_window(rig, w)
    return failures


SCENARIOS = {
    "scale-2": scaled("2"),
    "scale-1.5": scaled("1.5"),
    "scale-1": unscaled,
}
