"""The processes of this machine as /proc shows them, for the tests that check that a test's processes
end with it: a process is named by its pid and its start time, so that a reused pid is not taken for it."""

import os
import time


def start_time(pid):
    """The start time of process `pid` (clock ticks after boot); None when it has ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rpartition(")")[2].split()
    except OSError:
        return None
    return None if fields[0] in ("Z", "X") else fields[19]


def alive(process):
    """`process` is a (pid, start time) pair; true while that very process runs."""
    return start_time(process[0]) == process[1]


def descendants(root):
    """Every living process below pid `root`: {(pid, start time): the file name of its program}."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rpartition(")")[2].split()
        except OSError:
            continue
        if fields[0] not in ("Z", "X"):
            children.setdefault(int(fields[1]), []).append((int(entry), fields[19]))
    found = {}
    todo = [root]
    while todo:
        for pid, started in children.get(todo.pop(), []):
            try:
                found[(pid, started)] = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
            except OSError:
                continue
            todo.append(pid)
    return found


def wait_until(predicate, timeout, poll=0.005):
    """The predicate's first true value within `timeout` seconds, else None."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= end:
            return value or None
        time.sleep(poll)


def left_running(processes, timeout=20):
    """Those of `processes` still running `timeout` seconds after the test that started them ended: a
    process killed with its test is gone at once, so the time only covers a loaded machine's delay."""
    wait_until(lambda: not any(alive(p) for p in processes), timeout, 0.05)
    return [p for p in processes if alive(p)]
