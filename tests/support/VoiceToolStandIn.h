#pragma once

// A stand-in for the voice-input tool the application drives: it listens for its voice key on
// the simulated input session and, once the key is let go, types the phrase it "heard" at the
// caret of the focused field of the simulated desktop, as a tool does after it has transcribed
// what was said while the key was held. The typing runs on the main queue a moment after the
// key-up. Main queue only; the test owns it, and it outlives nothing it watches.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Foundation/Time.h"
#include "Platform/accessibility/Accessibility.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {
class SimAccessibility;
class SimInputSession;
}  // namespace lumaro::platform

namespace lumaro::test {

class VoiceToolStandIn {
 public:
  struct Setup {
    // The modifier key the tool listens to, and its device-independent flag.
    std::uint16_t keyCode = 61;  // right option
    std::uint64_t keyFlag = 0x80000;
    std::string phrase;
    // How long the tool takes to transcribe after the key-up.
    Duration transcriptionDelay = fromMilliseconds(400);
  };

  VoiceToolStandIn(MainQueue& mainQueue, platform::SimInputSession& session,
                   platform::SimAccessibility& accessibility, platform::AccessibilityElement field,
                   Setup setup);
  VoiceToolStandIn(const VoiceToolStandIn&) = delete;
  VoiceToolStandIn& operator=(const VoiceToolStandIn&) = delete;
  ~VoiceToolStandIn();

  // Runs on the posting thread as each key-up is posted, before the tool starts its typing (a
  // test looks at what has been played by then). Set it before the key goes up.
  void whenKeyUp(std::function<void()> observer);

  // Key-ups of the voice key seen so far, and phrases typed.
  std::size_t keyUps() const;
  std::size_t phrasesTyped() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::test
