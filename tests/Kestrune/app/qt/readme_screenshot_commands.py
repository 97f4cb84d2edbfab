#!/usr/bin/env python3
"""The README's screenshot commands as a new user copies them: every indented command line of
README.md that names a *_SCREENSHOT_DIR variable is run as it stands, in a fresh folder with a
home of its own and no display, with the tests' executable (KESTRUNE_EXECUTABLE) in place of
build/dev/Kestrune/Kestrune. Each must end with status 0 and leave PNG files in the folder it
names: the settings mode's six pages or the onboarding mode's nine. Fails when the README has
no command for either mode."""

import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_BOUND_SECONDS = 240
README = Path(__file__).resolve().parents[4] / "README.md"
EXPECTED_FILES = {"KESTRUNE_SETTINGS_SCREENSHOT_DIR": 6, "KESTRUNE_ONBOARDING_SCREENSHOT_DIR": 9}
DEV_EXECUTABLE = "build/dev/Kestrune/Kestrune"


def main():
    commands = [line.strip() for line in README.read_text(encoding="utf-8").splitlines()
                if line.startswith("    ") and "_SCREENSHOT_DIR=" in line]
    failures = []
    seen = set()
    for command in commands:
        words = shlex.split(command)
        variables = dict(word.split("=", 1) for word in words if re.match(r"^[A-Z_]+=", word))
        program = [word for word in words if not re.match(r"^[A-Z_]+=", word)]
        folder_variable = next((name for name in variables if name in EXPECTED_FILES), None)
        if folder_variable is None or program != [DEV_EXECUTABLE]:
            failures.append(f"not a screenshot command of the executable: {command}")
            continue
        seen.add(folder_variable)
        with tempfile.TemporaryDirectory(prefix="readme-shots-") as root:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                   "HOME": str(Path(root) / "home")}
            for name in ("FONTCONFIG_FILE", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
                if name in os.environ:
                    env[name] = os.environ[name]
            env.update(variables)
            done = subprocess.run([os.environ["KESTRUNE_EXECUTABLE"]], cwd=root, env=env,
                                  capture_output=True, text=True, timeout=RUN_BOUND_SECONDS)
            shots = Path(root) / variables[folder_variable]
            written = sorted(p.name for p in shots.glob("*.png"))
            if done.returncode != 0:
                failures.append(f"{command}: exit {done.returncode}: {done.stderr[-2000:]}")
            elif len(written) != EXPECTED_FILES[folder_variable]:
                failures.append(f"{command}: wrote {written}")
    for name in EXPECTED_FILES:
        if name not in seen:
            failures.append(f"the README has no command with {name}")
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        return 1
    print(f"ran {len(commands)} commands")
    return 0


if __name__ == "__main__":
    sys.exit(main())
