#pragma once

// Whether the voice road takes a voice source's start, and how: a pure answer over what the start
// finds, apart from the handler that carries it out. The checks come in each source's fixed
// order; a start that must act before it can know (apply the HID settings, confirm the output,
// press the voice key) records what each such check found in the inputs and asks again, so that
// every refusal is decided here. Plain values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace kestrune {

enum class VoiceStartSource : std::uint8_t {
  // The Xiaomi remote's voice stream over Bluetooth.
  bluetooth,
  chromecast,
  // The phone, the watch or the web remote.
  companion,
  macMicrophone,
};

// In the order the sources check them.
enum class VoiceStartRefusalReason : std::uint8_t {
  macMicrophoneBusy,
  chromecastDisabled,
  deviceContextUnavailable,
  pendingStartBusy,
  anotherSessionActive,
  busy,
  voiceKeyNotNeutralized,
  audioOutputUnavailable,
  voiceKeyPressFailed,
};

std::string_view logToken(VoiceStartRefusalReason reason);

// What a start finds, read once when it begins.
struct VoiceStartInputs {
  VoiceStartSource source = VoiceStartSource::bluetooth;
  // The Mac microphone prepares, records or stops.
  bool macMicrophoneBusy = false;
  bool outputReady = false;
  // Some source has claimed the voice key.
  bool voiceKeyHeld = false;

  // The Bluetooth stream: whether the bridge names its device, whether a start waits for the
  // output (this device's or another's), and whose stream runs.
  bool deviceKnown = true;
  bool startPending = false;
  bool otherDeviceStartPending = false;
  bool sameDeviceActive = false;
  bool otherDeviceActive = false;
  // The remote's own Fn key is the voice key: nothing is pressed in software.
  bool hardwareVoiceKey = false;

  // The Chromecast remote.
  bool chromecastEnabled = true;
  bool chromecastActive = false;
  bool chromecastStopping = false;

  // The companion or Mac-microphone voice: one runs, it is this source's own and stops, and a
  // restart already waits for that stop. A requested start answers its caller later: it may
  // wait for that stop to drain and for the output; a direct one answers at once.
  bool companionVoiceActive = false;
  bool sameSourceStopping = false;
  bool restartPending = false;
  bool requested = false;

  // What the start's checks found once it acted; unset until made.
  std::optional<bool> voiceKeyNeutralized = std::nullopt;
  std::optional<bool> outputConfirmed = std::nullopt;
  std::optional<bool> voiceKeyPressed = std::nullopt;
};

// What a start does before its answer is carried out, in this order, whatever the answer.
struct VoiceStartPreparation {
  // The source's audio waits in the output pre-roll from now on.
  bool armsOutputWait = false;
  // Lets go of the voice key another session left held.
  bool releasesStaleVoiceKey = false;
  bool activatesRemoteProfile = false;
  bool reconcilesClosedDisplayInput = false;

  friend bool operator==(const VoiceStartPreparation&, const VoiceStartPreparation&) = default;
};

struct VoiceStartRefusal {
  VoiceStartRefusalReason reason;
  VoiceStartPreparation preparation = {};

  friend bool operator==(const VoiceStartRefusal&, const VoiceStartRefusal&) = default;
};

// A start of a source whose voice already runs, starts or stops.
struct VoiceStartDuplicate {
  enum class Action : std::uint8_t {
    // Nothing more is done.
    ignore,
    // The wait armed by this start is settled as a start of its own: the output is configured.
    settleArmedWait,
    // The stop that still drains is called off and the session continues.
    resumeStoppingSession,
    // The start runs once this source's stop has drained.
    restartAfterStop,
  };
  Action action;
  VoiceStartPreparation preparation = {};

  friend bool operator==(const VoiceStartDuplicate&, const VoiceStartDuplicate&) = default;
};

// How an accepted start runs, its checks in the order given here.
struct VoiceStartPlan {
  VoiceStartPreparation preparation = {};
  // The HID settings are applied again, then the remote's own voice key must map to nothing.
  bool reappliesHIDSettings = false;
  bool checksVoiceKeyNeutralized = false;
  // The output was ready: it is confirmed before the voice starts.
  bool confirmsOutput = false;
  // The output is configured first; the source's audio waits in a pre-roll of this many samples.
  bool waitsForOutput = false;
  std::size_t prerollSamples = 0;
  bool pressesVoiceKey = false;
  // The voice key is posted in software even where the remote's Fn key would do.
  bool forcesSoftwareVoiceKey = false;

  friend bool operator==(const VoiceStartPlan&, const VoiceStartPlan&) = default;
};

struct VoiceStartAcceptance {
  VoiceStartPlan plan;

  friend bool operator==(const VoiceStartAcceptance&, const VoiceStartAcceptance&) = default;
};

using VoiceStartDecision =
    std::variant<VoiceStartRefusal, VoiceStartDuplicate, VoiceStartAcceptance>;

// The output pre-roll of every source: two seconds of 16 kHz audio.
inline constexpr std::size_t kVoiceStartPrerollSamples = 32000;

VoiceStartDecision decideVoiceStart(const VoiceStartInputs& inputs);

// The refusal a decision carries, if it is one, and the preparation of any decision.
const VoiceStartRefusal* refusalOf(const VoiceStartDecision& decision);
const VoiceStartPreparation& preparationOf(const VoiceStartDecision& decision);

}  // namespace kestrune
