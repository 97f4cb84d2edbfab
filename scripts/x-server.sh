#!/usr/bin/env bash
# A private X server for the tests, so they never touch a user's display and several runs on one
# machine never meet: Xvfb on a free display number that it picks itself (-displayfd), with one
# 1280x800 screen, no TCP listener and no access control beyond its socket.
#
#   eval "$(scripts/x-server.sh start)"    # exports LUMARO_TEST_X_DISPLAY and
#                                          # LUMARO_TEST_X_FOLDER
#   scripts/x-server.sh stop "$LUMARO_TEST_X_FOLDER"
#
# When no server can start, start says why on standard error and exports nothing, so the tests
# that need the server skip; under CI (CI=true) it fails instead.
set -euo pipefail

start() {
  if ! command -v Xvfb >/dev/null; then
    fail "Xvfb is not installed"
    return
  fi
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-x.XXXXXX")
  # Xvfb writes its display number to the descriptor once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset \
    3>"$folder/display" >"$folder/server.log" 2>&1 &
  echo $! >"$folder/pid"
  for _ in $(seq 100); do
    [[ -s "$folder/display" ]] && break
    kill -0 "$(cat "$folder/pid")" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s "$folder/display" ]]; then
    sed 's/^/  /' "$folder/server.log" >&2 || true
    stop "$folder"
    fail "the private X server did not start"
    return
  fi
  echo "export LUMARO_TEST_X_DISPLAY=:$(tr -d '[:space:]' <"$folder/display")"
  echo "export LUMARO_TEST_X_FOLDER=$folder"
}

stop() {
  local folder=${1:-}
  [[ -n "$folder" && -d "$folder" ]] || return 0
  local pid
  pid=$(cat "$folder/pid" 2>/dev/null || true)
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
    echo "x-server: $1" >&2
    exit 1
  fi
  echo "x-server: $1; the tests that need it will skip" >&2
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *)
    echo "usage: $0 start | stop <folder>" >&2
    exit 2
    ;;
esac
