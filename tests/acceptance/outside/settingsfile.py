"""The settings file from outside: one that is no plain file (a FIFO before the start and swapped in while
the program runs, a link to /dev/zero), a second start on the same file, a first program killed with
SIGKILL, and the settings dialog reading "Schnittstellen" anew at each opening."""

import os
import re
import signal
import stat
import subprocess

from rig import TWIPS, CellFailure, Rig, wait_until

INTERVAL = 2
SAVE_FAILED = "Die Einstellungen konnten nicht gespeichert werden."
# Long enough for any start on a loaded machine; a program that blocks never gets there.
START_LIMIT = 30
END_LIMIT = 20


def clipboard(rig, selection):
    """The text of an X selection ("clipboard" or "primary") as its owner gives it; empty when none."""
    out = subprocess.run(["xclip", "-o", "-selection", selection], env=rig.env, capture_output=True,
                         timeout=10)
    return out.stdout.decode("utf-8", "replace") if out.returncode == 0 else ""


def ink(rig, window, top=0, bottom=None, left=0):
    """The box (x0, y0, x1, y1) around the dark pixels of `window` in the given band; None when none."""
    out = rig._run("import", "-window", str(window), "-depth", "8", "txt:-").stdout
    xs, ys = [], []
    for m in re.finditer(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", out, re.M):
        x, y = int(m.group(1)), int(m.group(2))
        if y < top or (bottom is not None and y >= bottom) or x < left:
            continue
        if max(int(m.group(3)), int(m.group(4)), int(m.group(5))) < 90:
            xs.append(x)
            ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def selected_text(rig, window, area, right):
    """The text within `area` (x0, y0, x1, y1 of its ink), selected with the mouse from its first
    character to past its last, at `right` of the window, as the X primary selection gives it."""
    x0, y0, x1, y1 = area
    before = clipboard(rig, "primary")
    rig._run("xdotool", "mousemove", "--window", str(window), str(x0 + 1), str(y0 + 2), "mousedown", "1",
             "mousemove", "--window", str(window), str(x1), str(y1), "mousemove", "--window", str(window),
             str(max(x1 + 3, right)), str(y1), "mouseup", "1")
    return changed(lambda: clipboard(rig, "primary"), before)


def changed(read, before):
    """What `read` gives once it differs from `before` (a selection's new owner may answer late)."""
    return wait_until(lambda: (lambda t: t if t and t != before else None)(read()), 5) or ""


def box_text(rig, box, icon=True):
    """The text of a message box: right of its icon, above its buttons. The click into the text takes
    the focus from the button: the box is answered with Escape afterwards."""
    size = next(((w["width"], w["height"]) for w in rig.windows() if w["id"] == box), (0, 0))
    area = ink(rig, box, bottom=size[1] - 45, left=48 if icon else 0)
    return selected_text(rig, box, area, size[0] - 2) if area else ""


def new_boxes(rig, known):
    return [b for b in rig.of_kind("box") if b["id"] not in known]


def quit_yes(rig, failures, expect_warning):
    """Beenden, Ja; the warning of a refused save is read and answered. Failures go to `failures`."""
    rig.keys(rig.main, "alt+p")
    if not wait_until(lambda: rig.of_kind("menu"), 5):
        raise CellFailure("the Programm menu did not open")
    rig.keys(rig.main, "b")
    question = rig.wait_window("box", 10)
    if not question:
        raise CellFailure('"Wirklich beenden" did not appear')
    rig.keys(question["id"], "space")
    seen = {question["id"]}
    # The program ends, or shows the warning first: whichever comes.
    outcome = wait_until(lambda: "ended" if not rig.alive() else new_boxes(rig, seen), END_LIMIT)
    if not outcome:
        rig.screenshot("after-ja.png")
        failures.append(f'still running {END_LIMIT} s after "Ja", without a message')
        return
    if outcome == "ended":
        if expect_warning:
            failures.append('ended after "Ja" without the warning that the settings could not be saved')
        return
    warning = outcome[0]
    text = box_text(rig, warning["id"])
    if not expect_warning:
        failures.append(f'a message after "Ja": {text!r}')
    elif SAVE_FAILED not in text or rig.settings_path not in text:
        failures.append(f"the warning after \"Ja\" does not say the save failed, with the file: {text!r}")
    rig.keys(warning["id"], "Escape")
    if not wait_until(lambda: not rig.alive(), END_LIMIT):
        rig.screenshot("after-warning.png")
        failures.append(f"still running {END_LIMIT} s after the warning was answered")


def make_fifo(rig):
    os.remove(rig.settings_path)
    os.mkfifo(rig.settings_path)


def still_fifo(rig, failures):
    if not stat.S_ISFIFO(os.lstat(rig.settings_path).st_mode):
        failures.append("the FIFO at the settings file's place was replaced")


def field_text(rig, window, *keys):
    """The text of the field that `keys` move the focus to, copied with Ctrl+A, Ctrl+C."""
    before = clipboard(rig, "clipboard")
    rig.keys(window, *keys, "ctrl+a", "ctrl+c")
    return changed(lambda: clipboard(rig, "clipboard"), before)


def fifo_before_start(folder, program, modsim):
    """A FIFO as the settings file before the start: the program starts with its defaults (the interval
    0) and Beenden, Ja ends it with the warning; the FIFO stays."""
    failures = []
    rig = Rig(folder, program, modsim, INTERVAL, before_program=make_fifo)
    try:
        rig.start()
        # The defaults: the interval is 0, not the 2 the file held before it became a FIFO.
        dialog = open_settings(rig)
        interval = field_text(rig, dialog["id"], "Tab")
        if interval != "0":
            failures.append(f"the settings dialog shows the interval {interval!r} instead of the default 0")
        rig.keys(dialog["id"], "Escape")
        if not wait_until(lambda: not rig.of_kind("Einstellungen"), 5):
            raise CellFailure("Einstellungen did not close on Escape")
        quit_yes(rig, failures, expect_warning=True)
        still_fifo(rig, failures)
    finally:
        rig.stop()
    return failures


def fifo_while_running(folder, program, modsim):
    """The settings file replaced by a FIFO while the program runs: Beenden, Ja shows the warning and ends."""
    failures = []
    rig = Rig(folder, program, modsim, INTERVAL)
    try:
        rig.start()
        make_fifo(rig)
        quit_yes(rig, failures, expect_warning=True)
        still_fifo(rig, failures)
    finally:
        rig.stop()
    return failures


def link_to_dev_zero(folder, program, modsim):
    """A settings file that links to /dev/zero: no crash, the main window appears; the save is refused."""
    failures = []

    def link(rig):
        os.remove(rig.settings_path)
        os.symlink("/dev/zero", rig.settings_path)

    rig = Rig(folder, program, modsim, INTERVAL, before_program=link)
    try:
        try:
            rig.start()
        except CellFailure as failure:
            out = open(os.path.join(folder, "program.out"), errors="replace").read()[-400:]
            code = rig.proc.poll()
            raise CellFailure(f"{failure} (exit status {code}; output: {out!r})")
        quit_yes(rig, failures, expect_warning=True)
        if os.readlink(rig.settings_path) != "/dev/zero":
            failures.append("the link to /dev/zero was replaced")
    finally:
        rig.stop()
    return failures


def start_another(rig, args=(), cwd=None):
    """Starts the same program once more, in the same folder unless `cwd` names another, as a second click
    on its icon does (with `args`, as "Open with" does)."""
    return subprocess.Popen([os.path.join(rig.bin, "vemro-control"), *args], cwd=cwd or rig.folder, env=rig.env,
                            stdout=open(os.path.join(rig.folder, "another.out"), "w"), stderr=subprocess.STDOUT,
                            start_new_session=True)


def end_process(proc):
    if proc and proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def main_windows(rig):
    return [w for w in rig.windows() if w["name"] == "Vemro Control" and w["width"] > 800]


def second_instance(folder, program, modsim):
    """A second start on the same settings file says so in a German box naming the file and ends; the
    first program runs on, polling, and its main window stays the only one."""
    failures = []
    rig = Rig(folder, program, modsim, INTERVAL)
    another = None
    try:
        rig.start()
        another = start_another(rig)
        box = rig.wait_window("box", START_LIMIT)
        if not box:
            rig.screenshot("no-box.png")
            windows = len(main_windows(rig))
            raise CellFailure(f"the second start showed no message ({windows} main window(s) on screen, "
                              f"second program {'running' if another.poll() is None else 'ended'})")
        text = box_text(rig, box["id"])
        if "Vemro Control läuft bereits" not in text or rig.settings_path not in text:
            failures.append(f"the second start's message does not say that the program runs with this file: "
                            f"{text!r}")
        if len(main_windows(rig)) != 1:
            failures.append("a second main window appeared")
        rig.keys(box["id"], "Escape")
        if wait_until(lambda: another.poll() is not None, END_LIMIT) is None:
            failures.append(f"the second program still runs {END_LIMIT} s after its message was answered")
        if not rig.alive():
            raise CellFailure("the first program ended")
        # The first one still works: it answers its menu and polls once refreshing is on.
        rig.menu_opens(5)
        start_at = len(rig.transcript.read())
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(lambda: rig.transcript.read() and rig.transcript.completed_cycles(start_at), 30):
            failures.append("the first program did not poll after the second start")
    finally:
        end_process(another)
        rig.stop()
    return failures


def after_sigkill(folder, program, modsim):
    """A first program killed with SIGKILL leaves no lock held: the next start shows its main window."""
    failures = []
    rig = Rig(folder, program, modsim, INTERVAL)
    another = None
    try:
        rig.start()
        os.killpg(rig.proc.pid, signal.SIGKILL)
        rig.proc.wait()
        if not wait_until(lambda: not main_windows(rig), 10):
            raise CellFailure("the killed program's window stayed")
        another = start_another(rig)
        if not wait_until(lambda: main_windows(rig) or another.poll() is not None, START_LIMIT):
            rig.screenshot("restart.png")
            boxes = [b for b in rig.of_kind("box") if b["height"] < 200]
            failures.append("no main window after the restart" +
                            (f", but a message: {box_text(rig, boxes[0]['id'])!r}" if boxes else ""))
        elif another.poll() is not None:
            out = open(os.path.join(folder, "another.out"), errors="replace").read()[-300:]
            failures.append(f"the restart ended at once with status {another.returncode}: {out!r}")
    finally:
        end_process(another)
        rig.stop()
    return failures


def no_devices(rig):
    """Every COM number without a device: the settings dialog finds nothing and says where to add one."""
    text = open(rig.settings_path, "rb").read().decode("cp1252")
    lines = [line for line in text.split("\r\n") if line and not re.match(r"COM\d+=", line)]
    at = lines.index("[Schnittstellen]") + 1
    lines[at:at] = [f"COM{n}=" for n in range(1, 17)]
    rig.settings_before = "".join(line + "\r\n" for line in lines).encode("cp1252")
    with open(rig.settings_path, "wb") as f:
        f.write(rig.settings_before)


def open_settings(rig):
    rig.keys(rig.main, "alt+e")
    dialog = rig.wait_window("Einstellungen", 15)
    if not dialog:
        raise CellFailure("Einstellungen did not open")
    return dialog


def settings_dialog_rereads(folder, program, modsim):
    """The note of a dialog that finds no port names the settings file by its path; a device entered in
    the file while the program runs is there at the next opening: COM7 is taken, and polled."""
    failures = []
    rig = Rig(folder, program, modsim, INTERVAL, before_program=no_devices)
    try:
        rig.start()
        dialog = open_settings(rig)
        # The note below the buttons (3840 twips down), selected with the mouse as a user would.
        w = dialog["id"]
        area = ink(rig, w, top=3840 // TWIPS)
        note = selected_text(rig, w, area, dialog["width"] - 2) if area else ""
        if "Keine serielle Schnittstelle gefunden" not in note or rig.settings_path not in note:
            rig.screenshot("note.png")
            failures.append(f"the note does not name the settings file's path: {note!r}")
        rig.keys(w, "Escape")
        if not wait_until(lambda: not rig.of_kind("Einstellungen"), 5):
            raise CellFailure("Einstellungen did not close on Escape")

        data = open(rig.settings_path, "rb").read().replace(b"COM7=\r\n", b"COM7=ttyVEMRO\r\n")
        with open(rig.settings_path, "wb") as f:
            f.write(data)
        dialog = open_settings(rig)
        w = dialog["id"]
        rig.keys(w, "ctrl+a", "C", "O", "M", "7", "Tab", "ctrl+a", "2", "Tab", "Tab", "space")
        if not wait_until(lambda: not rig.of_kind("Einstellungen"), 5):
            boxes = rig.of_kind("box")
            text = box_text(rig, boxes[0]["id"], icon=False) if boxes else ""
            rig.screenshot("refused.png")
            raise CellFailure(f"Einstellungen refused COM7 entered in the file while running: {text!r}")
        start_at = len(rig.transcript.read())
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(lambda: rig.transcript.read() and rig.transcript.completed_cycles(start_at), 30):
            failures.append("no polling cycle through COM7")
        quit_yes(rig, failures, expect_warning=False)
        saved = open(rig.settings_path, "rb").read()
        if b"COMPort=7\r\n" not in saved or b"COM7=ttyVEMRO\r\n" not in saved:
            failures.append("the saved settings lack COMPort=7 or the entry added while running")
    finally:
        rig.stop()
    return failures


def reported(scenario):
    """The scenario with a check that stopped it reported as its failure."""
    def run(folder, program, modsim):
        try:
            return scenario(folder, program, modsim)
        except CellFailure as failure:
            return [str(failure)]
    return run


SCENARIOS = {name: reported(scenario) for name, scenario in {
    "fifo_before_start": fifo_before_start,
    "fifo_while_running": fifo_while_running,
    "link_to_dev_zero": link_to_dev_zero,
    "second_instance": second_instance,
    "after_sigkill": after_sigkill,
    "settings_dialog_rereads": settings_dialog_rereads,
}.items()}
