#pragma once

// Keeps a voice tool's input method current for the length of a voice session and puts the
// user's previous input source back afterwards, unless the user chose another source meanwhile.
// Two owners can hold the switch at once: the Fn key while it is down, and a remote's voice
// session whose voice key is another modifier; the source is restored when the last one lets go.
// Tools that are not input methods are left alone. One per application, owned by the
// coordinator. Main queue only; an explicit session waits for its input method by running the
// main queue, so every member may be entered again from inside that wait.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/LifetimeToken.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/voice_input_sources/ManagedInputSourceSession.h"
#include "Platform/events/GlobalEventMonitor.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class PreferredInputSourceMonitor final {
 public:
  using Owner = ManagedInputSourceSession::Owner;
  using SwitchResult = OnboardingInputSourceSwitchResult;
  // Reads the current keyboard input source's identifier; none when it cannot be read.
  using SourceReader = std::function<std::optional<std::string>()>;
  // Whether waiting for an activation may go on; an empty condition always holds.
  using ContinueCondition = std::function<bool()>;

  // Everything the monitor does to the world, fixed at construction.
  struct Operations {
    // The voice tool the user chose.
    std::function<OnboardingVoiceTool()> voiceTool;
    // Makes the tool's input method current, never enabling it.
    std::function<SwitchResult(OnboardingVoiceTool)> prepareInputSource;
    SourceReader currentInputSourceID;
    // Makes the enabled source with this identifier current again.
    std::function<SwitchResult(const std::string& identifier)> restoreInputSource;
    // Waits, within a bound and while the condition holds, until the reader gives the target;
    // true when it does and the condition still holds.
    std::function<bool(const std::string& target, const SourceReader& reader,
                       const ContinueCondition& shouldContinue)>
        waitForInputSourceActivation;
    // Installs the Fn monitor; its handler gets whether Fn is down. None when refused.
    std::function<std::optional<lumaro::platform::EventMonitorToken>(
        std::function<void(bool functionKeyDown)> handler)>
        installMonitor;
    std::function<void(lumaro::platform::EventMonitorToken)> removeMonitor;
    lumaro::LineLogger logger;
  };

  // The application's operations: the switcher's input sources, the waiting described at
  // waitForActivation on `mainQueue`, a global modifier-flags monitor of `events`, and
  // `logger`. The switcher's sources, `events` and `mainQueue` must outlive the monitor.
  static Operations systemOperations(std::function<OnboardingVoiceTool()> voiceTool,
                                     OnboardingInputSourceSwitcher switcher,
                                     lumaro::platform::GlobalEventMonitor& events,
                                     lumaro::MainQueue& mainQueue, lumaro::LineLogger logger);

  // Waits at most 0.5 s on the queue's monotonic clock, running the main queue in 0.02 s slices
  // and testing the condition and the reader between slices.
  static bool waitForActivation(lumaro::MainQueue& mainQueue, const std::string& target,
                                const SourceReader& reader,
                                const ContinueCondition& shouldContinue);

  // `clock` stamps the diagnostic Fn times and must outlive the monitor.
  PreferredInputSourceMonitor(Operations operations, const lumaro::Clock& clock);
  PreferredInputSourceMonitor(const PreferredInputSourceMonitor&) = delete;
  PreferredInputSourceMonitor& operator=(const PreferredInputSourceMonitor&) = delete;
  // Stops as stop(false) does: every owner lets go and the monitor is removed.
  ~PreferredInputSourceMonitor();

  // Installs the Fn monitor unless one is installed; a refused one is tried again next time.
  void start();
  // Lets the Fn owner go (and, unless preserving, the explicit one too) and removes the monitor.
  void stop(bool preservingExplicitVoiceSession);
  // The Fn monitor's handler; a report of an unchanged state does nothing.
  void handleFunctionKeyPressed(bool pressed);

  // Opens or joins the managed session for `owner`. False when the tool's input source was not
  // made current; the caller must then not go on with its voice key. An explicit owner waits for
  // its input method while `activationShouldContinue` holds.
  bool beginVoiceSession(std::string_view reason, Owner owner,
                         const ContinueCondition& activationShouldContinue);
  // The coordinator's explicit begin: marks the activation pending, begins for the explicit owner
  // with the reason "voice_session_start", waiting while the mark stays, and clears the mark.
  bool beginVoiceSession();
  // Lets `owner` go (every owner when none) and restores the previous source when none is left.
  void finishManagedInputSourceSession(std::string_view reason, std::optional<Owner> owner);

  bool functionKeyIsPressed() const { return functionKeyIsPressed_; }
  // Set by the coordinator while it waits for an explicit session's activation; clearing it
  // cancels the wait.
  bool explicitVoiceSessionActivationPending() const {
    return explicitVoiceSessionActivationPending_;
  }
  void setExplicitVoiceSessionActivationPending(bool pending) {
    explicitVoiceSessionActivationPending_ = pending;
  }
  const std::optional<ManagedInputSourceSession>& managedInputSourceSession() const {
    return managedInputSourceSession_;
  }
  std::optional<lumaro::MonotonicTime> lastFunctionKeyDownAtForDiagnostics() const {
    return lastFunctionKeyDownAt_;
  }
  std::optional<lumaro::MonotonicTime> lastFunctionKeyUpAtForDiagnostics() const {
    return lastFunctionKeyUpAt_;
  }

 private:
  // With a session: the owner joins it, is rejected, or activates it again.
  bool joinSession(OnboardingVoiceTool tool, const std::string& target, Owner owner,
                   const ContinueCondition& activationShouldContinue);
  // Without a session: switch to the tool's input source and open one.
  bool openSession(OnboardingVoiceTool tool, const std::string& target, Owner owner,
                   const ContinueCondition& activationShouldContinue);
  bool completeExplicitActivation(const std::string& target,
                                  const ContinueCondition& activationShouldContinue,
                                  OnboardingVoiceTool selectedVoiceTool);
  void reject(std::string_view reason);
  void log(std::string line) const;

  Operations operations_;
  const lumaro::Clock& clock_;
  std::optional<lumaro::platform::EventMonitorToken> monitor_;
  bool functionKeyIsPressed_ = false;
  std::optional<lumaro::MonotonicTime> lastFunctionKeyDownAt_;
  std::optional<lumaro::MonotonicTime> lastFunctionKeyUpAt_;
  bool explicitVoiceSessionActivationPending_ = false;
  std::optional<ManagedInputSourceSession> managedInputSourceSession_;
  // The Fn handler and the explicit wait watch it: the monitor may be released while the main
  // queue runs inside its own wait.
  lumaro::LifetimeToken lifetime_;
};

}  // namespace kestrune
