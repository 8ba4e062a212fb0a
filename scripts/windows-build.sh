#!/usr/bin/env bash
# Builds Vemro Control for 64-bit Windows on this Linux machine: Qt's base module cross-built from
# Debian's source (scripts/windows-qt.sh, cached outside the repository), QCustomPlot from its Debian
# source, the pictures rendered to PNG by the host's svgrender. Lays out the runnable folder
# build-windows/runnable, zips it with CPack into build-windows/ and checks what the zip holds.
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

zip=$(ls "$out"/vemro-control-*-windows-x64.zip)
echo "== the zip's contents"
# What a user unpacks: the program with what it loads, the read-me and the licence as Windows' editors
# read text, and settings that name no Linux device but the simulation.
python3 - "$zip" <<'EOF'
import re
import sys
import zipfile

archive = zipfile.ZipFile(sys.argv[1])
names = archive.namelist()
top = names[0].split("/")[0]
problems = []
for name in ["vemro-control.exe", "Einstellungen.ini", "LIESMICH.txt", "LICENSE.txt", "Qt6Core.dll",
             "Qt6Gui.dll", "Qt6Widgets.dll", "Qt6Network.dll", "Qt6PrintSupport.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
             "libwinpthread-1.dll", "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll"]:
    if f"{top}/{name}" not in names:
        problems.append(f"no {name}")


def text(name):
    return archive.read(f"{top}/{name}") if f"{top}/{name}" in names else b""


settings = text("Einstellungen.ini")
if b"tty" in settings or b"/dev/" in settings:
    problems.append("Einstellungen.ini names Linux devices")
if not re.search(rb"^COM[0-9]+=simulation", settings, re.M):
    problems.append("Einstellungen.ini maps no COM number to the simulation")
if b"[Programm]" not in settings:
    problems.append("Einstellungen.ini has no [Programm] section")
for name in ["LIESMICH.txt", "LICENSE.txt"]:
    data = text(name)
    if data.replace(b"\r\n", b"").count(b"\n") or not data.endswith(b"\r\n"):
        problems.append(f"{name} has lines that do not end in CR LF")
readme = text("LIESMICH.txt")
if not readme.startswith(b"\xef\xbb\xbf") or b"@" in readme:
    problems.append("LIESMICH.txt is not UTF-8 with a byte order mark, or keeps a placeholder")
for problem in problems:
    print(f"windows-build: the zip: {problem}", file=sys.stderr)
print(f"windows-build: the zip holds {len(names)} entries under {top}/")
sys.exit(1 if problems else 0)
EOF

echo "windows-build: runnable folder $out/runnable, $(du -sh "$out/runnable" | cut -f1)"
echo "windows-build: zip $zip"
echo "windows-build: the program imports:"
x86_64-w64-mingw32-objdump -p "$out/runnable/vemro-control.exe" | sed -n 's/^\tDLL Name: /  /p'
