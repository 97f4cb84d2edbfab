#!/usr/bin/env python3
"""The settings screenshot mode as a developer runs it: the application's executable
(KESTRUNE_EXECUTABLE) with KESTRUNE_SETTINGS_SCREENSHOT_DIR, on the simulated host, offscreen, each
case under a temporary state home. Each case checks the exit status, standard error's failure line,
which PNG files were written and, read from each file's IHDR chunk here, their pixel sizes; and
after every run, that no "Kestrune.SettingsScreenshot.*" file is left in the preferences folder."""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RUN_BOUND_SECONDS = 240
PAGES = ["mapping", "applications", "statistics", "transcripts", "connection", "about"]
FAILED = "Settings screenshot rendering failed: "
ISOLATION = "Mapping fixtures require an isolated storage root inside the screenshot directory."

failures = []
# Every case's folder, removed at the end.
CASES = tempfile.TemporaryDirectory(prefix="settings-shots-")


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
        "QT_QPA_PLATFORM": "offscreen",
        "LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64": "",
        "KESTRUNE_SETTINGS_SCREENSHOT_DIR": str(root / "shots"),
    }
    for name in ("FONTCONFIG_FILE", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    for name, value in variables.items():
        key = name if name.startswith("LUMARO_") else "KESTRUNE_SETTINGS_SCREENSHOT_" + name
        env[key] = value
    return env


def ihdr_size(path):
    data = path.read_bytes()[:33]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def left_suites(root):
    preferences = root / "state/k4t4t/sim-host/Preferences"
    if not preferences.exists():
        return []
    return [p.name for p in preferences.iterdir() if p.name.startswith("Kestrune.SettingsScreenshot.")]


def pngs(root):
    shots = root / "shots"
    return sorted(p.name for p in shots.glob("*.png")) if shots.exists() else []


def run(name, variables, prepare=None):
    """Runs one case in a fresh folder; returns (exit status, standard error, root)."""
    root = Path(tempfile.mkdtemp(dir=CASES.name))
    if prepare:
        variables = prepare(root, variables)
    done = subprocess.run([os.environ["KESTRUNE_EXECUTABLE"]], env=environment(root, variables),
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          timeout=RUN_BOUND_SECONDS, text=True)
    check(left_suites(root) == [], f"{name}: suites left: {left_suites(root)}")
    return done.returncode, done.stderr, root


def failure_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith(FAILED)]


def expect_refused(name, variables, message, prepare=None):
    status, stderr, root = run(name, variables, prepare)
    check(status == 1, f"{name}: exit {status}")
    check(failure_lines(stderr) == [FAILED + message], f"{name}: {failure_lines(stderr)}")
    check(not (root / "shots").exists(), f"{name}: the output folder was made")


def expect_pages(name, variables, files, size):
    status, stderr, root = run(name, variables)
    check(status == 0, f"{name}: exit {status}: {failure_lines(stderr)}")
    check(pngs(root) == sorted(files), f"{name}: wrote {pngs(root)}")
    for file in files:
        path = root / "shots" / file
        if path.exists():
            check(ihdr_size(path) == size, f"{name}: {file} is {ihdr_size(path)}")
    return root


def main():
    # Every page at the default size, in the default look.
    expect_pages("default", {}, [f"{page}-1020x772.png" for page in PAGES], (1020, 772))
    for text, file, size in [("800x650", "about-800x650.png", (800, 650)),
                             ("1280X800", "about-1280x800.png", (1280, 800)),
                             ("1280xx800", "about-1280x800.png", (1280, 800))]:
        expect_pages(text, {"SIZE": text, "SECTION": "about"}, [file], size)
    # The fraction is dropped for the window, the image and the name.
    expect_pages("1020.5x772", {"SIZE": "1020.5x772", "SECTION": "mapping"},
                 ["mapping-1020x772.png"], (1020, 772))
    for text in ["799x650", "1020", "1020x772x5", "wide", "infx800", "799.9x650"]:
        expect_refused(text, {"SIZE": text},
                       f"Unsupported settings screenshot size: {text}. Use WIDTHxHEIGHT.")
    expect_refused("Dark Mode", {"APPEARANCE": "Dark Mode"},
                   "Unsupported settings screenshot appearance: dark mode.")
    expect_pages("DARK", {"APPEARANCE": "DARK", "SECTION": "statistics"},
                 ["statistics-1020x772.png"], (1020, 772))
    expect_pages("permissions", {"SECTION": "permissions"}, [], None)

    # The mapping fixtures' storage must lie inside the output folder, links resolved.
    def outside(root, variables):
        (root / "elsewhere").mkdir()
        return {**variables, "LUMARO_MACRO_STORAGE_ROOT": str(root / "elsewhere")}

    def equal(root, variables):
        return {**variables, "LUMARO_MACRO_STORAGE_ROOT": str(root / "shots")}

    def linked(root, variables):
        # Only the link is made; the output folder holds nothing else yet.
        (root / "elsewhere").mkdir()
        (root / "shots").mkdir()
        (root / "shots/escape").symlink_to(root / "elsewhere")
        return {**variables, "LUMARO_MACRO_STORAGE_ROOT": str(root / "shots/escape/macros")}

    scenario = {"MAPPING_SCENARIO": "copy", "SECTION": "permissions"}
    expect_refused("scenario without a root", scenario, ISOLATION)
    expect_refused("scenario in the output folder", scenario, ISOLATION, equal)
    expect_refused("scenario outside", scenario, ISOLATION, outside)
    status, stderr, root = run("scenario behind a link", scenario, linked)
    check(status == 1 and failure_lines(stderr) == [FAILED + ISOLATION],
          f"scenario behind a link: exit {status}: {failure_lines(stderr)}")
    check(sorted(p.name for p in (root / "shots").iterdir()) == ["escape"],
          "scenario behind a link: the run went on")

    def inside(root, variables):
        return {**variables, "LUMARO_MACRO_STORAGE_ROOT": str(root / "shots/macros")}

    status, stderr, _ = run("scenario inside", scenario, inside)
    check(status == 0, f"scenario inside: exit {status}: {failure_lines(stderr)}")

    # The review runs until it is told to end; SIGTERM ends it with the suite disposed of.
    root = Path(tempfile.mkdtemp(dir=CASES.name))
    review = subprocess.Popen([os.environ["KESTRUNE_EXECUTABLE"]],
                              env=environment(root, {"INTERACTIVE": "1"}),
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    time.sleep(8)
    check(review.poll() is None, "review: ended by itself")
    review.send_signal(signal.SIGTERM)
    try:
        _, stderr = review.communicate(timeout=RUN_BOUND_SECONDS)
    except subprocess.TimeoutExpired:
        review.kill()
        review.communicate()
        check(False, "review: SIGTERM did not end it")
    check(review.returncode == 0, f"review: exit {review.returncode}")
    check(pngs(root) == [], f"review: wrote {pngs(root)}")
    check(left_suites(root) == [], f"review: suites left: {left_suites(root)}")

    return 1 if failures else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        CASES.cleanup()
    sys.exit(status)
