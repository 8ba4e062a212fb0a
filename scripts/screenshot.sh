#!/usr/bin/env bash
# Saves pictures of Vemro Control's windows, run under Xvfb against the simulated plant, as PNG files.
#
#   scripts/screenshot.sh [OUTPUT_FOLDER]       (default: docs/screenshots)
#
# Builds nothing: it runs the programs of an existing build, build/bin unless VEMRO_BIN names another
# folder. The program is copied into a scratch folder beside a settings file that points COM1 at
# vemro-modsim; VEMRO_SCREENSHOT=<file> then makes it run one polling cycle, save its main window to
# that file and quit (see src/ui/Screenshot.h).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/docs/screenshots}" && cd "${1:-$root/docs/screenshots}" && pwd)
bin=${VEMRO_BIN:-$root/build/bin}
for program in vemro-control vemro-modsim; do
  if [ ! -x "$bin/$program" ]; then
    echo "screenshot.sh: $bin/$program is missing; build first (cmake --build --preset default)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cp "$bin/vemro-control" "$work/"
printf '%s\r\n' '[Programm]' 'COMPort=1' 'AkInterval=2' 'Logging=True' 'PumpQuantum=10' \
  "LogVerzeichnis=$work" '[Heizung]' 'Adresse=1' 'Abfrage1=tempbrenner' 'Abfrage2=tempkessel' \
  '[Regler]' 'Adresse=2' 'Abfrage1=tempraum' '[Schnittstellen]' 'COM1=ttyVEMRO' > "$work/Einstellungen.ini"

# A plant that has run a while, so the three temperatures differ.
"$bin/vemro-modsim" --settings "$work/Einstellungen.ini" --link "$work/ttyVEMRO" --running \
  --control "$work/control" > "$work/modsim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -s "$work/modsim.out" ] && break; sleep 0.1; done
printf '%s\n' 'set tempbrenner 64.5' 'set tempkessel 47.2' 'set tempraum 20.6' > "$work/control"

VEMRO_SCREENSHOT="$out/main.png" xvfb-run -a -s "-screen 0 1280x1024x24" "$work/vemro-control"
echo "$out/main.png"
