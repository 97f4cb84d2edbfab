#include "Kestrune/settings_window/SettingsHardwareMapping.h"

#include <utility>
#include <variant>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsMappingCoordinator.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

using Display = MappingDisplayValue<MappingBindingDisplay>;
using ExplicitDisplay = ExplicitMappingValue<MappingBindingDisplay>;

constexpr std::string_view kMacroUnavailableText = "button_mapping.macro_unavailable";

std::optional<std::string> targetID(const std::optional<ShortcutEditingTarget>& target) {
  return target ? std::optional(target->id()) : std::nullopt;
}

// The one-line text of an action as the detail line names it: a macro by the unavailable macro
// text (the detail resolves macros from an empty library).
std::string detailSummary(
    const ConfiguredButtonAction& configured, const LocalizationStore& texts,
    const std::function<std::string(const ConfiguredButtonAction&)>& actionSummary) {
  return configured.action == ButtonAction::combinationAction ? texts.text(kMacroUnavailableText)
                                                              : actionSummary(configured);
}

}  // namespace

std::string mappingActionDetail(
    bool profileEdited, const Display& display, const LocalizationStore& texts,
    const std::function<std::string(const ConfiguredButtonAction&)>& actionSummary,
    const std::function<std::string()>& baseSummary) {
  const auto* own = std::get_if<ExplicitDisplay>(&display);
  if (!profileEdited) {
    if (!own) {
      return {};
    }
    if (own->value.configured && own->value.configured->action == ButtonAction::combinationAction) {
      return texts.text(kMacroUnavailableText);
    }
    return own->value.detailed;
  }
  if (std::holds_alternative<InheritedMappingValue>(display)) {
    return texts.text("button_mapping.binding.inherited") + "\xEF\xBC\x9A" + baseSummary();
  }
  if (!own) {
    return texts.text("button_mapping.save.unavailable");
  }
  const MappingBindingDisplay& shown = own->value;
  if (!shown.configured) {
    return shown.detailed;
  }
  const std::string summary = detailSummary(*shown.configured, texts, actionSummary);
  std::string detail = texts.formatted("button_mapping.source.profile", {summary});
  if (!shown.detailed.empty() && shown.detailed != summary) {
    detail += " \xC2\xB7 " + shown.detailed;
  }
  return detail;
}

SettingsHardwareMapping::~SettingsHardwareMapping() {
  scope_.end();
  whileShown_.clear();
}

// ---- The page's life ----

void SettingsHardwareMapping::pageShown() {
  auto& page = services_.page;
  whileShown_.clear();
  seenRemoteID_ = services_.settings.profiles().selectedRemoteProfileID.get();
  seenModel_ = selectedModel();
  seenTargetID_ = targetID(page.mappingEditingTarget.get());
  seenHoldButton_ = page.mappingHoldEditingButton.get();
  seenEditorScrollRequest_ = page.mappingEditorScrollRequest.get();
  seenFilterScrollRequest_ = page.mappingFilterScrollRequest.get();
  seenVoiceSettingsRequest_ = page.mappingVoiceSettingsRequest.get();
  seenLearningResult_ = services_.coordinator.buttonGestureLearningResult().get();

  const auto remote = [this](const auto&) { selectedRemoteMayHaveChanged(); };
  whileShown_.push_back(services_.settings.profiles().selectedRemoteProfileID.onDidChange(remote));
  whileShown_.push_back(services_.settings.profiles().remoteDeviceProfiles.onDidChange(remote));
  whileShown_.push_back(page.mappingEditingTarget.onDidChange(
      [this](const auto&) { editingTargetMayHaveChanged(); }));
  whileShown_.push_back(page.mappingHoldEditingButton.onDidChange(
      [this](const auto&) { holdButtonMayHaveChanged(); }));
  whileShown_.push_back(page.mappingEditorScrollRequest.onDidChange([this](std::int64_t request) {
    if (std::exchange(seenEditorScrollRequest_, request) != request) {
      scrollLater(services_.page.mappingEditorScrollTarget.get(), true);
    }
  }));
  whileShown_.push_back(page.mappingFilterScrollRequest.onDidChange([this](std::int64_t request) {
    if (std::exchange(seenFilterScrollRequest_, request) != request) {
      scrollLater(mapping_anchor::actionFilter, true);
    }
  }));
  whileShown_.push_back(page.mappingVoiceSettingsRequest.onDidChange([this](std::int64_t request) {
    if (std::exchange(seenVoiceSettingsRequest_, request) != request) {
      scrollLater(mapping_anchor::voiceSettings, true);
    }
  }));
  whileShown_.push_back(services_.coordinator.buttonGestureLearningResult().onDidChange(
      [this](const std::optional<RemoteButtonGestureLearningResult>& result) {
        if (std::exchange(seenLearningResult_, result) != result) {
          learningResultChanged(result);
        }
      }));

  loadGestureTimingDraft();
  if (page.initialMappingScrollsToGestureTiming) {
    scrollLater(mapping_anchor::gestureTiming, false);
  }
  const bool panel = page.isMappingVoiceSettingsPresented.get();
  const bool target = page.mappingEditingTarget.get().has_value();
  if (panel || target || page.mappingHoldEditingButton.get()) {
    scrollLater(panel    ? mapping_anchor::voiceSettings
                : target ? mapping_anchor::actionFilter
                         : mapping_anchor::holdEditor,
                false);
  }
}

void SettingsHardwareMapping::pageHidden() {
  whileShown_.clear();
  seenContentMinY_.reset();
}

void SettingsHardwareMapping::contentMinYChanged(double contentMinY) {
  if (seenContentMinY_ == contentMinY) {
    return;
  }
  seenContentMinY_ = contentMinY;
  const bool scrolled = mappingContentIsScrolled(contentMinY);
  if (services_.page.mappingContentIsScrolled.get() != scrolled) {
    services_.page.mappingContentIsScrolled = scrolled;
  }
}

// ---- The reactions ----

void SettingsHardwareMapping::selectedRemoteMayHaveChanged() {
  auto& page = services_.page;
  const auto remoteID = services_.settings.profiles().selectedRemoteProfileID.get();
  if (std::exchange(seenRemoteID_, remoteID) != remoteID) {
    services_.coordinator.cancelButtonGestureLearning("remote_changed");
    loadGestureTimingDraft();
    page.mappingEditingTarget = std::nullopt;
    page.mappingHoldEditingButton = std::nullopt;
    page.isMappingVoiceSettingsPresented = false;
    page.shortcutCaptureTarget = std::nullopt;
    services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
    scrollLater(mapping_anchor::pageTop, false);
  }
  const auto model = selectedModel();
  if (std::exchange(seenModel_, model) != model) {
    services_.coordinator.cancelButtonGestureLearning("remote_model_changed");
    loadGestureTimingDraft();
  }
}

void SettingsHardwareMapping::editingTargetMayHaveChanged() {
  auto& page = services_.page;
  const auto id = targetID(page.mappingEditingTarget.get());
  if (std::exchange(seenTargetID_, id) == id) {
    return;
  }
  page.mappingActionSave =
      ButtonMappingSaveState::idle(lumaro::platform::randomUuid(services_.random));
  if (id) {
    page.isMappingVoiceSettingsPresented = false;
    scrollLater(mapping_anchor::actionFilter, true);
  }
}

void SettingsHardwareMapping::holdButtonMayHaveChanged() {
  auto& page = services_.page;
  const auto button = page.mappingHoldEditingButton.get();
  if (std::exchange(seenHoldButton_, button) == button) {
    return;
  }
  services_.editor.clearMappingHoldFeedbackForChangedButton();
  if (button) {
    page.isMappingVoiceSettingsPresented = false;
    scrollLater(mapping_anchor::holdEditor, true);
  }
}

void SettingsHardwareMapping::learningResultChanged(
    const std::optional<RemoteButtonGestureLearningResult>& result) {
  auto& page = services_.page;
  if (!result) {
    return;
  }
  const auto draftModel = page.gestureTimingDraftModel.get();
  if (services_.coordinator.buttonGestureLearningStatus().get().model != draftModel) {
    return;
  }
  page.gestureTimingDraft = result->suggestedTiming;
  page.gestureTimingSaveConfirmed = false;
  if (draftModel) {
    services_.settings.interaction().setButtonGestureLearning(
        StoredButtonGestureLearning{
            .singleClickMilliseconds = result->singleClickMilliseconds,
            .doubleClickMilliseconds = result->doubleClickMilliseconds,
            .longPressMilliseconds = result->longPressMilliseconds,
            .suggestedDoubleClickMilliseconds = result->suggestedTiming.doubleClickMilliseconds,
            .suggestedLongPressMilliseconds = result->suggestedTiming.longPressMilliseconds,
        },
        *draftModel);
  }
}

void SettingsHardwareMapping::scrollLater(std::string_view anchor, bool animated) {
  scope_.post([this, request = MappingScrollRequest{std::string(anchor), animated}] {
    scrollRequests_.push_back(request);
    scrollRequested_.emit(scrollRequests_.back());
  });
}

std::optional<XiaomiRemoteModel> SettingsHardwareMapping::selectedModel() const {
  const auto profile = services_.settings.profiles().selectedRemoteProfile();
  return profile ? std::optional(profile->model) : std::nullopt;
}

// ---- What the page's controls call ----

void SettingsHardwareMapping::setCustomMappingEnabled(bool enabled) {
  auto& permissions = services_.permissions;
  permissions.refresh();
  services_.settings.preferences().customMappingEnabled = enabled;
  if (enabled &&
      !(permissions.inputMonitoringGranted.get() && permissions.accessibilityGranted.get())) {
    permissions.isMappingPermissionAlertPresented = true;
    return;
  }
  permissions.isWaitingForMappingPermissions = false;
  services_.windowCoordinator.applyHIDSettings(true, true);
}

void SettingsHardwareMapping::loadGestureTimingDraft() {
  auto& page = services_.page;
  const auto model = selectedModel();
  if (!model) {
    page.gestureTimingDraftModel = std::nullopt;
    page.gestureTimingDraft = RemoteButtonGestureTiming{};
    page.gestureTimingSaveConfirmed = false;
    return;
  }
  page.gestureTimingDraftModel = model;
  page.gestureTimingDraft = services_.settings.interaction().buttonGestureTiming(*model);
  page.gestureTimingSaveConfirmed = false;
  if (const auto learning = services_.settings.interaction().buttonGestureLearning(*model)) {
    services_.coordinator.restoreButtonGestureLearning(*learning, *model);
  }
}

void SettingsHardwareMapping::editTrigger(RemoteButton button, ButtonTrigger trigger) {
  auto& page = services_.page;
  page.selectedRemoteButton = button;
  page.mappingActionFilter = services_.editor.mappingFilterForConfiguredAction(button, trigger);
  page.mappingFilterScrollRequest = page.mappingFilterScrollRequest.get() + 1;
  page.mappingHoldEditingButton = std::nullopt;
  page.mappingEditingTarget = ShortcutEditingTarget{button, trigger};
}

void SettingsHardwareMapping::editHold(RemoteButton button) {
  auto& page = services_.page;
  page.selectedRemoteButton = button;
  page.mappingEditingTarget = std::nullopt;
  page.shortcutCaptureTarget = std::nullopt;
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
  page.mappingHoldEditingButton = button;
  services_.editor.requestMappingEditorScroll(true);
}

std::string SettingsHardwareMapping::mappingActionDetail(RemoteButton button,
                                                         ButtonTrigger trigger) const {
  const auto& editor = services_.editor;
  return kestrune::mappingActionDetail(
      services_.page.editingMappingProfileID.get().has_value(),
      editor.mappingDisplayConfiguration(button, trigger), services_.texts,
      [&editor](const ConfiguredButtonAction& configured) {
        return editor.actionSummary(configured);
      },
      [&editor, button, trigger] { return editor.baseMappingActionSummary(button, trigger); });
}

}  // namespace kestrune
