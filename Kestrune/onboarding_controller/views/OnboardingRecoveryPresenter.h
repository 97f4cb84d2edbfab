#pragma once

// What a recovery card shows for a failure reason, decided without Qt: the keys of its title,
// detail and action, the identifier of its action button, and its fixed look. Every key is
// formed from the reason's raw value; the detail of a missing remote follows the control source,
// the three details of a voice session that did not start, brought no sound or did not end
// take one text argument that follows the voice gesture, and a missing output choice asks for
// one while devices are listed. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

class LocalizationStore;

// The card's look: the wrench on an orange circle, an orange-tinted surface, and the copy
// button of the diagnostic report beside the reason's own button.
struct OnboardingRecoveryCard {
  static constexpr std::string_view icon = "wrench.and.screwdriver.fill";
  static constexpr double iconSize = 18;
  static constexpr double iconCircle = 34;
  static constexpr double iconCircleOpacity = 0.12;
  static constexpr double fillOpacity = 0.07;
  static constexpr double strokeOpacity = 0.25;
  static constexpr double cornerRadius = 12;
  static constexpr double padding = 14;
  static constexpr std::string_view copyID = "diagnostics.copy";
  static constexpr std::string_view copyTitleKey = "onboarding.diagnostics.copy";
};

// "onboarding.recovery.<raw>.title" and "onboarding.recovery.<raw>.action".
std::string recoveryTitleKey(FirstUseFailureReason reason);
std::string recoveryActionKey(FirstUseFailureReason reason);
// The action button's identifier, "recovery.<raw>".
std::string recoveryActionID(FirstUseFailureReason reason);
// "onboarding.recovery.<raw>.detail", except for a missing remote, whose detail names what to
// do with the stored control source.
std::string recoveryDetailKey(FirstUseFailureReason reason, OnboardingControlSource source);

// A detail as it is looked up: its key, and the key of the text put into it, if any.
struct OnboardingRecoveryDetail {
  std::string key;
  std::optional<std::string> argumentKey;

  friend bool operator==(const OnboardingRecoveryDetail&,
                         const OnboardingRecoveryDetail&) = default;
};
// The detail of `reason`; `gesture` is the voice gesture in effect, which the three voice
// details name.
OnboardingRecoveryDetail recoveryDetail(FirstUseFailureReason reason,
                                        OnboardingControlSource source, VoiceGestureMode gesture);
// The detail's text in the store's language and locale.
std::string recoveryDetailText(const OnboardingRecoveryDetail& detail,
                               const LocalizationStore& texts);

// The title and detail a card of `reason` shows.
struct OnboardingRecoveryTexts {
  std::string titleKey;
  OnboardingRecoveryDetail detail;

  friend bool operator==(const OnboardingRecoveryTexts&, const OnboardingRecoveryTexts&) = default;
};
// The reason's title and its detail as recoveryDetail() gives it, except that no output device
// chosen while `audioDeviceListed` (a device that can carry the voice is listed) asks for a
// choice among them ("onboarding.recovery.audio.no_output_device.choose_title" and
// ".choose_detail"): the reason's own texts advise installing the driver, which is for an
// empty list.
OnboardingRecoveryTexts recoveryTexts(FirstUseFailureReason reason, OnboardingControlSource source,
                                      VoiceGestureMode gesture, bool audioDeviceListed);

}  // namespace kestrune
