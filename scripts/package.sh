#!/usr/bin/env bash
# Builds the Debian package vemro-control_<version>_<arch>.deb from this checkout: the default build
# with Debian's build flags, then cpack -G DEB in it. Runs lintian on the package when lintian is
# installed.
#
#   scripts/package.sh        (the package lands in build/; VEMRO_JOBS=N limits the build's jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh

# The flags Debian builds its packages with (dpkg-buildflags): the hardening (stack protector,
# _FORTIFY_SOURCE, read-only relocations), format checks and build paths left out of the binaries.
# They stay in the build folder's cache, so the tests that follow run the binaries the package ships.
cmake --preset default \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
  "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset default -j"${VEMRO_JOBS:-$(nproc)}"
(cd build && cpack -G DEB)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb=build/vemro-control_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
if command -v lintian >/dev/null; then
  # Fails the script on an error; warnings and notes are printed with their explanation.
  lintian --info "$deb"
else
  echo "package.sh: lintian is not installed (apt-get install lintian), the package is not checked"
fi
echo "Package: $deb"
