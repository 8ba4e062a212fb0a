"""A module dialog opened while a polling cycle talks to the modules waits for the cycle's end before it
reads; closing it or quitting the program while it waits ends without a reading."""

import os

from rig import CellFailure, MomentMissed, Rig, wait_until

LATE_MS = 300  # every answer this late: a cycle lasts about 1.5 s, long enough to act inside it
STORAGE_READS = ("1: minkesseltemp ?", "1: maxkesseltemp ?")
SETTINGS = {"COMPort": {"1"}, "AkInterval": {"1"}, "Logging": {"True"}}


def _cycle_end(t, since):
    """The index of the answer that completed the first cycle after event `since`, or None."""
    done = t.completed_cycles(since)
    return done[0] if done else None


def _open_storage_mid_cycle(rig):
    """Opens "Speichereinstellungen" from the menu once a cycle has sent its first query; returns the
    dialog and the index of that query in the transcript."""
    t = rig.transcript
    t.read()
    start = len(t.events)
    first = wait_until(lambda: t.read() is not None and t.find(start, "RX", "1: tempbrenner"), 10, 0.005)
    if first is None:
        raise CellFailure("no polling cycle began within 10 s")
    rig.keys(rig.main, "alt+h", "s")
    dialog = rig.wait_window("Speichereinstellungen", 10)
    if not dialog:
        raise CellFailure("Speichereinstellungen did not open")
    return dialog, first


def _storage_reads(t, since):
    return [e for e in t.events[since:] if e[1] == "RX" and e[2] in STORAGE_READS]


def close_while_waiting(rig):
    dialog, first = _open_storage_mid_cycle(rig)
    sent = rig.close_window(dialog["id"])
    if not wait_until(lambda: dialog["id"] not in [w["id"] for w in rig.windows()], 5):
        raise CellFailure("Speichereinstellungen did not close on its close box")
    t = rig.transcript
    end = wait_until(lambda: t.read() is not None and _cycle_end(t, first), 10, 0.005)
    if end is None:
        raise CellFailure("the cycle during which the dialog opened did not complete")
    if sent > t.events[end][0]:
        raise MomentMissed("the dialog closed after the cycle had ended")
    # The ticks go on after the cycle; two more cycles are time enough for a reading that would follow.
    if not wait_until(lambda: t.read() is not None and len(t.completed_cycles(end + 1)) >= 2, 15):
        return ["polling did not go on after the dialog had closed"]
    failures = []
    if _storage_reads(t, first):
        failures.append("the dialog closed while it waited still read from the module")
    if rig.of_kind("box"):
        failures.append("a message box appeared")
    if not rig.refreshing():
        failures.append("refreshing was switched off")
    return failures


def quit_while_waiting(rig):
    dialog, first = _open_storage_mid_cycle(rig)
    rig.keys(rig.main, "alt+p")
    if not wait_until(lambda: rig.of_kind("menu"), 3):
        raise CellFailure("the Programm menu did not open")
    asked = rig.keys(rig.main, "b")
    box = rig.wait_window("box", 5)
    if not box:
        raise CellFailure('"Wirklich beenden" did not appear')
    t = rig.transcript
    t.read()
    end = _cycle_end(t, first)
    if end is not None and t.events[end][0] < asked:
        raise MomentMissed("the question came after the cycle had ended")
    before = os.stat(rig.settings_path).st_ino
    rig.keys(box["id"], "space")
    if not wait_until(lambda: not rig.alive(), 15, 0.02):
        return ['still running 15 s after "Ja"']
    failures = []
    t.read()
    if _storage_reads(t, first):
        failures.append('the waiting dialog read from the module after "Ja"')
    rows = rig.log_rows()
    cycles = t.completed_cycles()
    # The cycle under the question stops after its current exchange, without its row.
    if len(rows) != len(cycles):
        failures.append(f"{len(rows)} log rows on disk, {len(cycles)} cycles completed in the transcript")
    try:
        rig.settings_check(SETTINGS)
    except CellFailure as e:
        failures.append(str(e))
    # Saving replaces the file as a whole.
    if os.stat(rig.settings_path).st_ino == before:
        failures.append("the settings were not saved at the end")
    return failures


def _scenario(play):
    def run(folder, program, modsim):
        missed = ""
        for _ in range(3):
            rig = Rig(folder, program, modsim, 1)
            try:
                rig.start()
                rig.plant(f"late {LATE_MS}")
                rig.keys(rig.main, "alt+h", "a")
                if not wait_until(rig.refreshing, 5):
                    return ["refreshing did not switch on"]
                return play(rig)
            except MomentMissed as e:
                missed = str(e)
                print(f"{play.__name__}: {missed}; running it again", flush=True)
            except CellFailure as e:
                rig.screenshot("failed.png")
                return [str(e)]
            finally:
                rig.stop()
        return [f"the action missed its moment in 3 runs: {missed}"]
    return run


SCENARIOS = {
    "close-while-waiting": _scenario(close_while_waiting),
    "quit-while-waiting": _scenario(quit_while_waiting),
}
