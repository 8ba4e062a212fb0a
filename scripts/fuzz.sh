#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one for a number of seconds.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]     SECONDS defaults to $FUZZ_SECONDS, else 60; 0 replays
#                                             the seed corpus only. TARGET e.g. fuzz_answers.
# Environment: FUZZ_JOBS (build jobs, 4), FUZZ_PARALLEL=1 (run the targets at the same time),
# FUZZ_INSTALL=1 (install clang and its libFuzzer runtime with apt-get when missing).
# Exits 0 with a message when clang or libFuzzer is not available; non-zero when a target fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
cxx=${FUZZ_CXX:-clang++}

if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "fuzz: seconds must be a whole number, not '$seconds'" >&2
  exit 2
fi

libfuzzer_works() {
  command -v "$cxx" >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$probe/probe.cpp"
  local ok=0
  "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || ok=1
  rm -rf "$probe"
  return $ok
}

if ! libfuzzer_works && [ "${FUZZ_INSTALL:-0}" = 1 ] && command -v apt-get >/dev/null 2>&1; then
  # Only this script needs them, so they are not in the common dependency list.
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    clang libclang-rt-dev || true
fi
if ! libfuzzer_works; then
  echo "fuzz: skipped, $cxx with libFuzzer (-fsanitize=fuzzer) is not available"
  echo "fuzz: on Debian: apt-get install clang libclang-rt-dev, or run with FUZZ_INSTALL=1"
  exit 0
fi

mkdir -p "$build"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEMRO_FUZZ=ON -DVEMRO_GUI=OFF >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log" >&2
  exit 1
}
cmake --build "$build" --target vemro_fuzz -j"${FUZZ_JOBS:-4}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts" "$build/logs"

# Runs one target; new inputs go to a throw-away corpus, the committed seeds are only read.
run_target() {
  local name=$1
  local binary="$build/bin/$name"
  local log="$build/logs/$name.log"
  local artifacts="$build/artifacts/$name"
  mkdir -p "$work/$name" "$artifacts"
  local limit=(-max_total_time="$seconds")
  if [ "$seconds" -eq 0 ]; then limit=(-runs=0); fi
  local status=0
  "$binary" "${limit[@]}" -timeout="${FUZZ_TIMEOUT:-30}" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work/$name" "$root/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  local found
  found=$(find "$work/$name" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "$name: ok, ${seconds} s, ${runs:-0} runs, $found new inputs" >"$work/$name.summary"
  else
    local artifact
    artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
    {
      echo "$name: FAILED (exit $status) after ${runs:-?} runs; input: ${artifact:-none}; log: $log"
      grep -m3 -E 'invariant broken|ERROR: |runtime error' "$log" | sed 's/^/    /' || true
    } >"$work/$name.summary"
  fi
  return "$status"
}

failed=0
for name in "${targets[@]}"; do
  if [ ! -x "$build/bin/$name" ] || [ ! -d "$root/fuzz/corpus/$name" ]; then
    echo "fuzz: no target '$name' (needs build-fuzz/bin/$name and fuzz/corpus/$name)" >&2
    exit 2
  fi
done
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  for name in "${targets[@]}"; do run_target "$name" || failed=1; done
fi
for name in "${targets[@]}"; do cat "$work/$name.summary"; done
exit $failed
