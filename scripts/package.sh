#!/usr/bin/env bash
# Builds the Debian package vemro-control_<version>_<arch>.deb from this checkout: the default build,
# then cpack -G DEB in it. Runs lintian on the package when lintian is installed.
#
#   scripts/package.sh        (the package lands in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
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
