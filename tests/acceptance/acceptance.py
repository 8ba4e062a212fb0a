#!/usr/bin/env python3
"""The acceptance suite's driver: lists the matrix's cells and the scenarios of outside/, runs one, or
prints the suite's line.

  acceptance.py --list                      the names of the cells that run, one a line
  acceptance.py --left-out                  the cells that cannot happen, with the reason
  acceptance.py --cell NAME --work DIR --program vemro-control --modsim vemro-modsim --results DIR
                                            runs one cell in DIR/NAME and leaves "1 <passed>" in
                                            RESULTS/NAME.txt"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import matrix  # noqa: E402
import rig  # noqa: E402
import outside  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--left-out", action="store_true")
    parser.add_argument("--cell")
    parser.add_argument("--work")
    parser.add_argument("--program")
    parser.add_argument("--modsim")
    parser.add_argument("--results")
    args = parser.parse_args()

    if args.list:
        for name, *_ in matrix.cells():
            print(name)
        for name in outside.names():
            print(name)
        return 0
    if args.left_out:
        for cells, why in matrix.left_out():
            print(f"left out: {cells}: {why}")
        return 0

    rig.end_on_signals()
    names = {name for name, *_ in matrix.cells()} | set(outside.names())
    if args.cell not in names:
        print(f"no such cell: {args.cell}", file=sys.stderr)
        return 2
    os.makedirs(args.results, exist_ok=True)
    result = os.path.join(args.results, args.cell + ".txt")
    # Counted and not passed until it ends: a cell that crashes the driver stays a failure.
    with open(result, "w") as f:
        f.write("1 0\n")
    run = outside.run if args.cell in outside.names() else matrix.run_cell
    failures = run(args.cell, os.path.join(args.work, args.cell), args.program, args.modsim)
    with open(result, "w") as f:
        f.write(f"1 {0 if failures else 1}\n")
    if failures:
        for failure in failures:
            print(f"FAIL {args.cell}: {failure}")
        return 1
    print(f"PASS {args.cell}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
