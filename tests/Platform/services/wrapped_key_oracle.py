#!/usr/bin/python3
"""Known answers for a key wrapped the way an encrypted log wraps its file key, from Python's
cryptography package: X25519 between an ephemeral key and the recipient's, HKDF-SHA256 of the
shared secret (salt = the salt, info = "Lumaro diagnostic log v2"), then AES-256-GCM of the file
key under the derived key with the salt as associated data. The fixed inputs are SHA-256 digests
of their names, cut to length; every intermediate value is written beside the sealed box, and the
box is opened again for the recipient before anything is written.

usage: wrapped_key_oracle.py [--write]
Writes, or checks, wrapped_key.vectors.json beside this file.
"""

import hashlib
import sys
from pathlib import Path

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

INFO = b"Lumaro diagnostic log v2"


def fixed(name, size):
    return hashlib.sha256(name.encode("ascii")).digest()[:size]


def public_bytes(private_key):
    return private_key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def main():
    arguments = known_answers.parse_arguments("Known answers for a wrapped key, from cryptography")
    recipient_private = fixed("recipient private key", 32)
    ephemeral_private = fixed("ephemeral private key", 32)
    salt = fixed("salt", 16)
    file_key = fixed("file key", 32)
    nonce = fixed("nonce", 12)

    recipient = X25519PrivateKey.from_private_bytes(recipient_private)
    ephemeral = X25519PrivateKey.from_private_bytes(ephemeral_private)
    secret = ephemeral.exchange(X25519PublicKey.from_public_bytes(public_bytes(recipient)))
    wrapping_key = HKDF(hashes.SHA256(), 32, salt, INFO).derive(secret)
    box = nonce + AESGCM(wrapping_key).encrypt(nonce, file_key, salt)

    # The recipient's side: its own secret, key and opening.
    recipient_secret = recipient.exchange(
        X25519PublicKey.from_public_bytes(public_bytes(ephemeral)))
    opened = AESGCM(HKDF(hashes.SHA256(), 32, salt, INFO).derive(recipient_secret)).decrypt(
        box[:12], box[12:], salt)
    assert recipient_secret == secret and opened == file_key

    document = {
        "oracle": "cryptography: X25519, HKDF-SHA256, AES-256-GCM",
        "info": INFO.decode("ascii"),
        "recipientPrivateKey": recipient_private.hex(),
        "recipientPublicKey": public_bytes(recipient).hex(),
        "ephemeralPrivateKey": ephemeral_private.hex(),
        "ephemeralPublicKey": public_bytes(ephemeral).hex(),
        "salt": salt.hex(),
        "fileKey": file_key.hex(),
        "nonce": nonce.hex(),
        "sharedSecret": secret.hex(),
        "wrappingKey": wrapping_key.hex(),
        "box": box.hex(),
    }
    return known_answers.settle(Path(__file__).parent,
                                {"wrapped_key.vectors.json": known_answers.json_bytes(document)},
                                arguments.write)


if __name__ == "__main__":
    sys.exit(main())
