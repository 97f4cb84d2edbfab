#!/usr/bin/env python3
"""The onboarding screenshot mode as a developer runs it: the application's executable
(KESTRUNE_EXECUTABLE) with KESTRUNE_ONBOARDING_SCREENSHOT_DIR, on the simulated host, offscreen,
each case under a temporary home. The pages' contents are checked in process; here only what
needs the process: the exit status, standard error's failure line, the nine files with their
pixel sizes read from each file's IHDR chunk, and after every run no
"Kestrune.OnboardingScreenshot.*" file in the preferences folder and no transcripts or recordings
folder in the data home."""

import os
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_BOUND_SECONDS = 240
FAILED = "Onboarding screenshot rendering failed: "
FILES = ["01-welcome.png", "02-control-source.png", "03-permissions.png", "04-remote.png",
         "05-audio.png", "06-voice-tool.png", "07-voice-test.png", "08-controls.png",
         "09-complete.png"]

failures = []
# Every case's folder, removed at the end.
CASES = tempfile.TemporaryDirectory(prefix="onboarding-shots-")


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)


def environment(root, variables):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": str(root),
        "KESTRUNE_HOST": "sim",
        "XDG_STATE_HOME": str(root / "state"),
        "XDG_DATA_HOME": str(root / "data"),
        "QT_QPA_PLATFORM": "offscreen",
        "LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64": "",
        "KESTRUNE_ONBOARDING_SCREENSHOT_DIR": str(root / "shots"),
    }
    for name in ("FONTCONFIG_FILE", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    for name, value in variables.items():
        env["KESTRUNE_ONBOARDING_SCREENSHOT_" + name] = value
    return env


def ihdr_size(path):
    data = path.read_bytes()[:33]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def leftovers(root):
    left = []
    for path in root.rglob("*"):
        if path.name.startswith("Kestrune.OnboardingScreenshot."):
            left.append(str(path))
        elif path.is_dir() and path.name in ("transcripts", "recordings"):
            left.append(str(path))
    return left


def run(name, variables):
    """Runs one case in a fresh folder; returns (exit status, standard error, root)."""
    root = Path(tempfile.mkdtemp(dir=CASES.name))
    done = subprocess.run([os.environ["KESTRUNE_EXECUTABLE"]], env=environment(root, variables),
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          timeout=RUN_BOUND_SECONDS, text=True)
    check(leftovers(root) == [], f"{name}: left behind: {leftovers(root)}")
    return done.returncode, done.stderr, root


def failure_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith(FAILED)]


def main():
    status, stderr, root = run("default", {})
    check(status == 0, f"default: exit {status}: {failure_lines(stderr)}")
    shots = root / "shots"
    written = sorted(p.name for p in shots.glob("*.png")) if shots.exists() else []
    check(written == FILES, f"default: wrote {written}")
    for file in written:
        check(ihdr_size(shots / file) == (1020, 772), f"default: {file} is {ihdr_size(shots / file)}")

    for name, variables, message in [
            ("dim", {"APPEARANCE": "Dim"},
             "Unsupported screenshot appearance: dim. Use light, dark, or system."),
            ("fr", {"LANGUAGE": "FR"},
             "Unsupported screenshot language: fr. Use zh-Hans, en, or system.")]:
        status, stderr, root = run(name, variables)
        check(status == 1, f"{name}: exit {status}")
        check(failure_lines(stderr) == [FAILED + message], f"{name}: {failure_lines(stderr)}")
        check(not (root / "shots").exists(), f"{name}: the output folder was made")

    return 1 if failures else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        CASES.cleanup()
    sys.exit(status)
