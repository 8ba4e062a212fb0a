#!/usr/bin/env bash
# Builds the core and its tests for Windows (preset windows-core, MinGW-w64) and runs every test
# program under Wine in a throw-away Wine prefix inside the build folder. COM1 is mapped to a simulated
# plant, COM2 to one that disappears after its first answer. Ends with "windows-core: N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh
jobs=${VEMRO_JOBS:-$(nproc)}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

cmake --preset windows-core >/dev/null
cmake --build --preset windows-core -j"$jobs"
# The plants run on this machine.
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target vemro-modsim

work=build-windows-core/wine
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$PWD/$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Console programs need no display; without one Wine shows no dialogs that could wait for a click.
unset DISPLAY WAYLAND_DISPLAY

plants=()
cleanup() {
  for pid in "${plants[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

# Starts a plant with the given options in this shell, so that the clean-up ends it.
start_plant() {
  local name=$1
  shift
  build/bin/vemro-modsim --settings config/Einstellungen.ini --link "$work/tty$name" "$@" \
    > "$work/$name.out" 2> "$work/$name.err" < /dev/null &
  plants+=("$!")
}
# The pseudo-terminal of a started plant: the first line it prints.
plant_tty() {
  local name=$1
  for _ in $(seq 100); do
    if [ -s "$work/$name.out" ]; then head -n 1 "$work/$name.out"; return; fi
    sleep 0.05
  done
  echo "windows-core: the simulated plant $name did not start" >&2
  cat "$work/$name.err" >&2
  exit 1
}

timeout 300 "$wine" wineboot --init < /dev/null > "$work/wineboot.log" 2>&1
start_plant plant
start_plant hangup --hangup-after 1
plant_tty=$(plant_tty plant)
hangup_tty=$(plant_tty hangup)
# Wine takes serial devices from the registry; a dosdevices link is reset at every start.
timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$plant_tty" /f < /dev/null > /dev/null
timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM2 /t REG_SZ /d "$hangup_tty" /f < /dev/null > /dev/null
timeout 60 "$wineserver" -w
export VEMRO_WINE_PLANT_COM=1 VEMRO_WINE_HANGUP_COM=2

passed=0
failed=0
skipped=0
for exe in build-windows-core/bin/core_test_*.exe; do
  name=$(basename "$exe" .exe)
  log=$work/$name.log
  status=0
  timeout 600 "$wine" "$exe" < /dev/null 2>&1 | tr -d '\r' > "$log" || status=$?
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log")
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:$/\1/p' "$log")
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:$/\1/p' "$log")
  # A program that ended without its summary (a crash, a time-out) counts as one failure.
  if [ -z "$p" ] || { [ "$status" -ne 0 ] && [ -z "$f" ]; }; then f=$((${f:-0} + 1)); fi
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  skipped=$((skipped + ${s:-0}))
  if [ "${f:-0}" -gt 0 ]; then
    echo "== $name failed (exit $status):"
    grep -v '^\[       OK \]\|^\[ RUN      \]' "$log" | tail -n 60
  fi
  # Each skip with its reason.
  awk -v program="$name" '/: Skipped$/ { getline reason; next_reason = reason }
    /^\[  SKIPPED \] [^ ]+ \(/ { print "windows-core skip: " program " " $4 ": " next_reason }' "$log"
done
echo "windows-core: $skipped skipped"
echo "windows-core: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
