#!/usr/bin/python3
"""Splits each line of the file named on the command line with Python's urllib.parse and prints
one JSON object a line: the URL's parts as urlsplit reads them (user, password and path
percent-decoded) and its query items as parse_qsl
reads them (blank values kept), with null for a part that is absent."""

import json
import sys
from urllib.parse import parse_qsl, unquote, urlsplit


def split(url):
    parts = urlsplit(url)
    # urlsplit gives an empty authority ("file:///a") and none ("file:/a") alike.
    before_query = url.split("#")[0].split("?")[0]
    rest = before_query[len(parts.scheme) + 1:] if parts.scheme else before_query
    has_authority = rest.startswith("//")
    has_query = "?" in url
    has_fragment = "#" in url
    return {
        "scheme": parts.scheme or None,
        "user": unquote(parts.username) if parts.username is not None else None,
        "password": unquote(parts.password) if parts.password is not None else None,
        "host": (parts.hostname or "") if has_authority else None,
        "port": str(parts.port) if parts.port is not None else None,
        "path": unquote(parts.path),
        "query": parts.query if has_query else None,
        "fragment": parts.fragment if has_fragment else None,
        "items": [[name, value] for name, value in
                  parse_qsl(parts.query, keep_blank_values=True)],
    }


with open(sys.argv[1], encoding="utf-8") as lines:
    for line in lines:
        print(json.dumps(split(line.rstrip("\n"))))
