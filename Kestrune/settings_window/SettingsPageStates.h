#pragma once

// The settings window's view state of its section and of the pages that only keep state: the
// selected section, the connection page's controls, the applications page's editors and
// learning runs, the statistics page's day and the about page's status. Each role owns its
// fields, which live as long as the window content; every field is published, so the window's
// stateChanged() follows any writer. Main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings_window/SettingsSection.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace kestrune {

class SettingsAudioCoordinator;

template <class T>
using SettingsState = lumaro::Published<T>;

// The section shown, and whether the next entry into the mapping section keeps what the page
// that navigated there chose.
struct SettingsSectionState {
  explicit SettingsSectionState(SettingsSection initial) : selectedSection(std::move(initial)) {}
  SettingsSectionState(const SettingsSectionState&) = delete;
  SettingsSectionState& operator=(const SettingsSectionState&) = delete;

  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  SettingsState<SettingsSection> selectedSection;
  // Set by the applications page when it opens one of an application's bindings.
  SettingsState<bool> preservesMappingContextOnNavigation{false};
};

// The connection page's controls: the Mac-microphone shortcut capture, and whether the devices
// panel unfolds the remembered remotes. The hovers stay in the page's widgets.
class SettingsConnectionPage final {
 public:
  explicit SettingsConnectionPage(SettingsAudioCoordinator& coordinator)
      : coordinator_(coordinator) {}
  SettingsConnectionPage(const SettingsConnectionPage&) = delete;
  SettingsConnectionPage& operator=(const SettingsConnectionPage&) = delete;

  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  // Ends a running capture of the Mac-microphone shortcut and registers the stored shortcut
  // with the hot key again; nothing when no capture runs.
  void endMacMicrophoneShortcutCapture();

  SettingsState<bool> isCapturingMacMicrophoneShortcut{false};
  SettingsState<bool> showsPreviouslyConnectedDevices{true};

 private:
  SettingsAudioCoordinator& coordinator_;
};

// The applications page's open editors and the progress of its recordings.
struct SettingsApplicationsPage {
  SettingsApplicationsPage() = default;
  SettingsApplicationsPage(const SettingsApplicationsPage&) = delete;
  SettingsApplicationsPage& operator=(const SettingsApplicationsPage&) = delete;

  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  SettingsState<std::optional<lumaro::Uuid>> applicationShortcutCaptureProfileID;
  SettingsState<std::optional<lumaro::Uuid>> applicationDetailProfileID;
  SettingsState<std::optional<CustomApplicationProfile>> applicationPendingRemoval;
  SettingsState<std::map<lumaro::Uuid, CustomApplicationLearningState>>
      customApplicationLearningStates;
  SettingsState<std::map<lumaro::Uuid, int>> scrollRegionCountdowns;
  SettingsState<std::map<lumaro::Uuid, std::string>> scrollRegionMessages;
};

// The statistics page's chosen day.
struct SettingsStatisticsPage {
  SettingsStatisticsPage() = default;
  SettingsStatisticsPage(const SettingsStatisticsPage&) = delete;
  SettingsStatisticsPage& operator=(const SettingsStatisticsPage&) = delete;

  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  SettingsState<std::optional<lumaro::Date>> selectedStatisticsDate;
};

// The about page's configuration files: the export and import runs and the status line.
struct SettingsAboutPage {
  SettingsAboutPage() = default;
  SettingsAboutPage(const SettingsAboutPage&) = delete;
  SettingsAboutPage& operator=(const SettingsAboutPage&) = delete;

  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  SettingsState<std::int64_t> configurationExportSequence{0};
  SettingsState<std::int64_t> configurationImportSequence{0};
  SettingsState<std::optional<ConfigurationStatus>> configurationStatus;
};

}  // namespace kestrune
