"""A module that sends its answers one byte every 0.4 s: the program polls it from outside, and no row of
the log ever holds a value the simulator did not send as the whole answer to that value's question."""

import re
import time

import rig as rigmod
from rig import CellFailure, wait_until

# The log's columns, and the query whose answer each one shows.
COLUMNS = (("Raumtemperatur", "2: tempraum"), ("Brennertemperatur", "1: tempbrenner"),
           ("Kesseltemperatur", "1: tempkessel"))
NUMBER = re.compile(r"-?\d+(?:[.,]\d+)?")
# Exchanges of the slow module: each of them at 0.4 s a byte is cut at its time-out.
SLOW_EXCHANGES = 4


def _wait_event(rig, start, kind, text, timeout):
    t = rig.transcript
    found = wait_until(lambda: t.read() is not None and t.find(start, kind, text), timeout, 0.01)
    if found is None:
        raise CellFailure(f"no {kind} {text!r} in the transcript within {timeout} s")
    return found


def _wait_cycles(rig, start, count, timeout):
    t = rig.transcript
    if not wait_until(lambda: t.read() is not None and len(t.completed_cycles(start)) >= count, timeout, 0.01):
        raise CellFailure(f"fewer than {count} polling cycles completed within {timeout} s")


def _sent_values(transcript):
    """For each query, the numbers the simulator sent as whole answers to it."""
    sent = {query: set() for _, query in COLUMNS}
    for i, (_, kind, text) in enumerate(transcript.events):
        if kind != "RX" or text not in sent:
            continue
        a = transcript.answer_of(i)
        if a is None:
            continue
        m = NUMBER.search(transcript.events[a][2])
        if m:
            sent[text].add(float(m.group(0)))
    return sent


def values_come_from_whole_answers(folder, program, modsim):
    rig = rigmod.Rig(folder, program, modsim, 1)
    failures = []
    try:
        rig.start()
        rig.keys(rig.main, "alt+h", "a")
        if not wait_until(rig.refreshing, 5):
            raise CellFailure("refreshing did not switch on")
        t = rig.transcript
        t.read()
        _wait_cycles(rig, 0, 2, 30)

        # The module turns slow in the middle of whatever exchange is running.
        t.read()
        slow_from = len(t.events)
        rig.plant("trickle 0.4")
        ctl = _wait_event(rig, slow_from, "CTL", "trickle 0.4", 10)
        start = ctl + 1
        for _ in range(SLOW_EXCHANGES):
            start = _wait_event(rig, start, "RX", None, 60) + 1
        # The last slow answer's first byte has left: the rest follows at once.
        start = _wait_event(rig, start, "TX", None, 10) + 1
        rig.plant("trickle 0")
        healed = _wait_event(rig, start, "CTL", "trickle 0", 10)
        _wait_cycles(rig, healed, 2, 60)
        rig.screenshot("end.png")
        boxes = rig.of_kind("box")
        t.read()

        # The slow exchanges really were cut: a query was sent again after one of them.
        slow = [text for _, kind, text in t.events[ctl:healed] if kind == "RX"]
        if not any(a == b for a, b in zip(slow, slow[1:])):
            failures.append(f"no query was retried while the module was slow (messages: {slow})")
        if boxes:
            failures.append(f"{len(boxes)} message box(es) came up; fewer than seven misses stop nothing")
        if not rig.alive():
            failures.append("the program ended unasked")

        sent = _sent_values(t)
        rows = rig.log_rows()
        if len(rows) < 4:
            failures.append(f"the log holds {len(rows)} rows, fewer than the cycles before and after the slow module")
        for row in rows:
            for value, (column, query) in zip(row.split(";"), COLUMNS):
                if float(value.replace(",", ".")) not in sent[query]:
                    failures.append(f"row {row!r}: {column} {value} is no answer the module sent to {query!r} "
                                    f"(it sent {sorted(sent[query])})")
    except CellFailure as e:
        failures.append(str(e))
    finally:
        rig.stop()
    return failures


SCENARIOS = {"values_come_from_whole_answers": values_come_from_whole_answers}
