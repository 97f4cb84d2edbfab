// The controller's construction with the defaults the window opens with, and the one way its
// state changes.

#include <system_error>
#include <utility>

#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

bool fixedPathExists(const std::optional<std::filesystem::path>& root, std::string_view path) {
  if (!root) {
    return false;
  }
  std::error_code error;
  return std::filesystem::exists(*root / std::filesystem::path(path).relative_path(), error);
}

}  // namespace

OnboardingController::OnboardingController(Dependencies dependencies, Options options)
    : dependencies_(std::move(dependencies)),
      options_(std::move(options)),
      scope_(dependencies_.mainQueue) {
  siriRemotePackageInstalled_ = options_.siriRemotePackageInstalled.value_or(
      fixedPathExists(dependencies_.systemRoot, kSiriRemoteComponentReceipt));
  AppSettings& settings = dependencies_.settings;
  state_.voiceToolAvailability = options_.voiceToolAvailabilityOverride
                                     ? *options_.voiceToolAvailabilityOverride
                                     : detectVoiceToolAvailability();
  state_.systemFunctionKeyUsage = currentSystemFunctionKeyUsage(dependencies_.defaults);
  state_.voiceKeyMigrationSource = settings.pendingOnboardingVoiceKeyMigration.get();
  state_.selectedInputMethodGuideStep = options_.selectedInputMethodGuideStep;
  state_.zoomedGuideImageResourceName = options_.zoomedGuideImageResourceName;
  state_.didConfirmPhoneAppInstalled = options_.didConfirmPhoneAppInstalled;
  state_.voiceTranscriptDeadlineToken = lumaro::platform::randomUuid(dependencies_.random);
  const OnboardingControlSource source = settings.onboardingControlSource.get();
  state_.showAlternativeControlSources = source == OnboardingControlSource::appleCompanion ||
                                         source == OnboardingControlSource::webRemote;
}

OnboardingController::~OnboardingController() {
  scope_.end();
}

void OnboardingController::update(const std::function<void(OnboardingControllerState&)>& change) {
  OnboardingControllerState changed = state_;
  change(changed);
  if (changed == state_) {
    return;
  }
  const bool zoomChanged =
      changed.zoomedGuideImageResourceName != state_.zoomedGuideImageResourceName;
  state_ = std::move(changed);
  if (zoomChanged && options_.interactionProbe) {
    options_.interactionProbe->recordState("guide.screenshot.zoom",
                                           state_.zoomedGuideImageResourceName);
  }
  stateChanged_.emit();
}

void OnboardingController::openAddress(const std::string& address) {
  if (options_.interactionProbe) {
    options_.interactionProbe->recordOpenedURL(address);
    return;
  }
  dependencies_.workspace.openURL(address);
}

}  // namespace kestrune
