#!/usr/bin/env bash
# Builds the core and its tests for Windows (preset windows-core, MinGW-w64) and runs every test
# program under Wine in a throw-away Wine prefix inside the build folder, once for each of several ANSI
# code pages: the settings file's Windows-1252 text must name the same files on a Polish, Russian or
# Japanese Windows as on a German one. COM1 is mapped to a simulated plant, COM2 to one that disappears
# after its first answer. Ends with "windows-core: N passed, M failed" over all code pages.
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

# Wine takes its ANSI code page from the Unix locale, and the locale's character set is also the one it
# writes file names in: under a POSIX locale it can store no name outside ASCII at all. So every run
# names its locale, always a UTF-8 one, whatever the caller's is. The locales other than C.UTF-8 are
# compiled into the build folder (LOCPATH), which needs no system-wide locale.
code_pages=("1252 C.UTF-8" "1251 ru_RU.UTF-8" "932 ja_JP.UTF-8")
export LOCPATH=$PWD/$work/locales
mkdir -p "$LOCPATH"
for entry in "${code_pages[@]}"; do
  locale=${entry#* }
  [ "$locale" = C.UTF-8 ] && continue
  localedef -i "${locale%.UTF-8}" -f UTF-8 "$LOCPATH/$locale" 2> "$work/localedef.err" ||
    { cat "$work/localedef.err" >&2; echo "windows-core: cannot compile the locale $locale" >&2; exit 1; }
done
# C.UTF-8 is glibc's own; LOCPATH hides the system's locales, so it is linked in.
ln -s /usr/lib/locale/C.utf8 "$LOCPATH/C.UTF-8"
unset LANGUAGE
export LC_ALL=C.UTF-8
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

# Fresh plants for a run of the test programs: the one behind COM2 is gone after its first answer.
fresh_plants() {
  local pid plant hangup
  for pid in "${plants[@]}"; do kill "$pid" 2>/dev/null || true; done
  plants=()
  rm -f "$work/plant.out" "$work/hangup.out"
  start_plant plant
  start_plant hangup --hangup-after 1
  plant=$(plant_tty plant)
  hangup=$(plant_tty hangup)
  # Wine takes serial devices from the registry; a dosdevices link is reset at every start.
  timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$plant" /f < /dev/null > /dev/null
  timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM2 /t REG_SZ /d "$hangup" /f < /dev/null > /dev/null
  timeout 60 "$wineserver" -w
}

timeout 300 "$wine" wineboot --init < /dev/null > "$work/wineboot.log" 2>&1
export VEMRO_WINE_PLANT_COM=1 VEMRO_WINE_HANGUP_COM=2

passed=0
failed=0
skipped=0
# Runs one test program under one code page and adds its counts.
run_tests() {
  local exe=$1 code_page=$2 locale=$3
  local name log status=0 p f s
  name=$(basename "$exe" .exe)
  log=$work/$name.$code_page.log
  LC_ALL=$locale timeout 600 "$wine" "$exe" < /dev/null 2>&1 | tr -d '\r' > "$log" || status=$?
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log")
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:$/\1/p' "$log")
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:$/\1/p' "$log")
  # A program that ended without its summary (a crash, a time-out) counts as one failure.
  if [ -z "$p" ] || { [ "$status" -ne 0 ] && [ -z "$f" ]; }; then f=$((${f:-0} + 1)); fi
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  skipped=$((skipped + ${s:-0}))
  if [ "${f:-0}" -gt 0 ]; then
    echo "== $name failed under code page $code_page ($locale, exit $status):"
    grep -v '^\[       OK \]\|^\[ RUN      \]' "$log" | tail -n 60
  fi
  # Each skip with its reason.
  awk -v program="$name" -v cp="$code_page" '/: Skipped$/ { getline reason; next_reason = reason }
    /^\[  SKIPPED \] [^ ]+ \(/ { print "windows-core skip: " program " " $4 " (code page " cp "): " next_reason }' "$log"
}

for entry in "${code_pages[@]}"; do
  fresh_plants
  for exe in build-windows-core/bin/core_test_*.exe; do
    run_tests "$exe" "${entry%% *}" "${entry#* }"
  done
done
echo "windows-core: $skipped skipped"
echo "windows-core: $passed passed, $failed failed (code pages ${code_pages[*]%% *})"
[ "$failed" -eq 0 ]
