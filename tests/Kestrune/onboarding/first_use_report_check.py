#!/usr/bin/env python3
"""Reads the two reviewed first-use reports with an independent reader of the report's form.

The 120 line keys, the fixed lines and the value forms are typed in here from the report's
description, not taken from the code that writes the reports: key order, fixed texts, each
value's form (Boolean, optional Boolean, integer, integer or "unavailable", the enumerations'
raw values), the build identity's accepted forms, and datetime parses of the generation time and
of every event time (oldest first, at most 20 events, each to the whole second).
"""

import datetime
import pathlib
import re
import sys
import unicodedata

HERE = pathlib.Path(__file__).resolve().parent
REPORTS = ["FirstUseReportFull.golden", "FirstUseReportBare.golden"]

BOOLEAN = {"true", "false"}
OPTIONAL_BOOLEAN = BOOLEAN | {"unknown"}

STEPS = {"welcome", "voiceTool", "remoteAvailability", "controlMethod", "permissions", "remote",
         "audio", "voiceTest", "controls", "complete"}
VOICE_TOOLS = {"unselected", "doubao", "weixin", "typeless", "melra", "other"}
VOICE_KEY_MODES = {"fn", "left_command", "right_command", "left_option", "right_option"}
CONTROL_SOURCES = {"unselected", "xiaomi_remote", "siri_remote", "chromecast_remote",
                   "apple_companion", "web_remote"}
REMOTE_AVAILABILITIES = {"unselected", "has_remote", "no_remote"}
CONTROL_METHODS = {"unselected", "physical_remote", "iphone_app", "web_remote"}
GESTURES = {"hold", "toggle"}
BINDING_SOURCES = {"documented_default", "user_learned", "deeplink_configured",
                   "manually_confirmed"}
VALIDATION_STATES = {"staged", "verified", "failed"}
FAILURE_REASONS = {
    "permission.bluetooth_denied", "permission.input_monitoring_denied",
    "permission.accessibility_denied", "remote.not_found", "remote.button_not_ready",
    "audio.no_output_device", "audio.selected_device_missing", "audio.output_not_ready",
    "voice.session_not_started", "voice.component_missing", "voice.authorization_required",
    "voice.no_samples", "voice.session_not_ended", "voice.manual_input", "voice.no_transcript",
    "voice.input_target_not_ready", "voice.input_target_focus_lost",
    "voice.audio_delivery_failed", "voice.external_tool_no_commit", "controls.not_confirmed",
    "complete.runtime_regressed"}
INPUT_KINDS = {"none", "voice", "control"}
ATTEMPT_PHASES = {"idle", "recording", "awaiting_transcript", "passed", "failed"}
DEVICE_KINDS = {"dunsalo_2ch", "blackhole_2ch", "other", "unavailable"}
ROUTES = {"none", "virtual_audio_direct", "virtual_audio_via_fn_tap"}
DELIVERY_RESULTS = {"unavailable", "receiving", "no_samples", "output_not_ready",
                    "route_mismatch", "enqueue_failed", "playback_interrupted",
                    "playback_pending", "playback_incomplete", "delivered_to_selected_device"}
ATTEMPT_RESULTS = {"none", "passed", "input_target_not_ready", "input_target_focus_lost",
                   "audio_delivery_failed", "no_samples", "manual_input",
                   "external_tool_no_commit"}
OBSERVED_FAILURES = {"none", "input_target_not_ready", "input_target_not_ready_at_deadline",
                     "audio_not_delivered_to_selected_device", "audio_samples_not_received",
                     "manual_input_observed", "transcript_commit_not_observed"}
PROBABLE_CAUSES = ({"none", "passed", "input_target_not_ready", "input_target_focus_lost",
                    "no_samples", "manual_input", "external_tool_voice_key_not_confirmed",
                    "external_tool_global_voice_not_confirmed",
                    "external_tool_microphone_not_confirmed", "external_tool_no_commit"}
                   | {"audio_" + result for result in DELIVERY_RESULTS})
BOUNDARIES = {"lumaro_observable_state", "external_tool_internal_state_unavailable"}
BUILD_CHANNELS = {"local", "release", "internalQA", "public", "private", "beta"}
EVENT_KINDS = {"entered", "passed", "blocked", "retry", "recovered", "completed"}

NEXT_CHECKS = ("trigger_matches_binding,global_voice_enabled_if_required,"
               "microphone_matches_selected_device,voice_input_enabled,"
               "session_duration_sufficient")


def integer(value):
    return re.fullmatch(r"-?[0-9]+", value) is not None


def optional_integer(value):
    return value == "unavailable" or integer(value)


def one_of(values):
    return lambda value: value in values


def fixed(text):
    return lambda value: value == text


def unresolved_or(values):
    return lambda value: value == "unresolved" or value in values


def known_or_unknown(test):
    return lambda value: value == "unknown" or test(value)


def token(value):
    # A sanitised token: letters, marks and numbers of any script, "-", "." and "_".
    return value != "" and all(c.isalnum() or c in "-._" or is_mark(c) for c in value)


def is_mark(character):
    return unicodedata.category(character).startswith("M")


def verbatim(value):
    return "\n" not in value


def generated_at(value):
    return re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", value) is not None and \
        parse_time(value) is not None


def parse_time(text):
    try:
        return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None


def revision(value):
    return re.fullmatch(r"[0-9a-f]{40}", value) is not None


def platform_version(value):
    return len(value) <= 32 and re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", value) is not None


B, OB, I, OI = one_of(BOOLEAN), one_of(OPTIONAL_BOOLEAN), integer, optional_integer

# (key, test of the value) for lines 1 to 120; a None key marks a fixed line given whole.
LINES = [
    (None, "Lumaro first-use diagnostics"),
    (None, "diagnostic_schema=3"),
    ("generated_at", generated_at),
    ("app_version", verbatim),
    ("app_build", verbatim),
    ("source_revision", known_or_unknown(revision)),
    ("build_channel", known_or_unknown(one_of(BUILD_CHANNELS))),
    ("source_dirty", one_of(OPTIONAL_BOOLEAN)),
    ("private_platform_version", known_or_unknown(platform_version)),
    (None, "release_tag=unknown"),
    ("bundle_id", verbatim),
    ("process_id", I),
    ("process_architecture", token),
    ("hardware_architecture", token),
    (None, "running_under_rosetta=false"),
    ("macos_version", known_or_unknown(lambda v: re.fullmatch(r"\d+\.\d+\.\d+", v))),
    ("macos_build", verbatim),
    ("macos_major", I),
    ("app_language", token),
    ("architecture", verbatim),
    ("step", one_of(STEPS)),
    ("voice_tool", one_of(VOICE_TOOLS)),
    ("voice_key_mode", one_of(VOICE_KEY_MODES)),
    ("voice_fn_tap_mode_enabled", B),
    ("onboarding_voice_key_policy", one_of({"profile_or_user_binding", "unresolved"})),
    ("voice_key_policy_compliant", B),
    ("control_source", one_of(CONTROL_SOURCES)),
    ("siri_remote_build_supported", B),
    ("siri_remote_installer_receipt_present", B),
    ("siri_remote_helper_present", B),
    ("siri_remote_launch_daemon_present", B),
    ("siri_remote_component_installed", B),
    ("voice_gesture", unresolved_or(GESTURES)),
    ("voice_binding_source", unresolved_or(BINDING_SOURCES)),
    ("voice_binding_validation", unresolved_or(VALIDATION_STATES)),
    ("remote_availability", one_of(REMOTE_AVAILABILITIES)),
    ("control_method", one_of(CONTROL_METHODS)),
    ("failure", one_of(FAILURE_REASONS | {"none"})),
    ("permission_bluetooth", B),
    ("permission_input_monitoring", B),
    ("permission_accessibility", B),
    ("control_connected", B),
    ("control_button_observed", B),
    ("remote_voice_button_press_count", I),
    ("remote_control_button_observation_count", I),
    ("remote_last_input_kind", one_of(INPUT_KINDS)),
    ("remote_voice_button_mistake_detected", B),
    ("audio_device_selected", B),
    ("audio_device_available", B),
    ("audio_output_ready", B),
    ("audio_gate", one_of({"on_demand", "ready_required"})),
    ("voice_started", B),
    ("voice_samples_received", B),
    ("voice_ended", B),
    ("transcription_appeared", B),
    ("manual_transcript_input_observed", B),
    ("voice_attempt", I),
    ("voice_attempt_phase", one_of(ATTEMPT_PHASES)),
    ("voice_trigger_path", verbatim),
    ("voice_trigger_ready", B),
    ("voice_editor_mounted", B),
    ("voice_window_key_at_start", B),
    ("voice_first_responder_at_start", B),
    ("voice_first_responder_at_end", B),
    ("voice_focus_lost", B),
    ("voice_focus_loss_count", I),
    ("voice_focus_editor_unmounted", B),
    ("voice_focus_window_not_key", B),
    ("voice_focus_first_responder_changed", B),
    ("voice_focus_recovered", B),
    ("voice_focus_ready_at_end", B),
    ("voice_focus_ready_at_deadline", OB),
    ("voice_focus_first_loss_latency_ms", OI),
    ("voice_focus_total_loss_ms", I),
    ("voice_first_sample_latency_ms", OI),
    ("voice_session_duration_ms", OI),
    ("voice_session_under_1s", B),
    ("voice_transcript_wait_ms", OI),
    (None, "voice_external_tool_voice_key_observable=false"),
    ("voice_external_tool_voice_key_user_confirmed", B),
    ("voice_external_tool_expected_voice_key", verbatim),
    (None, "voice_external_tool_global_voice_observable=false"),
    ("voice_external_tool_global_voice_applicable", B),
    ("voice_external_tool_global_voice_user_confirmed", B),
    (None, "voice_external_tool_microphone_observable=false"),
    ("voice_external_tool_microphone_user_confirmed", B),
    ("voice_external_tool_expected_microphone", one_of(DEVICE_KINDS)),
    (None, "voice_external_tool_next_checks=" + NEXT_CHECKS),
    ("voice_audio_generation", I),
    ("voice_audio_source", verbatim),
    ("voice_audio_route", one_of(ROUTES)),
    ("voice_audio_delivery_result", one_of(DELIVERY_RESULTS)),
    ("voice_audio_received_batches", I),
    ("voice_audio_received_samples", I),
    ("voice_audio_enqueue_failures", I),
    ("voice_audio_selected_device", one_of(DEVICE_KINDS)),
    ("voice_audio_actual_device_at_start", one_of(DEVICE_KINDS)),
    ("voice_audio_bound_at_start", OB),
    ("voice_audio_engine_running_at_start", B),
    ("voice_audio_player_playing_at_start", B),
    ("voice_audio_actual_device_at_observation", one_of(DEVICE_KINDS)),
    ("voice_audio_bound_at_observation", OB),
    ("voice_audio_scheduled_buffers", I),
    ("voice_audio_scheduled_samples", I),
    ("voice_audio_played_buffers", I),
    ("voice_audio_played_samples", I),
    ("voice_audio_interrupted_buffers", I),
    ("voice_audio_interrupted_samples", I),
    ("voice_audio_pending_buffers", I),
    ("voice_audio_pending_samples", I),
    ("voice_terminal_result", one_of(ATTEMPT_RESULTS)),
    ("voice_observed_failure", one_of(OBSERVED_FAILURES)),
    ("voice_probable_cause", one_of(PROBABLE_CAUSES)),
    ("voice_probable_cause_confirmed", B),
    ("voice_diagnostic_boundary", one_of(BOUNDARIES)),
    ("tested_button_count", I),
    ("bluetooth_status", verbatim),
    ("button_status", verbatim),
    ("audio_status", verbatim),
    (None, "recent_events:"),
]

EVENT = re.compile(
    r"- (?P<time>\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) (?P<kind>[a-z]+) step=(?P<step>[A-Za-z]+)"
    r" elapsed_ms=[0-9]+ failure=(?P<failure>[a-z_.]+)"
    r"(?: attempt=-?[0-9]+)?(?: voice_result=(?P<result>[a-z_]+))?")


def check(name, text, problems):
    def problem(message):
        problems.append(f"{name}: {message}")

    if not text.endswith("\n") or text.endswith("\n\n"):
        problem("the file must hold the report and one closing line feed")
    lines = text[:-1].split("\n")
    if len(LINES) != 120:
        problem(f"the key table has {len(LINES)} lines")
    if len(lines) < 120:
        problem(f"only {len(lines)} lines")
        return
    for number, ((key, test), line) in enumerate(zip(LINES, lines), start=1):
        if key is None:
            if line != test:
                problem(f"line {number} is {line!r}, not {test!r}")
            continue
        if not line.startswith(key + "="):
            problem(f"line {number} is {line!r}, not the key {key}")
            continue
        value = line[len(key) + 1:]
        if not test(value):
            problem(f"line {number}: {value!r} is no value of {key}")
    events = lines[120:]
    if len(events) > 20:
        problem(f"{len(events)} events listed, at most 20")
    previous = None
    for line in events:
        match = EVENT.fullmatch(line)
        if not match:
            problem(f"event line {line!r} is malformed")
            continue
        when = parse_time(match["time"])
        if when is None:
            problem(f"event time {match['time']} does not parse")
            continue
        if previous is not None and when < previous:
            problem(f"event at {match['time']} listed after a newer one")
        previous = when
        if match["kind"] not in EVENT_KINDS or match["step"] not in STEPS:
            problem(f"event line {line!r} has an unknown kind or step")
        if match["failure"] not in FAILURE_REASONS | {"none"}:
            problem(f"event line {line!r} has an unknown failure")
        if match["result"] is not None and match["result"] not in ATTEMPT_RESULTS:
            problem(f"event line {line!r} has an unknown voice result")
    return lines


def faults_are_caught(full_text):
    """The reader must refuse reports with one planted fault each, or it proves nothing."""
    lines = full_text[:-1].split("\n")

    def planted(change):
        copy = list(lines)
        change(copy)
        return "\n".join(copy) + "\n"

    def swap(copy, a, b):
        copy[a], copy[b] = copy[b], copy[a]

    faults = {
        "two keys swapped": lambda c: swap(c, 39, 40),
        "a Boolean as yes": lambda c: c.__setitem__(38, "permission_bluetooth=yes"),
        "an absent count as none": lambda c: c.__setitem__(75, "voice_session_duration_ms=none"),
        "generated_at without milliseconds":
            lambda c: c.__setitem__(2, "generated_at=2026-03-01T08:15:30Z"),
        "an impossible date": lambda c: c.__setitem__(2, "generated_at=2026-02-30T08:15:30.250Z"),
        "an unknown failure": lambda c: c.__setitem__(37, "failure=voice.lost"),
        "events newest first": lambda c: c.__setitem__(slice(120, None), c[120:][::-1]),
        "an event with milliseconds": lambda c: c.__setitem__(
            139, c[139].replace("08:14:02Z", "08:14:02.750Z")),
        "a channel in other letters": lambda c: c.__setitem__(6, "build_channel=Release"),
        "a blank line": lambda c: c.insert(50, ""),
    }
    missed = []
    for name, change in faults.items():
        found = []
        check("planted", planted(change), found)
        if not found:
            missed.append(f"the reader missed a planted fault: {name}")
    return missed


def main():
    problems = faults_are_caught((HERE / REPORTS[0]).read_text(encoding="utf-8"))
    parsed = {}
    for name in REPORTS:
        parsed[name] = check(name, (HERE / name).read_text(encoding="utf-8"), problems)
    # The full report lists 20 events; the bare one none, so it ends with the events' header.
    full, bare = parsed[REPORTS[0]], parsed[REPORTS[1]]
    if full is not None and len(full) != 140:
        problems.append(f"the full report has {len(full)} lines, not 120 and 20 events")
    if bare is not None and len(bare) != 120:
        problems.append(f"the bare report has {len(bare)} lines, not 120")
    if bare is not None:
        for number in (25, 33, 34, 35):
            if not bare[number - 1].endswith("=unresolved"):
                problems.append(f"the bare report's line {number} is not unresolved")
    for message in problems:
        print(message, file=sys.stderr)
    if problems:
        return 1
    print(f"{len(REPORTS)} reports read")
    return 0


if __name__ == "__main__":
    sys.exit(main())
