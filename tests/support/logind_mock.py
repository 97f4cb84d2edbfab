#!/usr/bin/python3
"""A private system bus with python-dbusmock's logind template on it, and one session ("c1",
active) of the current user. Prints the bus address, then follows one command a line on its
standard input, answering "ok" to each:

    sleep true|false    logind's PrepareForSleep signal with that argument
    active true|false   the session's Active property set to it (PropertiesChanged follows)

and ends, taking the bus down, when its input ends."""

import os
import subprocess
import sys

import dbus
import dbusmock


def main():
    dbusmock.DBusTestCase.start_system_bus()
    bus = dbusmock.DBusTestCase.get_dbus(system_bus=True)
    server, manager = dbusmock.DBusTestCase.spawn_server_template(
        "logind", {}, stdout=subprocess.DEVNULL)
    session_path = manager.AddSession("c1", "seat0", dbus.UInt32(os.getuid()), "lumaro", True,
                                      dbus_interface="org.freedesktop.DBus.Mock")
    session = bus.get_object("org.freedesktop.login1", session_path)
    print(os.environ["DBUS_SYSTEM_BUS_ADDRESS"], flush=True)
    try:
        for line in sys.stdin:
            command, _, value = line.strip().partition(" ")
            flag = value == "true"
            if command == "sleep":
                manager.EmitSignal("org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                   [dbus.Boolean(flag)],
                                   dbus_interface="org.freedesktop.DBus.Mock")
            elif command == "active":
                session.Set("org.freedesktop.login1.Session", "Active", dbus.Boolean(flag),
                            dbus_interface=dbus.PROPERTIES_IFACE)
            print("ok", flush=True)
    finally:
        server.terminate()
        server.wait()
        dbusmock.DBusTestCase.stop_dbus(dbusmock.DBusTestCase.system_bus_pid)


main()
