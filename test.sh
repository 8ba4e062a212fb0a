#!/usr/bin/env bash
# Builds Vemro Control and runs the whole test suite: the layout check, a short fuzzing run, the normal build's tests,
# then the same tests in the AddressSanitizer + UndefinedBehaviorSanitizer build, then the core alone
# without Qt (preset core), so that a Qt include in a core folder fails the run. The acceptance suite
# (the built program driven through X under Xvfb) runs after them, in the normal build and on its own,
# so that its timings are taken on a machine that the other tests no longer load; last, the core built
# for Windows runs its tests under Wine.
# Every stage runs whatever an earlier one gave, so that one failure hides no other result; the end
# prints one line per stage ("stage default tests: passed") and the exit status is non-zero when any
# stage failed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh

jobs=$(nproc)
declare -A build_dir=([default]=build [sanitize]=build-sanitize [core]=build-core)
summary=()
failed=0

# Runs the stage `name`: the command after it, its result kept for the summary and returned.
stage() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    summary+=("stage $name: passed")
    return 0
  fi
  summary+=("stage $name: failed")
  failed=1
  return 1
}

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j"$jobs"
}

tests() {
  local status=0
  ctest --preset "$1" -j"$jobs" -LE acceptance || status=$?
  # The fault-injection suite's own count of the cases that lost nothing.
  grep -h '^faults: [0-9]* cases' "${build_dir[$1]}/Testing/Temporary/LastTest.log" || true
  return "$status"
}

acceptance() {
  local status=0
  ctest --preset default -j"$jobs" -L acceptance || status=$?
  grep -h '^acceptance: [0-9]* cells' build/Testing/Temporary/LastTest.log || true
  return "$status"
}

# The layout of every C++ file, as .clang-format says.
stage format scripts/format-check.sh || true

# Every fuzz target for a minute, where clang and libFuzzer are present (it skips itself otherwise).
stage fuzz env FUZZ_PARALLEL=1 scripts/fuzz.sh "${FUZZ_SECONDS:-60}" || true

default_built=0
for preset in default sanitize core; do
  if stage "$preset build" build "$preset"; then
    [ "$preset" = default ] && default_built=1
    stage "$preset tests" tests "$preset" || true
  else
    summary+=("stage $preset tests: not run, the build failed")
  fi
done

# The built program driven from outside under Xvfb, on its own so that no other test loads the machine.
if [ "$default_built" = 1 ]; then
  stage acceptance acceptance || true
else
  summary+=("stage acceptance: not run, the default build failed")
fi

# The core and its tests built for Windows and run under Wine, the native serial port included.
stage "windows-core build and tests" scripts/windows-core-tests.sh || true

echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
