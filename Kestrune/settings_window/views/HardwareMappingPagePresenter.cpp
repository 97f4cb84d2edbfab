#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"

#include <variant>

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsConnectionCoordinator.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsMappingCoordinator.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsNoticeItems.h"
#include "Kestrune/settings_window/SettingsView.h"

namespace kestrune {

namespace {

using ExplicitDisplay = ExplicitMappingValue<MappingBindingDisplay>;

// The texts of the keys joined by the separator's text.
std::string joinedTexts(const std::vector<std::string>& keys, std::string_view separatorKey,
                        const LocalizationStore& texts) {
  std::string joined;
  const std::string separator = texts.text(separatorKey);
  for (const std::string& key : keys) {
    joined += (joined.empty() ? "" : separator) + texts.text(key);
  }
  return joined;
}

}  // namespace

MappingBindingEditorParts mappingBindingEditorParts(MappingActionFilter filter) {
  switch (filter) {
    case MappingActionFilter::all:
      return {.actionEditor = true, .holdTab = true, .buttonSpeedTab = true};
    case MappingActionFilter::hold:
      return {.holdTab = true};
    case MappingActionFilter::buttonSpeed:
      return {.buttonSpeedTab = true};
    default:
      return {.actionEditor = true};
  }
}

MappingEditorArea mappingEditorArea(bool hasEditingTarget, bool hasHoldEditingButton) {
  if (hasEditingTarget) {
    return MappingEditorArea::bindingEditor;
  }
  return hasHoldEditingButton ? MappingEditorArea::holdEditor : MappingEditorArea::none;
}

RemoteMappingActionSource mappingActionSource(
    bool profileEdited, const MappingDisplayValue<MappingBindingDisplay>& display) {
  if (!profileEdited) {
    return RemoteMappingActionSource::base;
  }
  if (std::holds_alternative<InheritedMappingValue>(display)) {
    return RemoteMappingActionSource::inherited;
  }
  if (std::holds_alternative<UnavailableMappingValue>(display)) {
    return RemoteMappingActionSource::unavailable;
  }
  return std::get<ExplicitDisplay>(display).value.configured ? RemoteMappingActionSource::explicit_
                                                             : RemoteMappingActionSource::base;
}

RemoteMappingCanvasInputs mappingCanvasInputs(SettingsView& view) {
  SettingsMappingPage& page = view.mapping();
  const auto& services = view.services();
  const auto profile = services.settings.selectedRemoteProfile();
  const bool profileEdited = page.editingMappingProfileID.get().has_value();

  RemoteMappingCanvasInputs inputs;
  inputs.selectedButton = {
      [&page] { return page.selectedRemoteButton.get(); },
      [&page](const RemoteButton& button) { page.selectedRemoteButton = button; },
  };
  inputs.activeButtons = services.coordinator.mapping.activeRemoteButtons().get();
  inputs.voiceActive = services.coordinator.connection.isStreaming().get();
  inputs.remoteModel = profile ? std::optional(profile->model) : std::nullopt;
  if (profileEdited) {
    const auto all = lumaro::allCases<RemoteButton>();
    inputs.reservedButtons = std::set<RemoteButton>(all.begin(), all.end());
  }
  return inputs;
}

std::string SettingsMappingCanvasSource::actionSummary(RemoteButton button,
                                                       ButtonTrigger trigger) const {
  return view_.mappingEditor().mappingActionSummary(button, trigger, std::nullopt);
}

std::string SettingsMappingCanvasSource::holdSummary(RemoteButton button) const {
  return view_.mappingEditor().mappingHoldSummary(
      button, view_.mapping().editingMappingProfileID.get(), false);
}

std::string SettingsMappingCanvasSource::actionDetail(RemoteButton button,
                                                      ButtonTrigger trigger) const {
  return view_.hardwareMapping().mappingActionDetail(button, trigger);
}

RemoteMappingActionSource SettingsMappingCanvasSource::actionSource(RemoteButton button,
                                                                    ButtonTrigger trigger) const {
  return mappingActionSource(view_.mapping().editingMappingProfileID.get().has_value(),
                             view_.mappingEditor().mappingDisplayConfiguration(button, trigger));
}

std::vector<lumaro::Subscription> followMappingCanvasRequests(SettingsView& view,
                                                              RemoteMappingCanvasRequests& canvas) {
  std::vector<lumaro::Subscription> followed;
  followed.push_back(
      canvas.editRequested().connect([&view](RemoteButton button, ButtonTrigger trigger) {
        view.hardwareMapping().editTrigger(button, trigger);
      }));
  followed.push_back(canvas.holdEditRequested().connect(
      [&view](RemoteButton button) { view.hardwareMapping().editHold(button); }));
  followed.push_back(canvas.voiceSettingsRequested().connect(
      [&view] { view.mappingEditor().presentMappingVoiceSettings(); }));
  return followed;
}

std::optional<std::string> mappingProfileHint(SettingsView& view) {
  if (!view.mapping().editingMappingProfileID.get()) {
    return std::nullopt;
  }
  const std::string names = view.mappingEditor().profileScopedButtonNames();
  if (names.empty()) {
    return std::nullopt;
  }
  return view.services().texts.formatted("button_mapping.profile_scope_hint", {names});
}

std::optional<std::vector<MappingNoticeLine>> configurationImportNoticeLines(
    const std::optional<ConfigurationImportReport>& report, const LocalizationStore& texts) {
  if (!report) {
    return std::nullopt;
  }
  constexpr std::string_view kSeparator = "settings.import_notice.separator";
  std::vector<MappingNoticeLine> lines{
      {texts.text("settings.import_notice.title"), MappingNoticeLineStyle::title}};
  const auto items =
      ConfigurationImportNoticeText::affectedItemKeys(report->rejectedEntryStorageKeys);
  if (!items.empty()) {
    lines.push_back({texts.formatted("settings.import_notice.rejected",
                                     {joinedTexts(items, kSeparator, texts)})});
  }
  if (!report->applicationsMissingOnThisMac.empty()) {
    // The names as stored: they are the applications' own, not keys.
    std::string names;
    const std::string separator = texts.text(kSeparator);
    for (const std::string& name : report->applicationsMissingOnThisMac) {
      names += (names.empty() ? "" : separator) + name;
    }
    lines.push_back({texts.formatted("settings.import_notice.missing_app", {names})});
  }
  lines.push_back(
      {texts.text("settings.import_notice.next_step"), MappingNoticeLineStyle::secondary});
  return lines;
}

std::optional<std::vector<MappingNoticeLine>> corruptedSettingsNoticeLines(
    const std::vector<std::string>& corruptedKeys, const LocalizationStore& texts) {
  const auto items = CorruptedSettingsNotice::affectedItemKeys(corruptedKeys);
  if (items.empty()) {
    return std::nullopt;
  }
  return std::vector<MappingNoticeLine>{
      {texts.text("settings.corrupted.title"), MappingNoticeLineStyle::title},
      {texts.formatted("settings.corrupted.summary",
                       {joinedTexts(items, "settings.corrupted.separator", texts)})},
      {texts.text("settings.corrupted.recovery"), MappingNoticeLineStyle::secondary},
      {texts.text("settings.corrupted.next_step"), MappingNoticeLineStyle::secondary},
  };
}

}  // namespace kestrune
