#!/usr/bin/env python3
"""Reads a user-defaults domain file with Python's plistlib, an implementation independent of the
application's, and prints the keys asked for, one line each: "<key> <type> <value>", a data value
that holds UTF-8 text shown as that text, or "<key> absent"."""

import plistlib
import sys

with open(sys.argv[1], 'rb') as file:
    domain = plistlib.load(file)
for key in sys.argv[2:]:
    if key not in domain:
        print(key, 'absent')
        continue
    value = domain[key]
    shown = value.decode('utf-8') if isinstance(value, bytes) else value
    print(key, type(value).__name__, shown)
