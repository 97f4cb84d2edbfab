#!/usr/bin/env bash
# Builds the fuzz targets with clang-16 and runs each for the given number of seconds,
# starting from its named bad inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
shopt -s nullglob
for fuzzer in build/fuzz/fuzz/fuzz_*; do
  name=${fuzzer##*/fuzz_}
  work=$(mktemp -d)
  cp fuzz/inputs/"$name"/* "$work"/ 2>/dev/null || true
  echo "fuzz $name: ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    cat "$work.log"
    echo "fuzz $name failed"
    exit 1
  }
  rm -rf "$work" "$work.log"
done
echo "fuzzing passed"
