#!/usr/bin/python3
"""Checks that every public header of Foundation, Platform and Kestrune compiles alone.

Each header is one syntax-only unit holding `#include "<header>"` and nothing else, parsed by
clang with the tree's include folders. The units are parsed through libclang inside this
process, on as many threads as the check may use cores, so that no unit pays for starting a
compiler. The standard library and the heavy third-party headers that the tree's headers
include come precompiled, built once per run: tl::expected for every unit, and Qt for the
views' headers and the shell's Qt part. (nlohmann-json, which only a few units reach and which
would cost every unit that loads it, is parsed by those units themselves.) A header that leans
on another header of this tree, or on another third-party one, without including it fails; one
that leans on a standard header it does not include is not seen, as parsing the standard
library again for each of some five hundred headers would take many minutes.

Before the tree is checked, planted headers prove the check still checks: one that uses
lumaro::MonotonicTime without including Foundation/Time.h must fail, the same header with the
include must pass.

usage: check_headers.py SOURCE_ROOT GENERATED_FOLDER CLANG LIBCLANG [--views]
"""

import concurrent.futures
import functools
import ctypes
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

# The layers whose headers are checked, from the source root.
CHECKED_ROOTS = ("Foundation", "Platform", "Kestrune")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*<([^>]+)>', re.MULTILINE)
STANDARD_HEADER = re.compile(r"^[a-z_]+$")
EXPECTED = "tl/expected.hpp"
QT_HEADER = re.compile(r"^(Qt[A-Za-z]*/.*|Q[A-Z][A-Za-z0-9]*)$")

PLANTED = """#pragma once
#include <cstdint>
{include}
namespace planted {{
struct Deadline {{
  lumaro::MonotonicTime at;
  std::int64_t milliseconds = 0;
}};
}}  // namespace planted
"""


# A backend's private headers include its system library's, found through pkg-config as the
# backend's own build finds them.
BACKEND_PACKAGES = {"Platform/accessibility/linux/": ("atspi-2", "dbus-1", "gobject-2.0")}


@functools.cache
def package_flags(packages):
    return tuple(subprocess.run(["pkg-config", "--cflags", *packages], capture_output=True,
                                text=True, check=True).stdout.split())


def backend_flags(header):
    for folder, packages in BACKEND_PACKAGES.items():
        if header.startswith(folder):
            return list(package_flags(packages))
    return []


def uses_qt(path):
    """The views' headers and the shell's Qt part, the only headers that may include Qt."""
    parts = path.split("/")
    return "views" in parts[:-1] or path.startswith("Kestrune/app/qt/")


def public_headers(root):
    headers = []
    for top in CHECKED_ROOTS:
        for directory, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(s for s in subfolders if not s.startswith("."))
            for name in sorted(names):
                if name.endswith(".h"):
                    headers.append(os.path.relpath(os.path.join(directory, name), root))
    return headers


def precompiled_includes(root, headers, qt):
    """The standard headers and tl::expected that the headers include, with Qt's when asked."""
    found = []
    for header in headers:
        with open(os.path.join(root, header), encoding="utf-8") as f:
            for name in INCLUDE.findall(f.read()):
                wanted = STANDARD_HEADER.match(name) or name == EXPECTED or \
                    (qt and QT_HEADER.match(name))
                if wanted and name not in found:
                    found.append(name)
    return found


def precompile(clang, flags, scratch, name, includes):
    """Builds a precompiled header of the includes; its path."""
    source = os.path.join(scratch, name + ".hpp")
    with open(source, "w", encoding="utf-8") as f:
        f.writelines(f"#include <{include}>\n" for include in includes)
    output = source + ".pch"
    # Its templates are instantiated once here rather than at the end of every unit.
    done = subprocess.run([clang, *flags, "-fpch-instantiate-templates", "-x", "c++-header",
                           source, "-o", output], capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"the precompiled header {name} does not build:\n{done.stderr}")
    return output


class UnsavedFile(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("contents", ctypes.c_char_p),
                ("length", ctypes.c_ulong)]


class CXString(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("flags", ctypes.c_uint)]


class Libclang:
    """The few calls of libclang's C interface that parse a unit and read its errors."""

    ERROR = 3  # CXDiagnostic_Error; CXDiagnostic_Fatal is 4

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        signatures = {
            "clang_createIndex": (ctypes.c_void_p, [ctypes.c_int, ctypes.c_int]),
            "clang_parseTranslationUnit2": (ctypes.c_int, [
                ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p),
                ctypes.c_int, ctypes.POINTER(UnsavedFile), ctypes.c_uint, ctypes.c_uint,
                ctypes.POINTER(ctypes.c_void_p)]),
            "clang_getNumDiagnostics": (ctypes.c_uint, [ctypes.c_void_p]),
            "clang_getDiagnostic": (ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_uint]),
            "clang_getDiagnosticSeverity": (ctypes.c_int, [ctypes.c_void_p]),
            "clang_defaultDiagnosticDisplayOptions": (ctypes.c_uint, []),
            "clang_formatDiagnostic": (CXString, [ctypes.c_void_p, ctypes.c_uint]),
            "clang_getCString": (ctypes.c_char_p, [CXString]),
            "clang_disposeString": (None, [CXString]),
            "clang_disposeDiagnostic": (None, [ctypes.c_void_p]),
            "clang_disposeTranslationUnit": (None, [ctypes.c_void_p]),
        }
        for name, (result, arguments) in signatures.items():
            function = getattr(lib, name)
            function.restype = result
            function.argtypes = arguments
        self.lib = lib
        # One index per thread: an index is not shared between threads.
        self.local = threading.local()

    def errors(self, unit, source, arguments):
        """The errors of parsing `source` as the unit `unit`; empty when it compiles."""
        lib = self.lib
        if not hasattr(self.local, "index"):
            self.local.index = lib.clang_createIndex(0, 0)
        argv = (ctypes.c_char_p * len(arguments))(*[a.encode() for a in arguments])
        text = source.encode()
        unsaved = (UnsavedFile * 1)(UnsavedFile(unit.encode(), text, len(text)))
        translation = ctypes.c_void_p()
        status = lib.clang_parseTranslationUnit2(self.local.index, unit.encode(), argv,
                                                 len(arguments), unsaved, 1, 0,
                                                 ctypes.byref(translation))
        if status != 0:
            return [f"libclang could not parse the unit (error {status})"]
        found = []
        options = lib.clang_defaultDiagnosticDisplayOptions()
        for i in range(lib.clang_getNumDiagnostics(translation)):
            diagnostic = lib.clang_getDiagnostic(translation, i)
            if lib.clang_getDiagnosticSeverity(diagnostic) >= self.ERROR:
                text = lib.clang_formatDiagnostic(diagnostic, options)
                found.append(lib.clang_getCString(text).decode(errors="replace"))
                lib.clang_disposeString(text)
            lib.clang_disposeDiagnostic(diagnostic)
        lib.clang_disposeTranslationUnit(translation)
        return found


def self_test(libclang, unit, arguments):
    """Whether the planted headers fail and pass as they must; the problems found. `arguments`
    gives the arguments of a plain unit."""
    problems = []
    with tempfile.TemporaryDirectory() as planted:
        os.makedirs(os.path.join(planted, "planted"))
        for name, include, fails in (("UsesMonotonicTimeAlone.h", "", True),
                                     ("IncludesWhatItUses.h", '#include "Foundation/Time.h"',
                                      False)):
            with open(os.path.join(planted, "planted", name), "w", encoding="utf-8") as f:
                f.write(PLANTED.format(include=include))
            errors = libclang.errors(unit, f'#include "planted/{name}"\n',
                                     [*arguments(), f"-I{planted}"])
            if bool(errors) != fails:
                problems.append(f"planted/{name} {'compiled' if fails else 'failed'}: "
                                + "; ".join(errors))
    return problems


def main(argv):
    if len(argv) not in (5, 6) or (len(argv) == 6 and argv[5] != "--views"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root, generated, clang, libclang_path = argv[1:5]
    views = len(argv) == 6
    started = time.monotonic()
    headers = [h for h in public_headers(root) if views or not uses_qt(h)]
    flags = ["-std=c++2b", "-DFMT_SHARED", f"-I{root}", f"-I{generated}"]
    qt_flags = []
    if views:
        # Without Qt's keywords, as the views build: "emit" is a member of Foundation's signals.
        qt_flags = subprocess.run(["pkg-config", "--cflags", "Qt6Widgets"], capture_output=True,
                                  text=True, check=True).stdout.split() + ["-DQT_NO_KEYWORDS"]
    try:
        libclang = Libclang(libclang_path)
    except OSError as error:
        print(f"libclang cannot be loaded from {libclang_path} ({error}): the check needs "
              "clang-16 (scripts/packages.txt)")
        return 1
    workers = len(os.sched_getaffinity(0))
    with tempfile.TemporaryDirectory() as scratch:
        unit = os.path.join(scratch, "header_unit.cpp")
        plain = [h for h in headers if not uses_qt(h)]
        qt = [h for h in headers if uses_qt(h)]
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            # The units wait for their precompiled header in the pool's order: the plain one is
            # built first and its units follow it, while the Qt one builds beside them.
            pchs = {False: pool.submit(precompile, clang, flags, scratch, "plain",
                                       precompiled_includes(root, plain, False))}
            if qt:
                pchs[True] = pool.submit(precompile, clang, flags + qt_flags, scratch, "qt",
                                         precompiled_includes(root, qt, True))

            def arguments(with_qt):
                return ["-x", "c++", *flags, *(qt_flags if with_qt else []), "-include-pch",
                        pchs[with_qt].result(), "-w"]

            def check(header):
                return header, libclang.errors(unit, f'#include "{header}"\n',
                                               arguments(uses_qt(header)) + backend_flags(header))

            planted = pool.submit(self_test, libclang, unit, lambda: arguments(False))
            checked = [pool.submit(check, header) for header in plain + qt]
            broken = planted.result()
            if broken:
                print("The header check itself is broken:")
                print("\n".join(broken))
                for future in checked:
                    future.cancel()
                return 1
            failed = [(h, e) for h, e in (future.result() for future in checked) if e]
    seconds = time.monotonic() - started
    if failed:
        print(f"{len(failed)} of {len(headers)} headers do not compile alone:")
        for header, errors in failed:
            print(f"  {header}\n      " + "\n      ".join(errors[:3]))
        return 1
    print(f"{len(headers)} headers compile alone ({workers} at a time, {seconds:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
