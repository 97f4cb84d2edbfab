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

  // Waits at most 0.5 s on the queue's monotonic clock, running the main queue in 0.02 s slices
  // and testing the condition and the reader between slices.
  static bool waitForActivation(lumaro::MainQueue& mainQueue, const std::string& target,
                                const SourceReader& reader,
                                const ContinueCondition& shouldContinue);

  // `voiceTool` reads the voice tool the user chose. The switcher's sources make the tool's
  // input method current (never enabling it) and put the previous one back; `events` carries the
  // Fn monitor; an explicit session waits on `mainQueue` as waitForActivation says; `clock`
  // stamps the diagnostic Fn times. The sources, `events`, `mainQueue` and `clock` outlive the
  // monitor. Lines go to lumaro::writeLog.
  PreferredInputSourceMonitor(std::function<OnboardingVoiceTool()> voiceTool,
                              OnboardingInputSourceSwitcher switcher,
                              lumaro::platform::GlobalEventMonitor& events,
                              lumaro::MainQueue& mainQueue, const lumaro::Clock& clock);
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

  std::function<OnboardingVoiceTool()> voiceTool_;
  OnboardingInputSourceSwitcher switcher_;
  lumaro::platform::GlobalEventMonitor& events_;
  lumaro::MainQueue& mainQueue_;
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
