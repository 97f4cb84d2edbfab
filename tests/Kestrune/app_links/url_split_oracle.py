#!/usr/bin/python3
"""Known answers for the URL splitter: each address's parts as Python's urllib.parse reads them
(user, password and path percent-decoded) and its query items as parse_qsl reads them (blank
values kept), with null for a part that is absent.

usage: url_split_oracle.py [--write]
Writes, or checks, url_split.vectors.json beside this file.
"""

import sys
from pathlib import Path
from urllib.parse import parse_qsl, unquote, urlsplit

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

# Addresses whose parts urllib.parse reads as RFC 3986 does. Left out: upper-case schemes (Python
# lower-cases them), "+" (Python reads it as a space in a query), empty query items ("a&&b", which
# Python skips), upper-case or escaped hosts (Python lower-cases but does not decode them), and
# items without "=" (which Python gives an empty value).
URLS = [
    "k4t4t://launch?source=MELRA&status=ready&reason=Setup.Done-1",
    "k4t4t://launch/",
    "k4t4t://launch",
    "k4t4t://launch?",
    "k4t4t://user:secret@launch:8080/path/to?x=1#top",
    "k4t4t://user@launch/",
    "k4t4t://launch/?reason=a%20b&status=re%61dy",
    "k4t4t://launch?reason=%C3%A9t%C3%A9&empty=&x=a=b",
    "k4t4t://launch#",
    "k4t4t://launch?a=1#frag?ment/x",
    "https://melra.ai/?utm_source=lumaro.app",
    "file:///home/user/My%20Profile.lumaro",
    "k4t4t:launch?status=ready",
    "mailto:someone@example.com",
    "/tmp/a.lumaro",
    "relative/path?q=1",
    "//host.example/only?x",
    "k4t4t://[::1]:80/",
    # The System Settings panes the about page opens.
    "x-apple.systempreferences:com.apple.BluetoothSettings",
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent",
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
]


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



def main():
    arguments = known_answers.parse_arguments("Known answers for the URL splitter")
    document = {"oracle": "Python urllib.parse",
                "splits": [{"url": url, "parts": split(url)} for url in URLS]}
    return known_answers.settle(Path(__file__).parent,
                                {"url_split.vectors.json": known_answers.json_bytes(document)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
