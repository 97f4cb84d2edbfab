#!/usr/bin/python3
"""Reads an encrypted Lumaro diagnostic log segment for the holder of the private key.

    read_log_segment.py PRIVATE_KEY_FILE SEGMENT

PRIVATE_KEY_FILE holds the recipient's raw 32-byte X25519 private key in standard Base64
(white space around it is ignored). The log line of every whole record is written to standard
output, in order. A process killed while appending leaves its segment ending in a cut record:
that tail is named on standard error. Exit status:
  0  every record is whole
  1  damage: a record that does not open (damaged, reordered, or read with another key), or a
     header that is not whole; the reading stops there, after the lines before it
  2  usage: wrong arguments, or a key or segment file that cannot be read
  3  every record is whole but the last, which was cut short

Segment format (integers big-endian):
  "KTLG2\\n" | session identifier (16) | ephemeral X25519 public key (32) | W (4) |
  wrapped file key (W = 60: nonce 12, ciphertext 32, tag 16)
  then records: M (4) | box (M: nonce 12, ciphertext, tag 16)
The wrapping key is HKDF-SHA256 of the X25519 shared secret with salt = session identifier and
info = "Lumaro diagnostic log v2"; the wrapped key's associated data is the session identifier,
record n's is the session identifier followed by n as 8 bytes (n counts from 0).

Needs the `cryptography` package (Debian: python3-cryptography).
"""
import base64
import struct
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

MAGIC = b"KTLG2\n"
INFO = b"Lumaro diagnostic log v2"
NONCE_SIZE = 12
TAG_SIZE = 16


class SegmentError(Exception):
    pass


class CutTail(Exception):
    pass


def open_box(key, box, associated_data):
    if len(box) < NONCE_SIZE + TAG_SIZE:
        raise InvalidTag()
    return AESGCM(key).decrypt(box[:NONCE_SIZE], box[NONCE_SIZE:], associated_data)


def read_records(private_key, segment):
    """Yields the plaintext of every record of the segment, in order."""
    if segment[:6] != MAGIC[:len(segment)]:
        raise SegmentError("not an encrypted log segment (bad magic)")
    if len(segment) < 58:
        raise SegmentError(f"truncated header: {len(segment)} bytes, no record")
    session_id = segment[6:22]
    ephemeral_public = segment[22:54]
    (wrapped_size,) = struct.unpack(">I", segment[54:58])
    offset = 58 + wrapped_size
    if len(segment) < offset:
        raise SegmentError(f"truncated header: {len(segment)} bytes, no record")
    secret = private_key.exchange(X25519PublicKey.from_public_bytes(ephemeral_public))
    wrapping_key = HKDF(hashes.SHA256(), 32, session_id, INFO).derive(secret)
    try:
        file_key = open_box(wrapping_key, segment[58:offset], session_id)
    except InvalidTag:
        raise SegmentError("the file key does not open: wrong private key or damaged header")
    if len(file_key) != 32:
        raise SegmentError("the file key is not 32 bytes")

    sequence = 0
    while offset < len(segment):
        remaining = len(segment) - offset
        if remaining < 4:
            raise CutTail(f"record {sequence} is cut short: {remaining} of its 4 length bytes")
        (size,) = struct.unpack(">I", segment[offset:offset + 4])
        if remaining - 4 < size:
            raise CutTail(f"record {sequence} is cut short: {remaining - 4} of its {size} bytes")
        box = segment[offset + 4:offset + 4 + size]
        try:
            yield open_box(file_key, box, session_id + struct.pack(">Q", sequence))
        except InvalidTag:
            raise SegmentError(f"record {sequence}: damaged or out of order")
        offset += 4 + size
        sequence += 1


def main(argv):
    if len(argv) != 3:
        print("usage: " + __doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as key_file:
            raw_key = base64.b64decode(key_file.read().strip(), validate=True)
        private_key = X25519PrivateKey.from_private_bytes(raw_key)
        with open(argv[2], "rb") as segment_file:
            segment = segment_file.read()
    except (OSError, ValueError) as error:
        print(f"read_log_segment.py: {error}", file=sys.stderr)
        return 2
    try:
        for line in read_records(private_key, segment):
            sys.stdout.buffer.write(line)
            sys.stdout.buffer.flush()
    except SegmentError as error:
        print(f"{argv[2]}: {error}", file=sys.stderr)
        return 1
    except CutTail as tail:
        print(f"{argv[2]}: {tail} (the tail of a writer that was stopped)", file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
