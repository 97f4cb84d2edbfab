#!/usr/bin/env bash
# A private session bus for the tests, on the run's private X server (scripts/x-server.sh), so
# that the accessibility tests never reach a user's desktop and several runs on one machine never
# meet. The accessibility bus's launcher, which the bus starts when it is first asked for,
# inherits the bus's environment: the private display, where it publishes the accessibility bus,
# and a runtime folder and home of the run's own.
#
#   eval "$(scripts/session-bus.sh start)"    # exports LUMARO_TEST_SESSION_BUS and
#                                             # LUMARO_TEST_SESSION_FOLDER
#   scripts/session-bus.sh stop "$LUMARO_TEST_SESSION_FOLDER"
#
# It needs LUMARO_TEST_X_DISPLAY. When no bus can start, start says why on standard error and
# exports nothing, so the tests that need it skip; under CI (CI=true) it fails instead.
set -euo pipefail

start() {
  if ! command -v dbus-daemon >/dev/null; then
    fail "dbus-daemon is not installed"
    return
  fi
  if [[ -z "${LUMARO_TEST_X_DISPLAY:-}" ]]; then
    fail "no private X server to put the session on"
    return
  fi
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-session.XXXXXX")
  mkdir -m 700 "$folder/runtime" "$folder/home"
  if ! env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u WAYLAND_DISPLAY \
      DISPLAY="$LUMARO_TEST_X_DISPLAY" XDG_RUNTIME_DIR="$folder/runtime" HOME="$folder/home" \
      dbus-daemon --session --fork --address="unix:path=$folder/runtime/bus" \
      --print-address=3 --print-pid=4 3>"$folder/address" 4>"$folder/pid" 2>"$folder/bus.log"; then
    sed 's/^/  /' "$folder/bus.log" >&2 || true
    rm -rf "$folder"
    fail "the private session bus did not start"
    return
  fi
  echo "export LUMARO_TEST_SESSION_BUS=$(head -n 1 "$folder/address")"
  echo "export LUMARO_TEST_SESSION_FOLDER=$folder"
}

stop() {
  local folder=${1:-}
  [[ -n "$folder" && -d "$folder" ]] || return 0
  local pid
  pid=$(cat "$folder/pid" 2>/dev/null || true)
  # The launcher and its accessibility bus end with the session bus they belong to.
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
    echo "session-bus: $1" >&2
    exit 1
  fi
  echo "session-bus: $1; the tests that need it will skip" >&2
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *)
    echo "usage: $0 start | stop <folder>" >&2
    exit 2
    ;;
esac
