#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"

#include <memory>

#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/ApplicationTargetPicker.h"
#include "Kestrune/settings_window/views/MappingActionFilterControl.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPanel.h"
#include "Kestrune/settings_window/views/MappingGestureTimingSection.h"
#include "Kestrune/settings_window/views/MappingHoldEditorPanel.h"
#include "Kestrune/settings_window/views/MappingMacroChoices.h"
#include "Kestrune/settings_window/views/MappingProfileToolbar.h"
#include "Kestrune/settings_window/views/MappingSaveStatusRow.h"

namespace kestrune {

namespace {

// The binding editor panel's parts over the slots and the page's context, which the panel owns.
class PanelPartsOverSlots final : public MappingBindingEditorPanelParts {
 public:
  PanelPartsOverSlots(MappingBindingEditorSlots& slots, SettingsPageContext& context)
      : slots_(slots), context_(context) {}

  QWidget* macroList(const ShortcutEditingTarget& target) override {
    return slots_.macroList(context_, target);
  }
  QWidget* customApplicationPicker(const ShortcutEditingTarget& target) override {
    return slots_.customApplicationPicker(context_, target);
  }

 private:
  MappingBindingEditorSlots& slots_;
  // A copy: its references outlive the page.
  SettingsPageContext context_;
};

// A save status row following the binding of the button and trigger, or with `holdOnly` the
// button's hold.
MappingSaveStatusRow* saveStatusRow(MappingEditorPorts& ports, RemoteButton button,
                                    std::optional<ButtonTrigger> trigger, bool holdOnly) {
  auto* row = new MappingSaveStatusRow(ports.texts);
  row->bind(ports, button, trigger, holdOnly);
  return row;
}

}  // namespace

QWidget* MappingBindingEditorSlots::profileToolbar(SettingsPageContext& context) {
  return new MappingProfileToolbar(*context.ports.mapping);
}

QWidget* MappingBindingEditorSlots::macroList(SettingsPageContext& context,
                                              const ShortcutEditingTarget& target) {
  return new MappingMacroChoices(*context.ports.mappingEditor, target);
}

QWidget* MappingBindingEditorSlots::actionFilterControl(SettingsPageContext& context) {
  return new MappingActionFilterControl(*context.ports.mappingEditor);
}

QWidget* MappingBindingEditorSlots::actionEditor(SettingsPageContext& context,
                                                 const ShortcutEditingTarget& target) {
  return new MappingBindingEditorPanel(
      *context.ports.mappingEditor, std::make_unique<PanelPartsOverSlots>(*this, context),
      saveStatusRow(*context.ports.mappingEditor, target.button, target.trigger, false), target);
}

QWidget* MappingBindingEditorSlots::customApplicationPicker(SettingsPageContext& context,
                                                            const ShortcutEditingTarget& target) {
  return new ApplicationTargetPicker(context.ports.applications, target);
}

QWidget* MappingBindingEditorSlots::gestureTimingSection(SettingsPageContext& context) {
  return new MappingGestureTimingSection(*context.ports.mapping);
}

QWidget* MappingBindingEditorSlots::holdEditor(SettingsPageContext& context, RemoteButton button,
                                               bool profileScoped) {
  return new MappingHoldEditorPanel(
      *context.ports.mappingEditor,
      saveStatusRow(*context.ports.mappingEditor, button, std::nullopt, true), button,
      profileScoped);
}

}  // namespace kestrune
