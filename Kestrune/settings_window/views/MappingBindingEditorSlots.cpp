#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"

#include <memory>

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

// The binding editor panel's parts over the slots and the window's ports, which the panel owns.
class PanelPartsOverSlots final : public MappingBindingEditorPanelParts {
 public:
  PanelPartsOverSlots(MappingBindingEditorSlots& slots, SettingsWindowPorts& ports)
      : slots_(slots), ports_(ports) {}

  QWidget* macroList(const ShortcutEditingTarget& target) override {
    return slots_.macroList(ports_, target);
  }
  QWidget* customApplicationPicker(const ShortcutEditingTarget& target) override {
    return slots_.customApplicationPicker(ports_, target);
  }

 private:
  MappingBindingEditorSlots& slots_;
  // They outlive the page.
  SettingsWindowPorts& ports_;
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

QWidget* MappingBindingEditorSlots::profileToolbar(SettingsWindowPorts& ports) {
  return new MappingProfileToolbar(ports.mapping);
}

QWidget* MappingBindingEditorSlots::macroList(SettingsWindowPorts& ports,
                                              const ShortcutEditingTarget& target) {
  return new MappingMacroChoices(ports.mappingEditor, target);
}

QWidget* MappingBindingEditorSlots::actionFilterControl(SettingsWindowPorts& ports) {
  return new MappingActionFilterControl(ports.mappingEditor);
}

QWidget* MappingBindingEditorSlots::actionEditor(SettingsWindowPorts& ports,
                                                 const ShortcutEditingTarget& target) {
  return new MappingBindingEditorPanel(
      ports.mappingEditor, std::make_unique<PanelPartsOverSlots>(*this, ports),
      saveStatusRow(ports.mappingEditor, target.button, target.trigger, false), target);
}

QWidget* MappingBindingEditorSlots::customApplicationPicker(SettingsWindowPorts& ports,
                                                            const ShortcutEditingTarget& target) {
  return new ApplicationTargetPicker(ports.applications, target);
}

QWidget* MappingBindingEditorSlots::gestureTimingSection(SettingsWindowPorts& ports) {
  return new MappingGestureTimingSection(ports.mapping);
}

QWidget* MappingBindingEditorSlots::holdEditor(SettingsWindowPorts& ports, RemoteButton button,
                                               bool profileScoped) {
  return new MappingHoldEditorPanel(ports.mappingEditor,
                                    saveStatusRow(ports.mappingEditor, button, std::nullopt, true),
                                    button, profileScoped);
}

}  // namespace kestrune
