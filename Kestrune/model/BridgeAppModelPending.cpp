// The members one role of the coordinator calls on another whose role has not landed yet. Each
// does nothing and answers a neutral value (false, none, unavailable); one that takes a
// completion calls it exactly once with that value. A role's own file takes its members over.

#include <utility>

#include "Foundation/SystemError.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "LumaroMacRemoteCore/RemoteButton.h"

namespace kestrune {

using lumaro_mac_remote_core::RemoteVoiceStartResult;

// ---- Companion voice road and connections ----

void BridgeAppModel::runPhoneApprovalDialog(std::string, std::string, std::optional<std::string>,
                                            std::uint64_t, std::function<void(bool)> completion) {
  completion(false);
}
void BridgeAppModel::runWebApprovalDialog(std::string, std::string,
                                          std::function<void(bool)> completion) {
  completion(false);
}

// ---- HID settings and permissions ----

void BridgeAppModel::requestNextHIDPermissionIfNeeded(bool, bool) {}
void BridgeAppModel::requestAccessibilityPermission() {}
bool BridgeAppModel::applyVoiceFunctionMapping(bool) {
  return false;
}
void BridgeAppModel::scheduleHIDMappingRecoveryIfNeeded(bool, bool) {}
void BridgeAppModel::completeHIDMappingRecoveryIfNeeded() {}
void BridgeAppModel::startHIDMonitors(bool) {}
void BridgeAppModel::setVoiceKeyMode(VoiceKeyMode) {}
void BridgeAppModel::setVoiceFnTapModeEnabled(bool) {}
void BridgeAppModel::enableSiriRemoteForOnboarding() {}

// ---- Buttons: interactions, gesture learning and the long recording ----

// Until the button road lands, a selection is the settings store's alone.
void BridgeAppModel::selectRemoteProfile(const lumaro::Uuid& profileID) {
  settings().selectRemoteProfile(profileID);
}
void BridgeAppModel::cancelButtonGestureLearning(std::string_view) {}
bool BridgeAppModel::handleButtonGestureLearning(RemoteButtonPhase, RemoteButton,
                                                 const std::optional<lumaro::Uuid>&,
                                                 std::optional<std::int64_t>) {
  return false;
}
bool BridgeAppModel::performMobileConfiguredAction(RemoteButton, ButtonTrigger, UsageEventSource,
                                                   std::string_view) {
  return false;
}
bool BridgeAppModel::processMobileGestureCommands(
    const std::vector<RemoteButtonGestureRecognizer::Command>&, UsageEventSource,
    std::string_view) {
  return false;
}
void BridgeAppModel::cancelLongRecordingTimers() {}
void BridgeAppModel::scheduleHIDMonitorRebuildAfterDiscoveryAdoption() {}
bool BridgeAppModel::toggleLongRecording() {
  return false;
}
void BridgeAppModel::cancelPendingCommonPhraseButtonActions() {}
void BridgeAppModel::scheduleLongRecordingCloseTimeout(std::uint64_t) {}
void BridgeAppModel::finishAppleRemoteAppSwitcher(std::string_view, bool) {}

// ---- Transcripts, recordings and diagnostics ----

void BridgeAppModel::audioPlayerDidFinishPlaying(RecordingPlayer&, bool) {}
void BridgeAppModel::recordVoiceSessionCompletion(std::string, std::string,
                                                  std::optional<std::string>,
                                                  std::optional<lumaro::Date>, std::int64_t,
                                                  std::int64_t, std::string) {}

}  // namespace kestrune
