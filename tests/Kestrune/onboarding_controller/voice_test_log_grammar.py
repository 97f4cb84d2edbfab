#!/usr/bin/env python3
"""The grammar of the onboarding's log lines: the voice test's attempt, verdict and editor-focus
lines, and the lines the pages write (the voice tool chosen, the input source switched by the
user, the secure-input recheck, the Chromecast button check put off, the web remote refused, the
output level's drags, the diagnostic report copied and the transcript editor's commit of an
input method's preedit).

Reads a file of log lines and checks each line that begins with one of PREFIXES against its
template, written here apart from the code that writes the lines. Prints "matched <n>" when every
such line fits, else each line that does not with the reason, and exits with 1.
"""

import re
import sys

BOOL = r"(?:true|false)"
TRISTATE = r"(?:true|false|unknown)"
COUNT = r"\d+"
DURATION = r"(?:\d+|unavailable)"
DEVICE_KIND = r"(?:dunsalo_2ch|blackhole_2ch|other|unavailable)"
VOICE_SOURCE = r"(?:bluetooth_remote|nearby_phone|web_remote|unknown)"
PHASE = r"(?:idle|recording|awaiting_transcript|passed|failed)"
DELIVERY = (r"(?:unavailable|receiving|no_samples|output_not_ready|route_mismatch|enqueue_failed"
            r"|playback_interrupted|playback_pending|playback_incomplete"
            r"|delivered_to_selected_device)")
ROUTE = r"(?:none|virtual_audio_direct|virtual_audio_via_fn_tap)"
VOICE_KEY = (r"(?:unresolved|(?:fn|left_command|right_command|left_option|right_option)"
             r"_(?:hold|toggle))")

# Each verdict with its observed failure and boundary.
VERDICTS = {
    "none": ("none", "lumaro_observable_state"),
    "passed": ("none", "lumaro_observable_state"),
    "input_target_not_ready": ("input_target_not_ready", "lumaro_observable_state"),
    "input_target_focus_lost": ("input_target_not_ready_at_deadline", "lumaro_observable_state"),
    "audio_delivery_failed": ("audio_not_delivered_to_selected_device",
                              "lumaro_observable_state"),
    "no_samples": ("audio_samples_not_received", "lumaro_observable_state"),
    "manual_input": ("manual_input_observed", "lumaro_observable_state"),
    "external_tool_no_commit": ("transcript_commit_not_observed",
                                "external_tool_internal_state_unavailable"),
}
CAUSES = (r"(?:none|passed|input_target_not_ready|input_target_focus_lost|audio_[a-z_]+"
          r"|no_samples|manual_input|external_tool_voice_key_not_confirmed"
          r"|external_tool_global_voice_not_confirmed|external_tool_no_commit"
          r"|external_tool_microphone_not_confirmed)")


def template(*fields):
    return re.compile("^" + " ".join(fields) + "$")


STARTED = template(
    "ONBOARDING VOICE_ATTEMPT started", f"attempt={COUNT}", f"trigger_path={VOICE_SOURCE}",
    f"trigger_ready={BOOL}", f"editor_mounted={BOOL}", f"window_key={BOOL}",
    f"first_responder={BOOL}", "external_microphone_observable=false",
    f"external_microphone_user_confirmed={BOOL}", f"audio_generation=-?{COUNT}",
    f"audio_selected={DEVICE_KIND}", f"audio_actual={DEVICE_KIND}", f"audio_bound={TRISTATE}")

TERMINAL = template(
    "ONBOARDING VOICE_ATTEMPT terminal", f"attempt={COUNT}",
    "result=(?P<result>" + "|".join(VERDICTS) + ")", r"observed_failure=(?P<observed>[a-z_]+)",
    f"probable_cause=(?P<cause>{CAUSES})", f"probable_cause_confirmed=(?P<confirmed>{BOOL})",
    r"boundary=(?P<boundary>[a-z_]+)", f"audio_generation=-?{COUNT}", f"audio_route={ROUTE}",
    f"audio_result={DELIVERY}", f"audio_selected={DEVICE_KIND}",
    f"audio_actual_start={DEVICE_KIND}", f"audio_bound_start={TRISTATE}",
    f"audio_actual_observation={DEVICE_KIND}", f"audio_bound_observation={TRISTATE}",
    f"audio_received_samples={COUNT}", f"audio_scheduled_samples={COUNT}",
    f"audio_played_samples={COUNT}", f"audio_interrupted_samples={COUNT}",
    f"audio_pending_samples={COUNT}", f"audio_enqueue_failures={COUNT}",
    f"focus_loss_count={COUNT}", f"focus_editor_unmounted={BOOL}",
    f"focus_window_not_key={BOOL}", f"focus_first_responder_changed={BOOL}",
    f"focus_recovered={BOOL}", f"focus_ready_at_end={BOOL}",
    f"focus_ready_at_deadline={TRISTATE}", f"focus_total_loss_ms={COUNT}",
    "external_voice_key_observable=false", f"external_voice_key_user_confirmed={BOOL}",
    f"external_expected_voice_key={VOICE_KEY}", "external_global_voice_observable=false",
    f"external_global_voice_applicable={BOOL}", f"external_global_voice_user_confirmed={BOOL}",
    "external_microphone_observable=false", f"external_microphone_user_confirmed={BOOL}",
    "external_next_checks=trigger_matches_binding,global_voice_enabled_if_required,"
    "microphone_matches_selected_device",
    f"first_sample_latency_ms={DURATION}", f"session_duration_ms=(?P<duration>{DURATION})",
    f"session_under_1s=(?P<under>{BOOL})", f"transcript_wait_ms={DURATION}")

TARGET = template(
    "ONBOARDING TRANSCRIPT_TARGET", f"attempt={COUNT}", f"phase={PHASE}",
    f"mounted=(?P<mounted>{BOOL})", f"window_key=(?P<key>{BOOL})",
    f"first_responder=(?P<responder>{BOOL})", f"ready=(?P<ready>{BOOL})",
    f"loss_count={COUNT}")


# The pages' lines, one template each.
VOICE_TOOL_SELECTED = template(
    "ONBOARDING VOICE_TOOL", "selected=(?:doubao|weixin|typeless|melra|other)",
    "binding_policy=function_key")
INPUT_SOURCE_SWITCHED = template(
    "ONBOARDING INPUT SOURCE", "tool=(?:doubao|weixin)", "action=explicit_user",
    "result=(?:selected|unavailable|failed)")
SECURE_INPUT_RECOVERY = template(
    "ONBOARDING SECURE_INPUT",
    "phase=(?:recovery_requested|recovery_completed result=(?:button_received|retry_required"
    "|unknown))")
# Put off from the remote step (to the audio step) or from the controls step (to the end).
CHROMECAST_DEFERRED = template("ONBOARDING CHROMECAST", "controls=deferred",
                               "step=(?:remote|controls)")
WEB_REMOTE_REJECTED = template("WEB REMOTE", "phase=rejected", "reason=backend_not_included")
MARKED_TEXT_COMMIT = template("ONBOARDING TRANSCRIPT", "marked_text_commit=true")
VOLUME = template("ONBOARDING VOLUME", f"editing={BOOL}", r"value_percent=(?P<percent>\d+)")
STEP = (r"(?:welcome|voiceTool|remoteAvailability|controlMethod|permissions|remote|audio"
        r"|voiceTest|controls|complete)")
FAILURE = (r"(?:none|permission\.(?:bluetooth|input_monitoring|accessibility)_denied"
           r"|remote\.(?:not_found|button_not_ready)"
           r"|audio\.(?:no_output_device|selected_device_missing|output_not_ready)"
           r"|voice\.(?:session_not_started|component_missing|authorization_required|no_samples"
           r"|session_not_ended|manual_input|no_transcript|input_target_not_ready"
           r"|input_target_focus_lost|audio_delivery_failed|external_tool_no_commit)"
           r"|controls\.not_confirmed|complete\.runtime_regressed)")
# The report put on the pasteboard, or refused by it.
DIAGNOSTICS_COPIED = template("ONBOARDING DIAGNOSTICS", "(?:copied|copy_failed)", f"step={STEP}",
                              f"failure={FAILURE}", f"siri_remote_component_installed={BOOL}")

# The lines this grammar knows, by how they begin; the first prefix a line has decides.
PREFIXES = (
    "ONBOARDING VOICE_ATTEMPT",
    "ONBOARDING TRANSCRIPT_TARGET",
    "ONBOARDING VOICE_TOOL selected",
    "ONBOARDING INPUT SOURCE tool",
    "ONBOARDING SECURE_INPUT phase=recovery",
    "ONBOARDING CHROMECAST",
    "WEB REMOTE",
    "ONBOARDING VOLUME",
    "ONBOARDING DIAGNOSTICS copied",
    "ONBOARDING DIAGNOSTICS copy_failed",
    "ONBOARDING TRANSCRIPT marked_text_commit",
)


def flag(text):
    return text == "true"


def terminal_problem(match):
    observed, boundary = VERDICTS[match["result"]]
    if match["observed"] != observed:
        return f"observed_failure should be {observed}"
    if match["boundary"] != boundary:
        return f"boundary should be {boundary}"
    inferred = match["result"] == "external_tool_no_commit"
    if flag(match["confirmed"]) == inferred:
        return "only a tool that committed nothing has an unconfirmed cause"
    duration = match["duration"]
    under = duration != "unavailable" and int(duration) < 1000
    if flag(match["under"]) != under:
        return "session_under_1s does not follow session_duration_ms"
    return None


def target_problem(match):
    ready = flag(match["mounted"]) and flag(match["key"]) and flag(match["responder"])
    if flag(match["ready"]) != ready:
        return "ready is not all three flags"
    return None


def volume_problem(match):
    # The level is a whole percent within the slider's range.
    if int(match["percent"]) > 1000:
        return "value_percent is above 1000"
    return None


def page_problem(line):
    """The reason a page's line does not fit, or None; NotImplemented for the voice test's."""
    if line.startswith("ONBOARDING VOICE_TOOL"):
        return None if VOICE_TOOL_SELECTED.match(line) else "does not fit the VOICE_TOOL template"
    if line.startswith("ONBOARDING INPUT SOURCE"):
        return None if INPUT_SOURCE_SWITCHED.match(line) else \
            "does not fit the INPUT SOURCE template"
    if line.startswith("ONBOARDING SECURE_INPUT"):
        return None if SECURE_INPUT_RECOVERY.match(line) else \
            "does not fit the SECURE_INPUT recovery template"
    if line.startswith("ONBOARDING CHROMECAST"):
        return None if CHROMECAST_DEFERRED.match(line) else "does not fit the CHROMECAST template"
    if line.startswith("WEB REMOTE"):
        return None if WEB_REMOTE_REJECTED.match(line) else "does not fit the WEB REMOTE template"
    if line.startswith("ONBOARDING DIAGNOSTICS"):
        return None if DIAGNOSTICS_COPIED.match(line) else \
            "does not fit the DIAGNOSTICS copied template"
    if line.startswith("ONBOARDING TRANSCRIPT marked_text_commit"):
        return None if MARKED_TEXT_COMMIT.match(line) else \
            "does not fit the TRANSCRIPT commit template"
    if line.startswith("ONBOARDING VOLUME"):
        match = VOLUME.match(line)
        return volume_problem(match) if match else "does not fit the VOLUME template"
    return NotImplemented


def is_grammar_line(line):
    """Whether the line is one of this grammar's; the observing refresh's input-source lines
    ("... observed=<result>") are not the user's switch and are left alone."""
    if not line.startswith(PREFIXES):
        return False
    return not (line.startswith("ONBOARDING INPUT SOURCE") and " observed=" in line)


def problem(line):
    page = page_problem(line)
    if page is not NotImplemented:
        return page
    if line.startswith("ONBOARDING VOICE_ATTEMPT started"):
        return None if STARTED.match(line) else "does not fit the started template"
    if line.startswith("ONBOARDING VOICE_ATTEMPT terminal"):
        match = TERMINAL.match(line)
        return terminal_problem(match) if match else "does not fit the terminal template"
    if line.startswith("ONBOARDING VOICE_ATTEMPT"):
        return "no such attempt line"
    match = TARGET.match(line)
    return target_problem(match) if match else "does not fit the TRANSCRIPT_TARGET template"


def main(path):
    checked = 0
    failures = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not is_grammar_line(line):
                continue
            checked += 1
            reason = problem(line)
            if reason:
                failures.append(f"{reason}: {line}")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"matched {checked}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
