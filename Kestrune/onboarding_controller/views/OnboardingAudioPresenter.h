#pragma once

// What the audio page and the voice test's gain card show, decided without Qt: one row per
// output device that can carry the voice (its identifier, name and selection colours), the card
// shown when none is installed, the selected-device card (its icon, texts and state), when the
// driver's installation guide is offered, and the gain card's fixed texts and identifiers. Texts
// that take arguments come as localised messages, resolved where they are shown. Pure functions;
// any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "ViewKit/Color.h"

namespace kestrune {

inline constexpr std::string_view kAudioPageTitleKey = "onboarding.audio.title";
inline constexpr std::string_view kAudioPageDetailKey = "onboarding.audio.detail";

// A device's row: a click target "audio.device.<uid>" showing the device's name as it stands, a
// check in the accent colour when it is the stored choice, else an empty circle.
struct OnboardingAudioDeviceRow {
  std::string id;
  std::string uid;
  std::string name;
  bool selected = false;
  std::string_view symbol;
  lumaro::viewkit::ColorSpec symbolColor;
  // The rounded rectangle behind the row and its one-point outline.
  lumaro::viewkit::ColorSpec fill;
  lumaro::viewkit::ColorSpec stroke;

  friend bool operator==(const OnboardingAudioDeviceRow&,
                         const OnboardingAudioDeviceRow&) = default;
};

// The rows of `devices` (the devices the page lists, in their order); a row is selected when its
// device carries exactly `selectedUID`.
std::vector<OnboardingAudioDeviceRow> audioDeviceRows(const std::vector<AudioDeviceInfo>& devices,
                                                      std::string_view selectedUID);

// The card that stands in place of the rows while no device can carry the voice: not complete,
// without a pending colour.
struct OnboardingNoAudioDeviceCard {
  std::string_view icon = "waveform.badge.magnifyingglass";
  std::string_view titleKey = "onboarding.audio.no_devices";
  std::string_view detailKey = "onboarding.audio.device_detail";
};

// What the selected-device card reads.
struct OnboardingAudioFacts {
  // The devices the page lists, in their order, and the stored choice.
  std::vector<AudioDeviceInfo> supportedDevices;
  std::string selectedUID;
  // The step is ready (the controller's onboardingAudioReady), and the output plays now.
  bool audioReady = false;
  bool isAudioOutputReady = false;
  OnboardingControlMethod method = OnboardingControlMethod::unselected;
  OnboardingControlSource source = OnboardingControlSource::unselected;
  // What the output reports about itself.
  LocalizedMessage audioStatus;
};

// The selected-device card: the check mark once the step is ready (then complete, green), else
// the speaker in the accent colour. The title names the chosen device or asks for one; the
// detail asks for a choice, says the output starts when a voice session needs it, or gives the
// output's own status.
struct OnboardingSelectedDeviceCard {
  std::string_view icon;
  LocalizedMessage title;
  LocalizedMessage detail;
  bool isComplete = false;

  friend bool operator==(const OnboardingSelectedDeviceCard&,
                         const OnboardingSelectedDeviceCard&) = default;
};
OnboardingSelectedDeviceCard selectedAudioDeviceCard(const OnboardingAudioFacts& facts);

// The driver's installation guide is offered while the diagnostics blame the output device (none
// is chosen, or the chosen one is gone) and no device that can carry the voice is listed: with
// one listed, the user chooses it instead.
bool showsAudioInstallGuide(std::optional<FirstUseFailureReason> reason, bool deviceListed);
inline constexpr std::string_view kAudioInstallGuideID = "audio.install-guide";
inline constexpr std::string_view kAudioInstallGuideTitleKey =
    "audio.compatibility.open_install_guide";

// The voice test's gain card: the output level slider with a title and an explanation.
struct OnboardingGainCard {
  static constexpr std::string_view titleKey = "onboarding.voice_test.volume.title";
  static constexpr std::string_view detailKey = "onboarding.voice_test.volume.detail";
  static constexpr std::string_view icon = "waveform.path.ecg";
  static constexpr std::string_view sliderIdentifier = "onboarding.voice-test.gain";
  // With a probe, this action sets the level to probeLevel through the coordinator.
  static constexpr std::string_view probeActionID = "voice-test.volume.set-400";
  static constexpr double probeLevel = 400;
};

}  // namespace kestrune
