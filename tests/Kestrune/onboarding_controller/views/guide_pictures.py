#!/usr/bin/env python3
"""Checks the pictures of the input-method guides with Pillow, apart from the program that drew
them: every screenshot name the guides use has a light and a dark PNG in the resource folder
"Onboarding", both readable and of one size, and the dark one is darker on average."""

import os
import sys

from PIL import Image, ImageStat

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                      "Kestrune", "resources", "Onboarding")
NAMES = (
    "doubao-menu",
    "doubao-settings",
    "weixin-input-menu",
    "weixin-input-settings",
    "melra-step-1",
    "melra-step-2",
    "weixin-app-shortcuts",
    "system-fn",
)


def mean_lightness(image):
    return sum(ImageStat.Stat(image.convert("L")).mean)


def check(name, failures):
    images = {}
    for variant in ("light", "dark"):
        path = os.path.join(FOLDER, f"{name}-{variant}.png")
        try:
            with Image.open(path) as image:
                if image.format != "PNG":
                    failures.append(f"{path}: {image.format}, not PNG")
                image.load()
                images[variant] = image.copy()
        except (OSError, SyntaxError) as error:
            failures.append(f"{path}: {error}")
    if len(images) != 2:
        return
    if images["light"].size != images["dark"].size:
        failures.append(f"{name}: light {images['light'].size}, dark {images['dark'].size}")
    light = mean_lightness(images["light"])
    dark = mean_lightness(images["dark"])
    if not dark < light:
        failures.append(f"{name}: dark averages {dark:.1f}, light {light:.1f}")


def main():
    failures = []
    for name in NAMES:
        check(name, failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
