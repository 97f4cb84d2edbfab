#!/usr/bin/env python3
"""Samples the reviewed renders of the settings window with Pillow, apart from the renderer that
drew them: the selected sidebar entry is the accent at 0.13 over the sidebar background, blended
here from the theme's own numbers (Kestrune/theme/K4T4TTheme.h), and it stands where the selected
section's entry stands; the other entries show the bare sidebar background, and a hovered one a faint fill of its own.

The renders are at one pixel a point. Under the window-drag strip (5) and the header (75), each
one-line entry is 43 points high; a column 11 points in lies inside every entry's background and
left of its symbol."""

import os
import re
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "references")
THEME = os.path.join(HERE, "..", "..", "..", "..", "Kestrune", "theme", "K4T4TTheme.h")
LIST_TOP = 5 + 75
ENTRY_HEIGHT = 43
COLUMN = 11
# The list's order: mapping, connection, applications, transcripts, about.
ENTRY_ROWS = {"mapping": 0, "connection": 1, "applications": 2, "transcripts": 3, "about": 4}


def theme_colour(name, appearance):
    text = open(THEME, encoding="utf-8").read()
    match = re.search(r"DynamicColor\s+" + name + r"\{\s*\"" + name +
                      r"\",\s*\{([^}]*)\},\s*\{([^}]*)\}", text)
    if not match:
        raise SystemExit(f"no colour {name} in {THEME}")
    values = match.group(1 if appearance == "light" else 2)
    return [float(part) for part in values.split(",")]


def blend(over, opacity, under):
    return tuple(round(255 * (opacity * a + (1 - opacity) * b)) for a, b in zip(over[:3], under[:3]))


def near(pixel, colour, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def entry_middle(row):
    return LIST_TOP + row * ENTRY_HEIGHT + ENTRY_HEIGHT // 2


def check_render(failures, name, appearance, selected, hovered=None):
    image = Image.open(os.path.join(REFERENCES, f"{name}-{appearance}.png")).convert("RGB")
    background = blend(theme_colour("sidebarBackground", appearance), 1, (0, 0, 0))
    highlight = blend(theme_colour("accent", appearance), 0.13,
                      theme_colour("sidebarBackground", appearance))
    for section, row in ENTRY_ROWS.items():
        y = entry_middle(row)
        pixel = image.getpixel((COLUMN, y))
        if section == hovered:
            # The hover's faint fill: neither the bare background nor the highlight.
            if near(pixel, background, 1) or near(pixel, highlight):
                failures.append(f"{name}-{appearance}: hovered {section} entry is {pixel}")
            continue
        expected = highlight if section == selected else background
        if not near(pixel, expected):
            failures.append(f"{name}-{appearance}: {section} entry at (11, {y}) is {pixel}, "
                            f"not {expected}")
    # The highlight fills the selected entry's background, 40 points high less its rounding.
    top = LIST_TOP + ENTRY_ROWS[selected] * ENTRY_HEIGHT
    run = sum(1 for y in range(top, top + ENTRY_HEIGHT)
              if near(image.getpixel((COLUMN, y)), highlight))
    if run < 30:
        failures.append(f"{name}-{appearance}: the highlight covers {run} rows of its entry")


def main():
    failures = []
    for appearance in ("light", "dark"):
        check_render(failures, "window-connection", appearance, "connection")
        check_render(failures, "window-common-phrases-tall", appearance, "mapping")
        check_render(failures, "window-mapping-hovered", appearance, "mapping", "transcripts")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
