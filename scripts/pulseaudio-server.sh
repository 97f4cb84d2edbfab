#!/usr/bin/env bash
# A private PulseAudio server for the tests, so they never touch a user's or the machine's own
# sound server and several runs on one machine never meet. It lives in a temporary folder of its
# own (runtime folder, home, configuration) and offers one device: a null sink described
# "Dunsalo 2ch", whose monitor is its input side.
#
#   eval "$(scripts/pulseaudio-server.sh start)"    # exports LUMARO_TEST_PULSE_SERVER and
#                                                   # LUMARO_TEST_PULSE_FOLDER
#   scripts/pulseaudio-server.sh stop "$LUMARO_TEST_PULSE_FOLDER"
#
# `start <folder>` starts the server in an empty folder of the caller's instead, so that a test
# can know the address before the server is there.
#
# When no server can start, start says why on standard error and exports nothing, so the tests
# that need the server skip; under CI (CI=true) it fails instead.
set -euo pipefail

start() {
  if ! command -v pulseaudio >/dev/null; then
    fail "pulseaudio is not installed"
    return
  fi
  local folder=${1:-} created=""
  if [[ -z "$folder" ]]; then
    folder=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-pulse.XXXXXX")
    created=yes
  fi
  mkdir -m 700 "$folder/runtime" "$folder/home"
  # Running as root only draws a warning from the server.
  if ! env -u PULSE_SERVER -u PULSE_COOKIE -u PULSE_RUNTIME_PATH -u PULSE_STATE_PATH \
      XDG_RUNTIME_DIR="$folder/runtime" HOME="$folder/home" \
      XDG_CONFIG_HOME="$folder/home/.config" \
      pulseaudio -n --daemonize --exit-idle-time=-1 --use-pid-file=yes \
      --log-target=file:"$folder/server.log" \
      --load=module-native-protocol-unix \
      --load="module-null-sink sink_name=lumaro_dunsalo_2ch sink_properties='device.description=\"Dunsalo 2ch\"'" \
      2>>"$folder/server.log"; then
    sed 's/^/  /' "$folder/server.log" >&2 || true
    [[ -n "$created" ]] && rm -rf "$folder"
    fail "the private PulseAudio server did not start"
    return
  fi
  echo "export LUMARO_TEST_PULSE_SERVER=unix:$folder/runtime/pulse/native"
  echo "export LUMARO_TEST_PULSE_FOLDER=$folder"
}

stop() {
  local folder=${1:-}
  [[ -n "$folder" && -d "$folder" ]] || return 0
  local pid
  pid=$(cat "$folder/runtime/pulse/pid" 2>/dev/null || true)
  if [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$folder"
}

fail() {
  if [[ "${CI:-}" == "true" ]]; then
    echo "pulseaudio-server: $1" >&2
    exit 1
  fi
  echo "pulseaudio-server: $1; the tests that need it will skip" >&2
}

case "${1:-}" in
  start) start "${2:-}" ;;
  stop) stop "${2:-}" ;;
  *)
    echo "usage: $0 start [folder] | stop <folder>" >&2
    exit 2
    ;;
esac
