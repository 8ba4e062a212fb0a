#!/usr/bin/env bash
# Checks that every C++ file is laid out as .clang-format says. Skips itself, saying why, where
# clang-format 14 (Debian 12's) is missing: other versions lay out some constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
  echo "format check skipped: clang-format is not installed"
  exit 0
fi
if ! "$tool" --version | grep -q 'version 14\.'; then
  echo "format check skipped: $("$tool" --version) is not version 14"
  exit 0
fi

mapfile -d '' files < <(find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if "$tool" --dry-run --Werror "${files[@]}"; then
  echo "format check: ${#files[@]} files as .clang-format lays them out"
else
  echo "format check: run scripts/format.sh to lay the files out" >&2
  exit 1
fi
