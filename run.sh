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

# The simulator in a session of its own: closing the terminal (SIGHUP) or Ctrl+C (SIGINT) reaches the
# program, which then ends as on "Ja" with the plant still there; the simulator goes after it.
setsid "$bin/vemro-modsim" --settings "$bin/Einstellungen.ini" --link "$bin/ttyVEMRO" --speed 30 --running \
  --transcript "$bin/modsim-transcript.txt" > "$bin/modsim.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
# Caught, not ignored: the program gets them as they come, and this script waits for its end.
trap ':' HUP INT
for _ in $(seq 50); do [ -e "$bin/ttyVEMRO" ] && break; sleep 0.1; done
echo "Simulierte Anlage an $(head -n 1 "$bin/modsim.out"), verknüpft als $bin/ttyVEMRO (COM1)."

"$bin/vemro-control"
