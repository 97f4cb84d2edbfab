#!/usr/bin/python3
"""A known answer for reading property lists: the XML file Python's plistlib writes for a
domain of one value of every kind a preferences file holds (text, Boolean, integer, real, data,
date, array).

usage: plistlib_oracle.py [--write]
Writes, or checks, plistlib_written.plist beside this file.
"""

import datetime
import plistlib
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

VALUE = {"text": "hi", "flag": False, "count": 9, "real": 1.5, "blob": b"\x00\x07",
         "when": datetime.datetime(2001, 1, 2, 0, 0, 0), "list": ["a", 1]}


def main():
    arguments = known_answers.parse_arguments("A property list file written by plistlib")
    return known_answers.settle(Path(__file__).parent,
                                {"plistlib_written.plist":
                                     plistlib.dumps(VALUE, fmt=plistlib.FMT_XML)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
