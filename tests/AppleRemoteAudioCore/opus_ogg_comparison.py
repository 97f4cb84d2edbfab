#!/usr/bin/python3
"""Checks the Opus decoder binding against opusdec on real speech.

espeak-ng speaks a sentence, opusenc makes an Ogg Opus file of it, a small Ogg page reader here
takes the Opus packets out of it, and the binding decodes them at 48 000 Hz (opusdec resamples
any other rate). After the header's pre-skip every sample equals opusdec's within 1.

usage: opus_ogg_comparison.py OPUS_PACKET_DECODER
"""

import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path


def ogg_packets(data: bytes) -> list[bytes]:
    """The packets of the first logical stream, joined across pages."""
    packets, partial, offset, serial = [], b"", 0, None
    while offset < len(data):
        if data[offset:offset + 4] != b"OggS":
            raise ValueError(f"no page at {offset}")
        page_serial = struct.unpack_from("<I", data, offset + 14)[0]
        segments = data[offset + 26]
        lacing = data[offset + 27:offset + 27 + segments]
        body = offset + 27 + segments
        serial = page_serial if serial is None else serial
        for size in lacing:
            if page_serial == serial:
                partial += data[body:body + size]
                if size < 255:
                    packets.append(partial)
                    partial = b""
            body += size
        offset = body
    return packets


def samples_of(raw: bytes) -> list[int]:
    return list(struct.unpack(f"<{len(raw) // 2}h", raw))


def main() -> int:
    decoder = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        speech, encoded, reference = folder / "speech.wav", folder / "speech.opus", folder / "ref.wav"
        subprocess.run(["espeak-ng", "-w", str(speech),
                        "Play the next episode and turn the volume down a little."], check=True)
        subprocess.run(["opusenc", "--quiet", "--bitrate", "32", str(speech), str(encoded)],
                       check=True)
        subprocess.run(["opusdec", "--quiet", "--rate", "48000", "--no-dither", str(encoded),
                        str(reference)], check=True)
        packets = ogg_packets(encoded.read_bytes())
        head = packets[0]
        if not head.startswith(b"OpusHead") or head[9] != 1:
            print("not a mono Opus stream")
            return 1
        pre_skip = struct.unpack_from("<H", head, 10)[0]
        audio = packets[2:]  # after OpusHead and OpusTags
        framed = b"".join(struct.pack("<I", len(p)) + p for p in audio)
        decoded = subprocess.run([decoder, "48000"], input=framed, capture_output=True, check=True)
        ours = samples_of(decoded.stdout)[pre_skip:]
        with wave.open(str(reference)) as wav:
            if wav.getframerate() != 48000 or wav.getnchannels() != 1:
                print("opusdec wrote another format")
                return 1
            theirs = samples_of(wav.readframes(wav.getnframes()))
    if len(theirs) < 48000 or len(ours) < len(theirs):
        print(f"too few samples: ours {len(ours)}, opusdec {len(theirs)}")
        return 1
    worst = max(abs(a - b) for a, b in zip(ours, theirs))
    print(f"{len(audio)} packets, {len(theirs)} samples, largest difference {worst}")
    return 0 if worst <= 1 else 1


if __name__ == "__main__":
    sys.exit(main())
