#!/usr/bin/env bash
# Builds Vemro Control and runs the whole test suite: a short fuzzing run, the normal build's tests,
# then the same tests in the AddressSanitizer + UndefinedBehaviorSanitizer build, then the core alone
# without Qt (preset core), so that a Qt include in a core folder fails the run. The acceptance suite
# (the built program driven through X under Xvfb) runs after them, in the normal build and on its own,
# so that its timings are taken on a machine that the other tests no longer load; last, the core built
# for Windows runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh

# Every fuzz target for a minute, where clang and libFuzzer are present (it skips itself otherwise).
FUZZ_PARALLEL=1 scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

jobs=$(nproc)
declare -A build_dir=([default]=build [sanitize]=build-sanitize [core]=build-core)
for preset in default sanitize core; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j"$jobs" -LE acceptance
  # The fault-injection suite's own count of the cases that lost nothing.
  grep -h '^faults: [0-9]* cases' "${build_dir[$preset]}/Testing/Temporary/LastTest.log" || true
done

# The built program driven from outside under Xvfb, on its own so that no other test loads the machine.
echo "== acceptance"
status=0
ctest --preset default -j"$jobs" -L acceptance || status=$?
grep -h '^acceptance: [0-9]* cells' build/Testing/Temporary/LastTest.log || true

# The core and its tests built for Windows and run under Wine, the native serial port included.
echo "== windows-core build and tests"
scripts/windows-core-tests.sh
exit "$status"
