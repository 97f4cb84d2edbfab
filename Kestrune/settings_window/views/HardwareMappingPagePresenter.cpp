#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"

#include <variant>

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings_window/SettingsNoticeItems.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"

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

RemoteMappingCanvasInputs mappingCanvasInputs(MappingPagePorts& ports) {
  const MappingPageSource& source = ports.page;
  MappingPageRequests& requests = ports.requests;
  const auto remote = source.selectedRemote();
  const bool profileEdited = source.isMappingProfileEdited();

  RemoteMappingCanvasInputs inputs;
  inputs.selectedButton = {
      [&source] { return source.selectedRemoteButton(); },
      [&requests](const RemoteButton& button) { requests.selectRemoteButton(button); },
  };
  inputs.activeButtons = source.activeRemoteButtons();
  inputs.voiceActive = source.isVoiceStreaming();
  inputs.remoteModel = remote ? std::optional(remote->model) : std::nullopt;
  if (profileEdited) {
    const auto all = lumaro::allCases<RemoteButton>();
    inputs.reservedButtons = std::set<RemoteButton>(all.begin(), all.end());
  }
  return inputs;
}

std::string SettingsMappingCanvasSource::actionSummary(RemoteButton button,
                                                       ButtonTrigger trigger) const {
  return source_.actionSummary(button, trigger);
}

std::string SettingsMappingCanvasSource::holdSummary(RemoteButton button) const {
  return source_.holdSummary(button);
}

std::string SettingsMappingCanvasSource::actionDetail(RemoteButton button,
                                                      ButtonTrigger trigger) const {
  return source_.actionDetail(button, trigger);
}

RemoteMappingActionSource SettingsMappingCanvasSource::actionSource(RemoteButton button,
                                                                    ButtonTrigger trigger) const {
  return mappingActionSource(source_.isMappingProfileEdited(),
                             source_.displayConfiguration(button, trigger));
}

std::vector<lumaro::Subscription> followMappingCanvasRequests(MappingPageRequests& requests,
                                                              RemoteMappingCanvasRequests& canvas) {
  std::vector<lumaro::Subscription> followed;
  followed.push_back(
      canvas.editRequested().connect([&requests](RemoteButton button, ButtonTrigger trigger) {
        requests.editTrigger(button, trigger);
      }));
  followed.push_back(canvas.holdEditRequested().connect(
      [&requests](RemoteButton button) { requests.editHold(button); }));
  followed.push_back(
      canvas.voiceSettingsRequested().connect([&requests] { requests.presentVoiceSettings(); }));
  return followed;
}

std::optional<std::string> mappingProfileHint(const MappingPageSource& source,
                                              const LocalizationStore& texts) {
  if (!source.isMappingProfileEdited()) {
    return std::nullopt;
  }
  const std::string names = source.profileScopedButtonNames();
  if (names.empty()) {
    return std::nullopt;
  }
  return texts.formatted("button_mapping.profile_scope_hint", {names});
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
