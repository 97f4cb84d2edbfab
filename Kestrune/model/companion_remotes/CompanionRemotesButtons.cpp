// The companion remotes' buttons: single-tap commands and press and release edges, run through
// the configured actions with one gesture recognizer per usage source and fixed double-click and
// long-press time-outs, and the short titles a phone remote shows for each button.

#include "Kestrune/model/companion_remotes/CompanionRemotes.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/companion_remotes/CompanionRemotesPort.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

// A companion remote's gesture windows; fixed, whatever another remote has learnt.
constexpr lumaro::Duration kMobileDoubleClickTimeout = std::chrono::milliseconds(300);
constexpr lumaro::Duration kMobileLongPressTimeout = std::chrono::milliseconds(550);

// The most user-perceived characters a phone remote's button title shows.
constexpr std::size_t kPhoneButtonTitleLength = 10;

std::string firstCharacters(std::string_view text, std::size_t count) {
  std::string cut;
  for (const std::string_view character : lumaro::platform::text::characters(text)) {
    if (count-- == 0) {
      break;
    }
    cut += character;
  }
  return cut;
}

}  // namespace

// While the onboarding's controls step waits for the chosen control source, its buttons only
// show that they work: they are consumed without an action.
bool CompanionRemotes::suppressesCompanionInputDuringOnboarding(
    RemoteButton button, std::optional<RemoteButtonPhase> phase, UsageEventSource source) const {
  if (onboarding_.onboardingStep.get() != OnboardingStep::controls ||
      onboarding_.onboardingControlSource.get() == OnboardingControlSource::unselected) {
    return false;
  }
  if (phase != RemoteButtonPhase::release) {
    lumaro::writeLog("ONBOARDING CONTROLS button=" + std::string(lumaro::toRaw(button)) +
                     " source=" + std::string(lumaro::toRaw(source)) + " action=suppressed");
  }
  return true;
}

bool CompanionRemotes::performPhoneCommand(RemoteButton button, UsageEventSource source,
                                           std::string_view phraseSource) {
  if (suppressesCompanionInputDuringOnboarding(button, std::nullopt, source)) {
    return true;
  }
  return performMobileConfiguredAction(button, ButtonTrigger::singleClick, source, phraseSource);
}

bool CompanionRemotes::handleMobileButtonEvent(RemoteButton button, RemoteButtonPhase phase,
                                               UsageEventSource source,
                                               std::string_view phraseSource) {
  if (suppressesCompanionInputDuringOnboarding(button, phase, source)) {
    return true;
  }
  if (macroFeature_.isEditorActive.get()) {
    lumaro::writeLog("PHONE REMOTE button=" + std::string(lumaro::toRaw(button)) +
                     " phase=" + (phase == RemoteButtonPhase::press ? "press" : "release") +
                     " path=binding_editor_capture");
    return true;
  }
  const bool doubleClick = profiles_.configuredAction(button, ButtonTrigger::doubleClick).action !=
                           ButtonAction::disabled;
  const bool longPress =
      profiles_.configuredAction(button, ButtonTrigger::longPress).action != ButtonAction::disabled;
  auto& recognizers = mobileButtonGestureRecognizers_;
  RemoteButtonGestureRecognizer recognizer;
  if (const auto found = recognizers.find(source); found != recognizers.end()) {
    recognizer = found->second;
  }
  std::vector<RemoteButtonGestureRecognizer::Command> commands;
  if (phase == RemoteButtonPhase::release) {
    commands = recognizer.release(button);
  } else if (doubleClick || longPress || recognizer.states.contains(button)) {
    commands = recognizer.press(button, doubleClick, longPress);
  } else {
    // Nothing to wait for: the single click happens at the press.
    return performMobileConfiguredAction(button, ButtonTrigger::singleClick, source, phraseSource);
  }
  recognizers.insert_or_assign(source, std::move(recognizer));
  return processMobileGestureCommands(commands, source, phraseSource);
}

void CompanionRemotes::cancelPendingGestureSteps() {
  for (auto* timers : {&mobileDoubleClickTimers_, &mobileLongPressTimers_}) {
    for (auto& [key, timer] : *timers) {
      timer.cancel();
    }
    timers->clear();
  }
  mobileButtonGestureRecognizers_.clear();
}

bool CompanionRemotes::hasPendingGestures(UsageEventSource source) const {
  const auto pending = [source](const auto& timers) {
    return std::ranges::any_of(timers, [source](const auto& entry) {
      return entry.first.source == source && entry.second.isPending();
    });
  };
  const auto recognizer = mobileButtonGestureRecognizers_.find(source);
  return (recognizer != mobileButtonGestureRecognizers_.end() &&
          !recognizer->second.states.empty()) ||
         pending(mobileDoubleClickTimers_) || pending(mobileLongPressTimers_);
}

void CompanionRemotes::resetMobileButtonGestures(UsageEventSource source, std::string_view) {
  for (auto* timers : {&mobileDoubleClickTimers_, &mobileLongPressTimers_}) {
    for (auto entry = timers->begin(); entry != timers->end();) {
      if (entry->first.source == source) {
        entry->second.cancel();
        entry = timers->erase(entry);
      } else {
        ++entry;
      }
    }
  }
  mobileButtonGestureRecognizers_.erase(source);
}

bool CompanionRemotes::processMobileGestureCommands(
    const std::vector<RemoteButtonGestureRecognizer::Command>& commands, UsageEventSource source,
    std::string_view phraseSource) {
  using Command = RemoteButtonGestureRecognizer::Command;
  for (const Command& command : commands) {
    if (const auto* schedule = std::get_if<Command::ScheduleDoubleClickTimeout>(&command.value)) {
      scheduleMobileDoubleClickTimeout(schedule->button, source, phraseSource);
    } else if (const auto* cancel =
                   std::get_if<Command::CancelDoubleClickTimeout>(&command.value)) {
      if (auto found = mobileDoubleClickTimers_.find({source, cancel->button});
          found != mobileDoubleClickTimers_.end()) {
        found->second.cancel();
        mobileDoubleClickTimers_.erase(found);
      }
    } else if (const auto* hold = std::get_if<Command::ScheduleLongPressTimeout>(&command.value)) {
      scheduleMobileLongPressTimeout(hold->button, source, phraseSource);
    } else if (const auto* release = std::get_if<Command::CancelLongPressTimeout>(&command.value)) {
      if (auto found = mobileLongPressTimers_.find({source, release->button});
          found != mobileLongPressTimers_.end()) {
        found->second.cancel();
        mobileLongPressTimers_.erase(found);
      }
    } else if (const auto* trigger = std::get_if<Command::Trigger>(&command.value)) {
      // A failed action leaves the rest of the list unapplied.
      if (!performMobileConfiguredAction(trigger->button, trigger->trigger, source, phraseSource)) {
        return false;
      }
    }
  }
  return true;
}

void CompanionRemotes::scheduleMobileDoubleClickTimeout(RemoteButton button,
                                                        UsageEventSource source,
                                                        std::string_view phraseSource) {
  mobileDoubleClickTimers_[{source, button}].replace(mainQueue_.postAfter(
      kMobileDoubleClickTimeout, [this, button, source, phraseSource = std::string(phraseSource)] {
        mobileDoubleClickTimedOut(button, source, phraseSource);
      }));
}

void CompanionRemotes::scheduleMobileLongPressTimeout(RemoteButton button, UsageEventSource source,
                                                      std::string_view phraseSource) {
  mobileLongPressTimers_[{source, button}].replace(mainQueue_.postAfter(
      kMobileLongPressTimeout, [this, button, source, phraseSource = std::string(phraseSource)] {
        mobileLongPressTimedOut(button, source, phraseSource);
      }));
}

void CompanionRemotes::mobileDoubleClickTimedOut(RemoteButton button, UsageEventSource source,
                                                 const std::string& phraseSource) {
  mobileDoubleClickTimers_.erase({source, button});
  const auto found = mobileButtonGestureRecognizers_.find(source);
  if (found == mobileButtonGestureRecognizers_.end()) {
    return;
  }
  RemoteButtonGestureRecognizer recognizer = found->second;
  std::vector<RemoteButtonGestureRecognizer::Command> commands;
  // A button pressed again meanwhile is on its way to a double click.
  if (const auto state = recognizer.states.find(button); state != recognizer.states.end() &&
                                                         state->second.waitingForSecondPress &&
                                                         !state->second.isPressed) {
    recognizer.states.erase(state);
    commands.push_back(
        RemoteButtonGestureRecognizer::Command::trigger(button, ButtonTrigger::singleClick));
  }
  mobileButtonGestureRecognizers_.insert_or_assign(source, std::move(recognizer));
  (void)processMobileGestureCommands(commands, source, phraseSource);
}

void CompanionRemotes::mobileLongPressTimedOut(RemoteButton button, UsageEventSource source,
                                               const std::string& phraseSource) {
  mobileLongPressTimers_.erase({source, button});
  const auto found = mobileButtonGestureRecognizers_.find(source);
  if (found == mobileButtonGestureRecognizers_.end()) {
    return;
  }
  RemoteButtonGestureRecognizer recognizer = found->second;
  const auto commands = recognizer.longPressTimedOut(button);
  mobileButtonGestureRecognizers_.insert_or_assign(source, std::move(recognizer));
  (void)processMobileGestureCommands(commands, source, phraseSource);
}

bool CompanionRemotes::performMobileConfiguredAction(RemoteButton button, ButtonTrigger trigger,
                                                     UsageEventSource source,
                                                     std::string_view phraseSource) {
  const std::string phrase = phraseSource.empty() ? "mobile:" + std::string(lumaro::toRaw(source))
                                                  : std::string(phraseSource);
  const std::string head = "PHONE REMOTE button=" + std::string(lumaro::toRaw(button)) +
                           " trigger=" + std::string(lumaro::toRaw(trigger));
  const auto recordPress = [&] {
    usage_.recordButtonPress(UsageControl{ButtonUsageControl{button}}, source, clock_.now(),
                             lumaro::platform::Calendar::current());
  };
  if (port_.performButtonProfileBoundAction(profiles_.selectedRemoteProfileID.get(), button,
                                            trigger, phrase)) {
    recordPress();
    lumaro::writeLog(head + " action=private_feature");
    return true;
  }
  const ConfiguredButtonAction configured = profiles_.configuredAction(button, trigger);
  const std::string actionText(lumaro::toRaw(configured.action));
  if (configured.action == ButtonAction::toggleLongRecording ||
      configured.action == ButtonAction::openCommonPhrases) {
    const bool handled = port_.performInternalAction(configured.action, phrase);
    if (handled) {
      recordPress();
    }
    lumaro::writeLog(head + " action=" + actionText +
                     " handled=" + std::string(logtext::flag(handled)));
    return handled;
  }
  lumaro::platform::Accessibility& accessibility = accessibility_;
  if (!accessibility.isProcessTrusted()) {
    accessibility.isProcessTrustedWithPrompt();
    return false;
  }
  if (!port_.performExternalConfiguredAction(configured)) {
    return false;
  }
  recordPress();
  lumaro::writeLog(head + " action=" + actionText);
  return true;
}

void CompanionRemotes::updatePhoneRemoteButtonTitles(
    const std::map<RemoteButton, ButtonAction>& bindings,
    const std::map<RemoteButton, CustomKeyboardShortcut>& shortcuts,
    const std::map<RemoteButton, lumaro::Uuid>& applicationProfileIDs,
    const std::vector<CustomApplicationProfile>& customApplicationProfiles,
    const LocalizationStore& localization) {
  const std::map<RemoteButton, ButtonAction>& defaults = ProfileBindingStore::defaultBindings();
  std::map<std::string, std::string> titles;
  for (const RemoteButton button : lumaro::allCases<RemoteButton>()) {
    const auto bound = bindings.find(button);
    const ButtonAction action = bound == bindings.end() ? ButtonAction::disabled : bound->second;
    if (const auto builtIn = defaults.find(button);
        builtIn != defaults.end() && builtIn->second == action) {
      continue;
    }
    std::optional<std::string> title;
    if (action == ButtonAction::customShortcut) {
      if (const auto shortcut = shortcuts.find(button); shortcut != shortcuts.end()) {
        title = shortcut->second.displayName(localization);
      }
    } else if (action == ButtonAction::openCustomApplication) {
      if (const auto profileID = applicationProfileIDs.find(button);
          profileID != applicationProfileIDs.end()) {
        for (const CustomApplicationProfile& profile : customApplicationProfiles) {
          if (profile.id == profileID->second) {
            title = profile.displayName;
            break;
          }
        }
      }
    }
    titles.emplace(lumaro::toRaw(button),
                   firstCharacters(title ? *title : displayName(action, localization),
                                   kPhoneButtonTitleLength));
  }
  remoteButtonTitles_ = std::move(titles);
}

}  // namespace kestrune
