#!/usr/bin/env bash
# Saves pictures of Vemro Control's windows as PNG files, under Xvfb, filled from the simulated plant.
#
#   scripts/screenshot.sh [OUTPUT_FOLDER]       (default: docs/screenshots)
#
# Runs vemro-screenshots of an existing build (build/bin unless VEMRO_BIN names another folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshots}
bin=${VEMRO_BIN:-$root/build/bin}
if [ ! -x "$bin/vemro-screenshots" ]; then
  echo "screenshot.sh: $bin/vemro-screenshots is missing; build first (cmake --build --preset default)" >&2
  exit 1
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/vemro-screenshots" "$out"
