#pragma once

// What the voice-test page shows, decided without Qt: how to use the voice key, what the
// current attempt has reached (its sentence, its symbol and whether a voice failure offers a
// retry and the report's copy), the audio-output row, and the voice tool's confirmation card
// (its title, the tool's run state, the labels of the three confirmations, the bridged-gesture
// hint and the hint after a tool that committed nothing). Texts that take arguments come as
// localised messages whose arguments are already texts, resolved where they are shown. Pure
// functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "ViewKit/Color.h"

namespace kestrune {

class TextLookup;

// ---- The page ----

inline constexpr std::string_view kVoiceTestTitleKey = "onboarding.voice_test.title";
inline constexpr std::string_view kVoiceTestDetailKey = "onboarding.voice_test.detail";
inline constexpr std::string_view kVoiceTestPlaceholderKey = "onboarding.voice_test.placeholder";
inline constexpr std::string_view kVoiceTestWaitingVoiceKey = "onboarding.voice_test.waiting_voice";
inline constexpr std::string_view kVoiceTestInstructionSymbol = "mic.fill";

// How to use the voice key: without a plan, the text of the waiting key in every language;
// with one, the program's own sentence for the plan's gesture, in Chinese when the locale's
// identifier begins with "zh" (in any case).
std::string voiceGestureInstruction(std::optional<VoiceGestureMode> planGesture,
                                    std::string_view localeIdentifier, const TextLookup& texts);

// The failures a voice session can repair with a retry on the page: a missing component, a
// missing authorization, no samples and an undelivered voice.
bool isRetryableVoiceFailure(std::optional<FirstUseFailureReason> reason);

// What the status row reads.
struct OnboardingVoiceTestFacts {
  std::optional<FirstUseFailureReason> failureReason;
  bool selectedVoiceToolRuntimeReady = true;
  bool manualTranscriptInputObserved = false;
  bool transcriptionAppeared = false;
  bool voiceSessionStarted = false;
  bool voiceSamplesReceived = false;
  bool voiceSessionEnded = false;
};

// The status row: the sentence's key (the first rule that holds), the symbol at 24 and its
// colour, and the failure whose retry and copy buttons stand at the trailing end, if any.
struct OnboardingVoiceTestStatus {
  std::string textKey;
  std::string_view symbol;
  lumaro::viewkit::ColorSpec symbolColor;
  std::optional<FirstUseFailureReason> retryableFailure;

  friend bool operator==(const OnboardingVoiceTestStatus&,
                         const OnboardingVoiceTestStatus&) = default;
};
OnboardingVoiceTestStatus voiceTestStatus(const OnboardingVoiceTestFacts& facts);

inline constexpr std::string_view kVoiceTestRetryID = "voice-test.audio-retry";
inline constexpr std::string_view kVoiceTestCopySymbol = "doc.on.doc";

// ---- The audio-output row ----

inline constexpr std::string_view kAudioOutputRowSymbol = "speaker.wave.2.fill";
inline constexpr std::string_view kAudioOutputRowTitleKey =
    "onboarding.voice_test.configuration.lumaro_audio_output";

// The row's right-hand text: asks for a device while none is chosen, names the chosen one alone
// once the output is ready, else says that it is not ready yet.
using OnboardingText = std::variant<LocalizedMessage, std::string>;
OnboardingText lumaroAudioOutputConfigurationText(const std::optional<std::string>& deviceName,
                                                  bool audioReady);

// ---- The voice tool's confirmation card ----

inline constexpr std::string_view kToolConfigurationDetailKey =
    "onboarding.voice_test.configuration.detail";
inline constexpr std::string_view kGestureBridgedHintKey =
    "onboarding.voice_test.configuration.gesture_bridged_hint";
inline constexpr std::string_view kReopenVoiceToolKey = "onboarding.voice_tool.runtime.reopen";
inline constexpr std::string_view kReopenVoiceToolID = "voice-tool.reopen";
inline constexpr std::string_view kConfirmVoiceKeyID = "voice-test.confirm.voice-key";
inline constexpr std::string_view kConfirmGlobalVoiceID = "voice-test.confirm.global-voice";
inline constexpr std::string_view kConfirmMicrophoneID = "voice-test.confirm.microphone";

// The card's title, naming the tool.
LocalizedMessage toolConfigurationTitle(OnboardingVoiceTool tool, const TextLookup& texts);
// The tool's run state as the card tells it: nothing while it runs or has no run state of its
// own; not running; and for the applications (Typeless, Melra) an unknown or missing state.
std::optional<LocalizedMessage> selectedVoiceToolRuntimeStatusText(
    OnboardingVoiceTool tool, std::optional<OnboardingVoiceToolRuntimeState> state,
    const TextLookup& texts);
// The voice-key confirmation's label, for the gesture in effect.
LocalizedMessage voiceGestureConfirmationText(OnboardingVoiceTool tool, VoiceGestureMode gesture,
                                              const TextLookup& texts);
// Doubao alone has a global voice input to confirm.
bool showsGlobalVoiceConfirmation(OnboardingVoiceTool tool);
LocalizedMessage globalVoiceConfirmationText(OnboardingVoiceTool tool, const TextLookup& texts);
// The microphone confirmation's label: the tool and the chosen device (or the request for one).
LocalizedMessage microphoneConfirmationText(OnboardingVoiceTool tool,
                                            const std::optional<std::string>& deviceName,
                                            const TextLookup& texts);
// The hint under the voice-key confirmation: the plan drives the tool through the Fn-key tap.
bool showsGestureBridgedHint(bool hasPlan, bool planFnTapModeEnabled);
// After an attempt that ended because the tool committed no text: what to check, with the
// global voice input for Doubao only.
LocalizedMessage noCommitHintText(OnboardingVoiceTool tool,
                                  const std::optional<std::string>& deviceName,
                                  const TextLookup& texts);

}  // namespace kestrune
