#pragma once

// The stored vocabulary of the first-run onboarding: its steps, the user's choices (whether a
// remote is at hand, how the Mac is controlled, which remote or companion, which Siri Remote,
// which voice tool, how its voice key is driven and bound) and how far a tool's binding is
// proven. Each is stored and coded as its raw value; making one from text matches exactly and
// decoding other text fails. Beside them: the order the flow walks its steps, the phases that
// group them, the localisation keys formed from the choices, and the state words of a tool's
// installation and run state (not stored). Plain values and pure functions; any thread.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

// In declaration order; the flow walks them in another order, and stores controlMethod as
// remoteAvailability.
enum class OnboardingStep {
  welcome,
  voiceTool,
  remoteAvailability,
  controlMethod,
  permissions,
  remote,
  audio,
  voiceTest,
  controls,
  complete,
};

// The order the flow walks its steps. controlMethod is no step of it: it stands wherever
// remoteAvailability does.
inline constexpr std::array kVisibleOnboardingSteps{
    OnboardingStep::welcome,     OnboardingStep::remoteAvailability,
    OnboardingStep::permissions, OnboardingStep::remote,
    OnboardingStep::audio,       OnboardingStep::voiceTool,
    OnboardingStep::voiceTest,   OnboardingStep::controls,
    OnboardingStep::complete,
};

// The three groups of steps the progress header shows.
enum class OnboardingPhase { prepare, setup, tryIt };

// The step after this one in the walk; none after complete.
std::optional<OnboardingStep> next(OnboardingStep step);
// The step before this one in the walk; none before welcome.
std::optional<OnboardingStep> previous(OnboardingStep step);
// The position in the walk (from 0) in eighths: welcome 0, complete 1.
double progress(OnboardingStep step);
OnboardingPhase phase(OnboardingStep step);
// "onboarding.phase.<raw value>".
std::string localizationKey(OnboardingPhase phase);

enum class OnboardingRemoteAvailability { unselected, hasRemote, noRemote };

enum class OnboardingControlMethod { unselected, physicalRemote, iPhoneApp, webRemote };

// "onboarding.control_method.<raw value>.title" and ".detail".
std::string titleKey(OnboardingControlMethod method);
std::string detailKey(OnboardingControlMethod method);
// The companion methods: their audio output is configured only when a voice session needs it.
bool usesOnDemandAudioOutput(OnboardingControlMethod method);

enum class OnboardingControlSource {
  unselected,
  xiaomiRemote,
  siriRemote,
  chromecastRemote,
  appleCompanion,
  webRemote,
};

// "onboarding.control_source.<raw value>.title" and ".detail"; the Chromecast remote, whose
// voice key is always held, has its own hold detail.
std::string titleKey(OnboardingControlSource source);
std::string detailKey(OnboardingControlSource source);

enum class OnboardingAppleRemoteGeneration { generation6, generation7 };

// The voice-input tool that turns the audio into text.
enum class OnboardingVoiceTool { unselected, doubao, weixin, typeless, melra, other };

// "onboarding.voice_tool.<raw value>.title" and ".detail".
std::string titleKey(OnboardingVoiceTool tool);
std::string detailKey(OnboardingVoiceTool tool);

// Whether a tool is installed on this machine.
enum class OnboardingVoiceToolAvailability { available, notInstalled, unknown };

// Whether a tool is running; not applicable to tools without a run state of their own.
enum class OnboardingVoiceToolRuntimeState { running, notRunning, unknown, notApplicable };

// Whether a tool's documented default key is used or the user's current one is learned.
enum class OnboardingVoiceBindingPreference { documentedDefault, learnCurrent };

// Held for the whole utterance, or one press to start and the next to stop.
enum class VoiceGestureMode { hold, toggle };

// The voice gestures a source drives itself: the physical remotes only report their voice key
// held; the companions can also send a start and a stop. None for unselected.
std::set<VoiceGestureMode> supportedGestureModes(OnboardingControlSource source);

// Where a voice-tool binding came from.
enum class VoiceToolBindingSource {
  documentedDefault,
  userLearned,
  deepLinkConfigured,
  manuallyConfirmed,
};

// How far a binding is proven: proposed, or a voice test passed or failed with it.
enum class VoiceToolBindingValidationState { staged, verified, failed };

// How well a tool's documented defaults are confirmed.
enum class VoiceToolEvidenceState { verified, pending, stale, unknown };

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::OnboardingStep> {
  using S = kestrune::OnboardingStep;
  static constexpr std::array entries{
      std::pair{S::welcome, std::string_view("welcome")},
      std::pair{S::voiceTool, std::string_view("voiceTool")},
      std::pair{S::remoteAvailability, std::string_view("remoteAvailability")},
      std::pair{S::controlMethod, std::string_view("controlMethod")},
      std::pair{S::permissions, std::string_view("permissions")},
      std::pair{S::remote, std::string_view("remote")},
      std::pair{S::audio, std::string_view("audio")},
      std::pair{S::voiceTest, std::string_view("voiceTest")},
      std::pair{S::controls, std::string_view("controls")},
      std::pair{S::complete, std::string_view("complete")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingPhase> {
  using P = kestrune::OnboardingPhase;
  static constexpr std::array entries{
      std::pair{P::prepare, std::string_view("prepare")},
      std::pair{P::setup, std::string_view("setup")},
      std::pair{P::tryIt, std::string_view("try_it")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingRemoteAvailability> {
  using A = kestrune::OnboardingRemoteAvailability;
  static constexpr std::array entries{
      std::pair{A::unselected, std::string_view("unselected")},
      std::pair{A::hasRemote, std::string_view("has_remote")},
      std::pair{A::noRemote, std::string_view("no_remote")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingControlMethod> {
  using M = kestrune::OnboardingControlMethod;
  static constexpr std::array entries{
      std::pair{M::unselected, std::string_view("unselected")},
      std::pair{M::physicalRemote, std::string_view("physical_remote")},
      std::pair{M::iPhoneApp, std::string_view("iphone_app")},
      std::pair{M::webRemote, std::string_view("web_remote")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingControlSource> {
  using S = kestrune::OnboardingControlSource;
  static constexpr std::array entries{
      std::pair{S::unselected, std::string_view("unselected")},
      std::pair{S::xiaomiRemote, std::string_view("xiaomi_remote")},
      std::pair{S::siriRemote, std::string_view("siri_remote")},
      std::pair{S::chromecastRemote, std::string_view("chromecast_remote")},
      std::pair{S::appleCompanion, std::string_view("apple_companion")},
      std::pair{S::webRemote, std::string_view("web_remote")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingAppleRemoteGeneration> {
  using G = kestrune::OnboardingAppleRemoteGeneration;
  static constexpr std::array entries{
      std::pair{G::generation6, std::string_view("generation_6")},
      std::pair{G::generation7, std::string_view("generation_7")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingVoiceTool> {
  using T = kestrune::OnboardingVoiceTool;
  static constexpr std::array entries{
      std::pair{T::unselected, std::string_view("unselected")},
      std::pair{T::doubao, std::string_view("doubao")},
      std::pair{T::weixin, std::string_view("weixin")},
      std::pair{T::typeless, std::string_view("typeless")},
      std::pair{T::melra, std::string_view("melra")},
      std::pair{T::other, std::string_view("other")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingVoiceToolAvailability> {
  using A = kestrune::OnboardingVoiceToolAvailability;
  static constexpr std::array entries{
      std::pair{A::available, std::string_view("available")},
      std::pair{A::notInstalled, std::string_view("notInstalled")},
      std::pair{A::unknown, std::string_view("unknown")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingVoiceToolRuntimeState> {
  using R = kestrune::OnboardingVoiceToolRuntimeState;
  static constexpr std::array entries{
      std::pair{R::running, std::string_view("running")},
      std::pair{R::notRunning, std::string_view("not_running")},
      std::pair{R::unknown, std::string_view("unknown")},
      std::pair{R::notApplicable, std::string_view("not_applicable")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::OnboardingVoiceBindingPreference> {
  using P = kestrune::OnboardingVoiceBindingPreference;
  static constexpr std::array entries{
      std::pair{P::documentedDefault, std::string_view("documented_default")},
      std::pair{P::learnCurrent, std::string_view("learn_current")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::VoiceGestureMode> {
  using G = kestrune::VoiceGestureMode;
  static constexpr std::array entries{
      std::pair{G::hold, std::string_view("hold")},
      std::pair{G::toggle, std::string_view("toggle")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::VoiceToolBindingSource> {
  using S = kestrune::VoiceToolBindingSource;
  static constexpr std::array entries{
      std::pair{S::documentedDefault, std::string_view("documented_default")},
      std::pair{S::userLearned, std::string_view("user_learned")},
      std::pair{S::deepLinkConfigured, std::string_view("deeplink_configured")},
      std::pair{S::manuallyConfirmed, std::string_view("manually_confirmed")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::VoiceToolBindingValidationState> {
  using V = kestrune::VoiceToolBindingValidationState;
  static constexpr std::array entries{
      std::pair{V::staged, std::string_view("staged")},
      std::pair{V::verified, std::string_view("verified")},
      std::pair{V::failed, std::string_view("failed")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::VoiceToolEvidenceState> {
  using E = kestrune::VoiceToolEvidenceState;
  static constexpr std::array entries{
      std::pair{E::verified, std::string_view("verified")},
      std::pair{E::pending, std::string_view("pending")},
      std::pair{E::stale, std::string_view("stale")},
      std::pair{E::unknown, std::string_view("unknown")},
  };
};
