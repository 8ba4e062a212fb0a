#!/usr/bin/env bash
# Builds Vemro Control for 64-bit Windows on this Linux machine: Qt's base module cross-built from
# Debian's source (scripts/windows-qt.sh, cached outside the repository), QCustomPlot from its Debian
# source, the pictures rendered to PNG by the host's svgrender. Lays out the runnable folder
# build-windows/runnable and zips it with CPack into build-windows/.
#   VEMRO_JOBS  parallel compile jobs (default: 6)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh
jobs=${VEMRO_JOBS:-6}
out=build-windows

qt_prefix=$(scripts/windows-qt.sh | tee /dev/stderr | tail -n 1)
cache=$(dirname "$qt_prefix")
qcustomplot=$(dirname "$(find "$cache/src" -path '*/qcustomplot-*/qcustomplot.cpp' | head -n 1)")
if [ ! -f "$qcustomplot/qcustomplot.h" ]; then
  echo "windows-build: QCustomPlot's source was not found under $cache/src" >&2
  exit 1
fi

echo "== svgrender for this machine"
cmake -S tools/svgrender -B "$out/svgrender" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$out/svgrender" -j"$jobs"

echo "== Vemro Control for Windows"
cmake -S . -B "$out/program" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt_prefix" -DCMAKE_FIND_ROOT_PATH="$qt_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DVEMRO_QCUSTOMPLOT_SOURCE="$qcustomplot" -DVEMRO_SVGRENDER="$PWD/$out/svgrender/svgrender" > /dev/null
cmake --build "$out/program" -j"$jobs" --target vemro-control

rm -rf "$out/runnable"
cmake --install "$out/program" --prefix "$out/runnable" > /dev/null
(cd "$out/program" && cpack -B "$PWD/.." > /dev/null)
rm -rf "$out/_CPack_Packages"

echo "windows-build: runnable folder $out/runnable, $(du -sh "$out/runnable" | cut -f1)"
echo "windows-build: zip $(ls "$out"/vemro-control-*-windows-x64.zip)"
echo "windows-build: the program imports:"
x86_64-w64-mingw32-objdump -p "$out/runnable/vemro-control.exe" | sed -n 's/^\tDLL Name: /  /p'
