#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"

namespace kestrune {

namespace {

std::string recoveryKey(FirstUseFailureReason reason, std::string_view suffix) {
  return "onboarding.recovery." + std::string(lumaro::toRaw(reason)) + "." + std::string(suffix);
}

}  // namespace

std::string recoveryTitleKey(FirstUseFailureReason reason) {
  return recoveryKey(reason, "title");
}

std::string recoveryActionKey(FirstUseFailureReason reason) {
  return recoveryKey(reason, "action");
}

std::string recoveryActionID(FirstUseFailureReason reason) {
  return "recovery." + std::string(lumaro::toRaw(reason));
}

std::string recoveryDetailKey(FirstUseFailureReason reason, OnboardingControlSource source) {
  if (reason != FirstUseFailureReason::remoteNotFound) {
    return recoveryKey(reason, "detail");
  }
  switch (source) {
    case OnboardingControlSource::unselected:
      return recoveryKey(reason, "detail");
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
    case OnboardingControlSource::chromecastRemote:
      return recoveryKey(reason, "physical_detail");
    case OnboardingControlSource::appleCompanion:
      return recoveryKey(reason, "apple_companion_detail");
    case OnboardingControlSource::webRemote:
      return recoveryKey(reason, "web_remote_detail");
  }
  return recoveryKey(reason, "detail");
}

OnboardingRecoveryDetail recoveryDetail(FirstUseFailureReason reason,
                                        OnboardingControlSource source, VoiceGestureMode gesture) {
  const std::string_view mode = lumaro::toRaw(gesture);
  switch (reason) {
    case FirstUseFailureReason::voiceSessionNotStarted:
    case FirstUseFailureReason::voiceNoSamples:
      return {recoveryKey(reason, "detail"),
              "onboarding.recovery.voice.gesture." + std::string(mode)};
    case FirstUseFailureReason::voiceSessionNotEnded:
      return {recoveryKey(reason, "detail"),
              "onboarding.recovery.voice.finish." + std::string(mode)};
    default:
      return {recoveryDetailKey(reason, source), std::nullopt};
  }
}

OnboardingRecoveryTexts recoveryTexts(FirstUseFailureReason reason, OnboardingControlSource source,
                                      VoiceGestureMode gesture, bool audioDeviceListed) {
  if (reason == FirstUseFailureReason::audioNoOutputDevice && audioDeviceListed) {
    return {recoveryKey(reason, "choose_title"), {recoveryKey(reason, "choose_detail"), {}}};
  }
  return {recoveryTitleKey(reason), recoveryDetail(reason, source, gesture)};
}

std::string recoveryDetailText(const OnboardingRecoveryDetail& detail,
                               const LocalizationStore& texts) {
  if (!detail.argumentKey) {
    return texts.text(detail.key);
  }
  return texts.formatted(detail.key, {texts.text(*detail.argumentKey)});
}

}  // namespace kestrune
