#!/usr/bin/python3
"""Makes a stream of real speech in IMA ADPCM and its reference decoding with Python's audioop.

espeak-ng speaks the text, or the speech is read from the WAV file given with --speech; audioop
resamples it to 16 kHz mono 16-bit and encodes it with lin2adpcm (high nibble of each byte
first). The stream is then decoded with adpcm2lin frame by frame, the state carried from one
frame to the next and re-seeded before the frames the syncs name; the bytes after the last whole
frame decode as one trailing partial frame.

Writes, into the output folder: stream.adpcm (the encoded bytes) and reference.pcm (the decoded
samples, signed 16-bit little-endian).

usage: audioop_reference.py OUT_DIR FRAME_SIZE [--speech WAV] [FRAME:PREDICTOR:STEP_INDEX ...]
"""

import os
import subprocess
import sys
import tempfile
import warnings
import wave

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import audioop

TEXT = "Turn on the living room lights, then play the evening news on channel seven."
RATE = 16000


def read_wav(path):
    with wave.open(path, "rb") as speech:
        assert speech.getsampwidth() == 2, path + " holds other than 16-bit samples"
        return speech.getnchannels(), speech.getframerate(), speech.readframes(speech.getnframes())


def speech_pcm(wav_path):
    if wav_path:
        channels, rate, pcm = read_wav(wav_path)
    else:
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "speech.wav")
            subprocess.run(["espeak-ng", "-w", path, TEXT], check=True)
            channels, rate, pcm = read_wav(path)
    if channels != 1:
        pcm = audioop.tomono(pcm, 2, 0.5, 0.5)
    if rate != RATE:
        pcm, _ = audioop.ratecv(pcm, 2, 1, rate, RATE, None)
    return pcm


def main():
    out_dir, frame_size = sys.argv[1], int(sys.argv[2])
    arguments = sys.argv[3:]
    wav_path = None
    if arguments[:1] == ["--speech"]:
        wav_path, arguments = arguments[1], arguments[2:]
    syncs = {}
    for argument in arguments:
        frame, predictor, step_index = (int(part) for part in argument.split(":"))
        syncs[frame] = (predictor, step_index)

    stream, _ = audioop.lin2adpcm(speech_pcm(wav_path), 2, None)
    whole = len(stream) // frame_size
    pieces = [stream[i * frame_size:(i + 1) * frame_size] for i in range(whole)]
    pieces.append(stream[whole * frame_size:])

    state = None
    decoded = []
    for index, piece in enumerate(pieces):
        if index in syncs:
            state = syncs[index]
        samples, state = audioop.adpcm2lin(piece, 2, state)
        decoded.append(samples)
    reference = b"".join(decoded)
    if sys.byteorder != "little":
        reference = audioop.byteswap(reference, 2)

    with open(os.path.join(out_dir, "stream.adpcm"), "wb") as file:
        file.write(stream)
    with open(os.path.join(out_dir, "reference.pcm"), "wb") as file:
        file.write(reference)


if __name__ == "__main__":
    main()
