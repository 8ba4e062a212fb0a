#!/usr/bin/env bash
# Lays out every C++ file as .clang-format says (clang-format 14, as the check uses).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(command -v clang-format-14 || command -v clang-format)
find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 "$tool" -i
