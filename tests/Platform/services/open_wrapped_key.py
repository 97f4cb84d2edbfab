#!/usr/bin/python3
"""Opens a key wrapped for an X25519 recipient: prints the plaintext in hex.

Arguments (hex): recipient private key, ephemeral public key, salt (also the associated
data), combined AES-256-GCM box (nonce, ciphertext, tag).
"""
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

private_key, ephemeral_public, salt, box = (bytes.fromhex(a) for a in sys.argv[1:5])
secret = X25519PrivateKey.from_private_bytes(private_key).exchange(
    X25519PublicKey.from_public_bytes(ephemeral_public))
wrapping_key = HKDF(hashes.SHA256(), 32, salt, b"Lumaro diagnostic log v2").derive(secret)
print(AESGCM(wrapping_key).decrypt(box[:12], box[12:], salt).hex())
