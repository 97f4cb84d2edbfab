#pragma once

// What a new settings window content starts with beyond its services: the section shown first
// and, for the settings screenshot mode, the mapping page's editors, edited profile, save
// feedback, filter and panels. Every member defaults to the window the application opens.

#include <optional>
#include <string>

#include "Foundation/Uuid.h"
#include "Kestrune/settings_window/SettingsSection.h"

namespace kestrune {

enum class ButtonTrigger;
enum class RemoteButton;

// The smallest size of the window content, in points.
struct SettingsContentSize {
  double width = 980;
  double height = 732;
  friend bool operator==(const SettingsContentSize&, const SettingsContentSize&) = default;
};

struct SettingsViewOptions {
  // "mapping" when none; not checked against the offered sections.
  std::optional<SettingsSection> initialSection;
  // The button whose binding editor is open, with its trigger; a hold editor wins over it.
  std::optional<RemoteButton> initialMappingEditingButton;
  std::optional<RemoteButton> initialMappingHoldEditingButton;
  // Used only with initialMappingEditingButton; single click when none.
  std::optional<ButtonTrigger> initialMappingEditingTrigger;
  // The mapping profile being edited; none is the base mapping.
  std::optional<lumaro::Uuid> initialMappingProfileID;
  // The save feedback shown: "success", "hold_cleared", "hold_clear_failed", "failure",
  // "unknown", "create" or "copy"; any other text shows none.
  std::optional<std::string> initialMappingSaveScenario;
  bool initialShortcutPickerShowsKeyboard = false;
  // The raw value of the first action filter; "all" when it names none.
  std::optional<std::string> initialMappingActionFilter;
  bool initialMappingScrollsToGestureTiming = false;
  bool initialMappingVoiceSettingsPresented = false;
  SettingsContentSize minimumContentSize;
};

}  // namespace kestrune
