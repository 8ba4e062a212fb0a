#!/usr/bin/env python3
"""The acceptance driver killed with SIGKILL in the middle of a cell, as ctest's time-out kills it: the
cell's Xvfb, simulator and program end with it. And a cell run again while a run of it is still alive
(stopped) ends that run's processes before it starts its own, so that no program of the earlier run
polls the new simulator on the same link path.

  ends_with_driver.py --work DIR --program vemro-control --modsim vemro-modsim"""

import argparse
import os
import shutil
import signal
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))

import processes  # noqa: E402

# A cell's three processes: Xvfb, the simulator, the program.
CELL_PROCESSES = 3


def listed(folder):
    """The processes the cell's list names, as (pid, start time) pairs."""
    try:
        lines = open(os.path.join(folder, "processes")).read().split()
    except OSError:
        return []
    return [(int(pid), started) for pid, started in zip(lines[::2], lines[1::2])]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work")
    parser.add_argument("--program")
    parser.add_argument("--modsim")
    args = parser.parse_args()
    driver = os.path.join(here, "acceptance.py")
    cell = subprocess.run([sys.executable, driver, "--list"], capture_output=True, text=True).stdout.split()[0]
    folder = os.path.join(args.work, cell)
    shutil.rmtree(args.work, ignore_errors=True)
    command = [sys.executable, driver, "--cell", cell, "--work", args.work, "--results",
               os.path.join(args.work, "results"), "--program", args.program, "--modsim", args.modsim]
    failures = []
    started = []

    def run(earlier=()):
        """A run of the cell, once its three processes are listed and running (none of `earlier`)."""
        driven = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        started.append(driven)

        def own():
            mine = [p for p in listed(folder) if p not in earlier and processes.alive(p)]
            return driven.poll() is None and len(mine) == CELL_PROCESSES and mine

        fresh = processes.wait_until(own, 120, 0.02)
        if not fresh:
            failures.append(f"the cell {cell} did not start its processes")
        return driven, fresh or []

    try:
        killed, its = run()
        if its:
            killed.kill()
            killed.wait()
            failures += [f"pid {pid} of the killed driver still running" for pid, _ in processes.left_running(its)]

        stopped, earlier = run()
        if earlier:
            stopped.send_signal(signal.SIGSTOP)
            run(earlier)
            # The later run listed its own only after it had ended every process of the earlier one.
            failures += [f"pid {p[0]} of the earlier run still running when the cell started again"
                         for p in earlier if processes.alive(p)]
    finally:
        # SIGKILL ends a stopped driver too.
        for driven in started:
            driven.kill()
            driven.wait()
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("PASS the cell's processes ended with its driver and before the cell's next run")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
