#!/usr/bin/env bash
# Builds Vemro Control and starts it against the simulated plant (vemro-modsim on a pseudo-terminal).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target vemro-control vemro-modsim

bin=build/bin
# A settings file of the user's own is kept; the first run gets one that points COM1 at the simulator.
if [ ! -f "$bin/Einstellungen.ini" ]; then
  cp config/Einstellungen.ini "$bin/Einstellungen.ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm gefunden (DISPLAY ist nicht gesetzt): Vemro Control braucht eine grafische Sitzung." >&2
  exit 1
fi

# The simulator in a session of its own, out of the terminal's reach: it goes when the program has ended.
setsid "$bin/vemro-modsim" --settings "$bin/Einstellungen.ini" --link "$bin/ttyVEMRO" --speed 30 --running \
  --transcript "$bin/modsim-transcript.txt" > "$bin/modsim.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$bin/ttyVEMRO" ] && break; sleep 0.1; done
echo "Simulierte Anlage an $(head -n 1 "$bin/modsim.out"), verknüpft als $bin/ttyVEMRO (COM1)."

# The program as a job of its own, to which this script hands the terminal's SIGHUP (its closing) and
# SIGINT (Ctrl+C) and SIGTERM, and waits for its end: it ends as on "Ja", with the simulated plant still
# there for a transfer in flight; the simulator goes after it.
set -m
"$bin/vemro-control" &
program=$!
for sig in HUP INT TERM; do
  trap "kill -$sig $program 2>/dev/null || true" "$sig"
done
while kill -0 "$program" 2>/dev/null; do wait "$program" || true; done
set +m
wait "$program"
