#!/usr/bin/python3
"""Known answers for encrypted diagnostic log segments, and what the reference reader makes of
them.

Seals five log lines into a segment with Python's cryptography package, from the segment format
alone (as tools/read_log_segment.py describes it): fixed recipient, ephemeral and file keys, a
fixed session identifier and fixed nonces, each the SHA-256 digest of its name cut to length.
Then hands the reference reader, tools/read_log_segment.py, that segment and the segments a
killed writer, a damaged disk or a reordering leaves, one read with another private key, and
three command lines it must refuse, and records what it printed and how it ended.

The test seals the same lines with the same keys and nonces and compares header and records byte
for byte, then builds each case's segment from them (its SHA-256 digest is recorded here) and
compares its own expectations with the reader's.

usage: log_segment_oracle.py [--write]
Writes, or checks, log_segment.vectors.json beside this file.
"""

import hashlib
import struct
import sys
import tempfile
from base64 import b64encode
from pathlib import Path

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "support"))
import known_answers  # noqa: E402
import reference_log_reader  # noqa: E402

MAGIC = b"KTLG2\n"
INFO = b"Lumaro diagnostic log v2"
SEGMENT_NAME = "lumarolog-2025-01-31-session-0A1B2C3D.ktlog"
LINES = [
    "2025-01-31T23:59:58.123Z pid=4242 ver=1.4.0 build=140 seq=0 APP START\n",
    "2025-01-31T23:59:58.124Z pid=4242 ver=1.4.0 build=140 seq=1 \n",
    "2025-01-31T23:59:58.200Z pid=4242 ver=1.4.0 build=140 seq=2 BLE REJECTED name=客厅遥控器\n",
    "2025-01-31T23:59:59.000Z pid=4242 ver=1.4.0 build=140 seq=3 " + "x" * 3000 + "\n",
    "2025-01-31T23:59:59.500Z pid=4242 ver=1.4.0 build=140 seq=4 APP STOP\n",
]


def fixed(name, size):
    return hashlib.sha256(name.encode("ascii")).digest()[:size]


def public_bytes(private_key):
    return private_key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def seal(key, nonce, plaintext, associated_data):
    box = nonce + AESGCM(key).encrypt(nonce, plaintext, associated_data)
    return struct.pack(">I", len(box)) + box


def sealed_segment(recipient_public, session_id, ephemeral_private, file_key, wrap_nonce,
                   record_nonces):
    """The header and the framed records of the segment, sealed as the format says."""
    ephemeral = X25519PrivateKey.from_private_bytes(ephemeral_private)
    secret = ephemeral.exchange(X25519PublicKey.from_public_bytes(recipient_public))
    wrapping_key = HKDF(hashes.SHA256(), 32, session_id, INFO).derive(secret)
    header = MAGIC + session_id + public_bytes(ephemeral) + seal(wrapping_key, wrap_nonce,
                                                                  file_key, session_id)
    records = [seal(file_key, nonce, line.encode("utf-8"), session_id + struct.pack(">Q", n))
               for n, (line, nonce) in enumerate(zip(LINES, record_nonces))]
    return header, records


def main():
    arguments = known_answers.parse_arguments("Known answers for diagnostic log segments")
    recipient_private = fixed("recipient private key", 32)
    stranger_private = fixed("stranger private key", 32)
    session_id = fixed("session identifier", 16)
    ephemeral_private = fixed("ephemeral private key", 32)
    file_key = fixed("file key", 32)
    wrap_nonce = fixed("wrapped key nonce", 12)
    record_nonces = [fixed(f"record {n} nonce", 12) for n in range(len(LINES))]
    recipient_public = public_bytes(X25519PrivateKey.from_private_bytes(recipient_private))
    header, records = sealed_segment(recipient_public, session_id, ephemeral_private, file_key,
                                     wrap_nonce, record_nonces)

    def segment(order):
        return header + b"".join(records[n] for n in order)

    records_to_2 = len(segment([0, 1]))
    reading_cases = [
        ("everyRecord", segment([0, 1, 2, 3, 4]), recipient_private),
        ("headerOnly", header, recipient_private),
        ("lastRecordCutInItsBox", segment([0, 1, 2])[:-5], recipient_private),
        ("lastRecordCutInItsLength", segment([0, 1, 2])[:records_to_2 + 2], recipient_private),
        ("cutRecordFollowedByAnother", segment([0, 1])[:records_to_2 - 40] + records[2],
         recipient_private),
        ("swappedRecords", segment([0, 2, 1, 3, 4]), recipient_private),
        ("headerCutShort", header[:40], recipient_private),
        ("anotherPrivateKey", segment([0, 1]), stranger_private),
    ]
    usage_cases = [
        ("segmentOnly", [SEGMENT_NAME]),
        ("missingKeyFile", ["missing.key", SEGMENT_NAME]),
        ("keyNotBase64", ["not-base64.key", SEGMENT_NAME]),
    ]

    reader = reference_log_reader.load()
    readings = []
    with tempfile.TemporaryDirectory() as folder:
        for name, data, key in reading_cases:
            Path(folder, "recipient.key").write_text(b64encode(key).decode("ascii") + "\n")
            Path(folder, SEGMENT_NAME).write_bytes(data)
            reading = reference_log_reader.run(reader, ["recipient.key", SEGMENT_NAME], folder)
            readings.append({"name": name,
                             "segmentSha256": hashlib.sha256(data).hexdigest(),
                             "key": "stranger" if key == stranger_private else "recipient",
                             **reading})
        Path(folder, SEGMENT_NAME).write_bytes(segment([0]))
        Path(folder, "not-base64.key").write_text("not a key!\n")
        for name, command_line in usage_cases:
            readings.append({"name": name, "arguments": command_line,
                             **reference_log_reader.run(reader, command_line, folder)})

    document = {
        "oracle": "cryptography (X25519, HKDF-SHA256, AES-256-GCM); tools/read_log_segment.py",
        "lines": LINES,
        "recipientPrivateKey": recipient_private.hex(),
        "strangerPrivateKey": stranger_private.hex(),
        "sessionID": session_id.hex(),
        "fileKey": file_key.hex(),
        "ephemeralPrivateKey": ephemeral_private.hex(),
        "wrappedKeyNonce": wrap_nonce.hex(),
        "recordNonces": [nonce.hex() for nonce in record_nonces],
        "header": header.hex(),
        "records": [record.hex() for record in records],
        "readings": readings,
    }
    return known_answers.settle(HERE, {"log_segment.vectors.json":
                                       known_answers.json_bytes(document)}, arguments.write)


if __name__ == "__main__":
    sys.exit(main())
