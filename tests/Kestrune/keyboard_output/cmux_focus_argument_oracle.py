#!/usr/bin/python3
"""Known answers for the argument of cmux's surface.focus call: the JSON text that Python's json
module writes for {"surface_id": surface} with sorted keys and no white space between items,
for every surface the tests ask about (plain, upper-case, quoting and escaping, non-ASCII,
control characters).

usage: cmux_focus_argument_oracle.py [--write]
Writes, or checks, cmux_focus_argument.vectors.json beside this file.
"""

import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

SURFACES = [
    "7c1f3a52-9b0e-4d6a-8f21-3e5d4c6b7a89",
    "7C1F3A52-9B0E-4D6A-8F21-3E5D4C6B7A89",
    'a "quoted" back\\slash/',
    "终端 tab\there",
    "bell\x07 del\x7f",
]


def main():
    arguments = known_answers.parse_arguments("Known answers for cmux's focus argument")
    vectors = [{"surface": surface,
                "argument": json.dumps({"surface_id": surface}, sort_keys=True,
                                       separators=(",", ":"))}
               for surface in SURFACES]
    document = {"oracle": "json.dumps(sort_keys=True, separators=(',', ':'))", "vectors": vectors}
    return known_answers.settle(Path(__file__).parent,
                                {"cmux_focus_argument.vectors.json":
                                     known_answers.json_bytes(document)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
