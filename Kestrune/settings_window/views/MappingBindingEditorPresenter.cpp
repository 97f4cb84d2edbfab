#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"

#include <utility>
#include <variant>

#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"

namespace kestrune {

namespace {

using A = ButtonAction;
using C = ButtonActionCategory;

constexpr C kCategories[] = {C::basicKeys,    C::customShortcuts, C::systemAndMedia, C::custom,
                             C::combinations, C::commonPhrases,   C::applications};

}  // namespace

std::vector<MappingFilterChip> mappingFilterChips(MappingActionFilter selected,
                                                  bool macroFeatureVisible) {
  std::vector<MappingFilterChip> chips;
  for (MappingActionFilter filter : visibleMappingActionFilters(macroFeatureVisible)) {
    chips.push_back({filter, localizationKey(filter), filter == selected});
  }
  return chips;
}

std::string actionChoiceHelp(ButtonAction action, const TextLookup& texts) {
  std::string name = displayName(action, texts);
  std::string_view arrowDetail;
  switch (action) {
    case A::escape:
      return name;
    case A::arrowUp:
      arrowDetail = "action.arrow_up_detail";
      break;
    case A::arrowDown:
      arrowDetail = "action.arrow_down_detail";
      break;
    case A::arrowLeft:
      arrowDetail = "action.arrow_left_detail";
      break;
    case A::arrowRight:
      arrowDetail = "action.arrow_right_detail";
      break;
    default:
      break;
  }
  const std::string detail =
      arrowDetail.empty() ? detailedDisplayName(action, texts) : texts.text(arrowDetail);
  if (arrowDetail.empty() && detail == name) {
    return name;
  }
  name += kActionHelpSeparator;
  name += detail;
  return name;
}

MappingActionCard mappingActionCard(ButtonAction action, ButtonAction selectedAction,
                                    const std::set<std::string>& installed, bool experimentEnabled,
                                    bool managedPowerAction, const TextLookup& texts) {
  const auto preset = presetApplication(action);
  const bool notInstalled = preset && !installed.contains(std::string(bundleIdentifier(*preset)));
  const bool experimentOff = action == A::toggleLongRecording && !experimentEnabled;
  MappingActionCard card{
      .action = action,
      .title = displayName(action, texts),
      .help = actionChoiceHelp(action, texts),
      .suffixKey = notInstalled    ? std::string_view("common.suffix.not_installed")
                   : experimentOff ? std::string_view("common.suffix.experimental_disabled")
                                   : std::string_view(),
      .selected = action == selectedAction,
      .enabled = !(managedPowerAction || notInstalled || experimentOff),
  };
  if (!card.suffixKey.empty()) {
    card.title += texts.text(card.suffixKey);
  }
  return card;
}

std::string_view mappingActionGroupTitleKey(ButtonActionCategory category) {
  switch (category) {
    case C::basicKeys:
      return "button_mapping.action_group.basic_keys";
    case C::customShortcuts:
      return "action.custom_shortcut";
    case C::systemAndMedia:
      return "button_mapping.action_group.system_and_media";
    case C::custom:
      return "button_mapping.action_group.custom";
    case C::combinations:
      return "action.combination_action";
    case C::commonPhrases:
      return "common_phrases.title";
    case C::applications:
      return "button_mapping.action_group.applications";
  }
  return {};
}

std::optional<MappingActionGroup> mappingActionGroup(
    ButtonActionCategory category, const std::vector<ButtonAction>& actions,
    ButtonAction selectedAction, const std::set<std::string>& installed, bool experimentEnabled,
    bool managedPowerAction, const TextLookup& texts) {
  MappingActionGroup group;
  group.category = category;
  group.titleKey = mappingActionGroupTitleKey(category);
  group.hasCustomShortcutsButton = category == C::basicKeys;
  group.customShortcutsButtonEnabled = category == C::basicKeys && !managedPowerAction;
  bool any = false;
  for (ButtonAction action : actions) {
    if (kestrune::category(action) != category) {
      continue;
    }
    any = true;
    if (action == A::focusInput) {
      group.hasInputFocusControls = true;
      group.inputFocusSelected = selectedAction == A::focusInput;
      group.inputFocusEnabled = !managedPowerAction;
    } else if (action != A::openCommonPhrases) {
      group.cards.push_back(mappingActionCard(action, selectedAction, installed, experimentEnabled,
                                              managedPowerAction, texts));
    }
  }
  if (!any) {
    return std::nullopt;
  }
  return group;
}

bool isManagedPowerAction(const ShortcutEditingTarget& target, bool experimentEnabled) {
  return target.button == RemoteButton::power && target.trigger == ButtonTrigger::singleClick &&
         experimentEnabled;
}

std::optional<MappingFootnote> mappingEditorFootnote(const ShortcutEditingTarget& target,
                                                     ButtonAction action, bool managedPowerAction) {
  using Tone = MappingFootnoteTone;
  if (managedPowerAction) {
    return MappingFootnote{"button_mapping.continuous_recording_experiment.power_managed",
                           Tone::accent};
  }
  switch (target.trigger) {
    case ButtonTrigger::doubleClick:
      if (action != A::disabled) {
        return MappingFootnote{"button_mapping.double_click.effect", Tone::accent};
      }
      break;
    case ButtonTrigger::longPress:
      if (action != A::disabled) {
        return MappingFootnote{"button_mapping.long_press.effect", Tone::accent};
      }
      break;
    case ButtonTrigger::singleClick:
      if (action == A::disabled || allowsRepeat(action)) {
        return MappingFootnote{"button_mapping.single_click.help", Tone::secondary};
      }
      break;
  }
  return std::nullopt;
}

MappingTriggerEditorLayout mappingTriggerEditorLayout(const MappingTriggerEditorInputs& inputs,
                                                      const TextLookup& texts) {
  const ButtonAction current = inputs.configured.action;
  MappingTriggerEditorLayout layout;
  layout.triggerKey = triggerTitleKey(inputs.target.trigger);
  layout.managedPowerAction = isManagedPowerAction(inputs.target, inputs.experimentEnabled);
  layout.switchOn = inputs.explicitlyDisabled;
  layout.switchEnabled = inputs.canWrite && !layout.managedPowerAction;
  layout.editorEnabled = inputs.canWrite;
  layout.shortcutEditorEnabled = !layout.managedPowerAction;
  layout.offered = pickerActions(inputs.installed, current, inputs.experimentEnabled);
  std::erase_if(layout.offered, [](ButtonAction action) {
    return action == A::disabled || action == A::combinationAction;
  });
  for (ButtonActionCategory category : kCategories) {
    if (!includes(inputs.filter, category)) {
      continue;
    }
    MappingEditorSection section;
    section.category = category;
    if (category == C::combinations) {
      if (!inputs.macroFeatureVisible) {
        continue;
      }
      section.macroList = true;
    } else {
      section.group =
          mappingActionGroup(category, layout.offered, current, inputs.installed,
                             inputs.experimentEnabled, layout.managedPowerAction, texts);
      section.shortcutEditor =
          category == C::customShortcuts &&
          (inputs.filter == MappingActionFilter::customShortcuts || current == A::customShortcut ||
           inputs.captureTarget == inputs.target);
      if (!section.group && !section.shortcutEditor) {
        continue;
      }
    }
    layout.sections.push_back(std::move(section));
  }
  layout.applicationPicker =
      current == A::openCustomApplication && includes(inputs.filter, C::applications);
  layout.footnote = mappingEditorFootnote(inputs.target, current, layout.managedPowerAction);
  return layout;
}

MappingTriggerEditorInputs mappingTriggerEditorInputs(const MappingEditorSource& source,
                                                      const ShortcutEditingTarget& target) {
  return {
      .target = target,
      .filter = source.mappingActionFilter(),
      .macroFeatureVisible = source.macroFeatureVisible(),
      .configured = source.mappingConfiguration(target),
      .explicitlyDisabled = source.isExplicitlyDisabled(target),
      .canWrite = source.canWriteMappingBinding(target),
      .experimentEnabled = source.continuousRecordingExperimentEnabled(),
      .captureTarget = source.shortcutCaptureTarget(),
      .installed = source.installedApplications(),
  };
}

std::optional<ShortcutFeedbackLine> shortcutCaptureFeedbackLine(
    const std::optional<ShortcutCaptureFeedback>& feedback, std::string_view contextID) {
  if (!feedback || feedback->contextID != contextID) {
    return std::nullopt;
  }
  if (std::holds_alternative<ShortcutCaptureFeedback::Succeeded>(feedback->result)) {
    return ShortcutFeedbackLine{"shortcut.editor.success", "checkmark.circle.fill",
                                ShortcutFeedbackTone::green, false};
  }
  switch (std::get<ShortcutCaptureFeedback::Failed>(feedback->result).failure) {
    case ShortcutCaptureStartFailure::eventTapUnavailable:
      return ShortcutFeedbackLine{"shortcut.editor.capture_unavailable",
                                  "exclamationmark.triangle.fill", ShortcutFeedbackTone::red, true};
    case ShortcutCaptureStartFailure::accessibilityPermissionRequired:
      return ShortcutFeedbackLine{"shortcut.editor.permission_required",
                                  "lock.trianglebadge.exclamationmark",
                                  ShortcutFeedbackTone::orange, true};
  }
  return std::nullopt;
}

InlineShortcutEditorLayout inlineShortcutEditorLayout(
    const ShortcutEditingTarget& target, const ConfiguredButtonAction& configured,
    const std::optional<ShortcutEditingTarget>& captureTarget,
    const std::optional<ShortcutCaptureFeedback>& feedback, const TextLookup& texts) {
  InlineShortcutEditorLayout layout;
  layout.contextID = target.id();
  layout.listening = captureTarget == target;
  layout.hasShortcut = configured.shortcut.has_value();
  if (configured.shortcut) {
    layout.fieldTitle = configured.shortcut->visualDisplayName(texts);
    layout.fieldTooltip = configured.shortcut->detailedDisplayName(texts);
    layout.fieldSymbol = "keyboard.badge.checkmark";
    layout.recordTitleKey = "shortcut.action.record_again";
  } else {
    layout.fieldTitle = texts.text("shortcut.editor.not_recorded");
    layout.fieldSymbol = "keyboard";
    layout.recordTitleKey = "shortcut.action.record";
  }
  layout.clearEnabled = layout.hasShortcut;
  layout.feedback = shortcutCaptureFeedbackLine(feedback, layout.contextID);
  layout.pickerIdentity = "mapping-shortcut-editor-" + layout.contextID;
  return layout;
}

}  // namespace kestrune
