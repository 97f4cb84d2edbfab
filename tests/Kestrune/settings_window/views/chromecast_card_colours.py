#!/usr/bin/env python3
"""Samples the reviewed renders of the Chromecast mapping page with Pillow, apart from the
renderer that drew them: the power card's surface is the theme's card surface in the plain
render, and in the render where a mapping profile reserves every card it is that surface at 0.52
over the page background, both blended here from the theme's own numbers
(Kestrune/theme/K4T4TTheme.h).

The renders are at one pixel a point. The power card's top left corner is at (167, 316) and it is
285 × 141 (the page test checks both); a spot 6 points in from its left edge, inside its 12-point
padding, lies on the card's surface, left of its title and rows."""

import os
import sys

from PIL import Image

from settings_window_render_colours import blend, near, theme_colour

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "references")
CARD_LEFT, CARD_TOP, CARD_HEIGHT = 167, 316, 141
SPOTS = [(CARD_LEFT + 6, CARD_TOP + CARD_HEIGHT // 2), (CARD_LEFT + 6, CARD_TOP + 40)]
RESERVED_OPACITY = 0.52
# The light card and its dimmed form lie three steps apart.
TOLERANCE = 2


def check(failures, render, expected):
    image = Image.open(os.path.join(REFERENCES, f"{render}.png")).convert("RGB")
    for spot in SPOTS:
        pixel = image.getpixel(spot)
        if not near(pixel, expected, TOLERANCE):
            failures.append(f"{render}: power card at {spot} is {pixel}, not {expected}")


def main():
    failures = []
    for appearance in ("light", "dark"):
        surface = theme_colour("cardSurface", appearance)
        page = theme_colour("pageBackground", appearance)
        plain = blend(surface, 1, page)
        reserved = blend(surface, RESERVED_OPACITY, page)
        if near(plain, reserved, TOLERANCE):
            failures.append(f"{appearance}: the plain and the dimmed card cannot be told apart")
        check(failures, f"window-chromecast-plain-{appearance}", plain)
        check(failures, f"window-chromecast-reserved-{appearance}", reserved)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
