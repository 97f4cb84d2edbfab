#!/usr/bin/env python3
"""The executable's command line as a new user tries it: the application's executable
(KESTRUNE_EXECUTABLE) with --help, -h, --version and options nobody takes, each case under a
fresh home and XDG folders of its own, on the default (Linux) host with no display. Each case
checks the exit status, what went to standard output and to standard error, and that the run
wrote no file at all (none of these starts the application, which would run until killed). The
version is checked against the Info.plist beside the executable. Last, "--agent-configure"
among unknown arguments still runs the agent command, on the simulated host."""

import os
import plistlib
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Far longer than any of these runs takes; a run that starts the application outlives it.
RUN_BOUND_SECONDS = 60
FOLDERS = ["home", "config", "data", "state", "cache", "runtime"]

failures = []
CASES = tempfile.TemporaryDirectory(prefix="command-line-")


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)


class StillRunning(Exception):
    pass


def run(name, arguments, extra=None):
    """Runs one case in a fresh folder; returns (exit status, output, error, files written).
    Raises StillRunning, said, when the run outlives the bound (it was started as the
    application)."""
    root = Path(tempfile.mkdtemp(dir=CASES.name))
    for folder in FOLDERS:
        (root / folder).mkdir(mode=0o700)
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": str(root / "home"),
        "XDG_CONFIG_HOME": str(root / "config"),
        "XDG_DATA_HOME": str(root / "data"),
        "XDG_STATE_HOME": str(root / "state"),
        "XDG_CACHE_HOME": str(root / "cache"),
        "XDG_RUNTIME_DIR": str(root / "runtime"),
        "QT_QPA_PLATFORM": "offscreen",
        "LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64": "",
    }
    for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if variable in os.environ:
            env[variable] = os.environ[variable]
    env.update(extra or {})
    try:
        done = subprocess.run([os.environ["KESTRUNE_EXECUTABLE"], *arguments], env=env,
                              capture_output=True, text=True, timeout=RUN_BOUND_SECONDS)
    except subprocess.TimeoutExpired:
        check(False, f"{name}: still running after {RUN_BOUND_SECONDS} s")
        raise StillRunning()
    written = sorted(str(p.relative_to(root)) for p in root.rglob("*")
                     if str(p.relative_to(root)) not in FOLDERS)
    return done.returncode, done.stdout, done.stderr, written


def cases():
    executable = Path(os.environ["KESTRUNE_EXECUTABLE"])
    with open(executable.parent / "Info.plist", "rb") as info:
        version = plistlib.load(info)["CFBundleShortVersionString"]

    usage = ["Usage: Kestrune", "--agent-configure", "--verify", "--json", "--control-source",
             "--voice-tool", "--check-scenario", "--version", "KESTRUNE_HOST",
             "KESTRUNE_SIM_SCENARIO", "KESTRUNE_SETTINGS_SCREENSHOT_DIR",
             "KESTRUNE_SETTINGS_SCREENSHOT_SIZE", "KESTRUNE_ONBOARDING_SCREENSHOT_DIR",
             "KESTRUNE_ONBOARDING_SCREENSHOT_APPEARANCE"]
    for name, arguments in [("help", ["--help"]),
                            ("short help after a file and a Qt option",
                             ["remote.lumaro", "-platform", "offscreen", "-h"])]:
        status, output, error, written = run(name, arguments)
        check(status == 0, f"{name}: exit {status}: {error}")
        for word in usage:
            check(word in output, f"{name}: the usage does not name {word}")
        check(error == "", f"{name}: said on standard error: {error!r}")
        check(written == [], f"{name}: wrote {written}")

    status, output, error, written = run("version", ["--version"])
    check(status == 0, f"version: exit {status}: {error}")
    check(re.fullmatch(r"Kestrune " + re.escape(version) + r" source_revision=\S+ "
                       r"build_channel=\S+ source_dirty=\S+ private_platform_version=\S+\n",
                       output) is not None, f"version: printed {output!r}")
    check(error == "", f"version: said on standard error: {error!r}")
    check(written == [], f"version: wrote {written}")

    for name, arguments, refusal in [
            ("an unknown option", ["--verbose"],
             "Kestrune: unknown option --verbose (Kestrune --help lists the options)\n"),
            ("an unknown option after a file", ["remote.lumaro", "-x"],
             "Kestrune: unknown option -x (Kestrune --help lists the options)\n"),
            ("a Qt option without its value", ["-style"], "Kestrune: -style needs a value\n")]:
        status, output, error, written = run(name, arguments)
        check(status == 2, f"{name}: exit {status}")
        check(output == "", f"{name}: printed {output!r}")
        check(error == refusal, f"{name}: said {error!r}")
        check(written == [], f"{name}: wrote {written}")

    # The agent command reads the arguments itself and ignores what it does not know.
    status, output, error, _ = run("agent", ["--bogus", "--agent-configure", "-h", "--verify"],
                                   {"KESTRUNE_HOST": "sim"})
    check(status == 1, f"agent: exit {status}: {error}")
    check(output == "failed: staged_configuration_missing\n", f"agent: printed {output!r}")


def main():
    try:
        cases()
    except StillRunning:
        pass
    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        return 1
    print("every case passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
