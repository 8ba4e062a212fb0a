"""The simulated plant inside the program, from outside: with the seed settings, choosing its COM
number in "Einstellungen" and switching refreshing on shows values at once, with no other step; a
"Schnittstellen" entry that names nothing usable takes the path of a port that does not open. Judged by
the screen, the log and the external simulator's transcript, which must hear nothing."""

import os
import re
import time

from outside.settingsfile import box_text
from rig import LOG_ROW, TWIPS, CellFailure, Rig, judging, wait_until

SEEDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "config")
INSTALL_SEED = os.path.join(SEEDS, "Einstellungen.install.ini")
PORT_FAILED = "COMPort konnte nicht ge\u00f6ffnet werden."
INTERVAL = 2
# Liveness, not speed: how long a few cycles may take on a loaded machine.
CYCLE_BOUND = 40
# The main window's value labels with dark text (panel + label, in twips): the tank's and the room's.
VALUE_LABELS = {"lbl_tempkessel": (5040 + 1080, 2280 + 600, 495, 255),
                "lbl_tempraum": (9240 + 1440, 960 + 720, 1215, 255)}


def simulation_port(path):
    """The COM number the seed file at `path` maps to the simulation."""
    for line in open(path, encoding="cp1252").read().splitlines():
        m = re.match(r"^COM(\d+)=simulation(:.*)?$", line.strip())
        if m:
            return m.group(1)
    raise CellFailure(f"{path} maps no COM number to the simulation")


def choose_port(rig, number):
    """"Einstellungen": the port typed into the list's field, then Tab to OK and Space."""
    rig.keys(rig.main, "alt+e")
    dialog = rig.wait_window("Einstellungen", 20)
    if not dialog:
        raise CellFailure("Einstellungen did not open")
    rig.keys(dialog["id"], "ctrl+a", *("COM" + number))
    rig.keys(dialog["id"], "Tab", "Tab", "Tab", "space")
    if not wait_until(lambda: not rig.of_kind("Einstellungen"), 10):
        raise CellFailure("Einstellungen did not close on Space on OK")


def dark_pixels(rig, area):
    """How many pixels of the label at `area` (twips in the client area) are dark: its text."""
    left, top, width, height = area
    y = rig.menubar_height() + top // TWIPS
    out = rig._run("import", "-window", str(rig.main), "-crop", f"{width // TWIPS}x{height // TWIPS}+"
                   f"{left // TWIPS}+{y}", "-depth", "8", "txt:-").stdout
    return sum(1 for m in re.finditer(r"^\d+,\d+: \((\d+),(\d+),(\d+)", out, re.M)
               if max(int(m.group(1)), int(m.group(2)), int(m.group(3))) < 90)


def heard(rig):
    rig.transcript.read()
    return [e for e in rig.transcript.events if e[1] == "RX"]


def shows_values(folder, program, modsim, seed):
    """The program on the seed `seed` (None: the rig's, run.sh's with logging on), the simulation's COM
    number chosen, refreshing switched on: values on the screen (and in the log when it is on), none
    of them from the external simulator."""
    def lay(rig):
        if seed:
            data = open(seed, encoding="cp1252").read().splitlines()
            rig.settings_before = "".join(line + "\r\n" for line in data).encode("cp1252")
            with open(rig.settings_path, "wb") as f:
                f.write(rig.settings_before)

    failures = []
    rig = Rig(folder, program, modsim, INTERVAL, before_program=lay)
    with judging(rig, failures):
        rig.start()
        port = simulation_port(rig.settings_path)
        before = {name: dark_pixels(rig, area) for name, area in VALUE_LABELS.items()}
        if any(before.values()):
            failures.append(f"value labels show text before any cycle: {before}")
        choose_port(rig, port)
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(rig.refreshing, 10):
            raise CellFailure("refreshing did not switch on")
        shown = wait_until(lambda: all(dark_pixels(rig, a) > 0 for a in VALUE_LABELS.values()), CYCLE_BOUND)
        rig.screenshot("values.png")
        if not shown:
            failures.append(f"no values on the screen within {CYCLE_BOUND} s of switching refreshing on")
        if not seed:
            # The heater runs from the start, thirty times faster: the rows change within a few cycles.
            rows = wait_until(lambda: (lambda r: r if len(set(r)) >= 2 else None)(rig.log_rows()), CYCLE_BOUND)
            if not rows:
                failures.append(f"the log holds no two different rows within {CYCLE_BOUND} s: {rig.log_rows()}")
            elif not all(LOG_ROW.match(r) for r in rows):
                failures.append(f"the log holds rows that are no values: {rows}")
        if rig.of_kind("box"):
            failures.append("a message box came up")
        if not rig.refreshing():
            failures.append("refreshing went off")
        if heard(rig):
            failures.append(f"the external simulator was asked: {heard(rig)[:3]}")
        rig.menu_opens(1.5)
    return failures


def first_start(folder, program, modsim):
    return shows_values(folder, program, modsim, None)


def first_start_installed(folder, program, modsim):
    return shows_values(folder, program, modsim, INSTALL_SEED)


def bad_entry(folder, program, modsim):
    """COM15 maps to "tcp:" without a port: after choosing it, refreshing is refused with the message
    of a port that does not open, and the program goes on taking input."""
    def lay(rig):
        rig.settings_before += b"COM15=tcp:\r\n"
        with open(rig.settings_path, "wb") as f:
            f.write(rig.settings_before)

    failures = []
    rig = Rig(folder, program, modsim, INTERVAL, before_program=lay)
    with judging(rig, failures):
        rig.start()
        choose_port(rig, "15")
        rig.keys(rig.main, "alt+h", "a")
        box = rig.wait_window("box", CYCLE_BOUND)
        if not box:
            failures.append(f"no message within {CYCLE_BOUND} s of switching refreshing on")
        else:
            text = box_text(rig, box["id"])
            if PORT_FAILED not in text:
                failures.append(f"the message is not {PORT_FAILED!r}: {text!r}")
            rig.keys(box["id"], "Escape")
            wait_until(lambda: not rig.of_kind("box"), 10)
        time.sleep(INTERVAL)
        if rig.refreshing():
            failures.append("refreshing stayed on")
        rig.menu_opens(1.5)
    return failures


SCENARIOS = {"first_start": first_start, "first_start_installed": first_start_installed, "bad_entry": bad_entry}
