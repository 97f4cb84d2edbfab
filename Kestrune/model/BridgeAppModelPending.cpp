// The members one role of the coordinator calls on another whose role has not landed yet. Each
// does nothing and answers a neutral value (false, none, unavailable); one that takes a
// completion calls it exactly once with that value. A role's own file takes its members over.

#include <utility>

#include "Foundation/SystemError.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings/AppSettings.h"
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

// ---- Buttons: interactions, gesture learning and the long recording ----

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
