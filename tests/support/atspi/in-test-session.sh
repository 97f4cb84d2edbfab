#!/bin/sh
# Runs a test program in the run's private desktop session: the X server of scripts/x-server.sh
# as DISPLAY and the session bus of scripts/session-bus.sh, whose accessibility bus libatspi then
# finds. Without them it runs with no display and no session bus, so that no test ever reaches a
# user's own desktop; the tests that need the session then skip, saying why.
unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
if [ -n "${LUMARO_TEST_X_DISPLAY:-}" ] && [ -n "${LUMARO_TEST_SESSION_BUS:-}" ]; then
  DISPLAY=$LUMARO_TEST_X_DISPLAY
  DBUS_SESSION_BUS_ADDRESS=$LUMARO_TEST_SESSION_BUS
  export DISPLAY DBUS_SESSION_BUS_ADDRESS
  if [ -n "${LUMARO_TEST_SESSION_FOLDER:-}" ]; then
    XDG_RUNTIME_DIR=$LUMARO_TEST_SESSION_FOLDER/runtime
    export XDG_RUNTIME_DIR
  fi
else
  unset DISPLAY DBUS_SESSION_BUS_ADDRESS
fi
exec "$@"
