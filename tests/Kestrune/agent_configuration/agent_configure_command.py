#!/usr/bin/env python3
"""The agent configuration command as an agent runs it: the application's executable
(KESTRUNE_EXECUTABLE) with "--agent-configure", on the Linux host, each case under temporary XDG
config, data and state homes, with a PulseAudio server of its own (scripts/pulseaudio-server.sh,
given as the first argument), so that loading and unloading its sinks races no other suite.

Settings are seeded with plistlib in the settings store's own key formats and read back with it.
Each run's standard output is checked byte for byte (or, where the permissions of the machine
decide, as the compact form of what it says), together with its exit status, the order of its
members, a JSON Schema of the result, and the run's "ONBOARDING AI_CONFIG" lines in the plain-text
log. Exits 77 (skipped) when no PulseAudio server can start outside CI."""

import fcntl
import json
import os
import plistlib
import re
import signal
import subprocess
import sys
import tempfile
import time
import uuid
from pathlib import Path

import jsonschema

SKIPPED = 77
RUN_BOUND_SECONDS = 120

MEMBERS = ["status", "reason", "controlSource", "voiceTool", "gesture", "candidates", "remaining"]
STATUSES = ["configured", "needs_choice", "permission_required", "not_found", "failed"]
CONTROL_SOURCES = ["unselected", "xiaomi_remote", "siri_remote", "chromecast_remote",
                   "apple_companion", "web_remote"]
VOICE_TOOLS = ["unselected", "doubao", "weixin", "typeless", "melra", "other"]
PERMISSIONS = ["bluetooth", "input_monitoring", "accessibility"]
WORD = {"type": "string", "pattern": "^[a-z_]+$"}

RESULT_SCHEMA = {
    "$schema": "https://json-schema.org/draft/2020-12/schema",
    "type": "object",
    "additionalProperties": False,
    "required": ["status", "candidates", "remaining"],
    "properties": {
        "status": {"enum": STATUSES},
        "reason": WORD,
        "controlSource": {"enum": CONTROL_SOURCES},
        "voiceTool": {"enum": VOICE_TOOLS},
        "gesture": {"enum": ["hold", "toggle"]},
        "candidates": {"type": "array", "items": WORD},
        "remaining": {"type": "array", "items": WORD},
    },
    # Only a choice left open lists candidates; a configuration in place always leaves the
    # voice test to a person.
    "allOf": [
        {"if": {"properties": {"status": {"not": {"const": "needs_choice"}}}},
         "then": {"properties": {"candidates": {"maxItems": 0}}}},
        {"if": {"properties": {"status": {"enum": ["configured", "permission_required"]}}},
         "then": {"required": ["controlSource", "voiceTool", "gesture"],
                  "properties": {"remaining": {"minItems": 1,
                                               "prefixItems": [{"const": "real_voice_test"}],
                                               "items": {"enum": ["real_voice_test"]
                                                         + PERMISSIONS}}}}},
    ],
}

LOG_PREFIX = "ONBOARDING AI_CONFIG "
REQUEST_LINE = re.compile(r"^ONBOARDING AI_CONFIG request=true mode=(configure|verify)$")
OUTCOME_LINE = re.compile(
    r"^ONBOARDING AI_CONFIG outcome=(\S+) reason=(\S+) control_source=(\S+) tool=(\S+)$")

BACKUP_KEY = "onboarding.agent_configuration_backup"
PENDING_KEY = "onboarding.agentConfigurationPending"
LOCK_FILE_NAME = ".app-instance.lock"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, file=sys.stderr)
    return condition


class PulseServer:
    """The suite's own server; stopped by stop(), which every path of the script reaches."""

    def __init__(self, script):
        self.script = script
        self.folder = None
        started = subprocess.run([script, "start"], capture_output=True, text=True,
                                 timeout=RUN_BOUND_SECONDS)
        sys.stderr.write(started.stderr)
        if started.returncode != 0:
            raise RuntimeError("the private PulseAudio server did not start")
        exported = dict(re.findall(r"^export (\w+)=(.*)$", started.stdout, re.MULTILINE))
        self.folder = exported.get("LUMARO_TEST_PULSE_FOLDER")
        self.address = exported.get("LUMARO_TEST_PULSE_SERVER")

    def available(self):
        return self.address is not None

    def pactl(self, *arguments):
        done = subprocess.run(["pactl", "--server=" + self.address, *arguments],
                              capture_output=True, text=True, timeout=RUN_BOUND_SECONDS)
        if done.returncode != 0:
            raise RuntimeError(f"pactl {' '.join(arguments)}: {done.stderr.strip()}")
        return done.stdout

    def unload_null_sinks(self):
        for line in self.pactl("list", "short", "modules").splitlines():
            index, name = line.split("\t")[:2]
            if name == "module-null-sink":
                self.pactl("unload-module", index)

    def load_null_sink(self, name, description):
        self.pactl("load-module", "module-null-sink", "sink_name=" + name,
                   f"sink_properties='device.description=\"{description}\"'")

    def stop(self):
        if self.folder:
            subprocess.run([self.script, "stop", self.folder], timeout=RUN_BOUND_SECONDS)
            self.folder = None


def application_domain(executable):
    """The bundle identifier beside the executable, as the command names the domain."""
    info = Path(executable).parent / "Info.plist"
    identifier = None
    if info.exists():
        with open(info, "rb") as file:
            identifier = plistlib.load(file).get("CFBundleIdentifier")
    return identifier or "com.fernwick.k4t4t"


def profile(number, model, **connection):
    """A remote profile as the settings store stores it; `connection` names how it was seen."""
    stored = {"id": str(uuid.UUID(int=number)).upper(), "model": model, "customName": "",
              "mappings": {"buttonBindings": {}, "buttonShortcuts": {},
                           "secondaryButtonBindings": {}}}
    stored.update(connection)
    return stored


def compact(result):
    return json.dumps(result, separators=(",", ":"), ensure_ascii=False) + "\n"


class Home:
    """One user's folders and the environment the command runs with."""

    def __init__(self, root, executable, server):
        self.root = Path(root)
        self.executable = executable
        self.config = self.root / "config"
        self.data = self.root / "data"
        self.state = self.root / "state"
        empty = self.root / "empty"
        for folder in (self.config, self.data, self.state, empty, self.root / "home"):
            folder.mkdir()
        self.domain = application_domain(executable)
        self.log = self.state / "k4t4t" / "runtime.log"
        self.environment = {
            name: value for name, value in os.environ.items()
            if name not in ("DISPLAY", "WAYLAND_DISPLAY", "KESTRUNE_HOST", "KESTRUNE_SIM_SCENARIO",
                            "PULSE_COOKIE", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH",
                            "KESTRUNE_SETTINGS_SCREENSHOT_DIR",
                            "KESTRUNE_ONBOARDING_SCREENSHOT_DIR")}
        self.environment.update({
            "HOME": str(self.root / "home"),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "XDG_STATE_HOME": str(self.state),
            # No installed voice tool of the machine's, and no system bus of its own.
            "XDG_DATA_DIRS": str(empty),
            "XDG_CONFIG_DIRS": str(empty),
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + str(empty / "no-bus"),
            "PULSE_SERVER": server.address,
            "LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64": "",
        })

    @property
    def domain_file(self):
        return self.config / (self.domain + ".plist")

    def seed(self, values):
        with open(self.domain_file, "wb") as file:
            plistlib.dump(values, file)

    def preference_files(self):
        """The files beside the domain's, sorted (the folder also holds other programs' folders)."""
        return sorted(path.name for path in self.config.iterdir() if path.is_file())

    def stored(self):
        with open(self.domain_file, "rb") as file:
            return plistlib.load(file)

    def log_messages(self):
        if not self.log.exists():
            return []
        return [re.sub(r"^.*? seq=\d+ ", "", line)
                for line in self.log.read_text(encoding="utf-8").splitlines()]

    def run(self, *arguments):
        """Runs the command: its exit status, standard output (bytes) and new AI_CONFIG lines."""
        before = len(self.log_messages())
        done = subprocess.run([self.executable, *arguments], env=self.environment,
                              capture_output=True, timeout=RUN_BOUND_SECONDS)
        if done.stderr:
            sys.stderr.write(done.stderr.decode("utf-8", "replace"))
        lines = [line for line in self.log_messages()[before:] if line.startswith(LOG_PREFIX)]
        return done.returncode, done.stdout, lines


def check_log(name, lines, mode, result, rollback=None):
    """The request line, then `rollback` when given, then the outcome that matches the result."""
    expected_count = 3 if rollback else 2
    if not check(len(lines) == expected_count, f"{name}: log lines {lines}"):
        return
    request = REQUEST_LINE.match(lines[0])
    check(request is not None and request.group(1) == mode, f"{name}: request line {lines[0]}")
    if rollback:
        check(lines[1] == LOG_PREFIX + rollback, f"{name}: rollback line {lines[1]}")
    outcome = OUTCOME_LINE.match(lines[-1])
    if check(outcome is not None, f"{name}: outcome line {lines[-1]}"):
        check(outcome.groups() == (result["status"], result.get("reason", "none"),
                                   result.get("controlSource", "unknown"),
                                   result.get("voiceTool", "unknown")),
              f"{name}: outcome {lines[-1]} for {result}")


def check_json(name, status, output, expected_status=None):
    """Standard output as one compact JSON result and its line feed; the result, or None."""
    try:
        pairs = json.loads(output.decode("utf-8"), object_pairs_hook=lambda items: items)
    except ValueError as error:
        check(False, f"{name}: not JSON ({error}): {output!r}")
        return None
    result = dict(pairs)
    names = [member for member, _ in pairs]
    check(names == [member for member in MEMBERS if member in result],
          f"{name}: members out of order: {names}")
    try:
        jsonschema.validate(result, RESULT_SCHEMA, cls=jsonschema.Draft202012Validator)
    except jsonschema.ValidationError as error:
        check(False, f"{name}: {error.message}")
    check(output == compact(result).encode("utf-8"), f"{name}: not the compact form: {output!r}")
    check(status == (0 if result["status"] in ("configured", "permission_required") else 1),
          f"{name}: exit status {status} for {result['status']}")
    if expected_status:
        check(result["status"] in expected_status, f"{name}: status {result['status']}")
    return result


def fresh_domain(home):
    expected = {"status": "not_found", "reason": "connected_remote", "candidates": [],
                "remaining": ["remote"]}
    status, output, lines = home.run("--agent-configure", "--json")
    check(output == compact(expected).encode(), f"freshJson: {output!r}")
    check(status == 1, f"freshJson: exit status {status}")
    check_json("freshJson", status, output)
    check_log("freshJson", lines, "configure", expected)

    for name, arguments, printed, mode, result in [
        ("freshPlain", ["--agent-configure"], b"not_found: connected_remote\n", "configure",
         expected),
        ("freshVerify", ["--agent-configure", "--verify"],
         b"failed: staged_configuration_missing\n", "verify",
         {"status": "failed", "reason": "staged_configuration_missing"}),
        # The option's value is the next argument, even an option name.
        ("sourceTakesTheJsonFlag", ["--agent-configure", "--control-source", "--json"],
         b"not_found: connected_remote\n", "configure", expected),
    ]:
        status, output, lines = home.run(*arguments)
        check(output == printed and status == 1, f"{name}: {status} {output!r}")
        check_log(name, lines, mode, result)

    status, output, lines = home.run("--json", "--agent-configure", "--control-source")
    check(output == compact(expected).encode() and status == 1,
          f"sourceAsTheLastArgument: {status} {output!r}")
    check_log("sourceAsTheLastArgument", lines, "configure", expected)
    check(not home.domain_file.exists(), "a run that found nothing wrote the domain")


def two_kinds_of_remote(home):
    # The settings store selects the first stored profile when none is: a remote that was only
    # named, never connected, leaves the selection deciding nothing.
    home.seed({"remoteDeviceProfiles": json.dumps([
        profile(1, "apple_siri_remote_a2540", customName="Living room"),
        profile(2, "rc001", hidFingerprint="vendor=0x2717 product=0x32b9"),
        profile(3, "chromecast_voice_remote",
                bluetoothIdentifier="6F1B1E4C-2D3A-4B5C-8D6E-7F8091A2B3C4"),
    ]).encode()})
    expected = {"status": "needs_choice", "reason": "control_source",
                "candidates": ["chromecast_remote", "xiaomi_remote"], "remaining": []}
    for name, arguments in [
        ("twoKinds", ["--agent-configure", "--json"]),
        ("twoKindsAfterAnUnknownSource", ["--agent-configure", "--control-source",
                                          "xiaomi_remote", "--control-source", "bogus",
                                          "--json"]),
    ]:
        status, output, lines = home.run(*arguments)
        check(output == compact(expected).encode() and status == 1, f"{name}: {status} {output!r}")
        check_json(name, status, output)
        check_log(name, lines, "configure", expected)


def one_xiaomi_remote(home, server):
    domain = {"remoteDeviceProfiles": json.dumps([
        profile(1, "rc001", hidFingerprint="vendor=0x2717 product=0x32b9")]).encode()}
    # A backup left by an interrupted run, equal to the domain: undone first, then the run goes on.
    home.seed({**domain, BACKUP_KEY: domain})
    server.unload_null_sinks()
    no_device = {"status": "not_found", "reason": "audio_device", "controlSource": "xiaomi_remote",
                 "voiceTool": "other", "candidates": [], "remaining": ["audio_device"]}
    arguments = ["--agent-configure", "--control-source", "xiaomi_remote", "--voice-tool",
                 "other", "--json"]
    status, output, lines = home.run(*arguments)
    check(output == compact(no_device).encode() and status == 1, f"noDevice: {status} {output!r}")
    check_json("noDevice", status, output)
    check_log("noDevice", lines, "configure", no_device,
              rollback="outcome=rollback reason=interrupted")
    check(BACKUP_KEY not in home.stored(), "noDevice: the backup key is still stored")

    server.load_null_sink("agent_configuration_dunsalo", "Dunsalo 2ch")
    # Another copy of the application holds the single-instance lock throughout.
    lock_file = home.data / "k4t4t" / LOCK_FILE_NAME
    lock_file.parent.mkdir(parents=True, exist_ok=True)
    with open(lock_file, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        status, output, lines = home.run(*arguments)
        configured = check_json("configured", status, output,
                                ("configured", "permission_required"))
        if configured is None:
            return
        check(status == 0, f"configured: exit status {status}")
        check_log("configured", lines, "configure", configured)
        check(configured["controlSource"] == "xiaomi_remote" and configured["voiceTool"] == "other",
              f"configured: {configured}")
        missing = configured["remaining"][1:]
        check(configured.get("reason") == ("permissions" if missing else None),
              f"configured: reason for {configured}")
        stored = home.stored()
        for key, value in [(PENDING_KEY, True), ("onboarding.step", "voiceTest"),
                           ("voiceKeyMode", "fn"), ("selectedAudioDeviceUID", "Dunsalo2ch_UID")]:
            check(stored.get(key) == value, f"configured: {key} is {stored.get(key)!r}")
        check(BACKUP_KEY not in stored, "configured: the backup key is still stored")
        leftovers = [path.name for path in home.config.iterdir() if ".agent-stage." in path.name]
        check(not leftovers, f"configured: staging suites left: {leftovers}")

        verified = {key: configured[key] for key in ("controlSource", "voiceTool", "gesture")}
        for name, verify_arguments in [
            ("verify", ["--agent-configure", "--verify", "--json"]),
            ("verifyIgnoresTheSource", ["--agent-configure", "--verify", "--control-source",
                                        "siri_remote", "--json"]),
        ]:
            status, output, lines = home.run(*verify_arguments)
            result = check_json(name, status, output, ("configured", "permission_required"))
            if result is None:
                continue
            check(status == 0, f"{name}: exit status {status}")
            check({key: result.get(key) for key in verified} == verified,
                  f"{name}: {result} after {configured}")
            # Verify names no reason, so its result has no such member.
            check("reason" not in result and result["remaining"] == configured["remaining"],
                  f"{name}: {result}")
            check_log(name, lines, "verify", result)
        # The permissions read the same as for configure; a result without reason prints the
        # word alone.
        status, output, lines = home.run("--agent-configure", "--verify")
        check(output == (configured["status"] + "\n").encode() and status == 0,
              f"verifyPlain: {status} {output!r}")


def unreadable_settings(home):
    """A settings file cut short is the application's to set aside and tell the user of: both
    modes report it and leave it byte for byte."""
    home.seed({"remoteDeviceProfiles": json.dumps([
        profile(1, "rc001", hidFingerprint="vendor=0x2717 product=0x32b9")]).encode(),
        "selectedAudioDeviceUID": "Dunsalo2ch_UID"})
    check(home.domain_file.stat().st_size > 200, "unreadable: the seeded file is too short")
    with open(home.domain_file, "r+b") as file:
        file.truncate(200)
    cut = home.domain_file.read_bytes()
    unreadable = {"status": "failed", "reason": "settings_unreadable", "candidates": [],
                  "remaining": []}
    for name, arguments, mode in [
        ("unreadableVerify", ["--agent-configure", "--verify", "--json"], "verify"),
        ("unreadableConfigure", ["--agent-configure", "--json"], "configure"),
    ]:
        status, output, lines = home.run(*arguments)
        check(output == compact(unreadable).encode() and status == 1,
              f"{name}: {status} {output!r}")
        check_json(name, status, output)
        check_log(name, lines, mode, unreadable)
        check(home.domain_file.read_bytes() == cut, f"{name}: the settings file changed")
        check(home.preference_files() == [home.domain_file.name],
              f"{name}: files {home.preference_files()}")


def stale_suites(home):
    """A run killed with its stage or a screenshot run's suite on disk left a whole copy of the
    settings; the next run removes those older than a minute and keeps a younger one."""
    home.seed({})
    now = time.time()
    stale = [home.domain + ".agent-stage." + str(uuid.uuid4()).upper() + ".plist",
             "Kestrune.SettingsScreenshot." + str(uuid.uuid4()).upper() + ".plist",
             "Kestrune.OnboardingScreenshot." + str(uuid.uuid4()).upper() + ".plist"]
    young = home.domain + ".agent-stage." + str(uuid.uuid4()).upper() + ".plist"
    for name, age in [(name, 120) for name in stale] + [(young, 10)]:
        (home.config / name).write_bytes(home.domain_file.read_bytes())
        os.utime(home.config / name, (now - age, now - age))
    status, output, lines = home.run("--agent-configure", "--verify")
    check(output == b"failed: staged_configuration_missing\n" and status == 1,
          f"staleSuites: {status} {output!r}")
    check(home.preference_files() == sorted([home.domain_file.name, young]),
          f"staleSuites: files {home.preference_files()}")


def main():
    executable = os.environ.get("KESTRUNE_EXECUTABLE")
    if not executable or len(sys.argv) != 2:
        print("usage: KESTRUNE_EXECUTABLE=<Kestrune> agent_configure_command.py "
              "<pulseaudio-server.sh>", file=sys.stderr)
        return 2
    # A stop by signal ends the script through its cleanup too.
    for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(stop, lambda number, frame: sys.exit(128 + number))
    server = None
    try:
        server = PulseServer(sys.argv[1])
        if not server.available():
            print("skipped: no PulseAudio server could start", file=sys.stderr)
            return SKIPPED
        jsonschema.Draft202012Validator.check_schema(RESULT_SCHEMA)
        cases = [("fresh domain", lambda home: fresh_domain(home)),
                 ("two kinds of remote", lambda home: two_kinds_of_remote(home)),
                 ("one Xiaomi remote", lambda home: one_xiaomi_remote(home, server)),
                 ("unreadable settings", unreadable_settings),
                 ("stale suites", stale_suites)]
        for title, case in cases:
            print("case:", title, file=sys.stderr)
            with tempfile.TemporaryDirectory(prefix="agent-configure-") as root:
                case(Home(root, executable, server))
    finally:
        if server is not None:
            server.stop()
    if failures:
        print(f"{len(failures)} failed checks", file=sys.stderr)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
