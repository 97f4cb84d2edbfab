#!/usr/bin/env python3
"""The coordinator's published properties have one writer each.

Each role of the coordinator (Kestrune/model) writes only the published properties of its own
slice: the coordinator's constructor hands each role a `<Role>::Writes{...}` of references to
them, and the role receives the rest read-only. Two rules keep it so:

- TWO_ROLES_RULE: no property is bound in the Writes of two roles.
- OUTSIDE_ROLE_RULE: no other file of Kestrune/model assigns a property that a role writes
  (`published_->name = ...` or `published_->name.set(...)`).

Before the tree is checked, each rule runs over planted files (SELF_TEST_CASES), so that a rule
that stopped matching fails here rather than passing quietly; a tree where no Writes binding is
found fails too.

usage: check_one_writer.py SOURCE_ROOT
"""

import os
import re
import sys

MODEL = "Kestrune/model"
# `Role::Writes{ .field = published_->property, ... }`, as the constructor wires the roles.
WRITES_BLOCK = re.compile(r"\b(\w+)::Writes\s*\{(.*?)\}", re.DOTALL)
BINDING = re.compile(r"\.\w+\s*=\s*published_->(\w+)")
# An assignment to a published property outside a role: `published_->name =` (not `==`) or
# `published_->name.set(`.
ASSIGNMENT = re.compile(r"published_->(\w+)\s*(?:=(?!=)|\.set\s*\()")

TWO_ROLES_RULE = "a published property with two writers"
OUTSIDE_ROLE_RULE = "a role's published property written outside the role"


def line_of(text: str, offset: int) -> int:
    return text.count("\n", 0, offset) + 1


def violations(files: dict[str, str]) -> tuple[list[tuple[str, str, str]], int]:
    """The broken rules as (where, what, rule), and how many Writes bindings were found."""
    found = []
    writers: dict[str, tuple[str, str]] = {}
    bindings = 0
    for path, text in sorted(files.items()):
        for block in WRITES_BLOCK.finditer(text):
            role = block.group(1)
            for binding in BINDING.finditer(block.group(2)):
                bindings += 1
                prop = binding.group(1)
                where = f"{path}:{line_of(text, block.start(2) + binding.start())}"
                if prop in writers and writers[prop][0] != role:
                    found.append((where, f"{prop} by {role} and {writers[prop][0]} "
                                  f"({writers[prop][1]})", TWO_ROLES_RULE))
                else:
                    writers.setdefault(prop, (role, where))
    for path, text in sorted(files.items()):
        for assignment in ASSIGNMENT.finditer(text):
            prop = assignment.group(1)
            if prop in writers:
                where = f"{path}:{line_of(text, assignment.start())}"
                found.append((where, f"{prop}, which {writers[prop][0]} writes",
                              OUTSIDE_ROLE_RULE))
    return found, bindings


WIRING = f"{MODEL}/BridgeAppModelConstruction.cpp"
SELF_TEST_CASES = [
    ({WIRING: "A::Writes{\n .a = published_->one,\n};\nB::Writes{\n .b = published_->two,\n};\n"},
     []),
    ({WIRING: "A::Writes{\n .a = published_->one,\n};\nB::Writes{\n .b = published_->one,\n};\n"},
     [(f"{WIRING}:5", TWO_ROLES_RULE)]),
    ({WIRING: "A::Writes{\n .a = published_->one,\n};\n",
      f"{MODEL}/BridgeAppModelVoice.cpp": "x;\npublished_->one = true;\n"
                                          "published_->one.set(false);\n"
                                          "published_->other = 1;\n"
                                          "if (published_->one == true) {}\n"},
     [(f"{MODEL}/BridgeAppModelVoice.cpp:2", OUTSIDE_ROLE_RULE),
      (f"{MODEL}/BridgeAppModelVoice.cpp:3", OUTSIDE_ROLE_RULE)]),
]


def self_test() -> list[str]:
    failures = []
    for files, expected in SELF_TEST_CASES:
        found = [(where, rule) for where, _, rule in violations(files)[0]]
        if found != expected:
            failures.append(f"{sorted(files)}: expected {expected}, found {found}")
    return failures


def model_files(root: str) -> dict[str, str]:
    files = {}
    for directory, _, names in os.walk(os.path.join(root, MODEL)):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    files[path] = f.read()
    return files


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    broken_checker = self_test()
    if broken_checker:
        print("The one-writer check itself is broken:")
        for failure in broken_checker:
            print(f"  {failure}")
        return 1
    found, bindings = violations(model_files(argv[1]))
    if bindings == 0:
        print(f"No role's Writes binding found under {MODEL} (is the root right?)")
        return 1
    if found:
        print(f"{len(found)} published propert(ies) with more than one writer:")
        for where, what, rule in found:
            print(f"  {where}: {what}\n      {rule}")
        return 1
    print(f"{bindings} published properties bound to one role each: no second writer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
