#!/usr/bin/python3
"""Known answers for the activity calendar's tests: Python's zoneinfo computes the 182 days that
end with the day holding each instant in a zone (the first and last day's start, and the last
day's identity, its seconds since 2001-01-01 UTC as Python writes a float), and Python's `%`
writes the clock texts of durations.

usage: statistics_calendar_oracle.py [--write]
Writes, or checks, statistics_calendar.vectors.json beside this file.
"""

import sys
from datetime import datetime, timedelta, timezone
from pathlib import Path
from zoneinfo import ZoneInfo

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

REFERENCE = datetime(2001, 1, 1, tzinfo=timezone.utc)
DAYS = 182
ZONES = ["Asia/Shanghai", "America/New_York", "Europe/Berlin"]
# Instants as UTC fields: the end of June, an evening already the next day in the far east, the
# last minute of a day in Shanghai, a Sunday in the middle of March's clock change.
INSTANTS = [(2026, 6, 30, 0, 0, 0), (2024, 3, 4, 16, 30, 0), (2026, 6, 29, 15, 59, 59),
            (2026, 3, 8, 7, 30, 0), (2025, 11, 2, 5, 30, 0)]
SECONDS = [0, 1, 59, 60, 61, 599, 3599, 3600, 3601, 3725, 36000, 86399, 90061, 360000,
           9223372036854775807]


def day_start(year, month, day, zone):
    """The first moment of the day: midnight, or the first minute after a gap that skips it."""
    start = datetime(year, month, day, tzinfo=zone)
    while start.astimezone(timezone.utc).astimezone(zone).replace(tzinfo=None) != \
            start.replace(tzinfo=None):
        start += timedelta(minutes=1)
    return start


def seconds_since_reference(moment):
    return (moment.astimezone(timezone.utc) - REFERENCE).total_seconds()


def main():
    arguments = known_answers.parse_arguments("Known answers for the activity calendar")
    windows = []
    for name in ZONES:
        zone = ZoneInfo(name)
        for fields in INSTANTS:
            instant = datetime(*fields, tzinfo=timezone.utc)
            local = instant.astimezone(zone).date()
            first = local - timedelta(days=DAYS - 1)
            first_start = day_start(first.year, first.month, first.day, zone)
            last_start = day_start(local.year, local.month, local.day, zone)
            windows.append({"zone": name,
                            "unixSeconds": int(instant.timestamp()),
                            "firstDayKey": first.isoformat(),
                            "firstStart": seconds_since_reference(first_start),
                            "lastDayKey": local.isoformat(),
                            "lastStart": seconds_since_reference(last_start),
                            "lastID": repr(seconds_since_reference(last_start))})
    clocks = []
    for s in SECONDS:
        chart = "%d:%02d" % ((s % 3600) // 60, s % 60) if s < 3600 else \
            "%d:%02d:%02d" % (s // 3600, (s % 3600) // 60, s % 60)
        clocks.append({"seconds": s, "chart": chart,
                       "heatmap": "%d:%02d:%02d" % (s // 3600, (s // 60) % 60, s % 60)})
    document = {"oracle": "Python zoneinfo and the % operator", "days": DAYS,
                "windows": windows, "clocks": clocks}
    return known_answers.settle(Path(__file__).parent,
                                {"statistics_calendar.vectors.json":
                                 known_answers.json_bytes(document)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
