#!/usr/bin/env python3
"""A fault test program killed with SIGKILL in the middle of a case, as ctest's time-out kills it: the
simulator and the driver program it started end with it.

  ends_with_test.py CRASH_SAFETY_PROGRAM DEVICE_LOSS_PROGRAM"""

import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import processes  # noqa: E402


def killed_while(command, child):
    """Runs the test `command` until a process of program `child` runs below it, kills the test, and
    returns the failures: the child never seen, or processes of the test left running."""
    # Its folders and its count of cases go aside: a killed run is no part of the suite's count.
    aside = tempfile.TemporaryDirectory()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TMPDIR=aside.name,
               VEMRO_FAULTS_CASE_FILE=os.path.join(aside.name, "cases.txt"))
    test = subprocess.Popen(command, stdout=subprocess.DEVNULL, env=env)
    try:
        seen = processes.wait_until(
            lambda: test.poll() is None and child in processes.descendants(test.pid).values() and
            processes.descendants(test.pid), 120)
        if not seen:
            return [f"{os.path.basename(command[0])} ended before a {child} of its own was seen"]
        os.kill(test.pid, signal.SIGKILL)
        test.wait()
        left = processes.left_running(list(seen))
        return [f"{seen[p]} (pid {p[0]}) still running after {os.path.basename(command[0])} was killed" for p in left]
    finally:
        if test.poll() is None:
            test.kill()
            test.wait()
        aside.cleanup()


def main():
    crash_safety, device_loss = sys.argv[1:3]
    failures = killed_while([crash_safety, "killedWhileSaving"], "faults_driver_program")
    failures += killed_while([device_loss], "vemro-modsim")
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("PASS the driver program and the simulator ended with their test")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
