#!/usr/bin/python3
"""Checks what scripts/run_scenario.sh does with a scenario before the application runs it.

The application checks the scenario first: a refusal names the user's file (not the run
folder's copy), comes without a Python traceback, and leaves nothing written, in particular no
speech outside the run folder. A phrase starting with "-" is spoken, not read as an option of
espeak-ng.

The run script finds its run folder beside the executable's build folder, so the executable it
is given here is a stand-in in a temporary folder: it hands "--check-scenario" to the real
application and ends every other run at once with status 3, which is enough to see the voice
files the script wrote.

usage: run_scenario_script.py RUN_SCENARIO_SH KESTRUNE_EXECUTABLE
"""

import json
import os
import subprocess
import sys
import tempfile
import wave

REMOTE = {"name": "living-room", "model": "rc003", "advertisedName": "XMRM-010",
          "bluetoothIdentifier": "0F0E0D0C-0B0A-4908-8706-050403020100", "serial": "s1"}


def scenario_with(*steps):
    return json.dumps({"remotes": [REMOTE],
                       "steps": [{"do": "attach", "remote": "living-room"}, *steps,
                                 {"do": "quit"}]})


def voice(wav, phrase):
    return {"do": "voice", "remote": "living-room", "wav": wav, "phrase": phrase}


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    script, application = os.path.realpath(argv[1]), os.path.realpath(argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as temporary:
        # <temporary>/build/bin/Kestrune: the run folders go to <temporary>/build/scenario-run.
        stand_in = os.path.join(temporary, "build", "bin", "Kestrune")
        os.makedirs(os.path.dirname(stand_in))
        with open(stand_in, "w", encoding="utf-8") as f:
            f.write('#!/bin/sh\n'
                    f'if [ "$1" = --check-scenario ]; then exec "{application}" "$@"; fi\n'
                    'exit 3\n')
        os.chmod(stand_in, 0o755)
        users = os.path.join(temporary, "mine")
        os.makedirs(users)
        victim = os.path.join(temporary, "build", "victim.wav")

        def run(name, text):
            path = os.path.join(users, name + ".json")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            with open(victim, "wb") as f:
                f.write(b"untouched")
            done = subprocess.run([script, stand_in, path], capture_output=True, text=True,
                                  cwd=temporary, timeout=120)
            return path, done

        # Refusals: the user's file is named, nothing is spoken, nothing is written outside.
        refused = [
            ("wav outside the run folder",
             scenario_with(voice("../../victim.wav", "overwritten")), "without \"/\" or \"..\""),
            ("wav in a subfolder", scenario_with(voice("sub/speech.wav", "hello")),
             "without \"/\" or \"..\""),
            ("not JSON", "{\"steps\": [", "not JSON"),
            ("steps not a list", json.dumps({"remotes": [REMOTE], "steps": {"do": "quit"}}),
             "\"steps\" must list at least one step"),
            ("voice step without wav",
             scenario_with({"do": "voice", "remote": "living-room", "phrase": "hello"}),
             "needs \"wav\""),
        ]
        for index, (name, text, reason) in enumerate(refused):
            path, done = run(f"refused-{index}", text)
            problems = []
            if done.returncode != 1:
                problems.append(f"status {done.returncode}")
            if not done.stderr.startswith(f"Kestrune: {path}: ") or reason not in done.stderr:
                problems.append("the refusal does not name the file and the reason")
            if "Traceback" in done.stderr or "scenario-run" in done.stderr:
                problems.append("a traceback or the run folder's copy is shown")
            with open(victim, "rb") as f:
                if f.read() != b"untouched":
                    problems.append("a file outside the run folder was overwritten")
            if os.path.exists(os.path.join(temporary, "build", "scenario-run")):
                problems.append("a run folder was made")
            if problems:
                failures.append(f"{name}: {'; '.join(problems)}\n{done.stderr}")

        # A phrase that looks like an option is spoken into the run folder's WAV file.
        path, done = run("dashes", scenario_with(voice("speech.wav", "--version")))
        spoken = os.path.join(temporary, "build", "scenario-run", "dashes", "speech.wav")
        if not os.path.exists(spoken):
            failures.append(f"a phrase starting with \"-\" was not spoken:\n{done.stdout}"
                            f"{done.stderr}")
        else:
            with wave.open(spoken) as clip:
                shape = (clip.getframerate(), clip.getnchannels(), clip.getsampwidth())
                seconds = clip.getnframes() / clip.getframerate()
            if shape != (16000, 1, 2) or seconds < 0.3:
                failures.append(f"the phrase was spoken as {shape}, {seconds:.2f} s")
        if "SCENARIO the application ended with status 3" not in done.stderr:
            failures.append(f"the checked scenario did not reach its run:\n{done.stderr}")

    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"{len(refused)} refusals and a spoken option-like phrase checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
