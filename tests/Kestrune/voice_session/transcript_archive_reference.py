#!/usr/bin/python3
"""Checks what the transcript archive's naming rules and day-file writer produced against
Python's own: FNV-1a over UTF-8 recomputed by hand, Unicode classes from unicodedata, local days
from zoneinfo, and the day file validated with jsonschema.

Usage: transcript_archive_reference.py <folder>, where the folder holds
  keys.json        [{"bundleIdentifier", "applicationName", "key"}, ...]
  path_scalars.txt one character per code point 0..0x10FFFF: "1" when the name "a<scalar>a" is
                   safe, "0" when not, "?" when not asked
  digit_scalars.txt the same for "dddd-dd-dd" in that digit being a valid date key
  date_keys.json   [{"unix", "zone", "key"}, ...]
  day_file.json    a day file as written
  day_file_expectations.json {"endedAtUnix": [...], "zones": [...]} per record
Prints each mismatch and exits 1 when there is one."""

import datetime
import itertools
import json
import sys
import unicodedata
from pathlib import Path
from zoneinfo import ZoneInfo

import jsonschema

REFERENCE_DATE_OFFSET = 978307200
failures = []


def fail(message):
    failures.append(message)


def fnv1a(text):
    value = 0xCBF29CE484222325
    for byte in text.encode("utf-8", "surrogateescape"):
        value ^= byte
        value = (value * 0x100000001B3) % (1 << 64)
    return value


def is_path_scalar(ch):
    return unicodedata.category(ch)[0] in "LMN" or ch in "-._"


def check_keys(folder):
    for entry in json.loads((folder / "keys.json").read_text(encoding="utf-8")):
        source = entry["bundleIdentifier"] or entry["applicationName"]
        key = entry["key"]
        name, _, digits = key.rpartition("-")
        expected_hash = format(fnv1a(source), "X")
        if digits != expected_hash:
            fail(f"key {key!r} of {source!r}: hash {digits}, Python {expected_hash}")
        mapped = "".join(ch if is_path_scalar(ch) else "_" for ch in source).strip("_")
        # A key names a folder: at most 255 bytes, the longest file name.
        if len(key.encode()) > 255:
            fail(f"key {key!r} of {source!r} is longer than a file name")
        if not mapped:
            if name != "unknown":
                fail(f"key {key!r} of {source!r}: name part {name!r}, Python 'unknown'")
        elif len(mapped) <= 80 and len(f"{mapped}-{digits}".encode()) <= 255:
            if name != mapped:
                fail(f"key {key!r} of {source!r}: name part {name!r}, Python {mapped!r}")
        elif not (mapped.startswith(name) and len(name) < len(mapped)):
            fail(f"key {key!r} of {source!r}: name part is no cut of {mapped!r}")
        elif len(name) < 80:
            # Cut by bytes, at a character's end: the next character (a scalar and the marks
            # that follow it) would not have fitted.
            rest = mapped[len(name):]
            following = rest[0] + "".join(
                itertools.takewhile(lambda ch: unicodedata.category(ch)[0] == "M", rest[1:]))
            if unicodedata.category(rest[0])[0] == "M" or \
                    len(key.encode()) + len(following.encode()) <= 255:
                fail(f"key {key!r} of {source!r}: name part cut short of {mapped!r}")
        if not all(is_path_scalar(ch) for ch in key) or key in (".", ".."):
            fail(f"key {key!r} of {source!r} is no safe folder name")


def assigned(scalar):
    if 0xD800 <= scalar <= 0xDFFF:
        return False
    # Scalars unassigned in Python's Unicode version may be assigned in the library's newer one.
    return unicodedata.category(chr(scalar)) != "Cn"


def check_scalar_classes(folder):
    path_flags = (folder / "path_scalars.txt").read_text(encoding="ascii")
    digit_flags = (folder / "digit_scalars.txt").read_text(encoding="ascii")
    if len(path_flags) != 0x110000 or len(digit_flags) != 0x110000:
        fail("scalar tables do not cover every code point")
        return
    # Every scalar of the first two planes must be asked: only the surrogates may be left out.
    if path_flags[:0x20000].count("?") != 0x800 or digit_flags[:0x20000].count("?") != 0x800:
        fail("too few scalars were asked")
        return
    mismatched_path = []
    mismatched_digit = []
    for scalar in range(0x110000):
        if not assigned(scalar):
            continue
        ch = chr(scalar)
        if path_flags[scalar] != "?" and (path_flags[scalar] == "1") != is_path_scalar(ch):
            mismatched_path.append(scalar)
        is_digit = unicodedata.category(ch) == "Nd"
        if digit_flags[scalar] != "?" and (digit_flags[scalar] == "1") != is_digit:
            mismatched_digit.append(scalar)
    for name, mismatched in (("path", mismatched_path), ("digit", mismatched_digit)):
        if mismatched:
            shown = ", ".join(f"U+{s:04X} {unicodedata.category(chr(s))}" for s in mismatched[:20])
            fail(f"{len(mismatched)} {name} classes differ from unicodedata: {shown}")


def local_day(unix, zone):
    moment = datetime.datetime.fromtimestamp(unix, ZoneInfo(zone))
    return f"{moment.year:04d}-{moment.month:02d}-{moment.day:02d}"


def check_date_keys(folder):
    for entry in json.loads((folder / "date_keys.json").read_text(encoding="utf-8")):
        expected = local_day(entry["unix"], entry["zone"])
        if entry["key"] != expected:
            fail(f"date key of {entry['unix']} in {entry['zone']}: {entry['key']}, "
                 f"zoneinfo {expected}")


RECORD_KEYS = {
    "applicationKey": "string", "applicationName": "string", "bundleIdentifier": "string",
    "captureMethodVersion": "integer", "endedAt": "number", "id": "string",
    "localDateKey": "string", "originalTranscript": "string", "schemaVersion": "integer",
    "sessionID": "string", "source": "string", "startedAt": "number",
    "timeZoneIdentifier": "string",
}
UUID_PATTERN = "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"
DAY_FILE_SCHEMA = {
    "type": "object",
    "required": ["applicationKey", "applicationName", "bundleIdentifier", "formatVersion",
                 "localDateKey", "records"],
    "properties": {
        "applicationKey": {"type": "string"},
        "applicationName": {"type": "string"},
        "bundleIdentifier": {"type": "string"},
        "formatVersion": {"const": 1},
        "localDateKey": {"type": "string", "pattern": "^[0-9]{4}-[0-9]{2}-[0-9]{2}$"},
        "records": {
            "type": "array",
            "items": {
                "type": "object",
                "required": sorted(RECORD_KEYS),
                "properties": {
                    **{key: {"type": kind} for key, kind in RECORD_KEYS.items()},
                    "id": {"type": "string", "pattern": UUID_PATTERN},
                    "sessionID": {"type": "string", "pattern": UUID_PATTERN},
                    "source": {"enum": ["bluetooth_remote", "nearby_phone", "web_remote",
                                        "unknown"]},
                    "schemaVersion": {"const": 1},
                    "captureMethodVersion": {"const": 1},
                },
            },
        },
    },
}


def keys_sorted(pairs):
    keys = [key for key, _ in pairs]
    if keys != sorted(keys):
        fail(f"keys not sorted: {keys}")
    return dict(pairs)


def check_day_file(folder):
    text = (folder / "day_file.json").read_text(encoding="utf-8")
    if "\\/" in text:
        fail("the day file escapes '/'")
    if "\n  " not in text:
        fail("the day file is not indented")
    day_file = json.loads(text, object_pairs_hook=keys_sorted)
    try:
        jsonschema.validate(day_file, DAY_FILE_SCHEMA)
    except jsonschema.ValidationError as error:
        fail(f"the day file fails its schema: {error.message}")
        return
    expectations = json.loads((folder / "day_file_expectations.json").read_text(encoding="utf-8"))
    records = day_file["records"]
    if len(records) != len(expectations["endedAtUnix"]):
        fail("the day file holds another number of records")
        return
    ended = [record["endedAt"] for record in records]
    if ended != sorted(ended):
        fail("records are not ascending by endedAt")
    for record, unix in zip(records, expectations["endedAtUnix"]):
        if record["endedAt"] + REFERENCE_DATE_OFFSET != unix:
            fail(f"endedAt {record['endedAt']} is not the Unix time {unix}")
        expected_day = local_day(unix, record["timeZoneIdentifier"])
        if record["localDateKey"] != expected_day:
            fail(f"record day {record['localDateKey']}, zoneinfo {expected_day}")
        expected_key_hash = format(fnv1a(record["bundleIdentifier"] or record["applicationName"]), "X")
        if not record["applicationKey"].endswith("-" + expected_key_hash):
            fail(f"record key {record['applicationKey']} lacks the hash {expected_key_hash}")


def main():
    folder = Path(sys.argv[1])
    check_keys(folder)
    check_scalar_classes(folder)
    check_date_keys(folder)
    check_day_file(folder)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
