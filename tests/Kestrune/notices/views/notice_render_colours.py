#!/usr/bin/env python3
"""Samples the reviewed renders of the notice cards with Pillow, apart from the renderer that drew
them: the dark warning card shows its surface, border and accent colours, and the light tip bubble
runs from its lighter colour at the top to its deeper colour at the bottom.

The renders are at scale 2; a bubble's card starts 24 points inside its image."""

import os
import sys

from PIL import Image

REFERENCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "references")
SCALE = 2
BUBBLE_MARGIN = 24


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def near(pixel, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def count_near(image, colour, tolerance=2):
    return sum(1 for pixel in image.getdata() if near(pixel, colour, tolerance))


def check(failures, condition, message):
    if not condition:
        failures.append(message)


def dark_warning_card(failures):
    image = Image.open(os.path.join(REFERENCES, "inline-warning-dark.png")).convert("RGB")
    width, height = image.size
    surface = count_near(image, rgb("#2C2C2E"))
    check(failures, surface > width * height // 2, f"surface #2C2C2E covers {surface} pixels")
    border = count_near(image, rgb("#3A3A3C"))
    check(failures, border > width + height, f"border #3A3A3C covers {border} pixels")
    # The border runs along the middle of the left edge, the surface just inside it.
    check(failures, near(image.getpixel((0, height // 2)), rgb("#3A3A3C"), 2),
          f"left edge is {image.getpixel((0, height // 2))}")
    check(failures, near(image.getpixel((4, height // 2)), rgb("#2C2C2E"), 2),
          f"inside the left edge is {image.getpixel((4, height // 2))}")
    accent = count_near(image, rgb("#9E5611"))
    check(failures, accent > 100, f"accent #9E5611 covers {accent} pixels")


def light_tip_bubble(failures):
    image = Image.open(os.path.join(REFERENCES, "bubble-tip-light.png")).convert("RGB")
    top = BUBBLE_MARGIN * SCALE
    x = (BUBBLE_MARGIN + 14) * SCALE  # inside the left padding, clear of the rounded corners
    bottom = top + 3 * SCALE
    while bottom + 1 < image.size[1] and near(image.getpixel((x, bottom + 1)), rgb("#10674A"), 24):
        bottom += 1
    check(failures, bottom - top > 60 * SCALE, f"card column from {top} to {bottom}")
    upper = image.getpixel((x, top + 3 * SCALE))
    lower = image.getpixel((x, bottom - 3 * SCALE))
    check(failures, near(upper, rgb("#12704A"), 4), f"top of the card is {upper}, not #12704A")
    check(failures, near(lower, rgb("#0E5E3E"), 4), f"bottom of the card is {lower}, not #0E5E3E")
    check(failures, sum(upper) > sum(lower), f"the gradient does not deepen: {upper} -> {lower}")


def main():
    failures = []
    dark_warning_card(failures)
    light_tip_bubble(failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
