// The mapping page's bindings, hold modes and their texts, and the two requests that steer its
// editor.

#include <algorithm>
#include <array>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/MacroFeatureCatalog.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"

namespace kestrune {

namespace {

using Display = MappingDisplayValue<MappingBindingDisplay>;
using ExplicitDisplay = ExplicitMappingValue<MappingBindingDisplay>;

constexpr std::string_view kNoAction = "button_mapping.action.no_action";
constexpr std::string_view kNotSet = "button_mapping.action.not_set";
constexpr std::string_view kMacroUnavailable = "button_mapping.macro_unavailable";
constexpr std::string_view kHoldEntry = "button_mapping.hold.entry";

// The trigger whose action a hold mode repeats or keeps pressed.
ButtonTrigger heldTrigger(RemoteButtonHoldMode mode) {
  return mode == RemoteButtonHoldMode::repeatLong || mode == RemoteButtonHoldMode::longHold
             ? ButtonTrigger::longPress
             : ButtonTrigger::singleClick;
}

std::string_view fullHoldPrefixKey(RemoteButtonHoldMode mode) {
  switch (mode) {
    case RemoteButtonHoldMode::repeatSingle:
      return "button_mapping.hold.repeat_prefix";
    case RemoteButtonHoldMode::repeatLong:
      return "button_mapping.hold.repeat_long.prefix";
    case RemoteButtonHoldMode::singleHold:
      return "button_mapping.hold.single_hold.prefix";
    case RemoteButtonHoldMode::longHold:
      return "button_mapping.hold.long_hold.prefix";
    case RemoteButtonHoldMode::once:
      break;
  }
  return kHoldEntry;
}

}  // namespace

Display SettingsMappingEditor::mappingDisplayConfiguration(RemoteButton button,
                                                           ButtonTrigger trigger) const {
  return ExplicitDisplay{MappingBindingDisplay{
      .configured = services_.profiles.configuredBaseAction(button, trigger),
      .compact = {},
      .detailed = {},
      .isEditable = !isProfileEdited(),
  }};
}

ConfiguredButtonAction SettingsMappingEditor::mappingConfiguration(RemoteButton button,
                                                                   ButtonTrigger trigger) const {
  const Display display = mappingDisplayConfiguration(button, trigger);
  if (const auto* own = std::get_if<ExplicitDisplay>(&display)) {
    return own->value.configured.value_or(ConfiguredButtonAction::disabled());
  }
  if (std::holds_alternative<InheritedMappingValue>(display)) {
    return services_.profiles.configuredBaseAction(button, trigger).normalizedForExecution();
  }
  return ConfiguredButtonAction::disabled();
}

bool SettingsMappingEditor::canWriteMappingBinding(RemoteButton button,
                                                   ButtonTrigger trigger) const {
  return !isProfileEdited() && allowsWriting(mappingDisplayConfiguration(button, trigger));
}

std::string SettingsMappingEditor::actionSummary(const ConfiguredButtonAction& configured) const {
  const auto& texts = services_.texts;
  switch (configured.action) {
    case ButtonAction::disabled:
      return texts.text(kNoAction);
    case ButtonAction::combinationAction:
      // The summaries name macros from an empty library.
      return ProfileMacroTitle::resolve(configured.macroID, {}, texts.text(kMacroUnavailable));
    case ButtonAction::customShortcut:
      return configured.shortcut ? configured.shortcut->visualDisplayName(texts)
                                 : texts.text(kNotSet);
    case ButtonAction::openCustomApplication:
      if (auto profile =
              services_.profiles.customApplicationProfile(configured.applicationProfileID)) {
        return profile->displayName;
      }
      return texts.text("custom_application.not_configured");
    default:
      return displayName(configured.action, texts);
  }
}

std::string SettingsMappingEditor::mappingActionSummary(
    RemoteButton button, ButtonTrigger trigger,
    const std::optional<ConfiguredButtonAction>& configured) const {
  const auto& texts = services_.texts;
  if (!configured && isProfileEdited()) {
    const Display display = mappingDisplayConfiguration(button, trigger);
    if (std::holds_alternative<InheritedMappingValue>(display)) {
      return baseMappingActionSummary(button, trigger);
    }
    if (std::holds_alternative<UnavailableMappingValue>(display)) {
      return texts.text("button_mapping.save.unavailable");
    }
    const MappingBindingDisplay& own = std::get<ExplicitDisplay>(display).value;
    if (!own.configured) {
      return own.compact;
    }
    switch (own.configured->action) {
      case ButtonAction::disabled:
        return texts.text("button_mapping.action.profile_disabled");
      case ButtonAction::combinationAction:
        return ProfileMacroTitle::resolve(own.configured->macroID, {},
                                          texts.text(kMacroUnavailable));
      default:
        return actionSummary(*own.configured);
    }
  }
  const ConfiguredButtonAction action = configured.value_or(mappingConfiguration(button, trigger));
  if (action.action != ButtonAction::disabled) {
    return actionSummary(action);
  }
  return texts.text(
      services_.profiles.hasExplicitBaseBinding(button, trigger, selectedRemoteProfileID())
          ? kNoAction
          : kNotSet);
}

std::string SettingsMappingEditor::baseMappingActionSummary(RemoteButton button,
                                                            ButtonTrigger trigger) const {
  const ConfiguredButtonAction action = services_.profiles.configuredBaseAction(button, trigger);
  if (action.action != ButtonAction::disabled) {
    return actionSummary(action);
  }
  return services_.texts.text(
      services_.profiles.hasExplicitBaseBinding(button, trigger, selectedRemoteProfileID())
          ? kNoAction
          : kNotSet);
}

RemoteButtonHoldMode SettingsMappingEditor::mappingHoldMode(RemoteButton button) const {
  const auto& modes = services_.interaction.interactionSettings->modes;
  const auto stored = modes.find(std::string(lumaro::toRaw(button)));
  if (stored == modes.end()) {
    return RemoteButtonHoldMode::once;
  }
  return lumaro::fromRaw<RemoteButtonHoldMode>(stored->second).value_or(RemoteButtonHoldMode::once);
}

std::string SettingsMappingEditor::mappingHoldSummary(RemoteButton button,
                                                      const std::optional<lumaro::Uuid>&,
                                                      bool compact) const {
  const RemoteButtonHoldMode mode = mappingHoldMode(button);
  if (mode == RemoteButtonHoldMode::once) {
    return services_.texts.text(kHoldEntry);
  }
  const std::string held = mappingHoldActionSummary(button, heldTrigger(mode));
  if (compact) {
    const bool repeats =
        mode == RemoteButtonHoldMode::repeatSingle || mode == RemoteButtonHoldMode::repeatLong;
    return services_.texts.formatted(
        repeats ? "button_mapping.hold.compact.repeat" : "button_mapping.hold.compact.hold",
        {held});
  }
  return services_.texts.text(fullHoldPrefixKey(mode)) + held;
}

std::string SettingsMappingEditor::mappingHoldActionSummary(RemoteButton button,
                                                            ButtonTrigger trigger) const {
  const ConfiguredButtonAction configured = mappingConfiguration(button, trigger);
  switch (configured.action) {
    case ButtonAction::arrowUp:
      return "\u2191";
    case ButtonAction::arrowDown:
      return "\u2193";
    case ButtonAction::arrowLeft:
      return "\u2190";
    case ButtonAction::arrowRight:
      return "\u2192";
    default:
      return mappingActionSummary(button, trigger, configured);
  }
}

RemoteButtonInteractionSnapshot SettingsMappingEditor::mappingHoldSnapshot(
    RemoteButton button) const {
  RemoteButtonInteractionSnapshot snapshot;
  snapshot.settings = services_.interaction.buttonInteractionSettings(std::nullopt);
  snapshot.mode = mappingHoldMode(button);
  snapshot.single = mappingConfiguration(button, ButtonTrigger::singleClick);
  snapshot.doubleClick = mappingConfiguration(button, ButtonTrigger::doubleClick);
  snapshot.longPress = mappingConfiguration(button, ButtonTrigger::longPress);
  snapshot.hasOpaqueBinding = false;
  snapshot.repeatInterval = 100;
  snapshot.repeatSingleStartMilliseconds.reset();
  snapshot.repeatAllowed = true;
  snapshot.allowsKeyHold = button == RemoteButton::left || button == RemoteButton::right;
  snapshot.holdableSingle = snapshot.single;
  snapshot.holdableLong = snapshot.longPress;
  snapshot.opaqueDouble = false;
  snapshot.opaqueLong = false;
  return snapshot;
}

void SettingsMappingEditor::requestMappingEditorScroll(bool focusHold) {
  auto& page = services_.page;
  page.mappingEditorScrollTarget = focusHold ? "mapping-hold-editor" : "mapping-action-editor";
  page.mappingEditorScrollRequest = page.mappingEditorScrollRequest.get() + 1;
}

void SettingsMappingEditor::presentMappingVoiceSettings() {
  auto& page = services_.page;
  page.mappingEditingTarget = std::nullopt;
  page.mappingHoldEditingButton = std::nullopt;
  page.shortcutCaptureTarget = std::nullopt;
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
  if (page.isMappingVoiceSettingsPresented.get()) {
    page.isMappingVoiceSettingsPresented = false;
    return;
  }
  page.isMappingVoiceSettingsPresented = true;
  page.mappingVoiceSettingsRequest = page.mappingVoiceSettingsRequest.get() + 1;
}

std::string SettingsMappingEditor::profileScopedButtonNames() const {
  std::vector<RemoteButton> scoped;
  for (const auto& [button, raw] : lumaro::EnumTable<RemoteButton>::entries) {
    if (services_.catalog.isProfileScopedButton(raw)) {
      scoped.push_back(button);
    }
  }
  std::string names;
  const std::string separator = services_.texts.text("common.list.separator");
  for (const ButtonProfileScopeItem& item : profileScopeItems(scoped)) {
    if (!names.empty()) {
      names += separator;
    }
    const auto* row = std::get_if<ButtonProfileScopeItem::Button>(&item.row);
    names += row ? displayName(row->button, services_.texts)
                 : services_.texts.text("button_mapping.scope.dpad");
  }
  return names;
}

MappingActionFilter SettingsMappingEditor::mappingFilterForConfiguredAction(
    RemoteButton button, ButtonTrigger trigger) const {
  const ButtonAction action = mappingConfiguration(button, trigger).action;
  if (action == ButtonAction::disabled) {
    return MappingActionFilter::all;
  }
  const auto chip = lumaro::fromRaw<MappingActionFilter>(lumaro::toRaw(category(action)));
  const auto offered = visibleMappingActionFilters(services_.macroFeature.isFeatureVisible.get());
  return chip && std::ranges::find(offered, *chip) != offered.end() ? *chip
                                                                    : MappingActionFilter::all;
}

// ---- Shared ----

std::optional<lumaro::Uuid> SettingsMappingEditor::selectedRemoteProfileID() const {
  return services_.profiles.selectedRemoteProfileID.get();
}

bool SettingsMappingEditor::isProfileEdited() const {
  return services_.page.editingMappingProfileID->has_value();
}

}  // namespace kestrune
