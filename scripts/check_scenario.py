#!/usr/bin/env python3
"""Checks a scripted run of the application on the simulated host, from its report folder.

Every expectation of the scenario passed; the voice each voice step played equals, sample for
sample, an independent decoding of the bytes the remote sent (IMA ADPCM, 120-byte frames, the
state carried from frame to frame, high nibble first, then each frame smoothed with the
[1 2 1] / 4 kernel that keeps its first and last sample); that voice correlates with the WAV file
smoothed the same way (at least 0.9) and, trimmed of silence, lasts as long as the WAV file
trimmed of silence, within 0.1 s; the phrase typed for it is in the transcript archive; the
settings hold one remote profile, selected, holding both a scenario remote's Bluetooth identifier
and its HID device's fingerprint; the log ends with the application's stop.

    check_scenario.py <simulated host root>
"""

import hashlib
import json
import math
import os
import plistlib
import shutil
import struct
import subprocess
import sys
import tempfile
import warnings
import wave

FRAME_BYTES = 120
RATE = 16000
MIN_CORRELATION = 0.9
MAX_LENGTH_DIFFERENCE = 0.1  # seconds
SILENCE = 328  # 1 % of full scale


def fail(message):
    print("CHECK failed " + message)
    sys.exit(1)


def passed(message):
    print("CHECK passed " + message)


def read_wav(path):
    with wave.open(path, "rb") as audio:
        if audio.getnchannels() != 1 or audio.getsampwidth() != 2:
            fail(path + " is not mono 16-bit")
        frames = audio.readframes(audio.getnframes())
        return audio.getframerate(), list(struct.unpack("<%dh" % (len(frames) // 2), frames))


def smooth(frame):
    if len(frame) < 3:
        return list(frame)
    out = list(frame)
    for k in range(1, len(frame) - 1):
        out[k] = (frame[k - 1] + 2 * frame[k] + frame[k + 1]) >> 2
    return out


def smooth_per_frame(samples):
    size = FRAME_BYTES * 2
    out = []
    for start in range(0, len(samples), size):
        out.extend(smooth(samples[start:start + size]))
    return out


def decode_with_audioop(data):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import audioop  # gone in Python 3.13
    state = None
    samples = []
    for start in range(0, len(data), FRAME_BYTES):
        pcm, state = audioop.adpcm2lin(data[start:start + FRAME_BYTES], 2, state)
        samples.extend(struct.unpack("<%dh" % (len(pcm) // 2), pcm))
    return samples


def decode_with_ffmpeg(data):
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        fail("no independent ADPCM decoder: Python has no audioop and FFmpeg is missing")
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "sent.adpcm")
        target = os.path.join(folder, "decoded.raw")
        with open(source, "wb") as out:
            out.write(data)
        subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "s16le", "-c:a", "adpcm_ima_ssi",
                        "-ar", str(RATE), "-ac", "1", "-i", source, "-f", "s16le",
                        "-c:a", "pcm_s16le", target], check=True)
        raw = open(target, "rb").read()
        return list(struct.unpack("<%dh" % (len(raw) // 2), raw))


def decode(data):
    try:
        return decode_with_audioop(data)
    except ImportError:
        print("CHECK Python %d.%d has no audioop (removed in 3.13): decoding with FFmpeg's "
              "adpcm_ima_ssi" % sys.version_info[:2])
        return decode_with_ffmpeg(data)


def correlation(a, b):
    n = min(len(a), len(b))
    if n == 0:
        return 0.0
    a, b = a[:n], b[:n]
    mean_a, mean_b = sum(a) / n, sum(b) / n
    cov = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    var_a = sum((x - mean_a) ** 2 for x in a)
    var_b = sum((y - mean_b) ** 2 for y in b)
    return cov / math.sqrt(var_a * var_b) if var_a and var_b else 0.0


def trimmed_seconds(samples):
    loud = [i for i, x in enumerate(samples) if abs(x) > SILENCE]
    return (loud[-1] - loud[0] + 1) / RATE if loud else 0.0


def check_voice(voice):
    step = "step=%d" % voice["step"]
    sent = open(voice["sent"], "rb").read()
    if not sent or len(sent) % FRAME_BYTES:
        fail(step + " sent %d bytes, not whole %d-byte frames" % (len(sent), FRAME_BYTES))
    rate, played = read_wav(voice["played"])
    expected = smooth_per_frame(decode(sent))
    if rate != RATE or played[:len(expected)] != expected:
        mismatch = next((i for i, (x, y) in enumerate(zip(played, expected)) if x != y),
                        min(len(played), len(expected)))
        fail(step + " the played voice differs from the sent bytes decoded at sample %d "
             "(played %d samples, decoded %d)" % (mismatch, len(played), len(expected)))
    if any(played[len(expected):]):
        fail(step + " more than the sent voice was played")
    passed(step + " played %d samples equal to the sent bytes decoded and smoothed" % len(expected))
    wav_rate, original = read_wav(voice["wav"])
    if wav_rate != RATE:
        fail(step + " " + voice["wav"] + " is not 16 kHz")
    r = correlation(played, smooth_per_frame(original))
    if r < MIN_CORRELATION:
        fail(step + " correlation with the WAV file %.3f < %.1f" % (r, MIN_CORRELATION))
    passed(step + " correlation with the WAV file %.3f" % r)
    heard, spoken = trimmed_seconds(played), trimmed_seconds(original)
    if abs(heard - spoken) > MAX_LENGTH_DIFFERENCE:
        fail(step + " played %.3f s of voice, the WAV file has %.3f s" % (heard, spoken))
    passed(step + " played %.3f s of voice for the WAV file's %.3f s" % (heard, spoken))


def check_archive(root, phrase):
    """The phrase the voice tool typed is in a day file of the transcript archive."""
    support = os.path.join(root, "Application Support")
    for folder, _, files in os.walk(support):
        if "Transcripts" in folder.split(os.sep):
            for name in files:
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as day:
                    if phrase in day.read():
                        passed("the transcript archive's day file %s holds \"%s\"" % (name, phrase))
                        return
    fail("no day file of the transcript archive holds \"%s\"" % phrase)


def expected_fingerprint(remote, index):
    """The HID fingerprint of a scenario remote's simulated device: SHA-256 of its serial, or
    of its location when it has none."""
    source = remote.get("serial") or "location:%d" % (0x1000 + index)
    return hashlib.sha256(source.encode("utf-8")).hexdigest()


def check_profiles(root, scenario):
    """The settings hold one remote profile, selected, that knows both sides of a scenario
    remote: its Bluetooth identifier and its HID device's fingerprint."""
    folder = os.path.join(root, "Preferences")
    stored = []
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), "rb") as plist:
            values = plistlib.load(plist)
        if "remoteDeviceProfiles" in values:
            stored.append((json.loads(values["remoteDeviceProfiles"]),
                           values.get("selectedRemoteProfileID")))
    if len(stored) != 1 or len(stored[0][0]) != 1:
        fail("the settings hold %s remote profiles, not one"
             % ([len(profiles) for profiles, _ in stored] or "no"))
    (profile,), selected = stored[0]
    passed("the settings hold one remote profile")
    identifier = (profile.get("bluetoothIdentifier") or "").upper()
    remotes = scenario.get("remotes", [])
    index = next((i for i, remote in enumerate(remotes)
                  if remote["bluetoothIdentifier"].upper() == identifier), None)
    if index is None:
        fail("the profile's Bluetooth identifier %s is no scenario remote's" % (identifier or "(none)"))
    name = remotes[index]["name"]
    if profile.get("hidFingerprint") != expected_fingerprint(remotes[index], index):
        fail("the profile of %s holds the HID fingerprint %s, not its device's"
             % (name, profile.get("hidFingerprint")))
    if (selected or "").upper() != profile["id"].upper():
        fail("the profile of %s is not selected (selected: %s)" % (name, selected or "none"))
    passed("the profile of %s holds its Bluetooth identifier and HID fingerprint, selected" % name)


def check_shutdown(root):
    """The application's log ends with its orderly stop."""
    log = os.path.join(root, "Logs", "k4t4t", "runtime.log")
    lines = []
    if os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as text:
            lines = text.read().splitlines()
    # Each line is "<time> pid=… ver=… build=… seq=… <message>".
    ending = [line.split(" ", 5)[-1] for line in lines[-2:]]
    if ending != ["APP STOP", "SYSTEM AUDIO observers_stopped"]:
        fail("the log ends with %s, not the application's stop" % (ending or "nothing"))
    passed("the log ends with APP STOP and SYSTEM AUDIO observers_stopped")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    report_file = os.path.join(root, "Logs", "k4t4t", "scenario", "scenario-report.json")
    if not os.path.exists(report_file):
        fail("the run wrote no report (" + report_file + ")")
    report = json.load(open(report_file))
    for check in report["checks"]:
        if not check["passed"]:
            fail("step=%d %s" % (check["step"], check["text"]))
    if not report["passed"]:
        fail("the run failed")
    passed("every expectation of the scenario (%d)" % len(report["checks"]))
    for voice in report["voice"]:
        check_voice(voice)
        if voice.get("phrase"):
            check_archive(root, voice["phrase"])
    with open(report["scenario"], encoding="utf-8") as scenario:
        check_profiles(root, json.load(scenario))
    check_shutdown(root)
    print("SCENARIO CHECKED " + report["scenario"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
