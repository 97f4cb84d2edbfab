#!/usr/bin/env python3
"""No new public std::function member in the interfaces of Platform and Kestrune.

A component tells the world through the Signals it owns or through one required listener
interface; a public `std::function` data member (or a member of an alias of one, such as
`using Callback = std::function<...>`) is a callback that anyone may set, replace or leave
empty. The rule:

- PUBLIC_FUNCTION_RULE: a header under Platform/ or Kestrune/ declares a public data member whose
  type is `std::function<...>` or an alias of it, in a class or struct. Members of a struct count
  as public (a record of callbacks handed to a constructor is the same shape).

The members that remain from before the rule are listed in function_members.allowed, one
`path: Class::member` a line; the list only shrinks: a listed member that is gone fails too, so
that its line is removed with it. A seam whose default is the system's own behaviour stays
listed with a comment saying so. ViewKit is outside the rule for now.

Before the tree is checked, the rule runs over planted files (SELF_TEST_CASES), so that a rule
that stopped matching fails here rather than passing quietly.

usage: check_function_members.py SOURCE_ROOT ALLOWED_LIST
"""

import os
import re
import sys

ROOTS = ("Platform", "Kestrune")
EXCLUDED: tuple[str, ...] = ()

PUBLIC_FUNCTION_RULE = "a public std::function member"
STALE_ENTRY_RULE = "an allowed member that is gone (remove its line)"

ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*std::function\s*<")
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                             re.DOTALL)
CLASS_HEAD = re.compile(r"(?<!enum\s)\b(class|struct)\s+(\w+)[^;()]*$", re.DOTALL)
INITIALIZER = re.compile(r"=\s*$|=\s*\[|>\s*\w+\s*$")
ACCESS = re.compile(r"\b(public|private|protected)\s*:(?!:)")


def blank(text: str) -> str:
    """Comments and literals replaced by spaces, keeping every offset and line break."""
    return COMMENT_OR_TEXT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def line_of(text: str, offset: int) -> int:
    return text.count("\n", 0, offset) + 1


def function_type(aliases: set[str]) -> re.Pattern:
    names = "|".join(sorted(re.escape(a) for a in aliases)) or r"(?!x)x"
    # The type, then the member's name, then its initializer if any, ending the statement.
    return re.compile(r"(?:(?:const\s+)?std::function\s*<(?:[^;{}]*?)>|\b(?:\w+::)*(?:" + names +
                      r"))\s+(\w+)\s*(?:(?:=|\{)[\s\S]*)?;$")


def members(text: str, member: re.Pattern) -> list[tuple[int, str, str]]:
    """The public function members of the classes in `text` as (offset, class, name)."""
    code = blank(text)
    found = []
    # Each scope: (kind, class name, access) with kind "class" or "other".
    stack: list[tuple[str, str, str]] = []
    start = 0  # where the current statement began
    for index, char in enumerate(code):
        if char == "{":
            head = code[start:index]
            match = CLASS_HEAD.search(head)
            if match and "(" not in head[match.start():]:
                stack.append(("class", match.group(2),
                              "public" if match.group(1) == "struct" else "private"))
                start = index + 1
            elif stack and stack[-1][0] == "class" and INITIALIZER.search(head):
                # A member's initializer (`= {}`, `= [this] {...}`, `name{...}`): the statement
                # goes on after it.
                stack.append(("init", "", ""))
            else:
                stack.append(("other", "", ""))
                start = index + 1
        elif char == "}":
            if stack and stack.pop()[0] != "init":
                start = index + 1
        elif char == ";":
            if stack and stack[-1][0] == "class":
                statement = code[start:index + 1]
                kind, name, access = stack[-1]
                for label in ACCESS.finditer(statement):
                    access = label.group(1)
                    statement = statement[label.end():]
                stack[-1] = (kind, name, access)
                hit = member.search(statement)
                if access == "public" and hit and \
                        "(" not in statement[:hit.start(1)].split("<")[0]:
                    found.append((index, name, hit.group(1)))
            start = index + 1
        elif char == ":" and stack and stack[-1][0] == "class":
            label = ACCESS.search(code[start:index + 1])
            if label and label.end() == index + 1 - start:
                kind, name, _ = stack[-1]
                stack[-1] = (kind, name, label.group(1))
                start = index + 1
    return found


def violations(files: dict[str, str], allowed: set[str]) -> list[tuple[str, str, str]]:
    aliases = {m.group(1) for text in files.values() for m in ALIAS.finditer(blank(text))}
    member = function_type(aliases)
    found = []
    seen = set()
    for path, text in sorted(files.items()):
        if not path.endswith(".h"):
            continue
        for offset, owner, name in members(text, member):
            entry = f"{path}: {owner}::{name}"
            seen.add(entry)
            if entry not in allowed:
                found.append((f"{path}:{line_of(text, offset)}", f"{owner}::{name}",
                              PUBLIC_FUNCTION_RULE))
    for entry in sorted(allowed - seen):
        found.append((entry, entry.split(": ", 1)[1], STALE_ENTRY_RULE))
    return found


SELF_TEST_CASES = [
    # A class's public member and a struct's member; private ones, parameters and locals pass.
    ({"Platform/a/A.h": "class A {\n public:\n  std::function<void(int)> onChange;\n"
                        "  void set(std::function<void()> f);\n"
                        "  void run() { std::function<void()> local = [] {}; local(); }\n"
                        " private:\n  std::function<void()> kept_;\n};\n"
                        "struct Hooks {\n  std::function<bool(const std::string&)> accept = {};\n"
                        "};\n"},
     set(), [("Platform/a/A.h:3", PUBLIC_FUNCTION_RULE), ("Platform/a/A.h:10", PUBLIC_FUNCTION_RULE)]),
    # An alias of std::function counts; an allowed member passes; commented text is no member.
    ({"Foundation/Log.h": "using LineLogger = std::function<void(std::string)>;\n",
      "Kestrune/b/B.h": "class B {\n public:\n  lumaro::LineLogger onLog;\n"
                        "  // std::function<void()> onOld;\n  LineLogger log;\n};\n"},
     {"Kestrune/b/B.h: B::log"}, [("Kestrune/b/B.h:3", PUBLIC_FUNCTION_RULE)]),
    # A listed member that is gone fails, so that the list only shrinks.
    ({"Kestrune/c/C.h": "class C {\n public:\n  void f();\n};\n"},
     {"Kestrune/c/C.h: C::onGone"}, [("Kestrune/c/C.h: C::onGone", STALE_ENTRY_RULE)]),
    # A nested struct's members are public; an enum class's body is no class.
    ({"Kestrune/d/D.h": "class D {\n public:\n  enum class E { a, b };\n"
                        "  struct Callbacks {\n    std::function<void()> onStart;\n  };\n"
                        " private:\n  Callbacks callbacks_;\n};\n"},
     set(), [("Kestrune/d/D.h:5", PUBLIC_FUNCTION_RULE)]),
    # An alias names a whole type: a type whose name only ends in it is another type.
    ({"Kestrune/e/E.h": "using Slot = std::function<void()>;\n"
                        "struct E {\n  TimerSlot pending;\n  Slot onFire;\n};\n"},
     set(), [("Kestrune/e/E.h:4", PUBLIC_FUNCTION_RULE)]),
]


def self_test() -> list[str]:
    failures = []
    for files, allowed, expected in SELF_TEST_CASES:
        found = [(where, rule) for where, _, rule in violations(files, allowed)]
        if found != expected:
            failures.append(f"{sorted(files)}: expected {expected}, found {found}")
    return failures


def tree_files(root: str) -> dict[str, str]:
    files = {}
    for top in ROOTS + ("Foundation",):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(".h"):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    files[path] = f.read()
    return files


def read_allowed(path: str) -> set[str]:
    allowed = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                allowed.add(line)
    return allowed


def main(argv: list[str]) -> int:
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    broken_checker = self_test()
    if broken_checker:
        print("The function-member check itself is broken:")
        for failure in broken_checker:
            print(f"  {failure}")
        return 1
    files = tree_files(argv[1])
    checked = {path: text for path, text in files.items()
               if path.startswith(tuple(f"{r}/" for r in ROOTS)) and
               not path.startswith(EXCLUDED)}
    # The aliases may be declared in Foundation; only the checked roots' members count.
    aliases = {path: text for path, text in files.items() if path.startswith("Foundation/")}
    aliases = {path: "\n".join(m.group(0) + ">;" for m in ALIAS.finditer(blank(text)))
               for path, text in aliases.items()}
    found = violations({**checked, **{p + ".aliases": t for p, t in aliases.items()}},
                       read_allowed(argv[2]))
    if not checked:
        print(f"No header found under {', '.join(ROOTS)} (is the root right?)")
        return 1
    if found:
        print(f"{len(found)} public std::function member(s) outside the allowed list:")
        for where, what, rule in found:
            print(f"  {where}: {what}\n      {rule}")
        return 1
    print(f"{len(checked)} headers: no public std::function member beyond the allowed list")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
