#!/usr/bin/env python3
"""The onboarding pages' format keys against both string tables, read with plistlib apart from
the program's own lookup.

Reads a file of lines "<key>\t<count>": a key the pages fill as a format and the number of text
arguments its call passes. In the English and the Simplified Chinese table each key must exist
and take exactly that many arguments, every one of them a text ("%@", or "%<n>$@" numbered from 1
without a gap); "%%" is a literal percent sign. Prints "checked <n>" when every key fits, else
each problem, and exits with 1.
"""

import plistlib
import re
import sys
from pathlib import Path

RESOURCES = Path(__file__).resolve().parents[4] / "Kestrune" / "resources"
TABLES = {
    "en": RESOURCES / "en.lproj" / "Localizable.strings",
    "zh-Hans": RESOURCES / "zh-Hans.lproj" / "Localizable.strings",
}
# A conversion: "%%", or an optional position, optional length modifiers and the conversion.
SPECIFIER = re.compile(r"%(?:%|(?:(?P<position>\d+)\$)?(?:hh|h|ll|l|q|z|t|j|L)?(?P<kind>[@a-zA-Z]))")


def arguments(text):
    """The number of text arguments the format takes, or the reason it is not a text format."""
    positions = []
    unnumbered = 0
    for match in SPECIFIER.finditer(text):
        if match.group(0) == "%%":
            continue
        if match["kind"] != "@":
            return f"takes a non-text argument {match.group(0)!r}"
        if match["position"]:
            positions.append(int(match["position"]))
        else:
            unnumbered += 1
    if positions and unnumbered:
        return "mixes numbered and unnumbered arguments"
    if positions:
        if sorted(set(positions)) != list(range(1, max(positions) + 1)):
            return f"leaves a gap in its numbered arguments {sorted(set(positions))}"
        return max(positions)
    return unnumbered


def main(path):
    tables = {}
    for language, file in TABLES.items():
        with open(file, "rb") as stream:
            tables[language] = plistlib.load(stream)
    problems = []
    checked = 0
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line:
                continue
            key, count = line.split("\t")
            checked += 1
            for language, table in tables.items():
                if key not in table:
                    problems.append(f"{language}: {key} is missing")
                    continue
                taken = arguments(table[key])
                if isinstance(taken, str):
                    problems.append(f"{language}: {key} {taken}")
                elif taken != int(count):
                    problems.append(
                        f"{language}: {key} takes {taken} arguments, its call passes {count}")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"checked {checked}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
