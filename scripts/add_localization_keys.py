#!/usr/bin/env python3
"""Adds the keys of one or more TSV files to the string tables.

Each line of a TSV file is "key<TAB>English text<TAB>Simplified Chinese text"; blank lines and
lines starting with "#" are skipped, and texts are taken literally. The keys go into
Kestrune/resources/en.lproj/Localizable.strings and zh-Hans.lproj/Localizable.strings (XML
property-list dictionaries, keys sorted). A key already in a table with another text is an
error unless --replace is given; the placeholders of the two languages must agree. Nothing is
written when any check fails. On success the TSV files are deleted unless --keep is given.

    scripts/add_localization_keys.py Kestrune/resources/pending-keys-remote-buttons-2.tsv
"""

import argparse
import os
import plistlib
import re
import sys
import tempfile

LANGUAGES = ("en", "zh-Hans")
TABLE = "Localizable.strings"
DIRECTIVE = re.compile(r"%(?:(\d+)\$)?[-+ 0]*\d*(?:\.\d+)?(?:hh|ll|h|l|q|z)?([@diufF%])")
KINDS = {"@": "text", "d": "integer", "i": "integer", "u": "integer", "f": "real", "F": "real"}


def placeholders(text):
    """The (argument, kind) pairs of a format, sorted by argument; None when malformed."""
    found = []
    numbered = unnumbered = False
    position = 0
    next_argument = 1
    while True:
        percent = text.find("%", position)
        if percent < 0:
            break
        match = DIRECTIVE.match(text, percent)
        if not match:
            return None
        position = match.end()
        if match.group(2) == "%":
            if match.group(0) != "%%":
                return None
            continue
        if match.group(1):
            numbered = True
            found.append((int(match.group(1)), KINDS[match.group(2)]))
        else:
            unnumbered = True
            found.append((next_argument, KINDS[match.group(2)]))
            next_argument += 1
    if numbered and unnumbered:
        return None
    return sorted(set(found))


def read_tsv(path):
    rows = {}
    errors = []
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            where = f"{path}:{number}"
            if len(fields) != 3 or not all(fields):
                errors.append(f"{where}: expected key, English and Chinese text separated by tabs")
                continue
            key, english, chinese = fields
            if key in rows and rows[key] != (english, chinese):
                errors.append(f"{where}: {key} appears twice with different texts")
                continue
            english_placeholders = placeholders(english)
            chinese_placeholders = placeholders(chinese)
            if english_placeholders is None or chinese_placeholders is None:
                errors.append(f"{where}: {key} has a malformed placeholder")
            elif english_placeholders != chinese_placeholders:
                errors.append(f"{where}: {key} has different placeholders in the two languages")
            rows[key] = (english, chinese)
    return rows, errors


def table_path(resources, language):
    return os.path.join(resources, f"{language}.lproj", TABLE)


def load_table(path):
    if not os.path.exists(path):
        return {}
    with open(path, "rb") as source:
        table = plistlib.load(source)
    if not isinstance(table, dict):
        raise SystemExit(f"{path}: not a dictionary")
    return table


def write_table(path, table):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = plistlib.dumps(table, fmt=plistlib.FMT_XML, sort_keys=True)
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".Localizable.")
    try:
        with os.fdopen(handle, "wb") as target:
            target.write(data)
            target.flush()
            os.fsync(target.fileno())
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tsv", nargs="+")
    parser.add_argument("--resources", default=os.path.join(root, "Kestrune", "resources"))
    parser.add_argument("--replace", action="store_true", help="replace texts that differ")
    parser.add_argument("--keep", action="store_true", help="keep the TSV files")
    options = parser.parse_args()

    rows = {}
    errors = []
    for path in options.tsv:
        file_rows, file_errors = read_tsv(path)
        errors += file_errors
        for key, texts in file_rows.items():
            if key in rows and rows[key] != texts:
                errors.append(f"{path}: {key} differs from an earlier file")
            rows[key] = texts

    tables = {language: load_table(table_path(options.resources, language))
              for language in LANGUAGES}
    added = replaced = unchanged = 0
    for key, texts in sorted(rows.items()):
        states = []
        for language, text in zip(LANGUAGES, texts):
            current = tables[language].get(key)
            if current is None:
                states.append("added")
            elif current == text:
                states.append("unchanged")
            elif options.replace:
                states.append("replaced")
            else:
                errors.append(f"{key}: the {language} table has {current!r}, the file {text!r}")
                states.append("conflict")
            tables[language][key] = text
        if "replaced" in states:
            replaced += 1
        elif "added" in states:
            added += 1
        else:
            unchanged += 1

    if errors:
        for error in errors:
            print(error, file=sys.stderr)
        print("Nothing was written.", file=sys.stderr)
        return 1
    for language in LANGUAGES:
        write_table(table_path(options.resources, language), tables[language])
    if not options.keep:
        for path in options.tsv:
            os.remove(path)
    print(f"{added} keys added, {replaced} replaced, {unchanged} already present")
    return 0


if __name__ == "__main__":
    sys.exit(main())
