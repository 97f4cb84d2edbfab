#!/usr/bin/python3
"""Known answers for the locale formats' tests: PyICU's (python3-icu) decimal number formatter
of each locale for the counts, its short time formatter of each locale in each zone for the
times of day, its formatters of a skeleton's best pattern, of the medium and the long date and of
the medium date with the short time for the dates, its short weekday symbols, and its strict
(non-lenient) reader of "yyyy-MM-dd" in the POSIX locale for the starts of day keys, none unless
it reads the whole key. A zone that ICU does not know stands for the host's, which the tests fix as
HOST_ZONE.

usage: locale_formats_oracle.py [--write]
Writes, or checks, locale_formats.vectors.json beside this file.
"""

import calendar
import sys
from pathlib import Path

import icu

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

HOST_ZONE = "Asia/Tokyo"
COUNT_LOCALES = ["en_US", "de_DE", "fr_FR", "de_CH", "hi_IN", "ar_EG", "zh-Hans", "en"]
COUNTS = [0, 1, 12, 1234, 1234567, -1234567, 2147483648]
TIME_LOCALES = ["en_US", "de_DE", "zh-Hans", "ja_JP"]
ZONES = ["Asia/Shanghai", "America/New_York", "Europe/Berlin", "UTC", "Not/AZone", ""]
# Instants as UTC calendar fields: an afternoon, a morning past midnight in the far east, a
# moment in summer time.
INSTANTS = [(2026, 12, 12, 9, 5, 0), (2026, 12, 9, 16, 30, 0), (2026, 7, 1, 23, 59, 0)]
DATE_LOCALES = ["en_US", "en_GB", "de_DE", "zh-Hans", "ja_JP", "fr_FR"]
DATE_ZONES = ["Asia/Shanghai", "America/New_York", "Not/AZone"]
# A day the far east has already begun, a year's last evening in New York, a leap day.
DATE_INSTANTS = [(2024, 3, 4, 16, 30, 0), (2025, 12, 31, 23, 30, 0), (2024, 2, 29, 12, 0, 0)]
SKELETONS = ["yMMMd", "MMM"]
WEEKDAY_LOCALES = ["en_US", "de_DE", "zh-Hans", "ja_JP", "fr_FR", "ar_EG"]
DAY_KEY_ZONES = ["Asia/Shanghai", "America/New_York", "Pacific/Kiritimati", "UTC"]
# Real days (a leap day, the day summer time starts in New York), days out of range, other
# separators, text around the date, too few or too many digits.
DAY_KEYS = ["2026-12-12", "2024-02-29", "2026-03-08", "2026-02-29", "2026-13-40", "2026-00-10",
            "2026-12-32", "2026/12/12", "2026-12-12x", "2026-12-12 ", " 2026-12-12", "2026-1-5",
            "26-12-12", "12026-12-12", "-2026-12-12", "", "December 12, 2026"]


def locale_of(identifier):
    return icu.Locale.forLanguageTag(identifier.replace("_", "-"))


def zone_of(identifier):
    zone = icu.TimeZone.createTimeZone(identifier)
    if zone.getID() == "Etc/Unknown":
        zone = icu.TimeZone.createTimeZone(HOST_ZONE)
    return zone


def main():
    arguments = known_answers.parse_arguments("Known answers for the locale formats")
    counts = []
    for identifier in COUNT_LOCALES:
        formatter = icu.NumberFormat.createInstance(locale_of(identifier))
        for value in COUNTS:
            counts.append({"locale": identifier, "value": value, "text": formatter.format(value)})
    times = []
    for identifier in TIME_LOCALES:
        for zone in ZONES:
            formatter = icu.DateFormat.createTimeInstance(icu.DateFormat.kShort,
                                                          locale_of(identifier))
            formatter.setTimeZone(zone_of(zone))
            for instant in INSTANTS:
                unix = calendar.timegm(instant)
                times.append({"locale": identifier, "zone": zone, "unixSeconds": unix,
                              "text": formatter.format(float(unix))})
    dates = []
    for identifier in DATE_LOCALES:
        locale = locale_of(identifier)
        generator = icu.DateTimePatternGenerator.createInstance(locale)
        formatters = {"skeleton " + skeleton:
                      icu.SimpleDateFormat(generator.getBestPattern(skeleton), locale)
                      for skeleton in SKELETONS}
        formatters["medium"] = icu.DateFormat.createDateInstance(icu.DateFormat.kMedium, locale)
        formatters["long"] = icu.DateFormat.createDateInstance(icu.DateFormat.kLong, locale)
        formatters["medium short"] = icu.DateFormat.createDateTimeInstance(
            icu.DateFormat.kMedium, icu.DateFormat.kShort, locale)
        for zone in DATE_ZONES:
            for form, formatter in formatters.items():
                formatter.setTimeZone(zone_of(zone))
                for instant in DATE_INSTANTS:
                    unix = calendar.timegm(instant)
                    dates.append({"locale": identifier, "zone": zone, "form": form,
                                  "unixSeconds": unix, "text": formatter.format(float(unix))})
    weekdays = [{"locale": identifier,
                 "symbols": list(icu.DateFormatSymbols(locale_of(identifier)).getShortWeekdays())[1:]}
                for identifier in WEEKDAY_LOCALES]
    day_keys = []
    for zone in DAY_KEY_ZONES:
        reader = icu.SimpleDateFormat("yyyy-MM-dd", icu.Locale("en_US_POSIX"))
        reader.setTimeZone(icu.TimeZone.createTimeZone(zone))
        reader.setLenient(False)
        for key in DAY_KEYS:
            position = icu.ParsePosition(0)
            reader.parse(key, position)
            whole = position.getErrorIndex() < 0 and position.getIndex() == len(key)
            day_keys.append({"key": key, "zone": zone,
                             "unixSeconds": reader.parse(key) if whole else None})
    document = {"oracle": "PyICU NumberFormat.createInstance, DateFormat.createTimeInstance, "
                          "DateTimePatternGenerator.getBestPattern, DateFormat.createDateInstance, "
                          "DateFormat.createDateTimeInstance, DateFormatSymbols and a "
                          "non-lenient SimpleDateFormat",
                "hostZone": HOST_ZONE, "counts": counts, "times": times, "dates": dates,
                "weekdays": weekdays, "dayKeys": day_keys}
    return known_answers.settle(Path(__file__).parent,
                                {"locale_formats.vectors.json": known_answers.json_bytes(document)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
