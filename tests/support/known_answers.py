"""Writes or checks the known-answer vectors of an oracle script.

An oracle script computes, with an implementation independent of ours (hashlib, audioop,
cryptography, plistlib, ...), the answers that a C++ test compares with, and hands them here as
the files of its vector folder: a name and the bytes of each. Run with --write, the script
writes them, and the diff is reviewed like code. Run without it, as CTest's "oracle" label does,
it compares every committed file with what the oracle computes now and fails naming each file
that differs, so that the committed answers stay the oracle's own.

An oracle script starts with:

    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
    import known_answers
"""

import argparse
import difflib
import json
import sys
from pathlib import Path


def parse_arguments(description, add_arguments=None):
    """The command line of an oracle script: --write, and whatever `add_arguments` adds."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--write", action="store_true",
                        help="write the vectors instead of checking the committed ones")
    if add_arguments:
        add_arguments(parser)
    return parser.parse_args()


def json_bytes(document):
    """A JSON vector file: two-space indentation, UTF-8 text as it is, a final line feed."""
    return (json.dumps(document, indent=2, ensure_ascii=False) + "\n").encode("utf-8")


def _describe_difference(name, committed, computed):
    if name.endswith(".json"):
        lines = difflib.unified_diff(
            committed.decode("utf-8", "replace").splitlines(),
            computed.decode("utf-8", "replace").splitlines(),
            "committed/" + name, "oracle/" + name, lineterm="")
        return "\n".join(list(lines)[:60])
    at = next((i for i, (a, b) in enumerate(zip(committed, computed)) if a != b),
              min(len(committed), len(computed)))
    return (f"{name}: {len(committed)} bytes committed, {len(computed)} computed, "
            f"first difference at byte {at}")


def settle(folder, files, write):
    """Writes `files` (name -> bytes) into `folder`, or checks them there; the exit status."""
    folder = Path(folder)
    if write:
        for name, data in files.items():
            path = folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            print(f"wrote {path}")
        return 0
    differing = 0
    for name, data in files.items():
        path = folder / name
        if not path.is_file():
            print(f"{path}: missing; run the oracle with --write", file=sys.stderr)
            differing += 1
            continue
        committed = path.read_bytes()
        if committed != data:
            print(_describe_difference(name, committed, data), file=sys.stderr)
            print(f"{path}: differs from what the oracle computes now; if the inputs changed "
                  "on purpose, run the oracle with --write and review the diff", file=sys.stderr)
            differing += 1
    if differing == 0:
        print(f"{len(files)} vector file(s) in {folder} agree with the oracle")
    return 1 if differing else 0
