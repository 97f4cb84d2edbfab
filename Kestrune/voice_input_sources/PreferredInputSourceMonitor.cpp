#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

namespace {

using namespace std::chrono_literals;

constexpr lumaro::Duration kActivationWait = 500ms;
constexpr lumaro::Duration kActivationSlice = 20ms;

// An empty condition always holds.
bool holds(const PreferredInputSourceMonitor::ContinueCondition& condition) {
  return !condition || condition();
}

std::string raw(OnboardingVoiceTool tool) {
  return std::string(lumaro::toRaw(tool));
}

}  // namespace

bool PreferredInputSourceMonitor::waitForActivation(lumaro::MainQueue& mainQueue,
                                                    const std::string& target,
                                                    const SourceReader& reader,
                                                    const ContinueCondition& shouldContinue) {
  // Monotonic time, so that a change of the wall clock can neither stretch nor cut the wait.
  const lumaro::Clock& clock = mainQueue.clock();
  const lumaro::MonotonicTime deadline = clock.uptime() + kActivationWait;
  while (holds(shouldContinue) && reader() != target && clock.uptime() < deadline) {
    mainQueue.runUntil(clock.uptime() + kActivationSlice, [] { return false; });
  }
  return holds(shouldContinue) && reader() == target;
}

PreferredInputSourceMonitor::PreferredInputSourceMonitor(
    std::function<OnboardingVoiceTool()> voiceTool, OnboardingInputSourceSwitcher switcher,
    lumaro::platform::GlobalEventMonitor& events, lumaro::MainQueue& mainQueue,
    const lumaro::Clock& clock)
    : voiceTool_(std::move(voiceTool)),
      switcher_(std::move(switcher)),
      events_(events),
      mainQueue_(mainQueue),
      clock_(clock) {}

PreferredInputSourceMonitor::~PreferredInputSourceMonitor() {
  stop(false);
}

void PreferredInputSourceMonitor::start() {
  if (monitor_) {
    return;
  }
  // The monitor is removed when this one stops or goes: the handler needs no guard.
  monitor_ = events_.addModifierFlagsMonitor([this](std::uint64_t modifierFlags) {
    handleFunctionKeyPressed(ModifierFlags{modifierFlags}.contains(ModifierFlags::function));
  });
}

void PreferredInputSourceMonitor::stop(bool preservingExplicitVoiceSession) {
  if (preservingExplicitVoiceSession) {
    finishManagedInputSourceSession("monitor_stop", Owner::functionKey);
  } else {
    explicitVoiceSessionActivationPending_ = false;
    finishManagedInputSourceSession("monitor_stop", std::nullopt);
  }
  if (auto token = std::exchange(monitor_, std::nullopt)) {
    events_.removeMonitor(*token);
  }
  functionKeyIsPressed_ = false;
}

void PreferredInputSourceMonitor::handleFunctionKeyPressed(bool pressed) {
  if (pressed == functionKeyIsPressed_) {
    return;
  }
  functionKeyIsPressed_ = pressed;
  const OnboardingVoiceTool tool = voiceTool_();
  if (inputSourceIdentifier(tool) || managedInputSourceSession_) {
    lumaro::writeLog(std::string("VOICE INPUT function_key edge=") + (pressed ? "down" : "up") +
                     " tool=" + raw(tool));
  }
  if (pressed) {
    lastFunctionKeyDownAt_ = clock_.uptime();
    lastFunctionKeyUpAt_.reset();
    beginVoiceSession("function_key_down", Owner::functionKey, [] { return true; });
  } else {
    lastFunctionKeyUpAt_ = clock_.uptime();
    finishManagedInputSourceSession("function_key_up", Owner::functionKey);
  }
}

bool PreferredInputSourceMonitor::beginVoiceSession() {
  explicitVoiceSessionActivationPending_ = true;
  const lumaro::LifetimeToken::Watch alive = lifetime_.watch();
  const bool began = beginVoiceSession("voice_session_start", Owner::explicitVoice, [this, alive] {
    return alive.alive() && explicitVoiceSessionActivationPending_;
  });
  if (alive.alive()) {
    explicitVoiceSessionActivationPending_ = false;
  }
  return began;
}

bool PreferredInputSourceMonitor::beginVoiceSession(
    std::string_view reason, Owner owner, const ContinueCondition& activationShouldContinue) {
  const OnboardingVoiceTool tool = voiceTool_();
  const auto target = inputSourceIdentifier(tool);
  if (target || managedInputSourceSession_) {
    lumaro::writeLog("VOICE INPUT session edge=down reason=" + std::string(reason) +
                     " tool=" + raw(tool));
  }
  if (!target) {
    return true;
  }
  if (managedInputSourceSession_) {
    return joinSession(tool, std::string(*target), owner, activationShouldContinue);
  }
  return openSession(tool, std::string(*target), owner, activationShouldContinue);
}

bool PreferredInputSourceMonitor::joinSession(OnboardingVoiceTool tool, const std::string& target,
                                              Owner owner,
                                              const ContinueCondition& activationShouldContinue) {
  ManagedInputSourceSession& session = *managedInputSourceSession_;
  if (session.targetInputSourceID != target) {
    reject("target_changed");
    return false;
  }
  const auto current = switcher_.currentInputSourceID();
  if (session.activationPending) {
    // The switch is still under way: the source may be the target already or still the
    // previous one (both unreadable counts as the previous one), but not a third.
    if (current != target && current != session.previousInputSourceID) {
      reject("source_changed");
      return false;
    }
    session.owners.insert(owner);
    return true;
  }
  if (current == target) {
    session.owners.insert(owner);
    return true;
  }
  if (owner == Owner::functionKey) {
    reject("source_changed");
    return false;
  }
  session.owners.insert(owner);
  session.activationPending = true;
  return completeExplicitActivation(target, activationShouldContinue, tool);
}

bool PreferredInputSourceMonitor::openSession(OnboardingVoiceTool tool, const std::string& target,
                                              Owner owner,
                                              const ContinueCondition& activationShouldContinue) {
  const auto current = switcher_.currentInputSourceID();
  if (current == target) {
    // Nothing is switched, so nothing will be put back.
    lumaro::writeLog("VOICE INPUT source_prepare tool=" + raw(tool) +
                     " result=selected managed=false");
    return true;
  }
  const SwitchResult result = switcher_.prepareForVoiceSession(tool);
  const bool managed = result == SwitchResult::selected && current.has_value();
  lumaro::writeLog("VOICE INPUT source_prepare tool=" + raw(tool) + " result=" +
                   std::string(lumaro::toRaw(result)) + " managed=" + (managed ? "true" : "false"));
  if (result != SwitchResult::selected) {
    return false;
  }
  const bool explicitOwner = owner == Owner::explicitVoice;
  managedInputSourceSession_ = ManagedInputSourceSession{current, target, {owner}, explicitOwner};
  if (explicitOwner) {
    return completeExplicitActivation(target, activationShouldContinue, tool);
  }
  return true;
}

bool PreferredInputSourceMonitor::completeExplicitActivation(
    const std::string& target, const ContinueCondition& activationShouldContinue,
    OnboardingVoiceTool selectedVoiceTool) {
  // The wait runs the main queue, where the session may change, end, or lose its monitor: the
  // queue and the reader are taken first, and everything is read afresh afterwards.
  const lumaro::LifetimeToken::Watch alive = lifetime_.watch();
  lumaro::MainQueue& queue = mainQueue_;
  const SourceReader reader = [switcher = switcher_] { return switcher.currentInputSourceID(); };
  const bool activated = waitForActivation(queue, target, reader, activationShouldContinue);
  if (!alive.alive()) {
    return false;
  }
  auto& session = managedInputSourceSession_;
  if (activated) {
    if (session && session->owners.contains(Owner::explicitVoice) &&
        session->targetInputSourceID == target) {
      session->activationPending = false;
      return true;
    }
    return false;
  }
  const std::string word =
      holds(activationShouldContinue) ? "activation_timeout" : "activation_cancelled";
  lumaro::writeLog("VOICE INPUT source_prepare tool=" + raw(selectedVoiceTool) + " result=" + word);
  if (session) {
    session->activationPending = false;
  }
  finishManagedInputSourceSession(word, Owner::explicitVoice);
  return false;
}

void PreferredInputSourceMonitor::finishManagedInputSourceSession(std::string_view reason,
                                                                  std::optional<Owner> owner) {
  if (!managedInputSourceSession_) {
    return;
  }
  if (owner) {
    managedInputSourceSession_->owners.erase(*owner);
    if (!managedInputSourceSession_->owners.empty()) {
      return;
    }
  }
  const ManagedInputSourceSession ended = *std::exchange(managedInputSourceSession_, std::nullopt);
  if (!ended.previousInputSourceID) {
    return;
  }
  const auto current = switcher_.currentInputSourceID();
  if (current == ended.targetInputSourceID || current == ended.previousInputSourceID) {
    const SwitchResult result = switcher_.selectEnabledInputSource(*ended.previousInputSourceID);
    lumaro::writeLog("VOICE INPUT source_restore result=" + std::string(lumaro::toRaw(result)) +
                     " reason=" + std::string(reason));
  } else {
    lumaro::writeLog("VOICE INPUT source_restore skipped reason=user_changed session_reason=" +
                     std::string(reason));
  }
}

void PreferredInputSourceMonitor::reject(std::string_view reason) {
  lumaro::writeLog("VOICE INPUT session_rejected reason=" + std::string(reason));
}

}  // namespace kestrune
