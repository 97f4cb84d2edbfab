#!/usr/bin/env bash
# Sets up the machine, builds the tests under the sanitizers, fuzzes every fuzz target under
# clang's libFuzzer within one time budget (LUMARO_FUZZ_SECONDS, one minute in all), runs the
# benchmarks briefly, runs the stress tests under ThreadSanitizer, then runs every test (the
# audio tests against a private PulseAudio server, the X11 tests against a private X server) and
# prints CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"

scripts/fuzz.sh "${LUMARO_FUZZ_SECONDS:-60}"
scripts/bench.sh

# The stress tests under ThreadSanitizer: the tsan tree builds only what they need.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

export QT_QPA_PLATFORM=offscreen
# The audio tests play against a private sound server, and the X11 tests against a private X
# server, that live for this run only.
pulse_server=$(scripts/pulseaudio-server.sh start)
eval "$pulse_server"
trap 'scripts/pulseaudio-server.sh stop "${LUMARO_TEST_PULSE_FOLDER:-}";
      scripts/x-server.sh stop "${LUMARO_TEST_X_FOLDER:-}"' EXIT
x_server=$(scripts/x-server.sh start)
eval "$x_server"
ctest --preset test -j "$jobs"
