"""Past runs from outside: a log that a real run of the program wrote opens in a chart window of its own,
from "Programm" -> "Verlauf öffnen…" through the file dialog and from the command line; two logs join
into one; a large file read while refreshing at 1 s loses no cycle. Judged by the windows' titles, the
hover's read-out as the chart's "Ablesung kopieren" (Ctrl+C) puts it on the clipboard, the transcript's
cycles and the files."""

import math
import os
import re
import time

from outside.log import Boxes, accounted_cycles, end_program, wait_cycles
from outside.settingsfile import end_process, start_another
from rig import CellFailure, Rig, judging, wait_until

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


def readings(rig, window, places=None):
    """Moves the pointer across the upper middle of the chart window from left to right; at each place
    the read-out is copied with Ctrl+C and read from the clipboard. Returns {sample: (approx, time,
    texts)}; `places`, when given, gets the (x, y) in the window where each sample was first read out
    (the read-out keeps the last sample once the pointer has left the plot)."""
    w = [x for x in rig.windows() if x["id"] == window["id"]][0]
    seen = {}
    bad = []
    y = w["height"] // 3
    for x in range(4, w["width"] - 4, 8):
        rig._run("xdotool", "mousemove", "--window", str(window["id"]), str(x), str(y))
        rig.keys(window["id"], "ctrl+c")
        line = clipboard(rig).split("\n")[0]
        if not line:
            continue
        m = READING.match(line)
        if not m:
            bad.append(line)
            continue
        seen[int(m.group(1))] = (m.group(2), m.group(3), [m.group(4), m.group(5), m.group(6)])
        if places is not None:
            places.setdefault(int(m.group(1)), (x, y))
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


def figure(value, decimals):
    """A figure as the measurement shows it: rounded half away from zero, a decimal comma."""
    scaled = value * 10 ** decimals
    rounded = math.copysign(math.floor(abs(scaled) + 0.5), scaled) / 10 ** decimals
    return f"{rounded + 0.0:.{decimals}f}".replace(".", ",")


def measure(rig, window, places, rows, interval, failures):
    """Clicks on the first and the last sample set cursors A and B; the copied table has, per curve, the
    change, the rate, the lowest, highest and mean value of the rows between them."""
    last = len(rows) - 1
    for sample in (0, last):
        rig.click(window["id"], *places[sample])
        # Two clicks further apart than a double-click.
        time.sleep(0.6)
    rig.keys(window["id"], "ctrl+c")
    lines = clipboard(rig).split("\n")
    heading = f"Von A (Messung 0) bis B (Messung {last}): \u2248"
    if len(lines) < 6 or not lines[1].startswith(heading):
        failures.append(f"two clicks gave no measurement from sample 0 to {last}: {lines}")
        return
    seconds = last * interval
    for series, name in enumerate(("Raum", "Brenner", "Speicher")):
        values = [float(row[series].replace(",", ".")) for row in rows]
        change = values[-1] - values[0]
        want = "\t".join([name, figure(change, 1), figure(change * 60 / seconds, 2), figure(min(values), 1),
                          figure(max(values), 1), figure(sum(values) / len(values), 1)])
        if lines[3 + series] != want:
            failures.append(f"the measurement reads {lines[3 + series]!r}, the rows give {want!r}")


def past_window(rig, title):
    window = rig.wait_window(title, WINDOW_BOUND)
    if not window:
        shown = ", ".join(sorted({w["kind"] for w in rig.windows()})) or "nothing"
        raise CellFailure(f"no window titled {title!r} appeared (on screen: {shown})")
    return window


def open_from_menu(rig, path, failures):
    """"Programm" -> "Verlauf öffnen…", the path typed into the file dialog, Return."""
    rig.keys(rig.main, "alt+p", "v")
    dialog = rig.wait_window("Verlauf \u00f6ffnen", WINDOW_BOUND)
    if not dialog:
        raise CellFailure('"Verlauf öffnen…" showed no file dialog')
    if not rig.of_kind("Temperaturverlauf"):
        failures.append('"Verlauf öffnen…" did not show the chart "Temperaturverlauf"')
    rig._run("xdotool", "windowfocus", str(dialog["id"]), "type", "--delay", "20", path)
    rig.keys(dialog["id"], "Return")


def run_cell(rig, body):
    """Starts `rig`, runs body(rig, failures) and stops the rig on every path; returns the failures."""
    failures = []
    with judging(rig, failures):
        rig.start()
        body(rig, failures)
    return failures


def recorded(folder, program, modsim, runs=1):
    """The logs of `runs` recording runs, a second apart so that each log has a name of its own."""
    logs = {}
    for n in range(runs):
        if n > 0:
            time.sleep(1.1)
        logs.update(record(folder, program, modsim))
    return logs


def on_recorded(runs, cell):
    """A scenario that first records the logs of `runs` runs, then runs cell(folder, program, modsim, logs)."""
    def scenario(folder, program, modsim):
        try:
            logs = recorded(folder, program, modsim, runs)
        except CellFailure as e:
            return [f"recording: {e}"]
        return cell(folder, program, modsim, logs)
    return scenario


def from_menu(folder, program, modsim, logs):
    """"Programm" -> "Verlauf öffnen…" opens the chart and the file dialog; the path typed there opens the
    log in a window titled with its name, whose hover reads every row as the row has it."""
    name = next(iter(logs))

    def body(rig, failures):
        open_from_menu(rig, os.path.join(rig.bin, name), failures)
        judge_readings(readings(rig, past_window(rig, name)), rows_of(logs), failures)

    return run_cell(Rig(folder, program, modsim, 1, before_program=lay_logs(logs)), body)


def from_command_line(folder, program, modsim, logs):
    """`vemro-control FILE` opens the log in its window once the main window is there; two clicks on it
    measure between its first and last row."""
    name = next(iter(logs))

    def body(rig, failures):
        window = past_window(rig, name)
        places = {}
        judge_readings(readings(rig, window, places), rows_of(logs), failures)
        if len(places) == len(rows_of(logs)):
            measure(rig, window, places, rows_of(logs), 1, failures)
        if rig.of_kind("Temperaturverlauf"):
            failures.append("opening from the command line showed the live chart too")

    path = os.path.join(folder, "bin", name)
    return run_cell(Rig(folder, program, modsim, 1, before_program=lay_logs(logs), args=[path]), body)


def join_two(folder, program, modsim, logs):
    """Two logs of two runs, named on the command line in the reverse order, open as one run in the order
    of their names' times, the second's rows after the first's."""
    names = sorted(logs, key=started)

    def body(rig, failures):
        seen = readings(rig, past_window(rig, ", ".join(names)))
        judge_readings(seen, rows_of(logs), failures)
        first = len(rows_of({names[0]: logs[names[0]]}))
        stamp = lambda sample: time.strptime(seen[sample][1], "%d.%m.%Y %H:%M:%S")  # noqa: E731
        if first in seen and first - 1 in seen and stamp(first) <= stamp(first - 1):
            failures.append(f"the second log's first row ({seen[first][1]}) is not after the first's last "
                            f"({seen[first - 1][1]})")

    args = [os.path.join(folder, "bin", n) for n in reversed(names)]
    return run_cell(Rig(folder, program, modsim, 1, before_program=lay_logs(logs), args=args), body)


def handed_over(folder, program, modsim, logs):
    """`vemro-control FILE` while the program runs on the same settings file, started in another folder
    with the file's name alone: the running program opens the log in its window, and the second start
    ends at once without a message."""
    name = next(iter(logs))

    def body(rig, failures):
        another = start_another(rig, [name], cwd=rig.bin)
        try:
            if wait_until(lambda: another.poll() is not None, WINDOW_BOUND) is None:
                raise CellFailure(f"the second start still runs {WINDOW_BOUND} s later")
            if another.returncode != 0:
                failures.append(f"the second start ended with {another.returncode}")
        finally:
            end_process(another)
        judge_readings(readings(rig, past_window(rig, name)), rows_of(logs), failures)
        if rig.of_kind("box"):
            failures.append("a message box came with the hand-over")
        if not rig.alive():
            raise CellFailure("the first program ended")

    return run_cell(Rig(folder, program, modsim, 1, before_program=lay_logs(logs)), body)


def handed_over_during_splash(folder, program, modsim, logs):
    """`vemro-control FILE` started while the running program still shows its splash window: the file
    waits for the main window and opens there; the second start ends at once without a message."""
    name = next(iter(logs))

    def body(rig, failures):
        if not wait_until(rig.windows, WINDOW_BOUND, 0.02):
            raise CellFailure("the splash window did not appear")
        # Where the main window is there already, the hand-over is the ordinary one: still judged.
        early = not rig._find_main()
        another = start_another(rig, [os.path.join(rig.bin, name)])
        try:
            if wait_until(lambda: another.poll() is not None, WINDOW_BOUND) is None:
                raise CellFailure(f"the second start still runs {WINDOW_BOUND} s later "
                                  f"({'during' if early else 'after'} the splash window)")
            if another.returncode != 0:
                failures.append(f"the second start ended with {another.returncode}")
        finally:
            end_process(another)
        judge_readings(readings(rig, past_window(rig, name)), rows_of(logs), failures)
        if not rig.alive():
            raise CellFailure("the first program ended")

    return run_cell(Rig(folder, program, modsim, 1, before_program=lay_logs(logs), wait_main=False), body)


# About 60 MB: a read that lasts several polling cycles.
BIG_ROWS = 4_000_000
BIG_NAME = "Aufzeichnung.csv"  # no TempLog_ name: its rows go by its time, and they are no log rows of the run


def open_while_refreshing(folder, program, modsim):
    """While refreshing at 1 s with logging on, a large file is opened through the menu's file dialog and
    read; every completed cycle still has its row in the log."""
    row = "20,5;61,2;45,0\r\n".encode("cp1252")
    big = {BIG_NAME: b"Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n" + row * BIG_ROWS}

    def body(rig, failures):
        boxes = Boxes(rig)
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(rig.refreshing, 5):
            raise CellFailure("refreshing did not switch on")
        wait_cycles(rig, boxes, 2)
        open_from_menu(rig, os.path.join(rig.bin, BIG_NAME), failures)
        past_window(rig, BIG_NAME)
        wait_cycles(rig, boxes, 3)
        quit_asked, _ = end_program(rig, boxes)
        on_disk = len(rig.log_rows())
        allowed, cycles = accounted_cycles(rig, quit_asked)
        if on_disk not in allowed:
            failures.append(f"{on_disk} rows in the log, {cycles} cycles completed in the transcript")

    return run_cell(Rig(folder, program, modsim, 1, before_program=lay_logs(big)), body)


SCENARIOS = {
    "from_menu": on_recorded(1, from_menu),
    "from_command_line": on_recorded(1, from_command_line),
    "join_two": on_recorded(2, join_two),
    "handed_over": on_recorded(1, handed_over),
    "handed_over_during_splash": on_recorded(1, handed_over_during_splash),
    "open_while_refreshing": open_while_refreshing,
}
