#!/usr/bin/python3
"""Known answers for the IMA ADPCM tests, from Python's audioop.

Two streams of real speech, each with its reference decoding:
  espeak_speech     espeak-ng speaking TEXT, resampled with audioop to 16 kHz mono 16-bit and
                    encoded with lin2adpcm (high nibble of each byte first). Decoded with
                    adpcm2lin frame by frame, the state carried from one frame to the next and
                    re-seeded before the frames SYNCS name; the bytes after the last whole frame
                    decode as one trailing partial frame.
  speech_fixture    the spoken fixture the simulated remote streams
                    (tests/support/fixtures/turn_on_the_lights_16k.wav), encoded with lin2adpcm
                    and decoded frame by frame with no sync.
For each, NAME.adpcm holds the encoded bytes and NAME.reference.pcm the decoded samples (signed
16-bit little-endian); parameters.json holds the frame size and the syncs.
espeak_speech.smoothed.pcm is that decoding smoothed frame by frame as a voice session delivers
it: every sample but the first and last of its frame becomes (previous + 2 x sample + next) // 4.

espeak_speech.adpcm is the input of its decoding: checking decodes the committed stream again,
and writing keeps it, unless --speak asks espeak-ng to speak the text anew (another version of
espeak-ng speaks it differently, so the stream is made once and committed).

usage: audioop_reference.py [--write [--speak]]
Writes, or checks, the files of audioop_vectors/ beside this file.
"""

import array
import json
import os
import subprocess
import sys
import tempfile
import warnings
import wave
from pathlib import Path

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import audioop

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import known_answers  # noqa: E402

TEXT = "Turn on the living room lights, then play the evening news on channel seven."
RATE = 16000
FRAME_SIZE = 120
# Within audioop's accepted states: syncs to both ends of the ranges and one in between.
SYNCS = [{"frame": 37, "predictor": -1234, "stepIndex": 40},
         {"frame": 90, "predictor": 32767, "stepIndex": 88},
         {"frame": 91, "predictor": -32768, "stepIndex": 0}]

HERE = Path(__file__).resolve().parent
VECTORS = HERE / "audioop_vectors"
SPEECH_FIXTURE = HERE.parents[1] / "support" / "fixtures" / "turn_on_the_lights_16k.wav"


def read_wav(path):
    with wave.open(str(path), "rb") as speech:
        assert speech.getsampwidth() == 2, f"{path} holds other than 16-bit samples"
        return speech.getnchannels(), speech.getframerate(), speech.readframes(speech.getnframes())


def as_16k_mono(channels, rate, pcm):
    if channels != 1:
        pcm = audioop.tomono(pcm, 2, 0.5, 0.5)
    if rate != RATE:
        pcm, _ = audioop.ratecv(pcm, 2, 1, rate, RATE, None)
    return pcm


def spoken_text():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "speech.wav")
        subprocess.run(["espeak-ng", "-w", path, TEXT], check=True)
        return as_16k_mono(*read_wav(path))


def decoded_frames(stream, syncs):
    """Decodes the stream frame by frame, re-seeding the state before the frames `syncs` name;
    the samples of each frame in native byte order."""
    whole = len(stream) // FRAME_SIZE
    pieces = [stream[i * FRAME_SIZE:(i + 1) * FRAME_SIZE] for i in range(whole)]
    pieces.append(stream[whole * FRAME_SIZE:])
    state = None
    decoded = []
    for index, piece in enumerate(pieces):
        if index in syncs:
            state = syncs[index]
        samples, state = audioop.adpcm2lin(piece, 2, state)
        decoded.append(samples)
    return decoded


def little_endian(samples):
    return audioop.byteswap(samples, 2) if sys.byteorder != "little" else samples


def reference_decoding(stream, syncs):
    return little_endian(b"".join(decoded_frames(stream, syncs)))


def smoothed_frame(samples):
    """(1, 2, 1) / 4 over the frame's interior, rounded down; the ends kept."""
    values = array.array("h", samples)
    out = array.array("h", values)
    for k in range(1, len(values) - 1):
        out[k] = (values[k - 1] + 2 * values[k] + values[k + 1]) // 4
    return out.tobytes()


def smoothed_decoding(stream, syncs):
    return little_endian(b"".join(smoothed_frame(frame) for frame in decoded_frames(stream, syncs)))


def add_arguments(parser):
    parser.add_argument("--speak", action="store_true",
                        help="with --write, speak the text anew with espeak-ng")


def main():
    arguments = known_answers.parse_arguments("Known answers for the IMA ADPCM tests, from audioop",
                                              add_arguments)
    if arguments.speak and not arguments.write:
        print("--speak writes a new stream: give --write with it", file=sys.stderr)
        return 2
    committed_speech = VECTORS / "espeak_speech.adpcm"
    if arguments.speak:
        espeak_stream, _ = audioop.lin2adpcm(spoken_text(), 2, None)
    elif committed_speech.is_file():
        espeak_stream = committed_speech.read_bytes()
    else:
        print(f"{committed_speech} is missing: write it with --write --speak", file=sys.stderr)
        return 1
    fixture_stream, _ = audioop.lin2adpcm(as_16k_mono(*read_wav(SPEECH_FIXTURE)), 2, None)
    syncs = {sync["frame"]: (sync["predictor"], sync["stepIndex"]) for sync in SYNCS}

    files = {
        "parameters.json": known_answers.json_bytes(
            {"oracle": "audioop.lin2adpcm and audioop.adpcm2lin", "text": TEXT,
             "frameSize": FRAME_SIZE, "syncs": SYNCS}),
        "espeak_speech.adpcm": espeak_stream,
        "espeak_speech.reference.pcm": reference_decoding(espeak_stream, syncs),
        "espeak_speech.smoothed.pcm": smoothed_decoding(espeak_stream, syncs),
        "speech_fixture.adpcm": fixture_stream,
        "speech_fixture.reference.pcm": reference_decoding(fixture_stream, {}),
    }
    return known_answers.settle(VECTORS, files, arguments.write)


if __name__ == "__main__":
    sys.exit(main())
