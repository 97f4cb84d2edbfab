#!/usr/bin/python3
"""Known answers for the settings screenshots' statistics and history fixtures: the instants and
day keys of a fixed "now" in Asia/Shanghai (the statistics' calendar) and in Europe/Berlin (the
history's calendar in the tests), computed with Python's zoneinfo from the time-zone database.

usage: settings_screenshot_oracle.py [--write]
Writes, or checks, settings_screenshot.vectors.json beside this file.
"""

import datetime
import sys
from pathlib import Path
from zoneinfo import ZoneInfo

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

# 2025-06-15 20:00:00 UTC: already the 16th in Shanghai, still the 15th in Berlin.
NOW = 1750017600
STATISTICS_ZONE = "Asia/Shanghai"
HISTORY_ZONE = "Europe/Berlin"
# The days back from today whose statistics the tests look at.
STATISTICS_DAYS = [0, 7, 9, 11, 15, 85, 363, 364]


def unix(moment):
    return int(moment.timestamp())


def day_key(moment):
    return f"{moment.year:04d}-{moment.month:02d}-{moment.day:02d}"


def wall_days_back(moment, days):
    """The same wall-clock time `days` days earlier in the moment's zone."""
    date = moment.date() - datetime.timedelta(days=days)
    return datetime.datetime.combine(date, moment.timetz().replace(tzinfo=None), moment.tzinfo)


def statistics():
    zone = ZoneInfo(STATISTICS_ZONE)
    now = datetime.datetime.fromtimestamp(NOW, zone)
    today = now.replace(hour=0, minute=0, second=0, microsecond=0)
    days = []
    for n in STATISTICS_DAYS:
        day = wall_days_back(today, n)
        days.append({"daysBack": n, "start": unix(day), "key": day_key(day),
                     "voiceStart": unix(day.replace(hour=1))})
    # The recent sessions end 2000 s before today's start and then a day (86 400 s) apart.
    recent = []
    for k in range(7):
        ended = datetime.datetime.fromtimestamp(unix(today) - 2000 - 86400 * k, zone)
        recent.append({"end": unix(ended), "key": day_key(ended),
                       "wallClock": ended.strftime("%H:%M:%S")})
    return {"zone": STATISTICS_ZONE, "today": unix(today), "days": days, "recentEnds": recent}


def history():
    zone = ZoneInfo(HISTORY_ZONE)
    now = datetime.datetime.fromtimestamp(NOW, zone)
    days = []
    for d in [0, 1, 2, 3, 8]:
        instant = wall_days_back(now, d)
        days.append({"daysBack": d, "instant": unix(instant),
                     "transcriptEndKey": day_key(instant - datetime.timedelta(seconds=60)),
                     "recordingStartKey": day_key(instant - datetime.timedelta(seconds=30))})
    return {"zone": HISTORY_ZONE, "days": days}


def main():
    arguments = known_answers.parse_arguments(
        "Known answers for the settings screenshots' statistics and history instants")
    document = {"oracle": "Python zoneinfo", "now": NOW, "statistics": statistics(),
                "history": history()}
    return known_answers.settle(Path(__file__).parent,
                                {"settings_screenshot.vectors.json":
                                 known_answers.json_bytes(document)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
