#!/usr/bin/env python3
"""Rebuilds the onboarding's copied diagnostic report from an encrypted log segment, written
apart from the code that logs it.

    diagnostic_report_from_log.py PRIVATE_KEY_FILE SEGMENT

Reads the segment with the reference reader (tools/read_log_segment.py, through
tests/support/reference_log_reader.py), finds the one "ONBOARDING DIAGNOSTICS BEGIN" record,
takes every "ONBOARDING DIAGNOSTICS FIELD <line>" record after it up to the
"ONBOARDING DIAGNOSTICS END" record, checks that the three kinds share one timestamp and follow
each other in sequence, and prints the lines joined by line feeds, with none after the last.
Anything else is reported on standard error with exit status 1.
"""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import reference_log_reader  # noqa: E402

RECORD = re.compile(r"^(?P<time>\S+) pid=\S+ ver=\S+ build=\S+ seq=(?P<seq>\d+) (?P<message>.*)$")
EVENT = "ONBOARDING DIAGNOSTICS"


def summary_lines(records):
    """The field lines of the one summary among `records`, each (time, seq, message)."""
    begins = [index for index, (_, _, message) in enumerate(records)
              if message == f"{EVENT} BEGIN"]
    if len(begins) != 1:
        raise ValueError(f"expected one BEGIN record, found {len(begins)}")
    start = begins[0]
    time, seq, _ = records[start]
    lines = []
    for offset, (other_time, other_seq, message) in enumerate(records[start + 1:], start=1):
        if other_time != time:
            raise ValueError(f"record {other_seq} has another timestamp than BEGIN")
        if other_seq != seq + offset:
            raise ValueError(f"record {other_seq} does not follow in sequence")
        if message == f"{EVENT} END":
            return lines
        if not message.startswith(f"{EVENT} FIELD "):
            raise ValueError(f"record {other_seq} is neither FIELD nor END: {message}")
        lines.append(message[len(f"{EVENT} FIELD "):])
    raise ValueError("no END record")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    run = reference_log_reader.run(reference_log_reader.load(), [argv[1], argv[2]])
    if run["status"] != 0:
        print(f"the reader failed ({run['status']}): {run['errors']}", file=sys.stderr)
        return 1
    records = []
    for line in run["output"].splitlines():
        match = RECORD.match(line)
        if not match:
            print(f"not a record line: {line}", file=sys.stderr)
            return 1
        records.append((match["time"], int(match["seq"]), match["message"]))
    try:
        lines = summary_lines(records)
    except ValueError as problem:
        print(problem, file=sys.stderr)
        return 1
    sys.stdout.buffer.write("\n".join(lines).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
