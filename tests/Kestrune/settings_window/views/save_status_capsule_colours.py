#!/usr/bin/env python3
"""Samples the reviewed renders of the mapping editor's saved status row with Pillow, apart from
the renderer that drew them: the success capsule is filled with exactly sRGB 18, 112, 74 in the
light appearance and 26, 122, 82 in the dark one (opaque), it is a capsule (wider than high, its
corners rounded off to the page behind it), and the text on it is white.

The renders are at scale 2."""

import os
import sys

from PIL import Image

REFERENCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "references")
FILLS = {"light": (18, 112, 74), "dark": (26, 122, 82)}


def check(failures, condition, message):
    if not condition:
        failures.append(message)


def capsule(failures, appearance):
    name = f"mapping-save-status-saved-{appearance}.png"
    image = Image.open(os.path.join(REFERENCES, name)).convert("RGBA")
    fill = FILLS[appearance]
    pixels = image.load()
    width, height = image.size
    exact = [(x, y) for y in range(height) for x in range(width) if pixels[x, y] == fill + (255,)]
    check(failures, len(exact) > 400, f"{name}: {len(exact)} pixels of exactly {fill}")
    if not exact:
        return
    left = min(x for x, _ in exact)
    right = max(x for x, _ in exact)
    top = min(y for _, y in exact)
    bottom = max(y for _, y in exact)
    capsule_height = bottom - top + 1
    check(failures, right - left + 1 > 2 * capsule_height,
          f"{name}: the fill is {right - left + 1} by {capsule_height}, no capsule")
    # The corners of its bounds lie outside the rounded ends, on the page.
    background = pixels[0, 0]
    for corner in ((left, top), (right, top), (left, bottom), (right, bottom)):
        check(failures, pixels[corner] == background,
              f"{name}: corner {corner} is {pixels[corner]}, not the page {background}")
    # The rounded ends reach the bounds halfway down.
    middle = (top + bottom) // 2
    for end in ((left + 1, middle), (right - 1, middle)):
        check(failures, pixels[end][:3] == fill, f"{name}: end {end} is {pixels[end]}")
    # The text is white on the fill.
    whitest = max((pixels[x, y] for y in range(top, bottom + 1) for x in range(left, right + 1)),
                  key=lambda pixel: sum(pixel[:3]))
    check(failures, min(whitest[:3]) >= 240, f"{name}: the brightest text pixel is {whitest}")


def main():
    failures = []
    for appearance in FILLS:
        capsule(failures, appearance)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("capsules sampled")


if __name__ == "__main__":
    main()
