#!/usr/bin/python3
"""Checks the arrows between the layers, and every include against the link graph.

Every source file (and every test, which keeps the layer of the folder it mirrors) may include
only what its layer may reach:

    app shell + views (Qt)  ->  system modules  ->  Platform  ->  Foundation
                   '-------->  ViewKit (Qt)  ----------------------'

Of the system modules, the companion remote interfaces (LumaroMacRemoteCore) stand on Foundation
alone, and the web remote's UI module (LumaroMacRemoteUI), below its views, on them and
Foundation. The HCI trace helper's contract (AppleRemoteHCIProtocol), which both the application
and the helper compile, stands on Platform and Foundation, and so does the Siri Remote voice
core (AppleRemoteAudioCore), which the application's trace readers use; the trace service's
client (AppleRemotePacketLogger) stands on those two, Platform and Foundation; the Siri Remote's
touch-surface support (AppleRemoteSupport), plain C, stands on nothing of ours; the helper
(k4t4tK4HCIService) on its contract, Platform and Foundation, never on the application, and its
executable's folder (k4t4tK4HCIService/app) is a second composition root, which picks platform
backends as Kestrune/app does. Those arrows are the table RULES below, over paths. Beside them,
as Chromium's `gn check` does, a file of a target may include a header of another target only if
its target links that one, directly or through what the linked targets pass on publicly
(LINK_RULE); and only the composition root, the tests, the fuzz targets and the benchmarks may
link a simulated or Linux platform backend (BACKEND_LINK_RULE); and no target links itself back
through what it links (LINK_CYCLE_RULE). Over every source file, JSON
text is parsed only through Foundation's reader, whose depth check comes before nlohmann-json's
recursion (JSON_PARSE_RULE). The targets, their sources and their links come from
the manifest the configure step writes (cmake/TargetManifest.cmake: CMake's own view of the build
files, generator expressions and all). A file is placed in the targets that list it as a source;
a header in the targets of its same-named source, or else in the targets owning its folder (the
nearest folder up that holds sources of some target, or an interface library's folder), the
lowest of them when one links the others. A file the build does not place (the benchmarks in the
test tree) is checked against the path rules only.

Each broken rule is one line naming the file, the line and the rule. Before the tree is checked,
the checker runs each rule over a few planted files and a small planted link graph
(SELF_TEST_CASES, SELF_TEST_LINK_CASES), so that a rule that stopped matching anything fails here
rather than passing quietly; and a rule that no file of the tree falls under fails too.

usage: check_layering.py SOURCE_ROOT TARGET_MANIFEST
"""

import json
import os
import re
import sys
from dataclasses import dataclass
from typing import Callable, Optional

# The folders of the tree whose files are checked; headers of our own are included by path from
# here ("Platform/paths/ApplicationPaths.h").
OUR_ROOTS = ("Foundation", "Platform", "ViewKit", "Kestrune", "LumaroMacRemoteCore",
             "LumaroMacRemoteUI", "AppleRemoteHCIProtocol", "AppleRemoteAudioCore",
             "AppleRemotePacketLogger", "AppleRemoteSupport", "k4t4tK4HCIService", "tests",
             "fuzz", "bench")

# The composition roots: the application shell and the helper's executable. Only they (beside
# the tests, the fuzz targets and the benchmarks) pick platform backends.
COMPOSITION_ROOTS = ("Kestrune/app", "k4t4tK4HCIService/app")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
BUILD_FILES = ("CMakeLists.txt",)
BUILD_SUFFIXES = (".cmake",)

# The view kit's Qt-free style part (lumaro_viewkit_style and its header-only companions): the
# colours, fonts and geometry that presenters and the theme use without Qt.
# The shell's readers of files from outside (the scripted run's scenario), which fuzz targets read.
SHELL_FILE_READERS = {"Kestrune/app/scenario/SimulationScenario.h"}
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
    """The application shell's thin Qt part (Kestrune/app/qt/): the process entry and the main
    queue over Qt's event loop."""
    return mirrored(path).startswith("Kestrune/app/qt/")


def in_composition_root(path: str) -> bool:
    return any(path == root or path.startswith(root + "/") for root in COMPOSITION_ROOTS)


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


def reaches_beyond(path: str, inc: Include, roots: list[str]) -> bool:
    """Whether an include of ours leaves the given roots (a test may also use its own folder and
    the test support)."""
    if not inc.ours:
        return False
    allowed = [root + "/" for root in roots]
    if is_test(path):
        allowed += [f"tests/{root}/" for root in roots] + ["tests/support/"]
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
    Rule("LumaroMacRemoteCore -> anything of ours but Foundation",
         lambda p: mirrored(p).startswith("LumaroMacRemoteCore/"),
         lambda p, inc: reaches_beyond(p, inc, ["LumaroMacRemoteCore", "Foundation"]),
         "the companion remote interfaces include only themselves and Foundation (their tests "
         "also the test support)"),
    Rule("LumaroMacRemoteUI -> anything of ours but LumaroMacRemoteCore and Foundation",
         lambda p: mirrored(p).startswith("LumaroMacRemoteUI/") and not is_view_side(p),
         lambda p, inc: reaches_beyond(p, inc, ["LumaroMacRemoteUI", "LumaroMacRemoteCore",
                                                "Foundation"]),
         "below its views the web remote's UI module includes only itself, the companion remote "
         "interfaces and Foundation (its tests also the test support)"),
    Rule("AppleRemoteHCIProtocol -> anything of ours but Platform and Foundation",
         lambda p: mirrored(p).startswith("AppleRemoteHCIProtocol/"),
         lambda p, inc: reaches_beyond(p, inc, ["AppleRemoteHCIProtocol", "Platform",
                                                "Foundation"]),
         "the helper's contract, compiled into the application and the helper, includes only "
         "itself, Platform and Foundation (its tests also the test support)"),
    Rule("AppleRemoteAudioCore -> anything of ours but Platform and Foundation",
         lambda p: mirrored(p).startswith("AppleRemoteAudioCore/"),
         lambda p, inc: reaches_beyond(p, inc, ["AppleRemoteAudioCore", "Platform",
                                                "Foundation"]),
         "the Siri Remote voice core, below the application, includes only itself, Platform and "
         "Foundation (its tests also the test support)"),
    Rule("AppleRemotePacketLogger -> anything of ours but the voice core, the helper's contract, "
         "Platform and Foundation",
         lambda p: mirrored(p).startswith("AppleRemotePacketLogger/"),
         lambda p, inc: reaches_beyond(p, inc, ["AppleRemotePacketLogger", "AppleRemoteAudioCore",
                                                "AppleRemoteHCIProtocol", "Platform",
                                                "Foundation"]),
         "the trace service's client, below the application, includes only itself, the voice "
         "core, the helper's contract, Platform and Foundation (its tests also the test support)"),
    Rule("AppleRemoteSupport -> anything of ours",
         lambda p: mirrored(p).startswith("AppleRemoteSupport/"),
         lambda p, inc: reaches_beyond(p, inc, ["AppleRemoteSupport"]),
         "the Siri Remote's touch-surface support, plain C functions and records, includes only "
         "itself (its tests also the test support)"),
    Rule("k4t4tK4HCIService -> anything of ours but its contract, Platform and Foundation",
         lambda p: mirrored(p).startswith("k4t4tK4HCIService/"),
         lambda p, inc: reaches_beyond(p, inc, ["k4t4tK4HCIService", "AppleRemoteHCIProtocol",
                                                "Platform", "Foundation"]),
         "the helper service includes only itself, its contract, Platform and Foundation, never "
         "the application (its tests also the test support)"),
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
    Rule("outside the shell -> Kestrune/app",
         lambda p: not p.startswith(("Kestrune/app/", "tests/", "bench/")),
         lambda p, inc: inc.ours and inc.header.startswith("Kestrune/app/")
         and not (p.startswith("fuzz/") and inc.header in SHELL_FILE_READERS),
         "only the application shell itself, the tests and the benchmarks include the shell (and "
         "the fuzz targets its readers of outside files): a type a lower library keeps lives in "
         "that library"),
    Rule("outside the composition root -> a sim/ or linux/ backend",
         lambda p: not is_test(p) and not in_composition_root(p)
         and not p.startswith(("bench/", "fuzz/")),
         backend_outside_composition_root,
         "only the composition roots (Kestrune/app, k4t4tK4HCIService/app), tests, fuzz targets "
         "(over a backend's parsers) and benchmarks pick a platform backend"),
]

# Over build files and test sources, by what they name rather than what they include: only the
# shell's tests use the application executable (the bundle tests read the bundle information
# the build writes for them).
APPLICATION_RULE = Rule(
    "a test below the shell -> the application executable",
    lambda p: is_test(p) and not p.startswith("tests/Kestrune/app/"),
    None,
    "only the application shell's tests start or read the built application")


# Over source files, by what they call: JSON text is read through Foundation's reader, which
# refuses deep nesting before nlohmann-json's recursive parser, destructor and dumper meet it.
DIRECT_JSON_PARSE = re.compile(
    r"\b(?:nlohmann::(?:ordered_)?json|Json)::(?:parse|accept|sax_parse|from_[a-z]+)\s*\(|"
    r"\"_json\b")
JSON_PARSE_RULE = Rule(
    "outside Foundation/json -> nlohmann-json's own parser",
    lambda p: is_source(p) and not p.startswith("Foundation/json/"),
    None,
    "JSON text is read through Foundation's reader (lumaro::json::parse), whose depth check "
    "comes before nlohmann-json's recursion")


# Over the link graph of the manifest rather than over paths.
LINK_RULE = Rule(
    "a target -> a target it does not link",
    lambda p: True,
    None,
    "a file may include a header of another target only if its own target links that one, "
    "directly or through a public dependency of what it links")
BACKEND_LIBRARIES = (
    "lumaro_platform_sim", "lumaro_platform_linux", "lumaro_platform_linux_formats",
    "lumaro_platform_linux_preferences")
BACKEND_LINK_RULE = Rule(
    "a library outside the composition root -> a platform backend library",
    lambda p: True,
    None,
    "only the composition roots (Kestrune/app, k4t4tK4HCIService/app), the tests, the fuzz "
    "targets and the benchmarks link lumaro_platform_sim or lumaro_platform_linux")


LINK_CYCLE_RULE = Rule(
    "a target -> itself, through what it links",
    lambda p: True,
    None,
    "the link graph has no cycles: two libraries that need each other's parts become one, or the "
    "shared part moves below both")


def may_link_backends(target: str, entry: dict) -> bool:
    """The composition roots (the shell's libraries and the executables made of their sources),
    the tests, the fuzz targets, the benchmarks, and the backend libraries themselves."""
    if target in BACKEND_LIBRARIES:
        return True
    places = entry["sources"] or [entry["folder"]]
    return all(in_composition_root(place) or place.startswith(("tests", "fuzz", "bench"))
               for place in places)


class LinkGraph:
    """The manifest's targets: where each file belongs and which targets each one reaches."""

    def __init__(self, manifest: dict[str, dict]):
        self.targets = manifest
        self.owners: dict[str, set[str]] = {}
        self.folder_owners: dict[str, set[str]] = {}
        for name, entry in manifest.items():
            for source in entry["sources"]:
                self.owners.setdefault(source, set()).add(name)
                self.folder_owners.setdefault(os.path.dirname(source), set()).add(name)
            if entry["type"] == "INTERFACE_LIBRARY":
                self.folder_owners.setdefault(entry["folder"], set()).add(name)
        self.reached = {name: self._reach(name) for name in manifest}
        self.linked = {name: self._linked(name) for name in manifest}

    def _reach(self, name: str) -> set[str]:
        """What a target's own files may use: what it links, and what those pass on publicly."""
        found = set(self.targets[name]["links"])
        pending = list(found)
        while pending:
            linked = self.targets.get(pending.pop())
            for passed in linked["public"] if linked else []:
                if passed not in found:
                    found.add(passed)
                    pending.append(passed)
        return found

    def _linked(self, name: str) -> set[str]:
        """Everything that ends up linked with the target: its links and theirs, private ones
        too (a static library's private dependencies are linked where it is)."""
        found = set(self.targets[name]["links"])
        pending = list(found)
        while pending:
            linked = self.targets.get(pending.pop())
            for further in linked["links"] + linked["public"] if linked else []:
                if further not in found:
                    found.add(further)
                    pending.append(further)
        return found

    def reaches(self, target: str, other: str) -> bool:
        return target == other or other in self.reached.get(target, set())

    def place(self, path: str) -> tuple[set[str], bool]:
        """The targets a file belongs to, and whether they all compile it (a source) rather than
        one of them owning it (a header placed by its folder)."""
        if path in self.owners:
            return self.owners[path], True
        stem = os.path.splitext(path)[0]
        for suffix in (".cpp", ".cc"):
            if stem + suffix in self.owners:
                return self.owners[stem + suffix], True
        folder = os.path.dirname(path)
        while folder:
            if folder in self.folder_owners:
                candidates = self.folder_owners[folder]
                lowest = {c for c in candidates
                          if all(self.reaches(other, c) for other in candidates)}
                return (lowest or candidates), False
            folder = os.path.dirname(folder)
        return set(), False

    def include_allowed(self, path: str, header: str) -> Optional[tuple[str, str]]:
        """None when the file's targets may include the header; otherwise a target of the file
        and the target of the header it does not reach."""
        sources, compiled_by_all = self.place(path)
        headers, _ = self.place(header)
        if not sources or not headers:
            return None
        if compiled_by_all:
            for source in sorted(sources):
                if not any(self.reaches(source, h) for h in headers):
                    return source, min(headers)
            return None
        if any(self.reaches(source, h) for source in sources for h in headers):
            return None
        return min(sources), min(headers)

    def cycles(self) -> list[list[str]]:
        """Each set of targets that link one another round (a strongly connected component of
        more than one target, or a target linking itself), sorted."""
        index: dict[str, int] = {}
        low: dict[str, int] = {}
        stack: list[str] = []
        on_stack: set[str] = set()
        found = []

        def edges(name: str) -> list[str]:
            entry = self.targets[name]
            return sorted({t for t in entry["links"] + entry["public"] if t in self.targets})

        def visit(name: str) -> None:
            index[name] = low[name] = len(index)
            stack.append(name)
            on_stack.add(name)
            for linked in edges(name):
                if linked not in index:
                    visit(linked)
                    low[name] = min(low[name], low[linked])
                elif linked in on_stack:
                    low[name] = min(low[name], index[linked])
            if low[name] == index[name]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == name:
                        break
                if len(component) > 1 or name in edges(name):
                    found.append(sorted(component))

        for name in sorted(self.targets):
            if name not in index:
                visit(name)
        return sorted(found)

    def backend_links(self) -> list[tuple[str, str]]:
        """(target, what it links) for each target that may not link a backend but does: itself,
        or through a target that may (one that links it through a target already named is left
        to that one's line)."""
        found = []
        for name, entry in sorted(self.targets.items()):
            if may_link_backends(name, entry):
                continue
            for linked in entry["links"]:
                if linked in BACKEND_LIBRARIES:
                    found.append((name, linked))
                elif linked in self.targets and may_link_backends(linked, self.targets[linked]):
                    found += [(name, f"{backend} through {linked}") for backend in BACKEND_LIBRARIES
                              if backend in self.linked[linked]]
        return found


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


def violations(files: dict[str, str], exists: Callable[[str], bool],
               graph: LinkGraph) -> list[tuple[str, str, str]]:
    """(where, what, rule name) for each broken arrow among `files` (path -> text), and for each
    target linking what it may not."""
    found = []
    for path in sorted(files):
        text = files[path]
        if is_source(path):
            for inc in includes(path, text, exists):
                for rule in RULES:
                    if rule.applies(path) and rule.forbidden(path, inc):
                        found.append((f"{path}:{inc.line}", f"#include {inc.text}", rule.name))
                unlinked = graph.include_allowed(path, inc.header) if inc.ours else None
                if unlinked:
                    found.append((f"{path}:{inc.line}",
                                  f"#include {inc.text} ({unlinked[0]} -> {unlinked[1]})",
                                  LINK_RULE.name))
        if (is_source(path) or is_build_file(path)) and APPLICATION_RULE.applies(path):
            for number, line in enumerate(text.splitlines(), start=1):
                named = APPLICATION_EXECUTABLE.search(line)
                if named:
                    found.append((f"{path}:{number}", named.group(0), APPLICATION_RULE.name))
        if JSON_PARSE_RULE.applies(path):
            for number, line in enumerate(text.splitlines(), start=1):
                called = DIRECT_JSON_PARSE.search(line)
                if called:
                    found.append((f"{path}:{number}", called.group(0), JSON_PARSE_RULE.name))
    for target, backend in graph.backend_links():
        folder = graph.targets[target]["folder"]
        found.append((f"{folder}/CMakeLists.txt", f"{target} links {backend}",
                      BACKEND_LINK_RULE.name))
    for cycle in graph.cycles():
        folder = graph.targets[cycle[0]]["folder"]
        found.append((f"{folder}/CMakeLists.txt", " <-> ".join(cycle), LINK_CYCLE_RULE.name))
    return found


# Planted files and the rule each must break (None: it breaks none).
SELF_TEST_CASES = [
    ("Foundation/Log.cpp", '#include "Foundation/Log.h"', None),
    ("Foundation/Log.cpp", '#include "Platform/paths/ApplicationPaths.h"',
     "Foundation -> anything of ours"),
    ("Foundation/Log.cpp", "#include <QString>", "below the views -> Qt, ViewKit or views"),
    ("tests/Foundation/LogTests.cpp", '#include "tests/support/TemporaryFolder.h"', None),
    ("LumaroMacRemoteCore/PhoneRemoteServer.cpp", '#include "Foundation/Log.h"', None),
    ("LumaroMacRemoteCore/PhoneRemoteServer.cpp",
     '#include "Kestrune/remote_buttons/RemoteButton.h"',
     "LumaroMacRemoteCore -> anything of ours but Foundation"),
    ("LumaroMacRemoteCore/PhoneRemoteServer.cpp", '#include "Platform/paths/ApplicationPaths.h"',
     "LumaroMacRemoteCore -> anything of ours but Foundation"),
    ("tests/LumaroMacRemoteCore/EndpointTests.cpp", '#include "tests/support/GoldenFile.h"', None),
    ("LumaroMacRemoteCore/PhoneRemoteServer.cpp",
     '#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"',
     "LumaroMacRemoteCore -> anything of ours but Foundation"),
    ("LumaroMacRemoteUI/WebRemoteSessionModel.h",
     '#include "LumaroMacRemoteCore/WebRemoteSessionState.h"', None),
    ("LumaroMacRemoteUI/WebRemoteSessionModel.h", '#include "Kestrune/settings/AppSettings.h"',
     "LumaroMacRemoteUI -> anything of ours but LumaroMacRemoteCore and Foundation"),
    ("LumaroMacRemoteUI/WebRemoteSessionModel.cpp", '#include "Platform/paths/ApplicationPaths.h"',
     "LumaroMacRemoteUI -> anything of ours but LumaroMacRemoteCore and Foundation"),
    ("LumaroMacRemoteUI/WebRemoteSessionModel.cpp", "#include <QObject>",
     "below the views -> Qt, ViewKit or views"),
    ("AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.cpp",
     '#include "Platform/defaults/PropertyList.h"', None),
    ("AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.cpp",
     '#include "Kestrune/siri_remote/HCIHelperClient.h"',
     "AppleRemoteHCIProtocol -> anything of ours but Platform and Foundation"),
    ("AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h",
     '#include "k4t4tK4HCIService/HCIServiceError.h"',
     "AppleRemoteHCIProtocol -> anything of ours but Platform and Foundation"),
    ("AppleRemoteAudioCore/AppleRemoteXPCVoiceParser.cpp",
     '#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"', None),
    ("AppleRemoteAudioCore/AppleRemoteXPCVoiceParser.cpp",
     '#include "Kestrune/chromecast_driver/K4T4THCIParser.h"',
     "AppleRemoteAudioCore -> anything of ours but Platform and Foundation"),
    ("tests/AppleRemoteAudioCore/ParserTests.cpp", '#include "tests/support/PacketLoggerWriter.h"',
     None),
    ("AppleRemotePacketLogger/AppleRemotePacketLoggerClient.cpp",
     '#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"', None),
    ("AppleRemotePacketLogger/AppleRemotePacketLoggerClient.cpp",
     '#include "Kestrune/chromecast_driver/K4T4THCIParser.h"',
     "AppleRemotePacketLogger -> anything of ours but the voice core, the helper's contract, "
     "Platform and Foundation"),
    ("AppleRemoteSupport/AppleRemoteTouchSession.cpp",
     '#include "AppleRemoteSupport/AppleRemoteTouchSession.h"', None),
    ("AppleRemoteSupport/AppleRemoteTouchSession.cpp", '#include "Foundation/Bytes.h"',
     "AppleRemoteSupport -> anything of ours"),
    ("tests/AppleRemoteSupport/SessionTests.cpp", '#include "tests/support/TemporaryFolder.h"',
     None),
    ("k4t4tK4HCIService/HCIConfigurationStore.cpp",
     '#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"', None),
    ("k4t4tK4HCIService/HCIConfigurationStore.cpp", '#include "Kestrune/settings/AppSettings.h"',
     "k4t4tK4HCIService -> anything of ours but its contract, Platform and Foundation"),
    ("tests/k4t4tK4HCIService/StoreTests.cpp", '#include "tests/support/TemporaryFolder.h"',
     None),
    ("k4t4tK4HCIService/HCIConfigurationStore.cpp",
     '#include "Platform/authorization/sim/SimAuthorizationRights.h"',
     "outside the composition root -> a sim/ or linux/ backend"),
    ("k4t4tK4HCIService/app/main.cpp",
     '#include "Platform/authorization/linux/PlistFileAuthorizationRights.h"', None),
    ("Platform/paths/Paths.cpp", '#include "Kestrune/settings/AppSettings.h"',
     "Platform -> Kestrune"),
    ("tests/Platform/PathsTests.cpp", '#include "Kestrune/settings/AppSettings.h"',
     "Platform -> Kestrune"),
    ("Kestrune/settings/AppSettings.cpp", "#include <QWidget>",
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/settings/AppSettings.cpp", '#include "ViewKit/Color.h"',
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/settings/AppSettings.cpp",
     '#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"',
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/app/Application.cpp", '#include "Kestrune/app/qt/QtMainQueue.h"',
     "below the views -> Qt, ViewKit or views"),
    ("tests/Platform/PathsTests.cpp", '#include <QtCore/QDir>',
     "below the views -> Qt, ViewKit or views"),
    ("fuzz/SomeFuzz.cpp", "#include <qglobal.h>", "below the views -> Qt, ViewKit or views"),
    ("Kestrune/theme/K4T4TTheme.h", '#include "ViewKit/Color.h"', None),
    ("Kestrune/theme/K4T4TTheme.h", '#include "ViewKit/Style.h"',
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/remote_profiles/views/RemoteDeviceCard.cpp", "#include <QPainter>", None),
    # The notice centre sits below the coordinator that posts to it: no Qt, no views, no shell.
    ("Kestrune/notices/NoticeCenter.cpp", "#include <QObject>",
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/notices/NoticeCenter.h", '#include "Kestrune/notices/views/NoticeBubble.h"',
     "below the views -> Qt, ViewKit or views"),
    ("Kestrune/notices/NoticeCenter.cpp", '#include "Kestrune/app/Application.h"',
     "outside the shell -> Kestrune/app"),
    ("Kestrune/notices/views/NoticeBubble.cpp", '#include "Kestrune/notices/NoticeCenter.h"',
     None),
    ("Kestrune/app/qt/main.cpp", "#include <QApplication>", None),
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
    ("Kestrune/settings/AppSettings.cpp", '#include "Kestrune/app/AppIconIdentifier.h"',
     "outside the shell -> Kestrune/app"),
    ("fuzz/SomeFuzz.cpp", '#include "Kestrune/app/Host.h"', "outside the shell -> Kestrune/app"),
    ("fuzz/SomeFuzz.cpp", '#include "Kestrune/app/scenario/SimulationScenario.h"', None),
    ("Kestrune/app/qt/main.cpp", '#include "Kestrune/app/Application.h"', None),
    ("tests/Kestrune/app/HostTests.cpp", '#include "Kestrune/app/Host.h"', None),
    ("tests/Kestrune/audio/AudioTests.cpp", '#include "Platform/audio/sim/SimAudioHardware.h"',
     None),
    ("bench/SomeBenchmark.cpp", '#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"', None),
    ("fuzz/SomeFuzz.cpp", '#include "Platform/workspace/linux/DesktopEntryFiles.h"', None),
    ("tests/Platform/CMakeLists.txt", "add_dependencies(PlatformTests Kestrune)",
     "a test below the shell -> the application executable"),
    ("tests/Platform/CMakeLists.txt", 'ENVIRONMENT "KESTRUNE_EXECUTABLE=$<TARGET_FILE:Kestrune>"',
     "a test below the shell -> the application executable"),
    ("tests/Platform/bundle/BundleTests.cpp", 'getenv("KESTRUNE_EXECUTABLE")',
     "a test below the shell -> the application executable"),
    ("tests/Kestrune/app/CMakeLists.txt", "add_dependencies(KestruneSmokeTests Kestrune)", None),
    ("Kestrune/app/scenario/SimulationScenario.cpp",
     "const Json root = Json::parse(text, nullptr, false);",
     "outside Foundation/json -> nlohmann-json's own parser"),
    ("tests/support/KnownAnswers.cpp", "auto document = nlohmann::json::parse(bytes);",
     "outside Foundation/json -> nlohmann-json's own parser"),
    ("fuzz/SomeFuzz.cpp", 'const auto tree = R"({"a": 1})"_json;',
     "outside Foundation/json -> nlohmann-json's own parser"),
    ("Foundation/json/Json.cpp", "Json json = Json::parse(text.begin(), text.end(), nullptr, false);",
     None),
    ("tests/Foundation/JsonTests.cpp", "auto parsed = json::parse(deep);", None),
]


def planted_target(folder: str, sources: list[str], links: list[str], public: list[str],
                   kind: str = "STATIC_LIBRARY") -> dict:
    return {"type": kind, "folder": folder, "sources": [f"{folder}/{s}" for s in sources],
            "links": links, "public": public}


# A small link graph for the planted files, as the tree stood before each library got its own
# folder: the remote profiles reach the remote buttons, which keep the localisation to
# themselves (a private dependency, so it is not passed on).
SELF_TEST_MANIFEST = {
    "lumaro_platform": planted_target("Platform", ["paths/Paths.cpp"], [], []),
    "lumaro_platform_linux": planted_target(
        "Platform", ["audio/linux/PulseAudioHardware.cpp"], ["lumaro_platform"],
        ["lumaro_platform"]),
    "kestrune_localization": planted_target(
        "Kestrune/localization", ["LocalizedMessage.cpp"], ["lumaro_platform"],
        ["lumaro_platform"]),
    "kestrune_remote_buttons": planted_target(
        "Kestrune/remote_buttons", ["RemoteButton.cpp"],
        ["kestrune_localization", "lumaro_platform"], ["lumaro_platform"]),
    "kestrune_remote_profiles": planted_target(
        "Kestrune/remote_profiles", ["RemoteConnectionRecovery.cpp", "RemoteDeviceProfile.cpp"],
        ["kestrune_remote_buttons"], ["kestrune_remote_buttons"]),
    "kestrune_settings": planted_target(
        "Kestrune/settings", ["AppSettings.cpp"],
        ["kestrune_remote_profiles", "kestrune_localization"],
        ["kestrune_remote_profiles", "kestrune_localization"]),
    "kestrune_theme": planted_target("Kestrune/theme", [], [], [], "INTERFACE_LIBRARY"),
    "kestrune_app": planted_target(
        "Kestrune/app", ["Host.cpp"], ["kestrune_settings", "lumaro_platform_linux"],
        ["kestrune_settings"]),
    "SettingsTests": planted_target(
        "tests/Kestrune/settings", ["AppSettingsTests.cpp"], ["kestrune_settings"], [],
        "EXECUTABLE"),
}

# Planted includes and the rules each must break, over the planted link graph.
SELF_TEST_LINK_CASES = [
    ("Kestrune/remote_profiles/RemoteConnectionRecovery.h",
     '#include "Kestrune/localization/LocalizedMessage.h"', ["a target -> a target it does not link"]),
    ("Kestrune/remote_profiles/RemoteDeviceProfile.cpp",
     '#include "Kestrune/remote_buttons/RemoteButton.h"', []),
    ("Kestrune/settings/AppSettings.cpp", '#include "Kestrune/localization/LocalizedMessage.h"',
     []),
    # Placed by its folder: a header-only file of the remote buttons.
    ("Kestrune/settings/AppSettings.cpp", '#include "Kestrune/remote_buttons/ModeNames.h"', []),
    ("Kestrune/remote_buttons/RemoteButton.cpp",
     '#include "Kestrune/settings/AppSettingsKeys.h"', ["a target -> a target it does not link"]),
    # An interface library owns its folder.
    ("Kestrune/settings/AppSettings.cpp", '#include "Kestrune/theme/K4T4TTheme.h"',
     ["a target -> a target it does not link"]),
    ("tests/Kestrune/settings/AppSettingsTests.cpp",
     '#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"', []),
    ("tests/Kestrune/settings/AppSettingsTests.cpp", '#include "Kestrune/app/Host.h"',
     ["a target -> a target it does not link"]),
    ("Kestrune/settings/AppSettings.cpp", '#include "Kestrune/app/AppIconIdentifier.h"',
     ["outside the shell -> Kestrune/app", "a target -> a target it does not link"]),
    # A file the build does not place meets the path rules only.
    ("bench/SomeBenchmark.cpp", '#include "Kestrune/app/Host.h"', []),
]

# Planted link graphs (a target added to SELF_TEST_MANIFEST) and the targets that must break the
# backend rule.
SELF_TEST_BACKEND_CASES = [
    ({}, []),
    ({"kestrune_audio": planted_target("Kestrune/audio", ["VirtualAudioOutput.cpp"],
                                       ["lumaro_platform_linux"], [])}, ["kestrune_audio"]),
    # Through the shell, which may link them.
    ({"kestrune_diagnostics": planted_target("Kestrune/diagnostics", ["AppLogger.cpp"],
                                             ["kestrune_app"], [])}, ["kestrune_diagnostics"]),
    # The helper's executable is a composition root of its own; its library is not.
    ({"k4t4t_hci_service_app": planted_target("k4t4tK4HCIService/app", ["main.cpp"],
                                              ["lumaro_platform_linux"], [], "EXECUTABLE"),
      "k4t4t_hci_service": planted_target("k4t4tK4HCIService", ["HCIConfigurationStore.cpp"],
                                          ["lumaro_platform_linux"], [])},
     ["k4t4t_hci_service"]),
    ({"AudioTests": planted_target("tests/Kestrune/audio", ["AudioTests.cpp"],
                                   ["lumaro_platform_linux"], [], "EXECUTABLE"),
      "lumaro_fuzz": planted_target("fuzz", ["FuzzMain.cpp"], ["lumaro_platform_linux"], [],
                                    "EXECUTABLE")}, []),
]


# Planted link graphs (targets added to SELF_TEST_MANIFEST) and the cycles each must show.
SELF_TEST_CYCLE_CASES = [
    ({}, []),
    # Two view libraries each using the other's widgets.
    ({"settings_window_views": planted_target("Kestrune/settings_window/views", ["Page.cpp"],
                                              ["remote_profiles_views"], []),
      "remote_profiles_views": planted_target("Kestrune/remote_profiles/views", ["Card.cpp"],
                                              ["kestrune_settings", "settings_window_views"], [])},
     ["remote_profiles_views <-> settings_window_views"]),
    # Round through a public dependency too.
    ({"kestrune_localization": planted_target(
        "Kestrune/localization", ["LocalizedMessage.cpp"], ["lumaro_platform"],
        ["lumaro_platform", "kestrune_settings"])},
     ["kestrune_localization <-> kestrune_remote_buttons <-> kestrune_remote_profiles <-> "
      "kestrune_settings"]),
]


def self_test() -> list[str]:
    failures = []
    empty = LinkGraph({})
    for path, text, expected in SELF_TEST_CASES:
        # On the third line, after a blank one, so that the line reported is checked too.
        planted = {path: "// planted\n\n" + text + "\n"}
        found = [(where, rule) for where, _, rule in violations(planted, lambda _: False, empty)]
        wanted = [(f"{path}:3", expected)] if expected else []
        if found != wanted:
            failures.append(f"{path} with {text!r}: expected {wanted}, found {found}")
    graph = LinkGraph(SELF_TEST_MANIFEST)
    for path, text, expected in SELF_TEST_LINK_CASES:
        planted = {path: "// planted\n\n" + text + "\n"}
        found = [(where, rule) for where, _, rule in violations(planted, lambda _: False, graph)]
        wanted = [(f"{path}:3", rule) for rule in expected]
        if sorted(found) != sorted(wanted):
            failures.append(f"{path} with {text!r}: expected {wanted}, found {found}")
    for added, expected in SELF_TEST_BACKEND_CASES:
        graph = LinkGraph({**SELF_TEST_MANIFEST, **added})
        found = [what.split()[0] for _, what, rule in violations({}, lambda _: False, graph)
                 if rule == BACKEND_LINK_RULE.name]
        if found != expected:
            failures.append(f"backend links with {sorted(added)}: expected {expected}, "
                            f"found {found}")
    for added, expected in SELF_TEST_CYCLE_CASES:
        graph = LinkGraph({**SELF_TEST_MANIFEST, **added})
        found = [what for _, what, rule in violations({}, lambda _: False, graph)
                 if rule == LINK_CYCLE_RULE.name]
        if found != expected:
            failures.append(f"link cycles with {sorted(added)}: expected {expected}, "
                            f"found {found}")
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
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = argv[1]
    try:
        with open(argv[2], encoding="utf-8") as f:
            graph = LinkGraph(json.load(f))
    except (OSError, ValueError) as error:
        print(f"The target manifest {argv[2]} cannot be read ({error}): configure the build "
              "first")
        return 2

    broken_checker = self_test()
    if broken_checker:
        print("The layering check itself is broken:")
        for failure in broken_checker:
            print(f"  {failure}")
        return 1

    files = tree_files(root)
    idle = [rule.name for rule in RULES + [APPLICATION_RULE, JSON_PARSE_RULE]
            if not any(rule.applies(path) for path in files)]
    if idle:
        print(f"No file of the tree falls under: {', '.join(idle)} (is the root right?)")
        return 1

    found = violations(files, lambda path: os.path.isfile(os.path.join(root, path)), graph)
    all_rules = RULES + [APPLICATION_RULE, JSON_PARSE_RULE, LINK_RULE, BACKEND_LINK_RULE,
                         LINK_CYCLE_RULE]
    if found:
        why = {rule.name: rule.why for rule in all_rules}
        print(f"{len(found)} include(s), link(s) or call(s) cross a forbidden arrow:")
        for where, what, rule in found:
            print(f"  {where}: {what}\n      {rule}: {why[rule]}")
        return 1
    print(f"{len(files)} files and {len(graph.targets)} targets checked against {len(all_rules)} "
          "rules: no forbidden arrow")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
