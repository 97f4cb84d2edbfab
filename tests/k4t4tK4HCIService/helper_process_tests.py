#!/usr/bin/env python3
"""The helper's executable as its clients meet it: started in a temporary root with its socket
and client program set through the environment, driven over the socket by this interpreter (the
configured client program), and checked by the reply tokens and the lines it prints.

Usage: helper_process_tests.py <helper executable>
"""

import os
import plistlib
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HELPER = None
PREFIX = "K4T4T_K4_HCI_SERVICE "
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

PREPARE = "prepareButtonConfigurationWithReply:"
PREPARE_CAPTURE = "prepareConfigurationWithReply:"
SEAL = "sealAuthorizationRightWithReply:"
RENEW = "renewButtonConfigurationWithReply:"
RELEASE = "releaseConfigurationWithReply:"

# A client run as another user: sends one request and prints the reply as "<ok> <detail>".
CLIENT_SCRIPT = r"""
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
selector = sys.argv[2].encode()
s.sendall(struct.pack(">I", len(selector)) + selector)
header = s.recv(4, socket.MSG_WAITALL)
if len(header) < 4:
    print("closed")
    sys.exit(0)
payload = s.recv(struct.unpack(">I", header)[0], socket.MSG_WAITALL)
print(payload[0], payload[1:].decode())
"""


def frame(payload):
    return struct.pack(">I", len(payload)) + payload


class Client:
    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(20)
        self.socket.connect(path)

    def ask(self, selector):
        """The reply as (ok, detail), or None when the helper closed the connection."""
        try:
            self.socket.sendall(frame(selector.encode()))
            header = self.socket.recv(4, socket.MSG_WAITALL)
        except (ConnectionResetError, BrokenPipeError):
            return None
        if len(header) < 4:
            return None
        payload = self.socket.recv(struct.unpack(">I", header)[0], socket.MSG_WAITALL)
        return (payload[0] == 1, payload[1:].decode())

    def close(self):
        self.socket.close()


class Helper:
    """One run of the helper; its lines are read as they come."""

    def __init__(self, root, client, executable=None, arguments=(), prefix=()):
        self.socket_path = os.path.join(root, "run", "helper.sock")
        environment = dict(os.environ)
        environment.update({
            "K4T4T_HCI_SERVICE_ROOT": root,
            "K4T4T_HCI_SERVICE_SOCKET": self.socket_path,
            "K4T4T_HCI_SERVICE_CLIENT": client,
        })
        environment.pop("K4T4T_HCI_SERVICE_BLUETOOTH_RELOAD", None)
        environment["ASAN_OPTIONS"] = "detect_leaks=0"
        self.process = subprocess.Popen(
            list(prefix) + [executable or HELPER] + list(arguments), env=environment,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []

    def wait_for(self, event, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if PREFIX + event in self.lines:
                return
            line = self.process.stdout.readline()
            if not line:
                break
            self.lines.append(line.rstrip("\n"))
        raise AssertionError(f"no line {event!r}; saw {self.lines}")

    def finish(self, timeout=20):
        out, err = self.process.communicate(timeout=timeout)
        self.lines += [line for line in out.splitlines() if line]
        return self.process.returncode, err

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.finish()


class HelperProcessTests(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="k4t4t-helper-")
        # Other users reach the socket through the root folder.
        os.chmod(self.root, 0o755)
        self.client = os.path.realpath(sys.executable)
        self.helpers = []
        self.clients = []

    def connect(self, helper):
        client = Client(helper.socket_path)
        self.clients.append(client)
        return client

    def tearDown(self):
        for client in self.clients:
            client.close()
        for helper in self.helpers:
            helper.stop()
        shutil.rmtree(self.root)

    def start(self, **options):
        helper = Helper(self.root, options.pop("client", self.client), **options)
        self.helpers.append(helper)
        return helper

    def serving(self, **options):
        helper = self.start(**options)
        helper.wait_for("startup version=3")
        # The listener opens its socket just after that line.
        deadline = time.monotonic() + 20
        while not os.path.exists(helper.socket_path) and time.monotonic() < deadline:
            time.sleep(0.01)
        return helper

    def journal_active(self):
        state = os.path.join(self.root, "Library/PrivilegedHelperTools",
                             ".com.fernwick.k4t4t.K4HCIService-state", "state.plist")
        if not os.path.exists(state):
            return False
        with open(state, "rb") as file:
            return plistlib.load(file).get("active", False)

    def test_serves_a_lease_from_prepare_to_release(self):
        helper = self.serving()
        self.assertEqual(os.stat(helper.socket_path).st_mode & 0o777, 0o666)
        client = self.connect(helper)
        self.assertEqual(client.ask(PREPARE), (True, "ready"))
        helper.wait_for("lease_acquired active_leases=1")
        self.assertTrue(self.journal_active())
        other = self.connect(helper)
        self.assertEqual(other.ask(PREPARE_CAPTURE), (False, "unsupported_capture_mode"))
        self.assertEqual(other.ask(PREPARE), (False, "configuration_enable_failed"))
        self.assertEqual(client.ask(RENEW), (False, "lease_unavailable"))
        self.assertEqual(client.ask(SEAL), (True, "sealed"))
        helper.wait_for("authorization_right result=restored")
        self.assertEqual(client.ask(RENEW), (True, "renewed"))
        self.assertEqual(client.ask(RELEASE), (True, "released"))
        helper.wait_for("lease_released active_leases=0")
        self.assertFalse(self.journal_active())
        self.assertEqual(client.ask(PREPARE), (False, "configuration_enable_failed"))
        self.assertIsNone(client.ask("noSuchRequestWithReply:"), "an unknown request ends it")

    def test_a_connection_that_closes_holding_a_sealed_lease_restores(self):
        helper = self.serving()
        client = self.connect(helper)
        self.assertEqual(client.ask(PREPARE), (True, "ready"))
        self.assertEqual(client.ask(SEAL), (True, "sealed"))
        client.close()
        helper.wait_for("lease_released active_leases=0")
        self.assertFalse(self.journal_active())

    def test_a_peer_running_another_program_gets_no_reply(self):
        helper = self.serving(client=os.path.realpath(shutil.which("true")))
        client = self.connect(helper)
        self.assertIsNone(client.ask(PREPARE))
        self.assertFalse(self.journal_active())

    def test_an_oversized_frame_ends_the_connection(self):
        helper = self.serving()
        client = self.connect(helper)
        client.socket.sendall(struct.pack(">I", 1 << 20) + b"x" * 64)
        self.assertEqual(client.socket.recv(4), b"")
        self.assertEqual(self.connect(helper).ask(PREPARE), (True, "ready"))

    def test_a_client_of_another_user_is_served(self):
        helper = self.serving()
        result = subprocess.run(NOBODY + [self.client, "-c", CLIENT_SCRIPT,
                                          helper.socket_path, PREPARE],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.stdout.strip(), "1 ready", result.stderr)
        helper.wait_for("lease_released active_leases=0")

    def test_refuses_to_start_unless_root(self):
        helper = self.start(prefix=NOBODY)
        status, _ = helper.finish()
        self.assertEqual(status, 1)
        self.assertEqual(helper.lines, [PREFIX + "startup_failed reason=unsigned_or_not_root"])
        self.assertFalse(os.path.exists(os.path.join(self.root, "Library")), "nothing touched")

    def test_refuses_to_start_when_signed_as_another_service(self):
        folder = os.path.join(self.root, "bundle")
        os.mkdir(folder)
        executable = os.path.join(folder, "k4t4tK4HCIService")
        shutil.copy(HELPER, executable)
        info = os.path.join(os.path.dirname(HELPER), "Info.plist")
        with open(info) as source, open(os.path.join(folder, "Info.plist"), "w") as target:
            target.write(source.read().replace("com.fernwick.k4t4t.K4HCIService",
                                               "com.fernwick.k4t4t.Other"))
        helper = self.start(executable=executable)
        status, _ = helper.finish()
        self.assertEqual(status, 1)
        self.assertEqual(helper.lines, [PREFIX + "startup_failed reason=unsigned_or_not_root"])

    def test_restores_a_lease_left_by_a_killed_run_before_serving(self):
        helper = self.serving()
        self.assertEqual(self.connect(helper).ask(PREPARE), (True, "ready"))
        helper.process.kill()
        helper.finish()
        self.assertTrue(self.journal_active())
        again = self.serving()
        self.assertFalse(self.journal_active())
        self.assertEqual(again.lines[-1], PREFIX + "startup version=3")

    def test_restore_command(self):
        helper = self.start(arguments=["--unused", "--restore"])
        self.assertEqual(helper.finish()[0], 0)
        self.assertEqual(helper.lines, [PREFIX + "restore_command result=completed"])

        # A lease left behind, and then another application's right put in the helper's place.
        helper = self.serving()
        self.assertEqual(self.connect(helper).ask(PREPARE), (True, "ready"))
        helper.process.kill()
        helper.finish()
        rights = os.path.join(self.root, "var/db/auth.plist")
        with open(rights, "rb") as file:
            table = plistlib.load(file)
        table["com.apple.PacketLogger.HCI"] = {"class": "rule", "identifier": "org.example.sniffer"}
        with open(rights, "wb") as file:
            plistlib.dump(table, file, fmt=plistlib.FMT_BINARY)
        helper = self.start(arguments=["--restore"])
        self.assertEqual(helper.finish()[0], 1)
        self.assertEqual(helper.lines, [PREFIX + "restore_command result=failed"])
        self.assertTrue(self.journal_active())


if __name__ == "__main__":
    HELPER = sys.argv.pop(1)
    unittest.main()
