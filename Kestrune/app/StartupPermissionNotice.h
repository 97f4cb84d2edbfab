#pragma once

// The startup permission notice: after a launch with onboarding complete, which of the
// permissions the configuration needs are missing and whether the HCI helper the Chromecast
// remote's button channel needs is installed; the one alert that lists them; and what each of
// its buttons does. Pure; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"
#include "Platform/alerts/Alerts.h"

namespace kestrune {

struct StartupPermissionNoticePlan {
  enum class Issue { inputMonitoring, accessibility, bluetooth, compatibilitySetup };

  // The page that describes installing the HCI helper.
  static constexpr std::string_view setupGuideURL = "https://lumaro.app/help/hci-helper-setup";

  std::vector<Issue> issues;

  // Every issue is the helper's setup.
  bool isSetupOnly() const;
  // The alert (shown with the warning look): title, one line per issue and the next steps, then its
  // buttons (authorize or set up, later, and set up when the helper and a permission are both
  // missing).
  lumaro::platform::AlertContent makeAlert(
      const std::function<std::string(std::string_view)>& localize) const;

  friend bool operator==(const StartupPermissionNoticePlan&,
                         const StartupPermissionNoticePlan&) = default;
};

// The one notice per run of the application.
struct StartupPermissionNoticeSession {
  bool presented = false;
};

// What the startup decisions read of the settings and the coordinator.
struct StartupPermissionInputs {
  std::int64_t onboardingCompletedVersion = 0;
  bool customMappingEnabled = false;
  bool voiceFnTapModeEnabled = false;
  VoiceKeyMode voiceKeyMode = VoiceKeyMode::function;
  bool chromecastEnabled = false;
  bool chromecastHCIButtonsEnabled = false;
  bool siriRemoteEnabled = false;
  OnboardingControlSource onboardingControlSource = OnboardingControlSource::unselected;
  std::vector<XiaomiRemoteModel> storedRemoteModels{};
  bool isPhoneRemoteConnectionEnabled = false;
  lumaro_mac_remote_core::WebRemoteSessionState webRemoteState{};
  // The build offers the HCI helper and its file is installed and executable.
  bool hasK4HCICandidate = false;
  bool helperInstalled = false;
};

// A software voice source (the Chromecast remote, a phone or web remote) is in use.
bool startupSoftwareVoiceRequired(const StartupPermissionInputs& inputs);
// A Bluetooth remote (Chromecast, Siri, Xiaomi or unknown) is in use.
bool startupBluetoothPermissionRequired(const StartupPermissionInputs& inputs);

// What is missing, in the order of detection; none when nothing is, or onboarding is
// incomplete, and the prompts' deferral may end.
std::optional<StartupPermissionNoticePlan> startupPermissionNoticePlan(
    const StartupPermissionInputs& inputs, const PermissionStatusProbe::Snapshot& snapshot);

// What the chosen button of the alert does.
struct StartupPermissionResponse {
  // The permission to ask for (the deferral ends first); none for the other answers.
  std::optional<StartupPermissionNoticePlan::Issue> authorize{};
  bool opensSetupGuide = false;
  friend bool operator==(const StartupPermissionResponse&,
                         const StartupPermissionResponse&) = default;
};

// `button`: the chosen button's index; none when the alert ended without an answer.
StartupPermissionResponse startupPermissionResponse(const StartupPermissionNoticePlan& plan,
                                                    std::optional<std::size_t> button);

}  // namespace kestrune
