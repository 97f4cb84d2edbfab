#!/usr/bin/python3
"""Checks the arrows between the layers over the source tree.

Every source file (and every test, which keeps the layer of the folder it mirrors) may include
only what its layer may reach:

    app shell + views (Qt)  ->  system modules  ->  Platform  ->  Foundation
                   '-------->  ViewKit (Qt)  ----------------------'

The rules are the table RULES below, one line of text each when a file breaks one. Before the
tree is checked, the checker runs each rule over a few planted files (SELF_TEST_CASES), so that a
rule that stopped matching anything fails here rather than passing quietly; and a rule that no
file of the tree falls under fails too.

usage: check_layering.py SOURCE_ROOT
"""

import os
import re
import sys
from dataclasses import dataclass
from typing import Callable, Optional

# The folders of the tree whose files are checked; headers of our own are included by path from
# here ("Platform/paths/ApplicationPaths.h").
OUR_ROOTS = ("Foundation", "Platform", "ViewKit", "Kestrune", "tests", "fuzz", "bench")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
BUILD_FILES = ("CMakeLists.txt",)
BUILD_SUFFIXES = (".cmake",)

# The view kit's Qt-free style part (lumaro_viewkit_style and its header-only companions): the
# colours, fonts and geometry that presenters and the theme use without Qt.
VIEWKIT_STYLE_PART = ("ViewKit/Color.h", "ViewKit/Font.h", "ViewKit/Geometry.h")

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
QT_HEADER = re.compile(r"^(Qt[A-Za-z]*/.*|Q[A-Z][A-Za-z0-9]*|q[a-z0-9_]+\.h|qpa/.*)$")
# Naming the application executable or its target from a build file or a test.
APPLICATION_EXECUTABLE = re.compile(
    r"KESTRUNE_EXECUTABLE|\$<TARGET_[A-Z_]*:Kestrune>|add_dependencies\([^)]*\bKestrune\b")


def parts(path: str) -> list[str]:
    return path.split("/")


def mirrored(path: str) -> str:
    """The source path a test mirrors (tests/Platform/x.cpp -> Platform/x.cpp)."""
    return path[len("tests/"):] if path.startswith("tests/") else path


def is_test(path: str) -> bool:
    return path.startswith("tests/")


def in_views_folder(path: str) -> bool:
    return "views" in parts(path)[:-1]


def is_shell_qt_part(path: str) -> bool:
    """The application shell's thin Qt part: the process entry and its Qt* files."""
    name = parts(path)[-1]
    return mirrored(path).startswith("Kestrune/app/") and (
        name == "main.cpp" or name.startswith("Qt"))


def is_theme(path: str) -> bool:
    return mirrored(path).startswith("Kestrune/theme/")


def is_view_side(path: str) -> bool:
    """Files that may use Qt: the view kit, views folders, the shell's Qt part, Qt test support."""
    if mirrored(path).startswith("ViewKit/") or in_views_folder(path) or is_shell_qt_part(path):
        return True
    return path.startswith("tests/support/Qt")


def is_backend(path: str) -> bool:
    """A simulated or Linux backend of a platform family (Platform/<family>/sim|linux/...)."""
    p = parts(path)
    return len(p) >= 4 and p[0] == "Platform" and p[2] in ("sim", "linux")


def backend_kind(path: str) -> Optional[str]:
    return parts(path)[2] if is_backend(path) else None


@dataclass(frozen=True)
class Include:
    line: int
    text: str       # as written, e.g. '"Kestrune/app/Host.h"'
    header: str     # our headers as a path from the source root; others as written
    ours: bool
    qt: bool


@dataclass(frozen=True)
class Rule:
    name: str
    applies: Callable[[str], bool]  # to the including file's path
    forbidden: Optional[Callable[[str, Include], bool]]  # (file, include) -> breaks the rule
    why: str


def foundation_reaches_beyond(path: str, inc: Include) -> bool:
    if not inc.ours:
        return False
    allowed = ["Foundation/"]
    if is_test(path):
        allowed += ["tests/Foundation/", "tests/support/"]
    return not any(inc.header.startswith(prefix) for prefix in allowed)


def below_views_reaches_views(path: str, inc: Include) -> bool:
    if inc.qt:
        return True
    if not inc.ours:
        return False
    if inc.header.startswith("ViewKit/"):
        return not (is_theme(path) and inc.header in VIEWKIT_STYLE_PART)
    return in_views_folder(inc.header) or is_shell_qt_part(inc.header) or \
        inc.header.startswith("tests/support/Qt")


def backend_outside_composition_root(path: str, inc: Include) -> bool:
    # A backend's own sources, and a backend built over another of its kind, may.
    return inc.ours and is_backend(inc.header) and backend_kind(path) != backend_kind(inc.header)


RULES = [
    Rule("Foundation -> anything of ours",
         lambda p: mirrored(p).startswith("Foundation/"),
         foundation_reaches_beyond,
         "Foundation includes only Foundation (its tests also the test support)"),
    Rule("Platform -> Kestrune",
         lambda p: mirrored(p).startswith("Platform/"),
         lambda p, inc: inc.ours and inc.header.startswith("Kestrune/"),
         "the platform layer and its tests include nothing of the system modules"),
    Rule("below the views -> Qt, ViewKit or views",
         lambda p: not is_view_side(p),
         below_views_reaches_views,
         "below the views nothing includes Qt, the view kit or a views folder (the theme may "
         "use the view kit's Qt-free style part)"),
    Rule("ViewKit style part -> Qt or the rest of ViewKit",
         lambda p: p.rsplit(".", 1)[0] + ".h" in VIEWKIT_STYLE_PART,
         lambda p, inc: inc.qt or (inc.ours and inc.header not in VIEWKIT_STYLE_PART),
         "the view kit's style part is Qt-free and stands alone"),
    Rule("ViewKit -> Platform, Kestrune",
         lambda p: mirrored(p).startswith("ViewKit/"),
         lambda p, inc: inc.ours and (inc.header.startswith("Platform/") or
                                      inc.header.startswith("Kestrune/")),
         "the view kit builds on Foundation only"),
    Rule("outside the composition root -> a sim/ or linux/ backend",
         lambda p: not is_test(p) and not p.startswith(("Kestrune/app/", "bench/")),
         backend_outside_composition_root,
         "only the application shell (Kestrune/app), tests and benchmarks pick a platform "
         "backend"),
]

# Over build files and test sources, by what they name rather than what they include: only the
# shell's tests use the application executable (the bundle tests read the bundle information
# the build writes for them).
APPLICATION_RULE = Rule(
    "a test below the shell -> the application executable",
    lambda p: is_test(p) and not p.startswith("tests/Kestrune/app/"),
    None,
    "only the application shell's tests start or read the built application")


def includes(path: str, text: str, exists: Callable[[str], bool]) -> list[Include]:
    """What `path` includes: our headers as paths from the source root (written so, or found
    beside the including file), the others as written."""
    found = []
    for match in INCLUDE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        quote, written = match.group(1), match.group(2)
        shown = f'"{written}"' if quote == '"' else f"<{written}>"
        beside = os.path.normpath(os.path.join(os.path.dirname(path), written))
        if quote == '"' and parts(written)[0] in OUR_ROOTS:
            found.append(Include(line, shown, written, True, False))
        elif quote == '"' and exists(beside):
            found.append(Include(line, shown, beside, True, False))
        else:
            found.append(Include(line, shown, written, False, bool(QT_HEADER.match(written))))
    return found


def is_source(path: str) -> bool:
    return path.endswith(SOURCE_SUFFIXES)


def is_build_file(path: str) -> bool:
    return parts(path)[-1] in BUILD_FILES or path.endswith(BUILD_SUFFIXES)


def violations(files: dict[str, str], exists: Callable[[str], bool]) -> list[tuple[str, str, str]]:
    """(where, what, rule name) for each broken arrow among `files` (path -> text)."""
    found = []
    for path in sorted(files):
        text = files[path]
        if is_source(path):
            for inc in includes(path, text, exists):
                for rule in RULES:
                    if rule.applies(path) and rule.forbidden(path, inc):
                        found.append((f"{path}:{inc.line}", f"#include {inc.text}", rule.name))
        if (is_source(path) or is_build_file(path)) and APPLICATION_RULE.applies(path):
            for number, line in enumerate(text.splitlines(), start=1):
                named = APPLICATION_EXECUTABLE.search(line)
                if named:
                    found.append((f"{path}:{number}", named.group(0), APPLICATION_RULE.name))
    return found


# Planted files and the rule each must break (None: it breaks none).
SELF_TEST_CASES = [
    ("Foundation/Log.cpp", '#include "Foundation/Log.h"', None),
    ("Foundation/Log.cpp", '#include "Platform/paths/ApplicationPaths.h"',
     "Foundation -> anything of ours"),
    ("Foundation/Log.cpp", "#include <QString>", "below the views -> Qt, ViewKit or views"),
    ("tests/Foundation/LogTests.cpp", '#include "tests/support/TemporaryFolder.h"', None),
    ("Platform/paths/Paths.cpp", '#include "Kestrune/app/Host.h"', "Platform -> Kestrune"),
    ("tests/Platform/PathsTests.cpp", '#include "Kestrune/settings/AppSettings.h"',
     "Platform -> Kestrune"),
    ("Kestrune/settings/AppSettings.cpp", "#include <QWidget>",
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/settings/AppSettings.cpp", '#include "ViewKit/Color.h"',
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/settings/AppSettings.cpp",
     '#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"',
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/app/Application.cpp", '#include "Kestrune/app/QtMainQueue.h"',
     "below the views -> Qt, ViewKit or views"),
    ("tests/Platform/PathsTests.cpp", '#include <QtCore/QDir>',
     "below the views -> Qt, ViewKit or views"),
    ("fuzz/SomeFuzz.cpp", "#include <qglobal.h>", "below the views -> Qt, ViewKit or views"),
    ("Kestrune/theme/K4T4TTheme.h", '#include "ViewKit/Color.h"', None),
    ("Kestrune/theme/K4T4TTheme.h", '#include "ViewKit/Style.h"',
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/remote_profiles/views/RemoteDeviceCard.cpp", "#include <QPainter>", None),
    ("Kestrune/app/main.cpp", "#include <QApplication>", None),
    ("ViewKit/Color.cpp", "#include <QColor>", "ViewKit style part -> Qt or the rest of ViewKit"),
    ("ViewKit/Geometry.h", '#include "ViewKit/Layout.h"',
     "ViewKit style part -> Qt or the rest of ViewKit"),
    ("ViewKit/Text.cpp", '#include "Kestrune/theme/K4T4TTheme.h"', "ViewKit -> Platform, Kestrune"),
    ("Kestrune/remote_buttons/HIDKeyMappingService.cpp",
     '#include "Platform/hid_event_system/sim/SimHidEventSystem.h"',
     "outside the composition root -> a sim/ or linux/ backend"),
    ("Platform/defaults/UserDefaults.cpp",
     '#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"',
     "outside the composition root -> a sim/ or linux/ backend"),
    ("Platform/bluetooth/sim/SimPeripheral.cpp",
     '#include "Platform/bluetooth/sim/SimBluetoothWorld.h"', None),
    ("Platform/audio/sim/SimAudioHardware.cpp",
     '#include "Platform/audio/linux/PulseAudioDevices.h"',
     "outside the composition root -> a sim/ or linux/ backend"),
    ("Kestrune/app/Host.cpp", '#include "Platform/workspace/linux/DesktopEntryWorkspace.h"', None),
    ("tests/Kestrune/audio/AudioTests.cpp", '#include "Platform/audio/sim/SimAudioHardware.h"',
     None),
    ("bench/SomeBenchmark.cpp", '#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"', None),
    ("tests/Platform/CMakeLists.txt", "add_dependencies(PlatformTests Kestrune)",
     "a test below the shell -> the application executable"),
    ("tests/Platform/CMakeLists.txt", 'ENVIRONMENT "KESTRUNE_EXECUTABLE=$<TARGET_FILE:Kestrune>"',
     "a test below the shell -> the application executable"),
    ("tests/Platform/bundle/BundleTests.cpp", 'getenv("KESTRUNE_EXECUTABLE")',
     "a test below the shell -> the application executable"),
    ("tests/Kestrune/app/CMakeLists.txt", "add_dependencies(KestruneSmokeTests Kestrune)", None),
]


def self_test() -> list[str]:
    failures = []
    for path, text, expected in SELF_TEST_CASES:
        # On the third line, after a blank one, so that the line reported is checked too.
        planted = {path: "// planted\n\n" + text + "\n"}
        found = [(where, rule) for where, _, rule in violations(planted, lambda _: False)]
        wanted = [(f"{path}:3", expected)] if expected else []
        if found != wanted:
            failures.append(f"{path} with {text!r}: expected {wanted}, found {found}")
    return failures


def tree_files(root: str) -> dict[str, str]:
    files = {}
    for folder in OUR_ROOTS:
        for directory, subfolders, names in os.walk(os.path.join(root, folder)):
            subfolders[:] = sorted(s for s in subfolders if not s.startswith("."))
            for name in names:
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                if is_source(path) or is_build_file(path):
                    with open(os.path.join(root, path), encoding="utf-8") as f:
                        files[path] = f.read()
    return files


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = argv[1]

    broken_checker = self_test()
    if broken_checker:
        print("The layering check itself is broken:")
        for failure in broken_checker:
            print(f"  {failure}")
        return 1

    files = tree_files(root)
    idle = [rule.name for rule in RULES + [APPLICATION_RULE]
            if not any(rule.applies(path) for path in files)]
    if idle:
        print(f"No file of the tree falls under: {', '.join(idle)} (is the root right?)")
        return 1

    found = violations(files, lambda path: os.path.isfile(os.path.join(root, path)))
    if found:
        why = {rule.name: rule.why for rule in RULES + [APPLICATION_RULE]}
        print(f"{len(found)} include(s) cross a forbidden arrow:")
        for where, what, rule in found:
            print(f"  {where}: {what}\n      {rule}: {why[rule]}")
        return 1
    print(f"{len(files)} files checked against {len(RULES) + 1} rules: no forbidden arrow")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
