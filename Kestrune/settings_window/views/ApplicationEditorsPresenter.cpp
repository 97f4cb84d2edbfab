#include "Kestrune/settings_window/views/ApplicationEditorsPresenter.h"

#include <algorithm>
#include <cstdint>

#include "Kestrune/keyboard_output/ScrollRegionPreset.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/ApplicationsPageRecords.h"

namespace kestrune {

namespace {

constexpr std::string_view kEditorWarningSymbol = "exclamationmark.triangle.fill";

ApplicationEditorLabel learningStateLabel(CustomApplicationLearningState state) {
  using State = CustomApplicationLearningState;
  switch (state) {
    case State::recording:
      return {"custom_application.accessibility.learning", "timer", ApplicationEditorTone::orange};
    case State::succeeded:
      return {"custom_application.accessibility.learn_succeeded", "checkmark.circle.fill",
              ApplicationEditorTone::green};
    case State::failed:
      return {"custom_application.accessibility.learn_failed", kEditorWarningSymbol,
              ApplicationEditorTone::red};
    case State::applicationMissing:
      return {"custom_application.error.not_installed", kEditorWarningSymbol,
              ApplicationEditorTone::red};
    case State::openFailed:
      return {"custom_application.error.open_failed", kEditorWarningSymbol,
              ApplicationEditorTone::red};
  }
  return {"custom_application.accessibility.learn_failed", kEditorWarningSymbol,
          ApplicationEditorTone::red};
}

bool isWarningMessage(std::string_view key) {
  return key.ends_with("failed") || key.ends_with("unconfirmed") ||
         key.ends_with("needs_calibration");
}

}  // namespace

ApplicationShortcutEditorLayout applicationShortcutEditorLayout(
    const CustomApplicationProfile& profile, const std::optional<lumaro::Uuid>& captureProfileID,
    const std::optional<ShortcutCaptureFeedback>& feedback, const TextLookup& texts) {
  ApplicationShortcutEditorLayout layout;
  layout.contextID = applicationShortcutContextID(profile.id);
  layout.recording = captureProfileID == profile.id;
  layout.hasShortcut = profile.focusShortcut.has_value();
  if (profile.focusShortcut) {
    layout.fieldTitle = profile.focusShortcut->displayName(texts);
    layout.fieldSymbol = "keyboard.badge.checkmark";
    layout.recordTitleKey = "shortcut.action.record_again";
  } else {
    layout.fieldTitle = texts.text("shortcut.editor.not_recorded");
    layout.fieldSymbol = "keyboard";
    layout.recordTitleKey = "shortcut.action.record";
  }
  layout.clearEnabled = layout.hasShortcut;
  layout.feedback = shortcutCaptureFeedbackLine(feedback, layout.contextID);
  return layout;
}

ApplicationInputLearningLayout applicationInputLearningLayout(
    const CustomApplicationProfile& profile,
    const std::map<lumaro::Uuid, CustomApplicationLearningState>& states,
    const std::vector<std::string>& pendingVerification) {
  ApplicationInputLearningLayout layout;
  const auto state = states.find(profile.id);
  const bool recording =
      state != states.end() && state->second == CustomApplicationLearningState::recording;
  const bool hasTarget = profile.accessibilityTarget.has_value();
  layout.recordEnabled = !recording;
  layout.testEnabled = hasTarget;
  const bool pending =
      std::ranges::find(pendingVerification, profile.id.uuidString()) != pendingVerification.end();
  layout.status.textKey = pending     ? "custom_application.accessibility.needs_verification"
                          : hasTarget ? "custom_application.accessibility.recorded"
                                      : "custom_application.accessibility.not_recorded";
  layout.status.tone = hasTarget ? ApplicationEditorTone::green : ApplicationEditorTone::orange;
  if (state != states.end()) {
    layout.progress = learningStateLabel(state->second);
  }
  return layout;
}

ScrollRegionEditorLayout scrollRegionEditorLayout(
    const CustomApplicationProfile& profile, const std::map<lumaro::Uuid, int>& countdowns,
    const std::map<lumaro::Uuid, std::string>& messages, const LocalizationStore& texts) {
  ScrollRegionEditorLayout layout;
  const bool hasPreset = ScrollRegionPreset::rule(profile.bundleIdentifier).has_value();
  if (profile.scrollRegionTarget) {
    layout.status = {"scroll_region.status_learned", {}, ApplicationEditorTone::green};
    layout.resetTitleKey = hasPreset ? "scroll_region.reset" : "scroll_region.clear";
  } else if (hasPreset) {
    layout.status = {"scroll_region.status_preset", {}, ApplicationEditorTone::green};
  } else {
    layout.status = {"scroll_region.status_needs_calibration", {}, ApplicationEditorTone::orange};
  }
  if (const auto countdown = countdowns.find(profile.id); countdown != countdowns.end()) {
    layout.learnEnabled = false;
    layout.countdown =
        texts.formatted("scroll_region.countdown", {static_cast<std::int64_t>(countdown->second)});
  }
  if (const auto message = messages.find(profile.id); message != messages.end()) {
    layout.message =
        ApplicationEditorLabel{message->second,
                               {},
                               isWarningMessage(message->second) ? ApplicationEditorTone::orange
                                                                 : ApplicationEditorTone::green};
  }
  return layout;
}

}  // namespace kestrune
