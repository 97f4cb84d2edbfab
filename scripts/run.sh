#!/usr/bin/env bash
# Sets up the machine, builds the application and runs it on the simulated host, used by the
# scripted remote of a scenario (scenarios/demo.json unless one is named):
#   scripts/run.sh [scenario.json]
# Each step is printed, the log echoed to standard error, and the run checked at its end (the
# exit status). With --app it starts the bare application instead, until Control-C (or SIGTERM).
set -euo pipefail
scenario=scenarios/demo.json
if [[ $# -gt 0 && "$1" != "--app" ]]; then
  scenario=$(realpath -- "$1")  # named from where the script was started
fi
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target Kestrune
if [[ "${1:-}" != "--app" ]]; then
  exec scripts/run_scenario.sh build/dev/Kestrune/Kestrune "$scenario"
fi
shift
# Without a display Qt draws off-screen.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec build/dev/Kestrune/Kestrune "$@"
