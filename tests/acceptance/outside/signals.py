"""The system's requests to end the program (SIGTERM, SIGINT, SIGHUP; closing the terminal of ./run.sh
sends SIGHUP) end it as "Ja" to "Wirklich beenden" does: a running transfer finishes, a cycle stops after
its current exchange, the confirmed settings are saved, the log is closed, the process ends with 0. A
second request while it ends ends it at once. Judged by the transcript, the files and the exit."""

import os
import signal
import time

from rig import DIALOG_TITLES, TWIPS, CellFailure, MomentMissed, Rig, wait_until

SIGNALS = {"sigterm": signal.SIGTERM, "sigint": signal.SIGINT, "sighup": signal.SIGHUP}
# The heater's visible fields in their keyboard order (the advanced one stays hidden) and the value typed.
HEATER_TAGS = ("gluehzeit", "zuendzeit", "zuendstufe", "zuendtemp", "brennstufe", "brenntemp", "einwurfzeit",
               "pellets", "restarttemp")
TYPED = "4"
# Each answer of the plant this late makes a sending pass last seconds: a request lands inside it.
LATE_MS = 300
# The height in twips of the module dialogs' row of snapshot buttons, between the frames and OK.
SNAPSHOT_ROW = 480
# Liveness, not speed: the end may wait for a pass of nine fields at LATE_MS each on a loaded machine.
END_BOUND = 30
NEW_INTERVAL = "3"


def guarded(scenario):
    """A check that cannot go on is the scenario's failure; the rig's processes end on every path, a
    start that failed half-way included."""
    def run(folder, program, modsim):
        rigs = []

        def launch(**kwargs):
            # The program keeps a signal ignored that it was started with ignored (nohup, a background
            # job): it starts here as from a terminal, whoever started the suite.
            for signo in SIGNALS.values():
                signal.signal(signo, signal.SIG_DFL)
            rigs.append(Rig(folder, program, modsim, 2, **kwargs))
            rigs[-1].start()
            return rigs[-1]

        try:
            return scenario(launch)
        except CellFailure as e:
            if rigs:
                rigs[-1].screenshot("failed.png")
            return [str(e)]
        finally:
            for rig in rigs:
                rig.stop()
    return run


def wait_window(rig, kind, timeout):
    window = rig.wait_window(kind, timeout)
    if not window:
        rig.screenshot(f"no-{kind}.png")
        raise CellFailure(f"{kind} did not appear")
    return window


def wait_gone(rig, window, timeout):
    return wait_until(lambda: window not in [w["id"] for w in rig.windows()], timeout)


def type_interval(rig):
    """Opens "Einstellungen" and types port COM1 and the new interval; returns the dialog's id."""
    rig.keys(rig.main, "alt+e")
    dialog = wait_window(rig, DIALOG_TITLES["settings"], 10)["id"]
    rig.keys(dialog, "ctrl+a", "C", "O", "M", "1", "Tab", "ctrl+a", NEW_INTERVAL)
    return dialog


def confirm_interval(rig):
    dialog = type_interval(rig)
    rig.keys(dialog, "Tab", "Tab", "space")
    if not wait_gone(rig, dialog, 5):
        raise CellFailure("Einstellungen did not close on OK")


def start_heater_pass(rig):
    """Opens "Heizungseinstellungen", types into every visible field, chooses Start, OK, and confirms the
    warning; returns the transcript index from which the pass's writes count."""
    rig.keys(rig.main, "alt+h", "h")
    dialog = wait_window(rig, DIALOG_TITLES["heater"], 30)
    rig.plant(f"late {LATE_MS}")
    for _ in HEATER_TAGS:
        rig.keys(dialog["id"], "ctrl+a", TYPED, "Tab")
    h = dialog["height"]
    # "Start" lies above the row of the snapshot buttons, which adds SNAPSHOT_ROW below it.
    rig.click(dialog["id"], (120 + 735 // 2) // TWIPS, h - (5415 + SNAPSHOT_ROW - 4200 - 255 // 2) // TWIPS)
    t = rig.transcript
    t.read()
    begin = len(t.events)
    rig.click(dialog["id"], (120 + 1815 // 2) // TWIPS, h - (120 + 495 // 2) // TWIPS)  # "OK"
    box = wait_window(rig, "box", 10)
    rig.keys(box["id"], "space")  # "Ja" to "Trotzdem speichern?"
    return begin


def writes(rig, begin):
    """The pass's requests in the transcript: (time, text) of each write and of the start/stop."""
    t = rig.transcript
    t.read()
    return [(e[0], e[2]) for e in t.events[begin:]
            if e[1] == "RX" and e[2].startswith("1: ") and not e[2].endswith("?")]


def wait_first_write(rig, begin):
    first = f"1: {HEATER_TAGS[0]} {TYPED}"
    if not wait_until(lambda: any(text == first for _, text in writes(rig, begin)), 20, 0.005):
        rig.screenshot("no-write.png")
        raise CellFailure(f"the sending pass did not begin: no {first!r} in the transcript")


def wait_end(rig):
    if not wait_until(lambda: not rig.alive(), END_BOUND, 0.02):
        rig.screenshot("still-running.png")
        return None
    return rig.proc.returncode


def check_ended(rig, failures, what):
    code = wait_end(rig)
    if code is None:
        failures.append(f"still running {END_BOUND} s after {what}")
    elif code != 0:
        failures.append(f"ended with {code} after {what}, not as on \"Ja\" (0)")
    return code


def check_interval(rig, failures, want):
    saved = open(rig.settings_path, "rb").read().decode("cp1252")
    if f"AkInterval={want}\r\n" not in saved:
        failures.append(f"the settings file does not hold AkInterval={want}")
    try:
        rig.settings_check({"COMPort": {"1"}, "AkInterval": {want}, "Logging": {"True"}})
    except CellFailure as e:
        failures.append(str(e))


# (a) A request during a sending pass: the pass runs to its end, then the settings are saved.
def during_transfer(signo):
    @guarded
    def scenario(launch):
        rig = launch()
        confirm_interval(rig)
        begin = start_heater_pass(rig)
        wait_first_write(rig, begin)
        os.kill(rig.proc.pid, signo)
        failures = []
        check_ended(rig, failures, f"{signal.Signals(signo).name} during the sending pass")
        sent = [text for _, text in writes(rig, begin)]
        want = [f"1: {tag} {TYPED}" for tag in HEATER_TAGS] + ["1: start"]
        if sent[:len(want)] != want:
            failures.append(f"the pass was cut: {len(sent)} of its {len(want)} requests went out "
                            f"({sent[-1] if sent else 'none'!r} last)")
        check_interval(rig, failures, NEW_INTERVAL)
        return failures
    return scenario


# (b) A request after "Einstellungen" -> OK: the confirmed interval is saved.
def after_settings(signo):
    @guarded
    def scenario(launch):
        rig = launch()
        confirm_interval(rig)
        os.kill(rig.proc.pid, signo)
        failures = []
        check_ended(rig, failures, f"{signal.Signals(signo).name} after Einstellungen -> OK")
        check_interval(rig, failures, NEW_INTERVAL)
        return failures
    return scenario


# (c) A request in the middle of a polling cycle with the log on: the cycle stops after its current
# exchange, every row on disk is whole, one a completed cycle.
def mid_cycle(signo):
    @guarded
    def scenario(launch):
        rig = launch()
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(rig.refreshing, 5):
            raise CellFailure("refreshing did not switch on")
        t = rig.transcript
        # Two cycles completed, then the first query of the third.
        if not wait_until(lambda: t.read() is not None and len(t.completed_cycles()) >= 2, 20, 0.005):
            raise CellFailure("no two polling cycles completed")
        after = t.completed_cycles()[-1]
        if not wait_until(lambda: t.read() is not None and t.find(after, "RX", "1: tempbrenner"), 10, 0.005):
            raise CellFailure("the next cycle did not begin")
        sent = time.monotonic()
        os.kill(rig.proc.pid, signo)
        failures = []
        check_ended(rig, failures, f"{signal.Signals(signo).name} mid-cycle")
        time.sleep(0.2)
        t.read()
        cycles = t.completed_cycles()
        rows = rig.log_rows()
        # The cycle in flight may have had its last answer before the request came and logged it.
        last_done = t.events[cycles[-1]][0] if cycles else 0
        allowed = {len(cycles)} | ({len(cycles) - 1} if last_done >= sent - 0.3 else set())
        if len(rows) not in allowed:
            failures.append(f"{len(rows)} log rows on disk, {len(cycles)} cycles completed")
        # The exchange the request fell in, and at most one that began before the request was read.
        later = [e[2] for e in t.events if e[1] == "RX" and e[0] > sent]
        if len(later) > 2:
            failures.append(f"the cycle went on after its current exchange: {later}")
        bad = t.malformed()
        if bad:
            failures.append(f"{len(bad)} malformed transcript line(s), first {bad[0]!r}")
        return failures
    return scenario


# (d) Two requests in a row during a sending pass: the process ends at once, the pass cut where it was.
@guarded
def twice_during_transfer(launch):
    rig = launch()
    begin = start_heater_pass(rig)
    wait_first_write(rig, begin)
    if any(text == "1: start" for _, text in writes(rig, begin)):
        raise MomentMissed("the pass had ended before the requests")
    sent = time.monotonic()
    os.kill(rig.proc.pid, signal.SIGTERM)
    # Two signals pending at once are one: the second goes once the process has taken the first.
    if not wait_until(lambda: not pending(rig.proc.pid, signal.SIGTERM), 10, 0.001):
        raise CellFailure("the program did not take the first SIGTERM")
    os.kill(rig.proc.pid, signal.SIGTERM)
    failures = []
    code = wait_end(rig)
    if code is None:
        failures.append(f"still running {END_BOUND} s after two SIGTERM")
    elif code != 128 + signal.SIGTERM:
        failures.append(f"ended with {code} after two SIGTERM, not at once ({128 + signal.SIGTERM})")
    time.sleep(0.2)
    later = [text for at, text in writes(rig, begin) if at > sent]
    # The request that was on the line when the process ended may still arrive whole.
    if len(later) > 1 or "1: start" in later:
        failures.append(f"the pass went on after the second request: {later}")
    try:
        rig.settings_check({"COMPort": {"1"}, "AkInterval": {"2"}, "Logging": {"True"}})
    except CellFailure as e:
        failures.append(str(e))
    return failures


def pending(pid, signo):
    """The signal waits for the process to take it (its bit in the process's pending set)."""
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("State:") and line.split()[1] in ("Z", "X"):
                return False
            if line.startswith("ShdPnd:"):
                return int(line.split()[1], 16) >> (signo - 1) & 1
    except FileNotFoundError:
        pass
    return False


def twice(folder, program, modsim, attempts=3):
    for _ in range(attempts):
        try:
            return twice_during_transfer(folder, program, modsim)
        except MomentMissed as e:
            print(f"twice-during-transfer: {e}; running it again", flush=True)
    return [f"the requests missed the pass in {attempts} runs"]


# Requests at the other moments a user can be in.
@guarded
def during_splash(launch):
    """Before the main window: nothing has been read, so nothing is saved; the process ends."""
    rig = launch(wait_main=False)
    if not wait_until(rig.windows, 20, 0.02):
        raise CellFailure("the splash window did not appear")
    if rig._find_main():
        raise CellFailure("the main window came before the request could be sent")
    os.kill(rig.proc.pid, signal.SIGTERM)
    failures = []
    check_ended(rig, failures, "SIGTERM during the splash window")
    if open(rig.settings_path, "rb").read() != rig.settings_before:
        failures.append("the settings file was written during the splash window")
    return failures


@guarded
def while_question_open(launch):
    """"Wirklich beenden" on screen: the request answers it "Ja"."""
    rig = launch()
    confirm_interval(rig)
    rig.keys(rig.main, "alt+p", "b")
    wait_window(rig, "box", 5)
    os.kill(rig.proc.pid, signal.SIGTERM)
    failures = []
    check_ended(rig, failures, 'SIGTERM while "Wirklich beenden" was open')
    check_interval(rig, failures, NEW_INTERVAL)
    return failures


@guarded
def while_box_open(launch):
    """A message box on screen ("Bitte zuerst eine Aktualisierungszeit eintragen"): nobody need answer it."""
    rig = launch()
    rig.keys(rig.main, "alt+e")
    dialog = wait_window(rig, DIALOG_TITLES["settings"], 10)["id"]
    rig.keys(dialog, "ctrl+a", "C", "O", "M", "1", "Tab", "ctrl+a", "0", "Tab", "Tab", "space")
    if not wait_gone(rig, dialog, 5):
        raise CellFailure("Einstellungen did not close on OK")
    rig.keys(rig.main, "alt+h", "a")
    wait_window(rig, "box", 5)
    os.kill(rig.proc.pid, signal.SIGTERM)
    failures = []
    check_ended(rig, failures, "SIGTERM while a message box was open")
    check_interval(rig, failures, "0")
    return failures


@guarded
def while_settings_open(launch):
    """"Einstellungen" open, a new interval typed and not confirmed: as with "Ja", none of it is saved."""
    rig = launch()
    type_interval(rig)
    os.kill(rig.proc.pid, signal.SIGTERM)
    failures = []
    check_ended(rig, failures, "SIGTERM while Einstellungen was open")
    check_interval(rig, failures, "2")
    return failures


@guarded
def started_with_nohup(launch):
    """Started as by nohup: SIGHUP changes nothing; SIGTERM still ends the program as "Ja"."""
    rig = launch(before_program=lambda r: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    confirm_interval(rig)
    os.kill(rig.proc.pid, signal.SIGHUP)
    failures = []
    try:
        rig.menu_opens(1.5)
    except CellFailure as e:
        failures.append(f"after SIGHUP under nohup: {e}")
    os.kill(rig.proc.pid, signal.SIGTERM)
    check_ended(rig, failures, "SIGTERM under nohup")
    check_interval(rig, failures, NEW_INTERVAL)
    return failures


SCENARIOS = {
    **{f"transfer-{name}": during_transfer(signo) for name, signo in SIGNALS.items()},
    **{f"settings-ok-{name}": after_settings(signo) for name, signo in SIGNALS.items()},
    **{f"mid-cycle-{name}": mid_cycle(signo) for name, signo in SIGNALS.items()},
    "twice-during-transfer": twice,
    "splash": during_splash,
    "question-open": while_question_open,
    "box-open": while_box_open,
    "settings-open": while_settings_open,
    "nohup": started_with_nohup,
}
