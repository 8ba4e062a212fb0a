"""The temperature log from outside: a log file or its folder deleted while logging is reported once with
the write-failure message, and the rows go on in a new file, so that only the row written into the
deleted file is lost; a log folder typed in a UTF-8 editor is the folder it spells; a log that cannot
start says where and why on a second line. Judged by the boxes on screen, the transcript's cycles and
the files."""

import os
import shutil
import time

from rig import LOG_HEADER, LOG_ROW, CellFailure, Rig, judging, wait_until

ROWS_BEFORE = 3    # rows in the file when it is deleted
CYCLES_AFTER = 6   # cycles that complete after the deletion before the program is ended
CYCLE_TAIL = 0.3   # the program is still writing the row this long after the cycle's last answer left
# Liveness, not speed: how long a cycle at interval 1 may take on a loaded machine.
CYCLE_BOUND = 20
# Starts of the rig while the program finds no X server on its display (see display_lost).
DISPLAY_ATTEMPTS = 3


def start(folder, program, modsim, log_folder, make=True):
    """The program at interval 1 with logging on, its LogVerzeichnis set to the bytes `log_folder` (a
    folder it creates first when `make`); refreshing switched on."""
    def lay(rig):
        if make:
            os.makedirs(log_folder)
        rig.settings_before = rig.settings_before.replace(
            b"[Heizung]", b"LogVerzeichnis=" + os.fsencode(log_folder) + b"\r\n[Heizung]")
        with open(rig.settings_path, "wb") as f:
            f.write(rig.settings_before)

    for attempt in range(1, DISPLAY_ATTEMPTS + 1):
        rig = Rig(folder, program, modsim, 1, before_program=lay)
        try:
            rig.start()
            rig.keys(rig.main, "alt+h", "a")
            if not wait_until(rig.refreshing, 5):
                raise CellFailure("refreshing did not switch on")
            return rig
        except BaseException:
            rig.screenshot("failed.png")
            rig.stop()
            if attempt == DISPLAY_ATTEMPTS or not display_lost(folder):
                raise
            print(f"{folder}: the program found no X server on the display Xvfb gave; starting again", flush=True)


def display_lost(folder):
    """The program could not reach the display that Xvfb reported: a fault of the machine's X servers
    starting at the same moment, not of the program."""
    try:
        return "could not connect to display" in open(os.path.join(folder, "program.out")).read()
    except OSError:
        return False


def rows_in(folder):
    """The rows of every log file in `folder`, each checked whole; the header lines left out."""
    rows = []
    for name in log_files(folder):
        rows += rows_of(open(os.path.join(folder, name), "rb").read(), name)
    return rows


def rows_of(data, name):
    text = data.decode("cp1252")
    if text and not text.endswith("\r\n"):
        raise CellFailure(f"{name} ends in a cut row: {text[-40:]!r}")
    lines = text.split("\r\n")[:-1]
    if not lines or lines[0] != LOG_HEADER:
        raise CellFailure(f"{name} does not start with its header")
    for line in lines[1:]:
        if not LOG_ROW.match(line):
            raise CellFailure(f"{name} holds a damaged row: {line!r}")
    return lines[1:]


def log_files(folder):
    names = os.listdir(folder) if os.path.isdir(folder) else []
    return sorted(n for n in names if n.startswith("TempLog_") and n.endswith(".csv"))


class Boxes:
    """The message boxes the user meets, answered with Space. A box's text cannot be read from outside
    (QMessageBox copies it only on Windows), so each is known by its size and a screenshot: the
    write-failure message is one line, as tall as the one line of "Wirklich beenden"; the message of a
    failed start has two."""

    def __init__(self, rig):
        self.rig = rig
        self.sizes = []  # (width, height) of each box answered

    def answer(self):
        for box in self.rig.of_kind("box"):
            self.rig.screenshot(f"box-{len(self.sizes) + 1}.png")
            self.sizes.append((box["width"], box["height"]))
            self.rig.keys(box["id"], "space")
            if not wait_until(lambda: box["id"] not in [w["id"] for w in self.rig.of_kind("box")], 5):
                raise CellFailure("a message box did not close on Space")


def wait_cycles(rig, boxes, count):
    """Waits for `count` more completed cycles, answering the boxes that come meanwhile."""
    t = rig.transcript
    t.read()
    start = len(t.events)
    end = time.monotonic() + CYCLE_BOUND * count
    while time.monotonic() < end:
        boxes.answer()
        t.read()
        if len(t.completed_cycles(start)) >= count:
            return
        time.sleep(0.05)
    raise CellFailure(f"{count} polling cycles did not complete within {CYCLE_BOUND * count} s")


def end_program(rig, boxes):
    """Ends the program the user's way: "Programm", "Beenden", "Ja"; returns when the quit was asked and
    the size of the question's box."""
    for _ in range(3):
        boxes.answer()
        rig.keys(rig.main, "alt+p")
        if wait_until(lambda: rig.of_kind("menu"), 3):
            asked = rig.keys(rig.main, "b")
            question = rig.wait_window("box", 5)
            if question:
                rig.keys(question["id"], "space")
                if wait_until(lambda: not rig.alive(), 10, 0.02):
                    return asked, (question["width"], question["height"])
    raise CellFailure('the program did not end on "Beenden" and "Ja"')


def accounted_cycles(rig, quit_asked):
    """The completed cycles in the transcript whose rows must be on disk: a cycle still running when
    "Wirklich beenden" was asked may stop before its row."""
    t = rig.transcript
    time.sleep(0.2)
    t.read()
    cycles = t.completed_cycles()
    allowed = {len(cycles)}
    if cycles and t.events[cycles[-1]][0] >= quit_asked - CYCLE_TAIL:
        allowed.add(len(cycles) - 1)
    return allowed, len(cycles)


def lost_while_logging(take_away, what):
    """After ROWS_BEFORE rows `take_away(log_folder, file)` deletes the log; CYCLES_AFTER cycles later the
    program is ended. The deleted file is kept open here, so that what it held is known in the end."""
    def scenario(folder, program, modsim):
        log_folder = os.path.join(folder, "bin", "logs")
        try:
            rig = start(folder, program, modsim, log_folder)
        except CellFailure as e:
            return [str(e)]
        failures = []
        with judging(rig, failures):
            boxes = Boxes(rig)
            if not wait_until(lambda: len(rows_in(log_folder)) >= ROWS_BEFORE, CYCLE_BOUND * ROWS_BEFORE):
                raise CellFailure(f"the log did not reach {ROWS_BEFORE} rows")
            # Right after a cycle's row, so that no row is being written while the file goes.
            t = rig.transcript
            t.read()
            begin = len(t.events)
            if not wait_until(lambda: t.read() is not None and t.completed_cycles(begin), CYCLE_BOUND, 0.005):
                raise CellFailure("no polling cycle completed")
            time.sleep(CYCLE_TAIL)
            names = log_files(log_folder)
            if len(names) != 1:
                raise CellFailure(f"{len(names)} log files before the deletion, 1 expected")
            deleted = open(os.path.join(log_folder, names[0]), "rb")
            rows_before = len(rows_of(deleted.read(), names[0]))
            take_away(log_folder, os.path.join(log_folder, names[0]))
            wait_cycles(rig, boxes, CYCLES_AFTER)
            quit_asked, question = end_program(rig, boxes)

            # One box of one line, wider than the question: the write-failure message.
            if len(boxes.sizes) != 1 or boxes.sizes[0][1] != question[1] or boxes.sizes[0][0] <= question[0]:
                failures.append(f"after the {what} the boxes were {boxes.sizes} (width, height), one of a single "
                                f"line expected, as tall as the question ({question}) (see box-*.png)")
            deleted.seek(0)
            in_deleted = len(rows_of(deleted.read(), names[0] + " (deleted)"))
            deleted.close()
            if in_deleted - rows_before > 1:
                failures.append(f"{in_deleted - rows_before} rows went into the deleted file, at most 1 may")
            on_disk = len(rows_in(log_folder))
            allowed, cycles = accounted_cycles(rig, quit_asked)
            if on_disk + in_deleted not in allowed:
                failures.append(f"{on_disk} rows on disk and {in_deleted} in the deleted file, "
                                f"{cycles} cycles completed in the transcript")
            if not log_files(log_folder):
                failures.append(f"no new log file after the {what}")
        return failures
    return scenario


def delete_file(log_folder, file):
    os.remove(file)


def delete_folder(log_folder, file):
    shutil.rmtree(log_folder)


def utf8_folder(folder, program, modsim):
    """LogVerzeichnis typed as UTF-8 with an umlaut: the log starts without a message, in that folder."""
    log_folder = os.path.join(folder, "Verl\u00e4ufe")
    try:
        rig = start(folder, program, modsim, log_folder)
    except CellFailure as e:
        return [str(e)]
    failures = []
    with judging(rig, failures):
        boxes = Boxes(rig)
        wait_cycles(rig, boxes, 3)
        quit_asked, _ = end_program(rig, boxes)
        if boxes.sizes:
            failures.append(f"{len(boxes.sizes)} message box(es) appeared (see box-*.png)")
        on_disk = len(rows_in(log_folder))
        allowed, cycles = accounted_cycles(rig, quit_asked)
        if on_disk not in allowed:
            failures.append(f"{on_disk} rows in {log_folder!r}, {cycles} cycles completed in the transcript")
        strays = [n for n in os.listdir(folder) if n.startswith("Verl") and n != "Verl\u00e4ufe"]
        if strays:
            failures.append(f"the log went to another folder: {strays}")
    return failures


def start_failure_names_folder(folder, program, modsim):
    """A log folder (typed as UTF-8, with an umlaut) that does not exist: every cycle says the log could
    not be started, in a box of two lines (the folder and the reason below the message), taller than the
    one line of the question; the folder is not created."""
    log_folder = os.path.join(folder, "Verl\u00e4ufe fehlen")
    try:
        rig = start(folder, program, modsim, log_folder, make=False)
    except CellFailure as e:
        return [str(e)]
    failures = []
    with judging(rig, failures):
        boxes = Boxes(rig)
        wait_cycles(rig, boxes, 2)
        _, question = end_program(rig, boxes)
        if not boxes.sizes:
            failures.append("no message box appeared")
        low = [size for size in boxes.sizes if size[1] <= question[1]]
        if low:
            failures.append(f"boxes {low} (width, height) are no taller than the one line of the question "
                            f"({question}): no second line (see box-*.png)")
        if os.path.exists(log_folder):
            failures.append("the missing log folder was created")
    return failures


SCENARIOS = {
    "file-deleted": lost_while_logging(delete_file, "deletion of the log file"),
    "folder-deleted": lost_while_logging(delete_folder, "deletion of the log's folder"),
    "utf8-folder": utf8_folder,
    "start-failure-names-folder": start_failure_names_folder,
}
