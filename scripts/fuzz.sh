#!/usr/bin/env bash
# Builds the fuzz targets with clang-16 and fuzzes them all within one time budget in seconds
# (default 60): the targets run side by side, one per core, each for its share of the budget
# (the deep targets for a larger one), starting from its named bad inputs, so that a new target
# does not lengthen the run.
# A target that fails prints the input that made it fail, in Base64, and where to keep it so that
# the test build replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

shopt -s nullglob
fuzzers=(build/fuzz/fuzz/fuzz_*)
if ((${#fuzzers[@]} == 0)); then
  echo "no fuzz targets were built"
  exit 1
fi
cores=$(nproc)
# The deep targets, whose depth is their purpose (a whole settings load, a button monitor over
# the store and the simulated HID layer), run a few hundred inputs a second; the decoders they
# reach are fuzzed fast by targets of their own (stored_setting_values, interaction_snapshot).
# They get three shares of the budget and start first; every other target gets one.
declare -A shares=([settings_load]=3 [hid_monitor_report_sequence]=3 [k4t4t_hid_monitor]=3)
deep=() others=() total=0
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer##*/fuzz_}
  if [[ -n ${shares[$name]:-} ]]; then deep+=("$fuzzer"); else others+=("$fuzzer"); fi
  total=$((total + ${shares[$name]:-1}))
done
fuzzers=("${deep[@]}" "${others[@]}")
# One share's seconds: the shares fill the cores for the budget, and no target outlasts it.
seconds=$((budget * cores / total))
((seconds * 3 > budget)) && seconds=$((budget / 3))
((seconds < 1)) && seconds=1
# The sanitizers name the functions and lines of a failure through llvm-symbolizer.
if symbolizer=$(command -v llvm-symbolizer); then
  export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# Runs one target for its share; new inputs go to a scratch corpus, failing ones to artifacts/.
fuzz() {
  local fuzzer=$1 name=${1##*/fuzz_}
  local folder=$work/$name seeds=() time=$((seconds * ${shares[$name]:-1}))
  mkdir -p "$folder/corpus" "$folder/artifacts"
  [[ -d fuzz/inputs/$name ]] && seeds=("fuzz/inputs/$name")
  local status=0
  # The program brings the fuzzer's and the sanitizer's settings for fuzzing (fuzz/FuzzMain.cpp).
  "$fuzzer" -max_total_time="$time" -timeout=10 \
    -artifact_prefix="$folder/artifacts/" "$folder/corpus" "${seeds[@]}" >"$folder/log" 2>&1 ||
    status=$?
  echo "$status" >"$folder/status"
}

echo "fuzzing ${#fuzzers[@]} targets in ${budget}s: ${seconds}s each, $((seconds * 3))s for" \
  "${#deep[@]} deep ones, $cores at a time"
for fuzzer in "${fuzzers[@]}"; do
  while (($(jobs -rp | wc -l) >= cores)); do
    wait -n || true
  done
  fuzz "$fuzzer" &
done
wait

failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer##*/fuzz_}
  folder=$work/$name
  runs=$(sed -n "s/^Done \([0-9]*\) runs.*/\1/p" "$folder/log")
  rate=$(sed -n "s/.*DONE .* exec\/s: \([0-9]*\).*/\1/p" "$folder/log")
  if [[ $(cat "$folder/status") == 0 ]]; then
    echo "fuzz $name: ${runs:-0} runs, ${rate:-0} runs/s"
    continue
  fi
  failed=1
  echo "fuzz $name failed:"
  # The sanitizer's report from its first line to its summary, or else the end of the log.
  report=$(awk '/ERROR: |runtime error: / { shown = 1 } shown { print } shown && /^SUMMARY: / { exit }' \
    "$folder/log")
  echo "${report:-$(tail -n 20 "$folder/log")}"
  extension=bin
  seeds=(fuzz/inputs/"$name"/*.*)
  ((${#seeds[@]})) && extension=${seeds[0]##*.}
  for input in "$folder"/artifacts/*; do
    echo
    echo "fuzz $name: the failing input ($(stat -c %s "$input") bytes), in Base64. Keep it as a named"
    echo "bad input, its file named for what it holds, so that the test build replays it:"
    echo "  echo '$(base64 -w 0 "$input")' | base64 -d >fuzz/inputs/$name/<whatItHolds>.$extension"
  done
done
if ((failed)); then
  echo "fuzzing failed"
  exit 1
fi
echo "fuzzing passed"
