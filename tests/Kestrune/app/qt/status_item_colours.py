#!/usr/bin/env python3
"""Samples the reviewed renders of the status item's icons with Pillow, apart from the renderer
that drew them: the warning icon is yellow and the critical one red wherever they are drawn, the
template icons are black, the disconnected icon is drawn at half the connected one's opacity, and
the blink's dim phase at about a third of the warning's."""

import os
import sys

from PIL import Image

REFERENCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "references")


def load(name):
    return Image.open(os.path.join(REFERENCES, "status_item_" + name + ".png")).convert("RGBA")


def drawn(image, threshold=200):
    """The pixels drawn at nearly full coverage, as straight (not premultiplied) colours."""
    return [pixel for pixel in image.getdata() if pixel[3] >= threshold]


def max_alpha(image):
    return max(pixel[3] for pixel in image.getdata())


def main():
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    for name, test, colour in (
        ("streaming_warning", lambda p: p[0] >= 230 and 180 <= p[1] <= 225 and p[2] <= 40, "yellow"),
        ("streaming_critical", lambda p: p[0] >= 230 and p[1] <= 80 and p[2] <= 70, "red"),
        ("connected", lambda p: max(p[:3]) <= 20, "black"),
        ("streaming", lambda p: max(p[:3]) <= 20, "black"),
    ):
        pixels = drawn(load(name))
        check(len(pixels) > 40, f"{name}: only {len(pixels)} pixels drawn")
        wrong = [p for p in pixels if not test(p)]
        check(not wrong, f"{name}: {len(wrong)} pixels are not {colour}, e.g. {wrong[:3]}")

    connected = max_alpha(load("connected"))
    disconnected = max_alpha(load("disconnected"))
    check(abs(disconnected - connected * 0.5) <= 3,
          f"disconnected opacity {disconnected} is not half of {connected}")
    warning = max_alpha(load("streaming_warning"))
    blink = max_alpha(load("streaming_warning_blink"))
    check(abs(blink - warning * 0.35) <= 3, f"blink opacity {blink} is not 0.35 of {warning}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
