#pragma once

// The Chromecast mapping page's answers and callbacks over the mapping page's state: the
// canvas's card and trigger titles, the summaries of each control's trigger slots and hold slot,
// the controls shown reserved (the system's reserve under the user's settings, and every control
// while a mapping profile is edited), and what a click on a trigger row, a hold pill or the voice
// banner changes. Controls and triggers arrive as the canvas names them (a control's raw value,
// a trigger's raw value): a string that names none gets its fallback and its clicks do nothing.
// A role of the settings window; it keeps no state of its own (the selected card is the mapping
// page's `selectedChromecastControlID`). Main queue only.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Kestrune/settings_window/ports/MappingPageRecords.h"

namespace kestrune {

class GeneralPreferencesStore;
class LocalizationStore;
class SettingsHardwareMapping;
class SettingsMappingEditor;
class SettingsMappingPage;

class SettingsChromecastMapping final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsMappingPage& page;
    SettingsMappingEditor& editor;
    SettingsHardwareMapping& hardwareMapping;
    // Whether the system's reserved controls may be mapped, and the exceptions.
    const GeneralPreferencesStore& preferences;
    const LocalizationStore& texts;
  };

  explicit SettingsChromecastMapping(Services services) : services_(services) {}
  SettingsChromecastMapping(const SettingsChromecastMapping&) = delete;
  SettingsChromecastMapping& operator=(const SettingsChromecastMapping&) = delete;

  // ---- What the canvas reads ----

  // The control's button by its full name; an unknown id as it is.
  std::string chromecastButtonTitle(std::string_view controlID) const;
  // The trigger's title; an unknown trigger as it is.
  std::string chromecastTriggerTitle(std::string_view trigger) const;
  // A control the system keeps shows its own text on single click and a dash on the others;
  // any other shows the line of the action in effect, configured unless it is disabled.
  ChromecastMappingSlotSummary chromecastActionSummary(std::string_view controlID,
                                                       std::string_view trigger) const;
  // The compact hold line, configured unless the mode is once, with the full line as detail.
  ChromecastMappingSlotSummary chromecastHoldSummary(std::string_view controlID) const;
  // The system's reserve under the user's settings, with every control while a mapping profile
  // is edited.
  std::set<std::string> chromecastReservedControlIDs() const;
  // Every control while a mapping profile is edited; none on the base mapping.
  std::set<std::string> profileScopeReservedChromecastControlIDs() const;

  // ---- What the canvas calls ----

  // A trigger row: the card is selected and the binding editor opens on its trigger.
  void editChromecastAction(std::string_view controlID, std::string_view trigger);
  // A hold pill: the card is selected and the hold editor opens, scrolled into view.
  void editChromecastHold(std::string_view controlID);
  // The voice banner: the voice settings panel opens, or closes when it is open.
  void presentChromecastVoiceSettings();

 private:
  Services services_;
};

}  // namespace kestrune
