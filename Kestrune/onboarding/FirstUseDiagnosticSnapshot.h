#pragma once

// The first-use diagnostic report a user copies from the onboarding window and sends to
// support: a snapshot of the flow, the voice test, the build and the system, rendered as fixed
// key=value lines and the newest first-use events. The report carries no free text of its own
// (no transcript, device name, identifier or path): devices appear as kinds, the interface
// language as a sanitised token and build values only in their expected forms. Made, rendered
// and dropped at once on the main thread; a plain value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {
struct ProcessEnvironment;
class BundleInformation;
}  // namespace lumaro::platform

namespace kestrune {

// What the report tells of the process and the system it runs on. The composition root reads
// them once; nothing here reads the system itself.
struct FirstUseSystemFacts {
  std::int64_t processId = 0;
  // The system's version as major.minor.patch, and the kernel's release text; empty when
  // unknown.
  std::string systemVersion;
  std::string kernelRelease;
  // The architecture the program was built for, and the machine's.
  std::string processArchitecture = "unknown";
  std::string hardwareArchitecture = "unknown";
  std::optional<std::string> bundleIdentifier;
  // The bundle's information dictionary, for the build identity fields.
  lumaro::platform::PropertyListDictionary bundleInfo;

  static FirstUseSystemFacts make(const lumaro::platform::ProcessEnvironment& process,
                                  const lumaro::platform::BundleInformation& bundle);
};

struct FirstUseDiagnosticSnapshot {
  // The bundle's short version and build, "unknown" when absent; printed as given.
  std::string appVersion = "unknown";
  std::string appBuild = "unknown";
  std::int64_t systemMajorVersion = 0;
  // The build's processor architecture; printed as given.
  std::string architecture = "unknown";
  OnboardingVoiceTool voiceTool = OnboardingVoiceTool::unselected;
  VoiceKeyMode voiceKeyMode = VoiceKeyMode::function;
  bool voiceFnTapModeEnabled = false;
  FirstUseDiagnosticContext context;
  // The current or last voice-test attempt, its delivery record refreshed with a new reading of
  // the output.
  FirstUseVoiceAttemptDiagnostic voiceAttempt;
  // The coordinator's status texts, printed as given: their builder passes texts made of keys
  // and tokens, never of device names.
  std::string bluetoothStatus;
  std::string buttonStatus;
  std::string audioStatus;
  // The stored first-use events, oldest first.
  std::vector<FirstUseEvent> events;
  // The interface language's identifier.
  std::string appLanguage;
  // The control source setting (which may differ from the context's).
  OnboardingControlSource controlSource = OnboardingControlSource::unselected;
  SiriRemoteComponentDiagnosticState siriRemoteComponent;
  std::optional<VoiceToolUserBinding> voiceBinding;
  lumaro::Date generatedAt;
  FirstUseSystemFacts system;

  // The report: 120 key=value lines in a fixed order joined by line feeds (none at the end),
  // then the newest 20 events, oldest of them first. Every absent value has its placeholder
  // ("unknown", "unresolved", "unavailable" or "none").
  std::string redactedText() const;

  // The binding's key is the voice key setting, and the Fn-tap setting is what the pairing plan
  // of the binding on the control source asks for. False without a binding or a plan.
  bool voiceKeyPolicyCompliant() const;

  // "source_revision=<r> build_channel=<c> source_dirty=<d> private_platform_version=<v>": each
  // value only in its expected form (a 40-digit lower-case hex commit, one of the known
  // channels, a Boolean, three dot-separated numbers of at most 32 characters), else "unknown".
  // No accepted value holds a space.
  static std::string buildIdentityFields(const lumaro::platform::PropertyListDictionary& info);

  // The letters, marks and numbers of any script and "-", "." and "_" of the text, in order;
  // the rest is dropped. "unknown" when nothing is left.
  static std::string stableToken(std::string_view text);
};

}  // namespace kestrune
