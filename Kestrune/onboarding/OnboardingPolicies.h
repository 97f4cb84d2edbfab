#pragma once

// The small decisions the onboarding window makes from the user's choices, shared with the
// first-use diagnostics: whether the remote choice is complete, whether the audio output must be
// ready before the voice test, which voice tools and audio devices to offer, and which picture
// of the remote to show; and the snapshot of facts the window observes. Static, pure and cheap
// (called on every redraw); any thread.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Platform/audio/DunsaloDevice.h"

namespace kestrune {

// What the onboarding window has observed of permissions, the remote, audio and the voice test.
struct OnboardingCapabilities {
  // The system leaves the Fn (globe) key free for the voice tool.
  bool systemFunctionKeyAvailable = false;
  bool bluetoothGranted = false;
  bool inputMonitoringGranted = false;
  bool accessibilityGranted = false;
  // The chosen control source is connected.
  bool remoteConnected = false;
  // At least one button of the chosen remote has been seen.
  bool remoteButtonObserved = false;
  bool audioReady = false;
  // The chosen output device is present.
  bool audioOutputSelected = false;
  bool voiceSessionStarted = false;
  bool voiceSamplesReceived = false;
  bool voiceSessionEnded = false;
  // Recognised text appeared in the test field.
  bool transcriptionAppeared = false;
  // The user typed into the test field by hand.
  bool manualTranscriptInputObserved = false;
  // Distinct remote buttons the user has tried.
  std::int64_t testedRemoteButtonCount = 0;

  friend bool operator==(const OnboardingCapabilities&, const OnboardingCapabilities&) = default;
};

namespace OnboardingFlowPolicy {

// A remote at hand goes with the physical remote; none with the iPhone app or the web remote;
// no answer with nothing.
bool isControlSelectionValid(OnboardingRemoteAvailability remoteAvailability,
                             OnboardingControlMethod controlMethod);

}  // namespace OnboardingFlowPolicy

namespace OnboardingAudioReadinessPolicy {

// The audio output is configured only when a voice session needs it, so the audio step does
// not wait for it: for the companion methods and for the Siri Remote.
bool usesOnDemandAudioOutput(OnboardingControlMethod controlMethod,
                             OnboardingControlSource controlSource);

}  // namespace OnboardingAudioReadinessPolicy

namespace OnboardingVoiceToolVisibilityPolicy {

// doubao, weixin, melra, typeless, other; the two that need installing only when the map holds
// them available.
std::vector<OnboardingVoiceTool> visibleTools(
    const std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>& availability);

}  // namespace OnboardingVoiceToolVisibilityPolicy

namespace OnboardingAudioSelectionPolicy {

// The application's own two-channel virtual device and the BlackHole two-channel driver.
inline constexpr std::array<std::string_view, 2> supportedUIDs{lumaro::platform::kDunsaloDeviceUID,
                                                               kBlackHoleDeviceUID};
inline constexpr std::array<std::string_view, 2> supportedNames{
    lumaro::platform::kDunsaloDeviceName, kBlackHoleDeviceName};

// The devices to offer as voice output, in the order given: those with a supported UID or a
// supported name (exact comparison), so a renamed device is still found by its UID.
std::vector<AudioDeviceInfo> supportedDevices(const std::vector<AudioDeviceInfo>& devices);

}  // namespace OnboardingAudioSelectionPolicy

// The picture of the remote the onboarding window shows.
struct OnboardingRemotePhotoKind {
  // A photo from the application's resources.
  struct ResourcePhoto {
    std::string name;
    friend bool operator==(const ResourcePhoto&, const ResourcePhoto&) = default;
  };
  struct SiriRemote {
    friend bool operator==(const SiriRemote&, const SiriRemote&) = default;
  };
  struct ChromecastRemote {
    friend bool operator==(const ChromecastRemote&, const ChromecastRemote&) = default;
  };
  // When no specific remote applies.
  struct GenericRemote {
    friend bool operator==(const GenericRemote&, const GenericRemote&) = default;
  };

  using Value = std::variant<ResourcePhoto, SiriRemote, ChromecastRemote, GenericRemote>;

  OnboardingRemotePhotoKind() = default;
  template <class Case>
  requires std::is_constructible_v<Value, Case> OnboardingRemotePhotoKind(Case kind)
      : value(std::move(kind)) {}

  // For a Xiaomi source, the catalogue photo of the selected RC001 or RC003 remote, else the
  // RC003 photo (also when a profile of another model is selected).
  static OnboardingRemotePhotoKind resolve(OnboardingControlSource source,
                                           std::optional<XiaomiRemoteModel> selectedModel);

  Value value = GenericRemote{};

  friend bool operator==(const OnboardingRemotePhotoKind&,
                         const OnboardingRemotePhotoKind&) = default;
};

}  // namespace kestrune
