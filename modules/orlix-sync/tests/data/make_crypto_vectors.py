#!/usr/bin/env python3
"""Writes crypto_vectors.json: fixed-key vectors of the sync cryptography, computed with PyNaCl (libsodium's
XChaCha20-Poly1305 and Ed25519), the cryptography package's HKDF and hashlib, independently of the C++ code.

Run once by hand (Debian: apt-get install python3-nacl python3-cryptography) and commit the output; the tests
read the JSON and never run this script.
    /usr/bin/python3 make_crypto_vectors.py > crypto_vectors.json
"""
import base64
import datetime
import hashlib
import json
import struct
import uuid

import nacl.bindings
import nacl.signing
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

KINDS = ["note", "task", "project", "workout", "exercise", "template", "settings", "audio_manifest"]


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def hkdf(salt: bytes, ikm: bytes, info: bytes) -> bytes:
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(ikm)


def pattern(length: int, step: int, offset: int) -> bytes:
    return bytes((i * step + offset) % 256 for i in range(length))


def micros(rfc3339: str) -> int:
    text = rfc3339.replace("Z", "+00:00")
    whole, _, rest = text.partition(".")
    fraction = ""
    if rest:
        fraction = rest[: rest.index("+")]
        whole = whole + rest[len(fraction):]
    moment = datetime.datetime.fromisoformat(whole)
    seconds = int(moment.timestamp())
    nanos = int((fraction + "000000000")[:9]) if fraction else 0
    return seconds * 1_000_000 + nanos // 1_000


def prefixed(width: int, text: str) -> bytes:
    data = text.encode()
    return struct.pack(">H" if width == 2 else ">I", len(data)) + data


def canonical_header(h: dict) -> bytes:
    return (b"ORLIX-SYNC\0" + struct.pack(">H", h["protocolVersion"]) + prefixed(2, h["objectId"])
            + prefixed(2, h["kind"]) + struct.pack(">HQQI", h["schemaVersion"], h["baseRevision"], h["revision"],
                                                   h["keyEpoch"])
            + prefixed(2, h["deviceId"]) + struct.pack(">q", micros(h["modifiedAt"]))
            + (b"\x01" if h["deleted"] else b"\x00"))


def object_key(root: bytes, h: dict) -> bytes:
    info = b"orlix/sync/object-key/v1" + struct.pack(">I", h["keyEpoch"]) + h["kind"].encode()
    return hkdf(hashlib.sha256(h["objectId"].encode()).digest(), root, info)


def asset_key(root: bytes, asset_id: str, epoch: int) -> bytes:
    return hkdf(uuid.UUID(asset_id).bytes, root, b"orlix/sync/audio-asset-key/v1" + struct.pack(">I", epoch))


def header(object_id, kind, base, revision, epoch, device_id, modified_at, deleted):
    return {"protocolVersion": 1, "objectId": object_id, "kind": kind, "schemaVersion": 1, "baseRevision": base,
            "revision": revision, "keyEpoch": epoch, "deviceId": device_id, "modifiedAt": modified_at,
            "deleted": deleted}


ROOT_A = bytes(range(32))
ROOT_B = bytes.fromhex("0f01a2b30c0d0e00ff10203040506070809fa0b0c0d0e0f00102030405060708")
DEVICE = "0190a6d2-5c3e-7a41-9f0b-3d2e1c4b5a69"
HEADERS = [
    header("0190a6d2-6f00-7b12-8c3d-4e5f60718293", "note", 0, 1, 1, DEVICE, "2025-03-01T08:15:30.123456Z", False),
    header("0190A6D2-6F00-7B12-8C3D-4E5F60718293", "task", 4, 9, 7, DEVICE, "1969-12-31T23:59:59.5Z", True),
    header("{0190a6d2-6f00-7b12-8c3d-4e5f60718294}", "exercise", 2, 3, 4294967295, DEVICE,
           "2031-07-15T23:00:00Z", False),
]


def object_key_vectors():
    return [{"rootKeyHex": root.hex(), "header": h, "canonicalHex": canonical_header(h).hex(),
             "objectKeyHex": object_key(root, h).hex()}
            for root, h in [(ROOT_A, HEADERS[0]), (ROOT_A, HEADERS[1]), (ROOT_B, HEADERS[2])]]


def asset_key_vectors():
    cases = [(ROOT_A, "0190a6d2-7000-7c00-8000-000000000001", 1), (ROOT_A, "0190a6d2-7000-7c00-8000-000000000001", 2),
             (ROOT_B, "ffffffff-0000-4000-8000-123456789abc", 300)]
    return [{"rootKeyHex": root.hex(), "assetId": asset, "keyEpoch": epoch,
             "assetKeyHex": asset_key(root, asset, epoch).hex()} for root, asset, epoch in cases]


def sealed_payload_vectors():
    out = []
    for root, h, plaintext, nonce in [
        (ROOT_A, HEADERS[0], b'{"syncId":"0190a6d2-6f00-7b12-8c3d-4e5f60718293","title":"Standup"}', pattern(24, 7, 1)),
        (ROOT_B, HEADERS[1], b"", pattern(24, 13, 200)),
    ]:
        aad = canonical_header(h)
        sealed = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, aad, nonce, object_key(root, h))
        out.append({"rootKeyHex": root.hex(), "header": h, "plaintextHex": plaintext.hex(), "nonceHex": nonce.hex(),
                    "payload": {"nonce": b64url(nonce), "ciphertext": b64url(sealed),
                                "ciphertextSha256": hashlib.sha256(sealed).hexdigest()}})
    return out


def signature_vectors():
    out = []
    for seed, method, target, timestamp, nonce, body in [
        (pattern(32, 5, 3), "GET", "/api/v1/sync/status?deviceId=" + DEVICE, 1740816930,
         "0190a6d2-8000-7000-8000-00000000000a", b""),
        (ROOT_B, "POST", "/api/v1/sync/push", 1740816931, "0190a6d28000700080000000000000ab",
         b'{"envelopes":[]}'),
    ]:
        canonical = (b"ORLIX-DEVICE-AUTH-V1\0" + prefixed(4, method) + prefixed(4, target)
                     + struct.pack(">Q", timestamp) + prefixed(4, nonce) + hashlib.sha256(body).digest())
        key = nacl.signing.SigningKey(seed)
        out.append({"storedKey": b64url(seed), "publicKeyHex": key.verify_key.encode().hex(), "deviceId": DEVICE,
                    "method": method, "target": target, "timestamp": timestamp, "nonce": nonce,
                    "bodyHex": body.hex(), "canonicalHex": canonical.hex(),
                    "signature": b64url(key.sign(canonical).signature)})
    return out


def recovery_code(root: bytes) -> str:
    digits = (root + hashlib.sha256(root).digest()[:4]).hex().upper()
    return "OXS1-" + "-".join(digits[i:i + 6] for i in range(0, 72, 6))


def container(root, asset_id, epoch, chunk_size, plaintext, nonces):
    asset_bytes = uuid.UUID(asset_id).bytes
    head = b"ORLIX-AUDIO\0" + struct.pack(">H", 1) + asset_bytes + struct.pack(">IIQ", epoch, chunk_size,
                                                                             len(plaintext))
    key = asset_key(root, asset_id, epoch)
    body = b""
    count = (len(plaintext) + chunk_size - 1) // chunk_size
    for i in range(count):
        chunk = plaintext[i * chunk_size:(i + 1) * chunk_size]
        place = struct.pack(">II", i, len(chunk))
        sealed = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(chunk, head + place, nonces[i], key)
        body += place + nonces[i] + sealed
    data = head + body
    manifest = {"assetId": asset_id, "formatVersion": 1, "keyEpoch": epoch, "plaintextSize": len(plaintext),
                "encryptedSize": len(data), "chunkSize": chunk_size, "chunkCount": count,
                "plaintextSha256": hashlib.sha256(plaintext).hexdigest(),
                "ciphertextSha256": hashlib.sha256(data).hexdigest(), "originalFileExtension": "wav"}
    return {"rootKeyHex": root.hex(), "plaintext": {"length": len(plaintext), "step": 31, "offset": 7},
            "nonceHexes": [n.hex() for n in nonces[:count]], "manifest": manifest,
            "containerBase64": base64.b64encode(data).decode()}


def main():
    vectors = {
        "generatedBy": "make_crypto_vectors.py",
        "objectKeys": object_key_vectors(),
        "assetKeys": asset_key_vectors(),
        "sealedPayloads": sealed_payload_vectors(),
        "signatures": signature_vectors(),
        "recoveryCodes": [{"rootKeyHex": r.hex(), "code": recovery_code(r)} for r in (ROOT_A, ROOT_B)],
        # Plaintext byte i is (i * step + offset) % 256.
        "containers": {
            "smallChunks": container(ROOT_B, "0190a6d2-9000-7000-8000-00000000c0de", 3, 65536,
                                     pattern(2 * 65536 + 1000, 31, 7),
                                     [pattern(24, 3, 9), pattern(24, 11, 90), pattern(24, 19, 45)]),
            "writerChunks": container(ROOT_A, "0190a6d2-9000-7000-8000-00000000beef", 2, 8388608,
                                      pattern(1000, 31, 7), [pattern(24, 17, 5)]),
        },
    }
    print(json.dumps(vectors, indent=1))


if __name__ == "__main__":
    main()
