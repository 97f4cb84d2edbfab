#!/usr/bin/env bash
# Runs the application on the simulated host, used by a scripted remote, and checks the run:
#   scripts/run_scenario.sh <Kestrune executable> <scenario.json>
# The application checks the scenario first (a refusal names the file as given, and nothing is
# written for it). The run then gets a fresh home and runtime folder beside the executable's
# build folder, draws off-screen, and speaks each voice step's phrase into its WAV file as
# tests/support/fixtures/make_speech_fixture.sh does. Each step is printed as it runs and the
# application's log is echoed to standard error; the exit status is the checker's verdict.
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $0 <Kestrune executable> <scenario.json>" >&2
  exit 2
fi
executable=$(realpath -- "$1")
if ! env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "$executable" --check-scenario "$2"; then
  exit 1
fi
scenario=$(realpath -- "$2")
root="$(dirname "$(dirname "$executable")")/scenario-run/$(basename "$scenario" .json)"
rm -rf "$root"
mkdir -p "$root/home" "$root/runtime"
chmod 700 "$root/runtime"
cp "$scenario" "$root/"
run_scenario="$root/$(basename "$scenario")"

# The voice of each voice step: the phrase spoken, as 16 kHz mono signed 16-bit PCM. The
# application has checked the file: "steps" is a list, each voice step names its WAV file in the
# scenario's folder (no "/" or "..") and its phrase is text. The phrase follows "--" so that one
# starting with "-" is spoken, not read as an option.
python3 - "$run_scenario" "$root" <<'PYTHON'
import json, os, subprocess, sys, tempfile
scenario, root = sys.argv[1], sys.argv[2]
with open(scenario, encoding="utf-8") as f:
    steps = json.load(f)["steps"]
for step in steps:
    if step.get("do") != "voice" or not step.get("phrase"):
        continue
    with tempfile.NamedTemporaryFile(suffix=".wav") as spoken:
        subprocess.run(["espeak-ng", "-w", spoken.name, "--", step["phrase"]], check=True)
        subprocess.run(["sox", "-D", spoken.name, "-r", "16000", "-c", "1", "-b", "16",
                        "-e", "signed-integer", os.path.join(root, step["wav"])], check=True)
PYTHON

state="$root/home/.local/state"
echo "SCENARIO RUN folder=$root"
status=0
env -i PATH=/usr/bin:/bin HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" \
  XDG_STATE_HOME="$state" XDG_CONFIG_HOME="$root/home/.config" \
  XDG_DATA_HOME="$root/home/.local/share" QT_QPA_PLATFORM=offscreen \
  KESTRUNE_SIM_SCENARIO="$run_scenario" \
  timeout --signal=TERM --kill-after=10 120 "$executable" || status=$?
if [[ $status -ne 0 ]]; then
  echo "SCENARIO the application ended with status $status" >&2
  exit 1
fi
exec python3 "$(dirname "$0")/check_scenario.py" "$state/k4t4t/sim-host"
