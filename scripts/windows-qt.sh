#!/usr/bin/env bash
# Cross-builds Qt's base module for 64-bit Windows from Debian's own source of qt6-base, with the host Qt
# as host tools, into a cache folder outside the repository; a finished build is reused. Also fetches and
# unpacks QCustomPlot's Debian source there. Prints the Qt prefix as its last line.
#   VEMRO_WINDOWS_CACHE  the cache folder (default: ~/.cache/vemro-windows)
#   VEMRO_JOBS           parallel compile jobs (default: 6)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${VEMRO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vemro-windows}
jobs=${VEMRO_JOBS:-6}
mkdir -p "$cache"

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
mingw_version=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
qt_flags=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  # No OpenGL at all: the program paints with the raster engine, and the Windows platform plugin
  # only compiles without OpenGL when dynamic GL is off as well.
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF -DFEATURE_openssl=OFF -DFEATURE_zstd=OFF
  # The source has no wintab, which tablet events need on Windows.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF
)
key=$(printf '%s\n' "$qt_version" "$mingw_version" "${qt_flags[@]}" | sha256sum | cut -c1-12)
prefix=$cache/qt-$key
stamp=$prefix/.complete

# A private deb-src list copied from the machine's own Debian sources; the system's apt set-up is untouched.
apt_dir=$cache/apt
apt_opts=(-o "APT::Sandbox::User=root" -o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
fetch_source() {  # package version
  local pkg=$1 version=$2 dir=$cache/src/$1-$2
  if [ -f "$dir/.unpacked" ]; then return; fi
  if [ ! -f "$apt_dir/.updated" ]; then
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      > "$apt_dir/sources.list.d/debian-src.sources"
    apt-get "${apt_opts[@]}" update -qq
    touch "$apt_dir/.updated"
  fi
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get "${apt_opts[@]}" source -qq "$pkg=$version" >/dev/null)
  touch "$dir/.unpacked"
}

fetch_source qcustomplot "$(dpkg-query -W -f='${source:Version}' libqcustomplot-dev)"

if [ ! -f "$stamp" ]; then
  fetch_source qt6-base "$qt_version"
  source_dir=$(find "$cache/src/qt6-base-$qt_version" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base*' | head -n 1)
  build_dir=$cache/build-qt-$key
  rm -rf "$build_dir" "$prefix"
  start=$(date +%s)
  cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${qt_flags[@]}" > "$cache/qt-configure.log"
  configured=$(date +%s)
  cmake --build "$build_dir" -j"$jobs" > "$cache/qt-build.log"
  built=$(date +%s)
  cmake --install "$build_dir" > "$cache/qt-install.log"
  echo "qt-configure-seconds=$((configured - start))"
  echo "qt-build-seconds=$((built - configured))"
  echo "qt-prefix-size=$(du -sh "$prefix" | cut -f1)"
  # The build folder is large and no longer needed once Qt is installed.
  rm -rf "$build_dir"
  touch "$stamp"
fi
echo "$prefix"
