#!/usr/bin/python3
"""Reads every segment a crash test left with the reference reader, tools/read_log_segment.py,
in this one process, and prints one JSON array: for each segment in the order given, the
reader's exit status, how many lines it printed and what it reported on standard error.

usage: read_segments_with_reference.py PRIVATE_KEY_FILE SEGMENT...
"""

import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import reference_log_reader  # noqa: E402


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    reader = reference_log_reader.load()
    readings = []
    for segment in argv[2:]:
        run = reference_log_reader.run(reader, [argv[1], segment])
        readings.append({"segment": segment, "status": run["status"],
                         "lines": run["output"].count("\n"), "errors": run["errors"]})
    json.dump(readings, sys.stdout, ensure_ascii=False)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
