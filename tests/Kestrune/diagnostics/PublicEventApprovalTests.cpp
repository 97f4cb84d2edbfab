// Which event shapes may be stored: each kind's approved form, and what refuses it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"

namespace kestrune {
namespace {

using Fields = PublicDiagnosticEvent::Fields;

Fields event(std::string component, std::string action, std::string phase, std::string result,
             std::string reason) {
  return {.operationID = "0a1b2c3d4e5f",
          .component = std::move(component),
          .action = std::move(action),
          .phase = std::move(phase),
          .result = std::move(result),
          .reason = std::move(reason)};
}

Fields settingsLoadFailure() {
  Fields f = event("settings", "load", "failed", "defaults_applied", "usage_key_missing");
  f.source = "app";
  return f;
}

Fields environmentSnapshot() {
  Fields f = event("environment", "snapshot", "completed", "observed", "app_launch");
  f.audioDeviceKind = "lumaro_virtual";
  f.voiceTool = "doubao";
  f.buildChannel = "public";
  f.capabilitySignature = std::string(64, 'c');
  f.appVersion = "1.4.0";
  f.appBuild = "140";
  f.osMajor = "6";
  f.cpuArchitecture = "x86_64";
  f.appLanguage = "system";
  return f;
}

Fields permissionGranted() {
  Fields f = event("permission", "accessibility", "observed", "granted", "status_changed");
  f.source = "app";
  return f;
}

Fields remoteConnected() {
  Fields f = event("remote", "connection", "completed", "connected", "ready");
  f.source = "bluetooth";
  f.remoteModelFamily = "xiaomi";
  return f;
}

Fields audioReady() {
  Fields f = event("audio", "configure", "completed", "ready", "startup");
  f.source = "app";
  f.audioDeviceKind = "blackhole_2ch";
  return f;
}

Fields voiceSessionPassed() {
  Fields f = event("voice", "session", "completed", "passed", "voice_stop");
  f.source = "bluetooth";
  f.remoteModelFamily = "xiaomi";
  f.audioDeviceKind = "lumaro_virtual";
  f.voiceTool = "typeless";
  f.elapsedMS = 950;
  f.retryable = false;
  return f;
}

Fields onboardingPassed() {
  Fields f = event("onboarding", "voice_test", "completed", "passed", "passed");
  f.source = "onboarding";
  f.audioDeviceKind = "other";
  f.voiceTool = "unselected";
  f.samples = 16000;
  return f;
}

struct ApprovalCase {
  const char* name;
  std::function<Fields()> base;
  std::function<void(Fields&)> change;
  bool approved;
};

void unchanged(Fields&) {}

TEST(PublicEventApprovalTests, approvalTable) {
  const ApprovalCase cases[] = {
      // Every kind in its approved form.
      {"settings load failure", settingsLoadFailure, unchanged, true},
      {"environment snapshot", environmentSnapshot, unchanged, true},
      {"permission", permissionGranted, unchanged, true},
      {"input monitoring denied", permissionGranted,
       [](Fields& f) {
         f.action = "input_monitoring";
         f.result = "denied";
       },
       true},
      {"remote connection", remoteConnected, unchanged, true},
      {"audio configure", audioReady, unchanged, true},
      {"voice session", voiceSessionPassed, unchanged, true},
      {"onboarding voice test", onboardingPassed, unchanged, true},

      // Errors are never stored.
      {"error domain", voiceSessionPassed, [](Fields& f) { f.errorDomain = "io_return"; }, false},
      {"error code", settingsLoadFailure, [](Fields& f) { f.errorCode = 4; }, false},
      {"unknown kind", settingsLoadFailure, [](Fields& f) { f.component = "startup"; }, false},

      // Settings.
      {"settings loaded", settingsLoadFailure,
       [](Fields& f) {
         f.phase = "completed";
         f.result = "loaded";
         f.reason = "remote_profiles";
       },
       true},
      {"settings failure reason with a suffix", settingsLoadFailure,
       [](Fields& f) { f.reason = "usage_key_missing_2"; }, false},
      {"settings loaded with a failure reason", settingsLoadFailure,
       [](Fields& f) {
         f.phase = "completed";
         f.result = "loaded";
       },
       false},
      {"settings failure with a bare setting name", settingsLoadFailure,
       [](Fields& f) { f.reason = "usage"; }, false},
      {"settings with elapsed time", settingsLoadFailure, [](Fields& f) { f.elapsedMS = 3; },
       false},
      {"settings without source", settingsLoadFailure, [](Fields& f) { f.source.reset(); }, false},
      {"settings from onboarding", settingsLoadFailure, [](Fields& f) { f.source = "onboarding"; },
       false},

      // Environment.
      {"environment without app build", environmentSnapshot, [](Fields& f) { f.appBuild.reset(); },
       false},
      {"environment with voice tool melra", environmentSnapshot,
       [](Fields& f) { f.voiceTool = "melra"; }, false},
      {"environment without device kind", environmentSnapshot,
       [](Fields& f) { f.audioDeviceKind.reset(); }, false},
      {"environment with a source", environmentSnapshot, [](Fields& f) { f.source = "app"; },
       false},
      {"environment with a count", environmentSnapshot, [](Fields& f) { f.count = 1; }, false},
      {"environment of another reason", environmentSnapshot,
       [](Fields& f) { f.reason = "app_resume"; }, false},

      // Permissions.
      {"permission for the camera", permissionGranted, [](Fields& f) { f.action = "camera"; },
       false},
      {"permission with retryable", permissionGranted, [](Fields& f) { f.retryable = true; },
       false},

      // Remote connections.
      {"remote of the chromecast family", remoteConnected,
       [](Fields& f) { f.remoteModelFamily = "chromecast"; }, false},
      {"remote of an unknown family", remoteConnected,
       [](Fields& f) { f.remoteModelFamily = "unknown"; }, false},
      {"remote reconnecting", remoteConnected,
       [](Fields& f) {
         f.phase = "started";
         f.result = "pending";
         f.reason = "reconnecting";
       },
       true},
      {"remote with context", remoteConnected, [](Fields& f) { f.appVersion = "1.0"; }, false},

      // Audio.
      {"audio with a voice tool", audioReady, [](Fields& f) { f.voiceTool = "doubao"; }, false},
      {"audio without device kind", audioReady, [](Fields& f) { f.audioDeviceKind.reset(); },
       false},
      {"audio device kind outside the set", audioReady,
       [](Fields& f) { f.audioDeviceKind = "speakers"; }, false},

      // Voice sessions: the voice-source rule.
      {"voice bluetooth unknown family", voiceSessionPassed,
       [](Fields& f) { f.remoteModelFamily = "unknown"; }, false},
      {"voice bluetooth apple remote", voiceSessionPassed,
       [](Fields& f) { f.remoteModelFamily = "apple_remote"; }, true},
      {"voice bluetooth without family", voiceSessionPassed,
       [](Fields& f) { f.remoteModelFamily.reset(); }, false},
      {"voice chromecast", voiceSessionPassed,
       [](Fields& f) {
         f.source = "chromecast";
         f.remoteModelFamily = "chromecast";
       },
       true},
      {"voice web with a family", voiceSessionPassed, [](Fields& f) { f.source = "web"; }, false},
      {"voice web without family, any counts", voiceSessionPassed,
       [](Fields& f) {
         f.source = "web";
         f.remoteModelFamily.reset();
         f.count = 3;
         f.pendingSamples = 10'000'000'000;
         f.retryable = true;
       },
       true},
      {"voice from the app", voiceSessionPassed,
       [](Fields& f) {
         f.source = "app";
         f.remoteModelFamily.reset();
       },
       false},
      {"voice without voice tool", voiceSessionPassed, [](Fields& f) { f.voiceTool.reset(); },
       false},
      {"voice rejected busy", voiceSessionPassed,
       [](Fields& f) {
         f.phase = "rejected";
         f.result = "busy";
         f.reason = "another_session_active";
       },
       true},
      {"voice cancelled link unavailable", voiceSessionPassed,
       [](Fields& f) { f.reason = "cancelled.link_unavailable"; }, true},
      {"voice reason of another result", voiceSessionPassed,
       [](Fields& f) { f.reason = "duplicate_start"; }, false},
      {"voice with context", voiceSessionPassed, [](Fields& f) { f.osMajor = "6"; }, false},

      // Onboarding.
      {"onboarding from bluetooth", onboardingPassed, [](Fields& f) { f.source = "bluetooth"; },
       false},
      {"onboarding failed manual input", onboardingPassed,
       [](Fields& f) {
         f.result = "failed";
         f.reason = "manual_input";
       },
       true},
      {"onboarding with a family", onboardingPassed,
       [](Fields& f) { f.remoteModelFamily = "xiaomi"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fields fields = c.base();
    c.change(fields);
    const auto built = PublicDiagnosticEvent::create(fields);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->isApprovedForStorage(), c.approved);
  }
}

}  // namespace
}  // namespace kestrune
