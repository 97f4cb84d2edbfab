#!/usr/bin/env python3
"""The helper's executable as its clients meet it: started in a temporary root with its socket,
client group and client program set through the environment, driven over the socket by this
interpreter (the configured client program), and checked by the reply tokens and the lines it
prints. The client group is a system group that is neither root's nor nobody's; clients of
other users run as nobody, in that group or not.

Usage: helper_process_tests.py <helper executable>
"""

import grp
import os
import plistlib
import resource
import select
import shutil
import signal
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
# Nobody, yet past the socket's mode: only the helper's own check of its credentials is left.
NOBODY_PAST_THE_MODE = NOBODY + ["--inh-caps=+dac_override", "--ambient-caps=+dac_override"]


def client_group():
    try:
        return grp.getgrnam("users")
    except KeyError:
        return next(group for group in grp.getgrall() if group.gr_gid not in (0, 65534))


def nobody_in(group):
    return ["setpriv", "--reuid=65534", "--regid=65534", f"--groups={group.gr_gid}"]


def open_descriptors(pid):
    return sorted(int(name) for name in os.listdir(f"/proc/{pid}/fd"))


def cpu_seconds(pid):
    """The process's user and system time so far."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def eventually(condition, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()

PREPARE = "prepareButtonConfigurationWithReply:"
PREPARE_CAPTURE = "prepareConfigurationWithReply:"
SEAL = "sealAuthorizationRightWithReply:"
RENEW = "renewButtonConfigurationWithReply:"
RELEASE = "releaseConfigurationWithReply:"

# A client run as another user: sends one request and prints the reply as "<ok> <detail>",
# "refused" when it may not connect, or "closed" when the helper ends the connection.
CLIENT_SCRIPT = r"""
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(20)
try:
    s.connect(sys.argv[1])
except PermissionError:
    print("refused")
    sys.exit(0)
selector = sys.argv[2].encode()
try:
    s.sendall(struct.pack(">I", len(selector)) + selector)
    header = s.recv(4, socket.MSG_WAITALL)
except (BrokenPipeError, ConnectionResetError):
    header = b""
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
        try:
            self.socket.connect(path)
        except OSError:
            self.socket.close()
            raise

    def ask(self, selector):
        """The reply as (ok, detail), or None when the helper closed the connection."""
        try:
            self.socket.sendall(frame(selector.encode()))
        except (ConnectionResetError, BrokenPipeError):
            return None
        return self.reply()

    def reply(self):
        """The next reply as (ok, detail), or None when the helper closed the connection."""
        try:
            header = self.socket.recv(4, socket.MSG_WAITALL)
        except ConnectionResetError:
            return None
        if len(header) < 4:
            return None
        payload = self.socket.recv(struct.unpack(">I", header)[0], socket.MSG_WAITALL)
        return (payload[0] == 1, payload[1:].decode())

    def close(self):
        self.socket.close()


class Helper:
    """One run of the helper; its lines are read as they come. `settings` replace or (as None)
    remove the variables of the environment it gets; `descriptors` limits what it may open."""

    def __init__(self, root, client, executable=None, arguments=(), prefix=(), settings=None,
                 descriptors=None):
        self.socket_path = os.path.join(root, "run", "helper.sock")
        environment = dict(os.environ)
        environment.update({
            "K4T4T_HCI_SERVICE_ROOT": root,
            "K4T4T_HCI_SERVICE_SOCKET": self.socket_path,
            "K4T4T_HCI_SERVICE_GROUP": client_group().gr_name,
            "K4T4T_HCI_SERVICE_CLIENT": client,
        })
        for name in ("K4T4T_HCI_SERVICE_BLUETOOTH_RELOAD", "K4T4T_HCI_SERVICE_IDLE_TIMEOUT"):
            environment.pop(name, None)
        for name, value in (settings or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        environment["ASAN_OPTIONS"] = "detect_leaks=0"

        def limit_descriptors():
            if descriptors:
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))

        self.process = subprocess.Popen(
            list(prefix) + [executable or HELPER] + list(arguments), env=environment,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=limit_descriptors)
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
        self.lines += [line for line in (out or "").splitlines() if line]
        return self.process.returncode, err

    def close_output(self):
        """Leaves the helper's standard output a pipe that no one reads."""
        self.process.stdout.close()
        self.process.stdout = None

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
        # The listener opens its socket just after that line, and puts it in place once it
        # accepts: the helper's start is over then.
        deadline = time.monotonic() + 20
        while not os.path.exists(helper.socket_path) and time.monotonic() < deadline:
            time.sleep(0.01)
        return helper

    def debug_preferences(self):
        return os.path.join(self.root, "Library/Preferences",
                            "com.apple.MobileBluetooth.debug.plist")

    def journal_active(self):
        state = os.path.join(self.root, "Library/PrivilegedHelperTools",
                             ".com.fernwick.k4t4t.K4HCIService-state", "state.plist")
        if not os.path.exists(state):
            return False
        with open(state, "rb") as file:
            return plistlib.load(file).get("active", False)

    def run_client(self, helper, prefix, selector=PREPARE):
        result = subprocess.run(prefix + [self.client, "-c", CLIENT_SCRIPT, helper.socket_path,
                                          selector],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_serves_a_lease_from_prepare_to_release(self):
        helper = self.serving()
        status = os.stat(helper.socket_path)
        self.assertEqual(status.st_mode & 0o777, 0o660)
        self.assertEqual((status.st_uid, status.st_gid), (0, client_group().gr_gid))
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

    def test_only_root_and_members_of_the_client_group_are_served(self):
        helper = self.serving()
        # The socket's mode keeps others out; one that gets past it is closed unread.
        self.assertEqual(self.run_client(helper, NOBODY), "refused")
        self.assertEqual(self.run_client(helper, NOBODY_PAST_THE_MODE), "closed")
        self.assertNotIn(PREFIX + "lease_acquired active_leases=1", helper.lines)
        self.assertFalse(self.journal_active())
        self.assertEqual(self.run_client(helper, nobody_in(client_group())), "1 ready")
        helper.wait_for("lease_released active_leases=0")

    def test_refuses_to_start_without_its_client_group(self):
        helper = self.start(settings={"K4T4T_HCI_SERVICE_GROUP": "k4t4t-no-such-group"})
        status, _ = helper.finish()
        self.assertEqual(status, 1)
        self.assertEqual(helper.lines[-1],
                         PREFIX + "startup_failed reason=client_group_missing "
                                  "group=k4t4t-no-such-group")
        self.assertFalse(os.path.exists(os.path.join(self.root, "run")))

    def test_prints_the_installed_paths_and_touches_nothing(self):
        unset = {name: None for name in ("K4T4T_HCI_SERVICE_ROOT", "K4T4T_HCI_SERVICE_SOCKET",
                                         "K4T4T_HCI_SERVICE_GROUP", "K4T4T_HCI_SERVICE_CLIENT")}
        helper = self.start(arguments=["--print-paths"], settings=unset)
        out, err = helper.process.communicate(timeout=20)
        self.assertEqual(helper.process.returncode, 0, err)
        self.assertEqual(out.splitlines(), [
            "root=/var/lib/k4t4t",
            "socket=/run/k4t4t/com.fernwick.k4t4t.K4HCIService.sock",
            "group=k4t4t",
            "client=/usr/bin/Kestrune",
            "idle_timeout=150",
        ])
        self.assertEqual(os.listdir(self.root), [])

        helper = self.start(arguments=["--print-paths"],
                            settings={"K4T4T_HCI_SERVICE_IDLE_TIMEOUT": "soon"})
        out, _ = helper.process.communicate(timeout=20)
        self.assertEqual(helper.process.returncode, 1)
        self.assertIn("idle_timeout=invalid", out.splitlines())

    def test_makes_a_missing_root_folder_its_own(self):
        root = os.path.join(self.root, "state")
        helper = Helper(root, self.client)
        self.helpers.append(helper)
        helper.wait_for("startup version=3")
        status = os.stat(root)
        self.assertEqual((status.st_mode & 0o777, status.st_uid), (0o700, 0))

    def test_drops_a_peer_that_stays_silent(self):
        helper = self.serving(settings={"K4T4T_HCI_SERVICE_IDLE_TIMEOUT": "1"})
        silent = self.connect(helper)
        started = time.monotonic()
        self.assertEqual(silent.socket.recv(1), b"")
        self.assertLess(time.monotonic() - started, 10)
        # A peer that keeps talking stays.
        talking = self.connect(helper)
        for _ in range(3):
            self.assertEqual(talking.ask(RENEW), (False, "lease_unavailable"))
            time.sleep(0.5)
        self.assertEqual(talking.ask(PREPARE), (True, "ready"))

    def test_serves_on_when_no_one_reads_its_output(self):
        helper = self.serving()
        helper.close_output()
        client = self.connect(helper)
        self.assertEqual(client.ask(PREPARE), (True, "ready"))
        self.assertTrue(self.journal_active())
        self.assertEqual(client.ask(RELEASE), (True, "released"))
        self.assertFalse(self.journal_active())
        self.assertIsNone(helper.process.poll())

    def test_a_termination_signal_restores_a_sealed_lease_before_exiting(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name):
                helper = self.serving()
                # The client stays connected: the helper ends its connection as it stops.
                client = self.connect(helper)
                self.assertEqual(client.ask(PREPARE), (True, "ready"))
                self.assertEqual(client.ask(SEAL), (True, "sealed"))
                self.assertTrue(os.path.exists(self.debug_preferences()))
                helper.process.send_signal(number)
                status, _ = helper.finish()
                self.assertEqual(status, 0)
                self.assertEqual(helper.lines[-1], PREFIX + "lease_released active_leases=0")
                self.assertFalse(self.journal_active())
                self.assertFalse(os.path.exists(self.debug_preferences()))
                self.assertFalse(os.path.exists(helper.socket_path))
                self.assertIsNone(client.ask(RENEW))

    def test_refuses_folders_that_are_not_roots_alone(self):
        if os.geteuid() != 0:
            self.skipTest("handing folders to nobody takes root")

        def nobodys(path):
            os.chown(path, 65534, 65534)

        def group_writable(path):
            os.chmod(path, 0o775)

        def writable_by_all(path):
            os.chmod(path, 0o777)

        def linked(path):
            os.rename(path, path + "-elsewhere")
            os.symlink(path + "-elsewhere", path)

        def snapshot(folder):
            return sorted(os.path.join(at, name) for at, folders, files in os.walk(folder)
                          for name in folders + files)

        # Each case: what is done to which folder of a root made as the installer would, the
        # folder the refusal names, and the helper's arguments (the restore command makes no
        # folder, yet checks those there are).
        cases = [
            ("root nobody's, preferences linked elsewhere",
             [(".", nobodys), ("Library/Preferences", linked)], ".", []),
            ("root a link", [(".", linked)], ".", []),
            ("preferences linked elsewhere", [("Library/Preferences", linked)],
             "Library/Preferences", []),
            ("library nobody's", [("Library", nobodys)], "Library", []),
            ("helper tools writable by their group",
             [("Library/PrivilegedHelperTools", group_writable)], "Library/PrivilegedHelperTools",
             []),
            ("rights folder linked elsewhere", [("var/db", linked)], "var/db", []),
            ("restore command, preferences linked elsewhere", [("Library/Preferences", linked)],
             "Library/Preferences", ["--restore"]),
            # Whoever may rename the root's own folder may swap the root itself.
            ("the root's folder writable by all", [("..", writable_by_all)], "..", []),
            ("the root's folder a link", [("..", linked)], "..", []),
            ("restore command, the root's folder writable by its group",
             [("..", group_writable)], "..", ["--restore"]),
        ]
        for number, (name, changes, refused, arguments) in enumerate(cases):
            with self.subTest(name):
                base = os.path.join(self.root, f"case-{number}")
                root = os.path.join(base, "root")
                for folder in ("Library/PrivilegedHelperTools", "Library/Preferences", "var/db"):
                    os.makedirs(os.path.join(root, folder), mode=0o755)
                for folder, change in changes:
                    change(os.path.normpath(os.path.join(root, folder)))
                before = snapshot(base)
                helper = Helper(root, self.client, arguments=arguments)
                self.helpers.append(helper)
                status, _ = helper.finish(timeout=10)
                self.assertEqual(status, 1)
                refusal = (PREFIX + "startup_failed reason=untrusted_folder folder=" +
                           os.path.normpath(os.path.join(root, refused)))
                restore = [PREFIX + "restore_command result=failed"] if arguments else []
                self.assertEqual(helper.lines, [refusal] + restore)
                self.assertEqual(snapshot(base), before, "nothing made or written")

    def test_writes_stay_in_the_folders_it_checked_when_the_root_is_swapped(self):
        # The root lies in a folder of the test's; once the helper serves, the root moves aside
        # and a link to another root takes its place, laid out as the helper's own and with
        # files that would refuse a lease if they were read.
        root = os.path.join(self.root, "parent", "root")
        held = os.path.join(self.root, "parent", "moved-root")
        other = os.path.join(self.root, "other")
        for folder in ("Library/PrivilegedHelperTools", "Library/Preferences", "var/db"):
            os.makedirs(os.path.join(other, folder), mode=0o755)
        for path, contents, mode in (
                ("var/db/auth.plist",
                 {"com.apple.PacketLogger.HCI": {"class": "rule",
                                                 "identifier": "org.example.sniffer"}}, 0o600),
                ("Library/Preferences/com.apple.MobileBluetooth.debug.plist",
                 {"HCITraces": {"HCILiveTraces": True}}, 0o644)):
            with open(os.path.join(other, path), "wb") as file:
                plistlib.dump(contents, file, fmt=plistlib.FMT_BINARY)
            os.chmod(os.path.join(other, path), mode)
        helper = Helper(root, self.client)
        self.helpers.append(helper)
        helper.wait_for("startup version=3")
        self.assertTrue(eventually(lambda: os.path.exists(helper.socket_path)))
        client = self.connect(helper)
        os.rename(root, held)
        os.symlink(other, root)

        def snapshot(folder):
            return sorted(os.path.join(at, name) for at, folders, files in os.walk(folder)
                          for name in folders + files)
        untouched = snapshot(other)
        self.assertEqual(client.ask(PREPARE), (True, "ready"))
        self.assertEqual(client.ask(SEAL), (True, "sealed"))
        self.assertEqual(client.ask(RELEASE), (True, "released"))
        helper.wait_for("lease_released active_leases=0")
        self.assertEqual(snapshot(other), untouched, "nothing written through the link")
        # The lease's files are in the root the helper checked: the finished journal, the
        # rights database, and the emptied preferences retired into the state folder.
        state = os.path.join(held, "Library/PrivilegedHelperTools",
                             ".com.fernwick.k4t4t.K4HCIService-state")
        with open(os.path.join(state, "state.plist"), "rb") as file:
            self.assertFalse(plistlib.load(file)["active"])
        self.assertEqual(len([name for name in os.listdir(state)
                              if name.startswith("retired-empty-")]), 1)
        self.assertTrue(os.path.isfile(os.path.join(held, "var/db/auth.plist")))

    def test_drops_a_peer_that_trickles_a_frame(self):
        helper = self.serving(settings={"K4T4T_HCI_SERVICE_IDLE_TIMEOUT": "1"})
        # A frame that comes in two parts within the idle time is served.
        split = self.connect(helper)
        request = frame(RENEW.encode())
        split.socket.sendall(request[:6])
        time.sleep(0.4)
        split.socket.sendall(request[6:])
        self.assertEqual(split.reply(), (False, "lease_unavailable"))
        # One that comes a byte at a time, each well within the idle time, is cut off once the
        # idle time from its first byte has passed; the whole frame would take ten seconds.
        trickling = self.connect(helper)
        started = time.monotonic()
        closed = False
        for byte in frame(PREPARE.encode()):
            try:
                trickling.socket.send(bytes([byte]))
            except (BrokenPipeError, ConnectionResetError):
                closed = True
                break
            if select.select([trickling.socket], [], [], 0.25)[0]:
                try:
                    closed = trickling.socket.recv(1) == b""
                except ConnectionResetError:
                    closed = True
                break
        self.assertTrue(closed, "the trickled frame was answered")
        self.assertLess(time.monotonic() - started, 3)
        self.assertFalse(self.journal_active())

    def test_survives_a_connection_flood_under_a_low_descriptor_limit(self):
        helper = self.serving(descriptors=64, settings={"K4T4T_HCI_SERVICE_IDLE_TIMEOUT": "2"})
        pid = helper.process.pid
        holder = self.connect(helper)
        self.assertEqual(holder.ask(PREPARE), (True, "ready"))
        self.assertEqual(holder.ask(SEAL), (True, "sealed"))
        before = len(open_descriptors(pid))
        # Far more peers than descriptors, each taken off the helper's queue (served or closed)
        # soon enough for the next to find room there.
        flood = []
        deadline = time.monotonic() + 20
        while len(flood) < 300 and time.monotonic() < deadline:
            peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            peer.setblocking(False)
            try:
                peer.connect(helper.socket_path)
                flood.append(peer)
            except BlockingIOError:
                peer.close()
                time.sleep(0.001)
        self.assertEqual(len(flood), 300)
        # The lease of a client that goes away in the middle of the flood is given back.
        holder.close()
        helper.wait_for("lease_released active_leases=0")
        self.assertFalse(self.journal_active())
        for peer in flood:
            peer.close()

        def served():
            client = Client(helper.socket_path)
            try:
                return client.ask(PREPARE) == (True, "ready")
            finally:
                client.close()
        self.assertTrue(eventually(served))
        helper.wait_for("lease_released active_leases=0")
        # Nothing is left open, and the helper waits without spinning.
        self.assertTrue(eventually(lambda: len(open_descriptors(pid)) < before),
                        open_descriptors(pid))
        spent = cpu_seconds(pid)
        time.sleep(1)
        self.assertLess(cpu_seconds(pid) - spent, 0.3)

    def test_refuses_peers_at_once_while_out_of_descriptors(self):
        helper = self.serving()
        pid = helper.process.pid
        limits = resource.prlimit(pid, resource.RLIMIT_NOFILE)
        # Every descriptor below the limit is open: an accept has none.
        descriptors = set(open_descriptors(pid))
        lowest_free = next(n for n in range(len(descriptors) + 1) if n not in descriptors)
        resource.prlimit(pid, resource.RLIMIT_NOFILE, (lowest_free, limits[1]))
        try:
            for _ in range(40):
                # Refused: the end of the stream or, now and then, a reset; the client takes
                # either as the helper's refusal. While the helper closes the peers before, the
                # socket's queue may be full for a moment and the system refuses the connection
                # itself, which the client takes the same way.
                try:
                    peer = self.connect(helper)
                except ConnectionRefusedError:
                    continue
                peer.socket.settimeout(5)
                try:
                    answer = peer.socket.recv(1)
                except ConnectionResetError:
                    answer = b""
                self.assertEqual(answer, b"")
                peer.close()
            spent = cpu_seconds(pid)
            time.sleep(1)
            self.assertLess(cpu_seconds(pid) - spent, 0.3)
        finally:
            resource.prlimit(pid, resource.RLIMIT_NOFILE, limits)
        self.assertEqual(self.connect(helper).ask(PREPARE), (True, "ready"))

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
