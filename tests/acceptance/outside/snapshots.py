"""Parameter snapshots from outside: the storage dialog's values saved to a file, a value changed on the
plant, the snapshot restored and sent with OK. Judged by the file on disk, the simulator's transcript of
every write and what the module answers to the next reading."""

import glob
import os
import time

from outside.settingsfile import box_text
from rig import DIALOG_TITLES, TWIPS, CellFailure, Rig, wait_until

TAGS = ("minkesseltemp", "maxkesseltemp")
STARTING = ("35", "65")  # vemro-modsim's starting values of the tank band
SENT = "Einstellungen gesendet"
SEND_FAILED = "Es können keine Werte an die Hardware geschickt werden."
# Centres of the storage dialog's buttons, in twips of its client area.
WIEDERHERSTELLEN = (2730 + 1365 // 2, 1080 + 375 // 2)
OK = (120 + 1815 // 2, 1560 + 495 // 2)


def centre(xy):
    return xy[0] // TWIPS, xy[1] // TWIPS


def open_storage(rig):
    """Opens "Speichereinstellungen" and waits until it has read both values; returns the dialog and
    the two answers, as the transcript has them."""
    t = rig.transcript
    t.read()
    start = len(t.events)
    rig.keys(rig.main, "alt+h", "s")
    dialog = rig.wait_window(DIALOG_TITLES["storage"], 30)
    if not dialog:
        raise CellFailure("Speichereinstellungen did not open")

    def answers():
        t.read()
        found = {}
        for i in range(start, len(t.events)):
            _, kind, text = t.events[i]
            for tag in TAGS:
                if kind == "RX" and text == f"1: {tag} ?":
                    a = t.answer_of(i)
                    if a is not None:
                        found[tag] = t.events[a][2].removesuffix("\\r")
        return found if len(found) == len(TAGS) and not rig.of_kind("Fortschritt") else None

    read = wait_until(answers, 30)
    if not read:
        raise CellFailure("the storage dialog did not read both values")
    return dialog, tuple(read[tag] for tag in TAGS)


def plant(rig, command):
    """A control command to the simulator, once its transcript shows that it took it."""
    t = rig.transcript
    t.read()
    start = len(t.events)
    rig.plant(command)
    if not wait_until(lambda: t.read() is not None and t.find(start, "CTL", command) is not None, 30):
        raise CellFailure(f"the simulator did not take {command!r}")


def file_dialog(rig, title):
    found = rig.wait_window(title, 15)
    if not found:
        rig.screenshot("no-file-dialog.png")
        raise CellFailure(f"the file dialog {title!r} did not open")
    return found


def accept_file_dialog(rig, dialog, path=None):
    """Types `path` into the file dialog's name field (its focus when it opens) and presses Enter; Enter
    again while the dialog stays, as a completion list that the typing opened takes the first one."""
    if path is not None:
        rig.keys(dialog["id"], "ctrl+a")
        rig._run("xdotool", "type", "--window", str(dialog["id"]), "--delay", "15", path)
    for _ in range(3):
        rig.keys(dialog["id"], "Return")
        if wait_until(lambda: dialog["id"] not in [w["id"] for w in rig.windows()], 3):
            return
    rig.screenshot("file-dialog-stayed.png")
    raise CellFailure(f"the file dialog {dialog['name']!r} did not close on Enter")


def save_snapshot(rig, dialog):
    """Sichern with the proposed name, in the log folder beside the program; returns the file."""
    before = set(glob.glob(os.path.join(rig.bin, "Speicher_*.ini")))
    rig.keys(dialog["id"], "Tab", "Tab", "space")  # from the first field past the second to "Sichern…"
    accept_file_dialog(rig, file_dialog(rig, "Sichern"))
    made = wait_until(lambda: set(glob.glob(os.path.join(rig.bin, "Speicher_*.ini"))) - before, 10)
    if not made:
        raise CellFailure("Sichern wrote no Speicher_<date>_<time>.ini beside the program")
    return made.pop()


def restore(rig, dialog, path):
    rig.click(dialog["id"], *centre(WIEDERHERSTELLEN))
    accept_file_dialog(rig, file_dialog(rig, "Wiederherstellen"), path)
    if rig.of_kind("box"):
        rig.screenshot("restore-box.png")
        raise CellFailure(f"the restore was answered by a message: {box_text(rig, rig.of_kind('box')[0]['id'])!r}")


def press_ok_and_confirm(rig, dialog):
    """OK and "Ja" to the warning; returns the transcript index from which the pass's writes count."""
    t = rig.transcript
    t.read()
    begin = len(t.events)
    rig.click(dialog["id"], *centre(OK))
    box = rig.wait_window("box", 10)
    if not box:
        raise CellFailure("OK brought no confirmation")
    rig.keys(box["id"], "space")  # "Ja" to "Trotzdem speichern?"
    if not wait_until(lambda: box["id"] not in [w["id"] for w in rig.of_kind("box")], 5):
        raise CellFailure("the confirmation did not close on Space")
    return begin


def writes(rig, begin):
    t = rig.transcript
    t.read()
    return [e[2] for e in t.events[begin:] if e[1] == "RX" and not e[2].endswith("?")
            and not e[2].startswith(("1: temp", "2: temp"))]


def snapshot_problems(path, values):
    data = open(path, "rb").read()
    text = data.decode("cp1252")
    found = []
    if not text.startswith("[Sicherung]\r\nModul=Speicher\r\nAdresse=1\r\n"):
        found.append(f"the snapshot does not begin with its module and address: {text[:60]!r}")
    for tag, value in zip(TAGS, values):
        if f"\r\n{tag}={value}\r\n" not in text:
            found.append(f"the snapshot does not hold {tag}={value}")
    if not text.endswith("[Ende]\r\nWerte=2\r\n"):
        found.append(f"the snapshot does not end with its count: {text[-30:]!r}")
    return found


def with_rig(play):
    def run(folder, program, modsim):
        rig = Rig(folder, program, modsim, 2)
        try:
            rig.start()
            return play(rig)
        except CellFailure as e:
            rig.screenshot("failed.png")
            return [str(e)]
        finally:
            rig.stop()
    return run


def close_storage(rig, dialog):
    rig.keys(dialog["id"], "Escape")
    if not wait_until(lambda: dialog["id"] not in [w["id"] for w in rig.windows()], 10):
        raise CellFailure("Speichereinstellungen did not close on Escape")


def restore_sends_only_the_change(rig):
    dialog, read = open_storage(rig)
    if read != STARTING:
        raise CellFailure(f"the plant's tank band is {read}, not {STARTING}")
    path = save_snapshot(rig, dialog)
    failures = snapshot_problems(path, STARTING)
    close_storage(rig, dialog)

    plant(rig, "set heater maxkesseltemp 70")
    dialog, read = open_storage(rig)
    if read != ("35", "70"):
        raise CellFailure(f"after the plant's change the dialog read {read}")
    restore(rig, dialog, path)
    begin = press_ok_and_confirm(rig, dialog)
    box = rig.wait_window("box", 30)
    if not box:
        raise CellFailure(f"no message after sending; the writes: {writes(rig, begin)}")
    said = box_text(rig, box["id"], icon=False)
    rig.keys(box["id"], "Escape")
    if said != SENT:
        failures.append(f"sending ended with {said!r}, not {SENT!r}")
    if not wait_until(lambda: dialog["id"] not in [w["id"] for w in rig.windows()], 10):
        failures.append("the dialog did not close after sending")
    sent = writes(rig, begin)
    if sent != ["1: maxkesseltemp 65"]:
        failures.append(f"the wire shows the writes {sent}, not exactly the one of maxkesseltemp")

    dialog, read = open_storage(rig)
    if read != STARTING:
        failures.append(f"the module answers {read} after the restore, not the snapshot's {STARTING}")
    close_storage(rig, dialog)
    return failures


def restore_against_a_silent_module(rig):
    dialog, read = open_storage(rig)
    path = save_snapshot(rig, dialog)
    close_storage(rig, dialog)

    plant(rig, "set heater minkesseltemp 30")
    plant(rig, "set heater maxkesseltemp 70")
    dialog, read = open_storage(rig)
    if read != ("30", "70"):
        raise CellFailure(f"after the plant's change the dialog read {read}")
    restore(rig, dialog, path)
    plant(rig, "silent heater")
    begin = press_ok_and_confirm(rig, dialog)
    box = rig.wait_window("box", 60)
    if not box:
        raise CellFailure(f"no message while the module is silent; the writes: {writes(rig, begin)}")
    said = box_text(rig, box["id"])
    rig.keys(box["id"], "Escape")
    failures = []
    if said != SEND_FAILED:
        failures.append(f"the silent module brought {said!r}, not {SEND_FAILED!r}")
    if not wait_until(lambda: dialog["id"] not in [w["id"] for w in rig.windows()], 10):
        failures.append("the dialog did not close after the failed pass")
    time.sleep(0.5)
    if rig.of_kind("box"):
        failures.append("a second message followed the failure (a completion notice?)")
    sent = writes(rig, begin)
    if sent != ["1: minkesseltemp 35"] * 5:
        failures.append(f"the wire shows {sent}, not five unanswered writes of minkesseltemp and nothing after")

    plant(rig, "silent off")
    dialog, read = open_storage(rig)
    if read != ("30", "70"):
        failures.append(f"the module answers {read} after the failed pass, not its own (30, 70)")
    close_storage(rig, dialog)
    return failures


SCENARIOS = {
    "restore-sends-only-the-change": with_rig(restore_sends_only_the_change),
    "restore-against-a-silent-module": with_rig(restore_against_a_silent_module),
}
