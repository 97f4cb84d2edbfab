#!/usr/bin/python3
"""SHA-256 known answers for the remote profiles' tests: Python's hashlib over the UTF-8 bytes
of every text that the tests hash, namely the identity tokens (the namespace, then the trimmed,
upper-cased serial) and the HID fingerprints (the first identity text of a device, or its
location).

usage: sha256_oracle.py [--write]
Writes, or checks, sha256.vectors.json beside this file.
"""

import hashlib
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

SERIAL_NAMESPACE = "lumaro.remote.serial.v1:"
NORMALISED_SERIALS = ["ABC123XYZ", "SN-0042 PRO", "STRASSE7", "FIX01", "ISTANBUL9", "ABCD1234"]
FINGERPRINT_SOURCES = ["U-1", "S-1", "AA:BB:CC:DD:EE:FF", "location:305419896", " ", "SN1"]
TEXTS = [SERIAL_NAMESPACE + serial for serial in NORMALISED_SERIALS] + FINGERPRINT_SOURCES


def main():
    arguments = known_answers.parse_arguments(
        "Known answers for the remote profiles' SHA-256 digests")
    vectors = [{"text": text, "sha256": hashlib.sha256(text.encode("utf-8")).hexdigest()}
               for text in TEXTS]
    document = {"oracle": "hashlib.sha256 over UTF-8", "vectors": vectors}
    return known_answers.settle(Path(__file__).parent,
                                {"sha256.vectors.json": known_answers.json_bytes(document)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
