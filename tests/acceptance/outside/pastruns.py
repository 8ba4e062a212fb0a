"""Past runs from outside: a log that a real run of the program wrote opens in a chart window of its own,
from "Programm" -> "Verlauf öffnen…" through the file dialog and from the command line; two logs join
into one; a large file read while refreshing at 1 s loses no cycle. Judged by the windows' titles, the
hover's read-out as the chart's "Ablesung kopieren" (Ctrl+C) puts it on the clipboard, the transcript's
cycles and the files."""

import os
import re
import time

from outside.log import Boxes, accounted_cycles, end_program, wait_cycles
from rig import CellFailure, Rig, wait_until

CYCLE_BOUND = 20       # liveness, not speed: how long a cycle at interval 1 may take on a loaded machine
WINDOW_BOUND = 60      # how long a window may take to appear on a loaded machine
ROWS = 4               # rows each recorded log gets
READING = re.compile(r"^Messung (\d+) \u00b7 (\u2248?)(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d) \u00b7 Raum: ([^\u00b7]*) "
                     r"\u00b7 Brenner: ([^\u00b7]*) \u00b7 Speicher: (.*)$")


def record(folder, program, modsim):
    """Runs the program at interval 1 with logging on until its log holds ROWS rows and ends it the
    user's way; returns {name: bytes} of the log it wrote."""
    rig = Rig(folder, program, modsim, 1)
    try:
        rig.start()
        boxes = Boxes(rig)
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(rig.refreshing, 5):
            raise CellFailure("refreshing did not switch on")
        if not wait_until(lambda: len(rig.log_rows()) >= ROWS, CYCLE_BOUND * ROWS):
            raise CellFailure(f"the log did not reach {ROWS} rows")
        end_program(rig, boxes)
        logs = {}
        for name in sorted(os.listdir(rig.bin)):
            if name.startswith("TempLog_") and name.endswith(".csv"):
                logs[name] = open(os.path.join(rig.bin, name), "rb").read()
        if len(logs) != 1:
            raise CellFailure(f"the recording run wrote {len(logs)} logs, 1 expected")
        return logs
    except CellFailure:
        rig.screenshot("record-failed.png")
        raise
    finally:
        rig.stop()


def lay_logs(logs):
    """A before_program that puts the recorded logs beside the program."""
    def lay(rig):
        for name, data in logs.items():
            with open(os.path.join(rig.bin, name), "wb") as f:
                f.write(data)
    return lay


def started(name):
    """The start time in a log's name TempLog_D.M.Y_h_m_s.csv, as a tuple that sorts by time."""
    day, month, year, hour, minute, second = (int(n) for n in re.findall(r"\d+", name)[:6])
    return (year, month, day, hour, minute, second)


def rows_of(logs):
    """The rows of the logs in the order of their names' times, each split into its three texts."""
    rows = []
    for name in sorted(logs, key=started):
        lines = logs[name].decode("cp1252").split("\r\n")[1:-1]
        rows += [line.split(";") for line in lines]
    return rows


def clipboard(rig):
    return rig._run("xclip", "-o", "-selection", "clipboard").stdout


def readings(rig, window):
    """Moves the pointer across the middle of the chart window from left to right; at each place the
    read-out is copied with Ctrl+C and read from the clipboard. Returns {sample: (approx, time, texts)}."""
    w = [x for x in rig.windows() if x["id"] == window["id"]][0]
    seen = {}
    bad = []
    for x in range(4, w["width"] - 4, 8):
        rig._run("xdotool", "mousemove", "--window", str(window["id"]), str(x), str(w["height"] // 3))
        rig.keys(window["id"], "ctrl+c")
        line = clipboard(rig).split("\n")[0]
        if not line:
            continue
        m = READING.match(line)
        if not m:
            bad.append(line)
            continue
        seen[int(m.group(1))] = (m.group(2), m.group(3), [m.group(4), m.group(5), m.group(6)])
    if bad:
        raise CellFailure(f"read-outs not of the hover's form: {bad[:3]}")
    return seen


def judge_readings(seen, rows, failures):
    """Every row was read out, with its values as the row has them."""
    if sorted(seen) != list(range(len(rows))):
        failures.append(f"the hover read samples {sorted(seen)}, the logs have {len(rows)} rows")
    for sample, (approx, _, texts) in sorted(seen.items()):
        if sample < len(rows) and texts != rows[sample]:
            failures.append(f"sample {sample} read {texts}, its row holds {rows[sample]}")
        if approx != "\u2248":
            failures.append(f"sample {sample}'s time is not marked as reckoned (\u2248)")


def past_window(rig, title):
    window = rig.wait_window(title, WINDOW_BOUND)
    if not window:
        shown = ", ".join(sorted({w["kind"] for w in rig.windows()})) or "nothing"
        raise CellFailure(f"no window titled {title!r} appeared (on screen: {shown})")
    return window


def from_menu(folder, program, modsim):
    """"Programm" -> "Verlauf öffnen…" opens the chart and the file dialog; the path typed there opens the
    log in a window titled with its name, whose hover reads every row as the row has it."""
    failures = []
    try:
        logs = record(folder, program, modsim)
    except CellFailure as e:
        return [f"recording: {e}"]
    name = next(iter(logs))
    rig = Rig(folder, program, modsim, 1, before_program=lay_logs(logs))
    try:
        rig.start()
        rig.keys(rig.main, "alt+p", "v")
        dialog = rig.wait_window("Verlauf \u00f6ffnen", WINDOW_BOUND)
        if not dialog:
            raise CellFailure('"Verlauf öffnen…" showed no file dialog')
        if not rig.of_kind("Temperaturverlauf"):
            failures.append('"Verlauf öffnen…" did not show the chart "Temperaturverlauf"')
        rig._run("xdotool", "windowfocus", str(dialog["id"]), "type", "--delay", "20", os.path.join(rig.bin, name))
        rig.keys(dialog["id"], "Return")
        window = past_window(rig, name)
        judge_readings(readings(rig, window), rows_of(logs), failures)
    except CellFailure as e:
        rig.screenshot("failed.png")
        failures.append(str(e))
    finally:
        rig.stop()
    return failures


def from_command_line(folder, program, modsim):
    """`vemro-control FILE` opens the log in its window once the main window is there."""
    failures = []
    try:
        logs = record(folder, program, modsim)
    except CellFailure as e:
        return [f"recording: {e}"]
    name = next(iter(logs))
    rig = Rig(folder, program, modsim, 1, before_program=lay_logs(logs), args=[os.path.join(folder, "bin", name)])
    try:
        rig.start()
        window = past_window(rig, name)
        judge_readings(readings(rig, window), rows_of(logs), failures)
        if rig.of_kind("Temperaturverlauf"):
            failures.append("opening from the command line showed the live chart too")
    except CellFailure as e:
        rig.screenshot("failed.png")
        failures.append(str(e))
    finally:
        rig.stop()
    return failures


def join_two(folder, program, modsim):
    """Two logs of two runs, named on the command line in the reverse order, open as one run in the order
    of their names' times, the second's rows after the first's."""
    failures = []
    try:
        logs = record(folder, program, modsim)
        # The next log is named by another second.
        time.sleep(1.1)
        logs.update(record(folder, program, modsim))
    except CellFailure as e:
        return [f"recording: {e}"]
    names = sorted(logs, key=started)
    args = [os.path.join(folder, "bin", n) for n in reversed(names)]
    rig = Rig(folder, program, modsim, 1, before_program=lay_logs(logs), args=args)
    try:
        rig.start()
        window = past_window(rig, ", ".join(names))
        seen = readings(rig, window)
        judge_readings(seen, rows_of(logs), failures)
        first = len(rows_of({names[0]: logs[names[0]]}))
        stamp = lambda sample: time.strptime(seen[sample][1], "%d.%m.%Y %H:%M:%S")  # noqa: E731
        if first in seen and first - 1 in seen and stamp(first) <= stamp(first - 1):
            failures.append(f"the second log's first row ({seen[first][1]}) is not after the first's last "
                            f"({seen[first - 1][1]})")
    except CellFailure as e:
        rig.screenshot("failed.png")
        failures.append(str(e))
    finally:
        rig.stop()
    return failures


# About 60 MB: a read that lasts several polling cycles.
BIG_ROWS = 4_000_000


def big_log():
    """A large log of this program's form, under a name that is no TempLog_ (its rows go by its time)."""
    row = "20,5;61,2;45,0\r\n".encode("cp1252")
    return b"Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n" + row * BIG_ROWS


def open_while_refreshing(folder, program, modsim):
    """While refreshing at 1 s with logging on, a large file is opened through the menu's file dialog and
    read; every completed cycle still has its row in the log."""
    failures = []
    big = "Aufzeichnung.csv"

    def lay(rig):
        with open(os.path.join(rig.bin, big), "wb") as f:
            f.write(big_log())

    rig = Rig(folder, program, modsim, 1, before_program=lay)
    try:
        rig.start()
        boxes = Boxes(rig)
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(rig.refreshing, 5):
            raise CellFailure("refreshing did not switch on")
        wait_cycles(rig, boxes, 2)
        rig.keys(rig.main, "alt+p", "v")
        dialog = rig.wait_window("Verlauf \u00f6ffnen", WINDOW_BOUND)
        if not dialog:
            raise CellFailure('"Verlauf öffnen…" showed no file dialog')
        rig._run("xdotool", "windowfocus", str(dialog["id"]), "type", "--delay", "20", os.path.join(rig.bin, big))
        rig.keys(dialog["id"], "Return")
        past_window(rig, big)
        wait_cycles(rig, boxes, 3)
        quit_asked, _ = end_program(rig, boxes)
        on_disk = len(rig.log_rows())
        allowed, cycles = accounted_cycles(rig, quit_asked)
        if on_disk not in allowed:
            failures.append(f"{on_disk} rows in the log, {cycles} cycles completed in the transcript")
    except CellFailure as e:
        rig.screenshot("failed.png")
        failures.append(str(e))
    finally:
        rig.stop()
    return failures


SCENARIOS = {
    "from_menu": from_menu,
    "from_command_line": from_command_line,
    "join_two": join_two,
    "open_while_refreshing": open_while_refreshing,
}
