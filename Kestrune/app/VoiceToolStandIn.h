#pragma once

// A stand-in for the voice-input tool the application drives, for the simulated desktop: it
// listens for its voice key on the simulated input session and, once the key is let go, types its
// phrase at the caret of the focused field, as a tool does after it has transcribed what was said
// while the key was held. Told what the virtual device plays, it listens as a tool does: it types
// only when the audio played between the key's down and up, trimmed of silence, lasts as long as
// the voice it stands in for (within 0.1 s). The typing runs on the main queue a moment after the
// key-up. Main queue only; its owner (a scripted run, a test) keeps it no longer than what it
// watches.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Platform/accessibility/Accessibility.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class SimAccessibility;
class SimInputSession;
}  // namespace lumaro::platform

namespace kestrune {

class VoiceToolStandIn {
 public:
  struct Setup {
    // The modifier key the tool listens to, and its device-independent flag.
    std::uint16_t keyCode = 61;  // right option
    std::uint64_t keyFlag = 0x80000;
    std::string phrase;
    // How long the tool takes to transcribe after the key-up.
    lumaro::Duration transcriptionDelay = lumaro::fromMilliseconds(400);
    // What the virtual device has played so far (any thread), and the length of the voice,
    // trimmed of silence, the phrase stands for; without them every key-up is heard.
    std::function<std::vector<float>()> played = {};
    std::optional<lumaro::Duration> voiceLength = {};
  };

  // How far the audio heard may be from the voice's length, and the level below which a sample
  // is silence (1 % of full scale).
  static constexpr lumaro::Duration kLengthTolerance = lumaro::fromMilliseconds(100);
  static constexpr float kSilence = 0.01F;

  // The length of the audio, 16 kHz samples, from its first to its last sample above kSilence.
  static lumaro::Duration trimmedLength(std::span<const float> samples);

  VoiceToolStandIn(lumaro::MainQueue& mainQueue, lumaro::platform::SimInputSession& session,
                   lumaro::platform::SimAccessibility& accessibility,
                   lumaro::platform::AccessibilityElement field, Setup setup);
  VoiceToolStandIn(const VoiceToolStandIn&) = delete;
  VoiceToolStandIn& operator=(const VoiceToolStandIn&) = delete;
  ~VoiceToolStandIn();

  // Runs on the posting thread as each key-up is posted, before the tool starts its typing (a
  // test looks at what has been played by then). Set it before the key goes up.
  void whenKeyUp(std::function<void()> observer);

  // Key-ups of the voice key seen so far, phrases typed, and key-ups after which the tool heard
  // too little or too much to type.
  std::size_t keyUps() const;
  std::size_t phrasesTyped() const;
  std::size_t keyUpsNotHeard() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kestrune
