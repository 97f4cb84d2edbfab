#pragma once

// The settings window's roles, made together over one content's services: the pages' states
// first, then the roles that work over them (the mapping pages', the about page's, the
// statistics page's and the applications page's), then the content's handlers over all of
// them. Each owns its fields; they meet through the references they are made with. Owned by
// SettingsView, which hands them to the page families' adapters. Main queue only.

#include <memory>
#include <vector>

#include "Foundation/Signal.h"

namespace kestrune {

class SettingsAboutActions;
class SettingsApplicationInputLearning;
class SettingsApplicationProfiles;
class SettingsApplicationShortcutEditor;
class SettingsApplicationTargetPicker;
class SettingsChromecastMapping;
class SettingsConfigurationFiles;
class SettingsConnectionPage;
class SettingsContentHandlers;
class SettingsHardwareMapping;
class SettingsMappingBindingEditor;
class SettingsMappingEditor;
class SettingsMappingPage;
class SettingsMappingProfiles;
class SettingsPermissions;
class SettingsScrollRegionEditor;
class SettingsStatisticsCalendar;
class SettingsStatisticsFigures;
class SettingsStores;
struct SettingsAboutPage;
struct SettingsApplicationsPage;
struct SettingsSectionState;
struct SettingsStatisticsPage;
struct SettingsViewOptions;
struct SettingsViewServices;

struct SettingsWindowRoles {
  // The services, with their defaults in place, outlive the roles.
  SettingsWindowRoles(const SettingsViewServices& services, const SettingsStores& settings,
                      const SettingsViewOptions& options);
  // The handlers end first, the pages' states last.
  ~SettingsWindowRoles();
  SettingsWindowRoles(const SettingsWindowRoles&) = delete;
  SettingsWindowRoles& operator=(const SettingsWindowRoles&) = delete;

  // Raises `changed` after any field of the pages' states changes.
  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  // ---- The pages' states ----
  std::unique_ptr<SettingsSectionState> section;
  std::unique_ptr<SettingsMappingPage> mapping;
  std::unique_ptr<SettingsConnectionPage> connection;
  std::unique_ptr<SettingsApplicationsPage> applications;
  std::unique_ptr<SettingsStatisticsPage> statistics;
  std::unique_ptr<SettingsAboutPage> about;
  std::unique_ptr<SettingsPermissions> permissions;

  // ---- The roles over them ----
  std::unique_ptr<SettingsMappingEditor> mappingEditor;
  std::unique_ptr<SettingsHardwareMapping> hardwareMapping;
  std::unique_ptr<SettingsAboutActions> aboutActions;
  std::unique_ptr<SettingsMappingBindingEditor> bindingEditor;
  std::unique_ptr<SettingsConfigurationFiles> configurationFiles;
  std::unique_ptr<SettingsStatisticsFigures> statisticsFigures;
  std::unique_ptr<SettingsStatisticsCalendar> statisticsCalendar;
  std::unique_ptr<SettingsChromecastMapping> chromecastMapping;
  // Their runs end, and their monitors go, with the window.
  std::unique_ptr<SettingsApplicationInputLearning> inputLearning;
  std::unique_ptr<SettingsScrollRegionEditor> scrollRegionEditor;
  std::unique_ptr<SettingsMappingProfiles> mappingProfiles;
  std::unique_ptr<SettingsApplicationProfiles> applicationProfiles;
  std::unique_ptr<SettingsApplicationShortcutEditor> applicationShortcutEditor;
  std::unique_ptr<SettingsApplicationTargetPicker> applicationTargetPicker;

  // ---- Last: what the content follows while it is shown ends first ----
  std::unique_ptr<SettingsContentHandlers> handlers;

 private:
  void makePageStates(const SettingsViewServices& services, const SettingsStores& settings,
                      const SettingsViewOptions& options);
  void makeMappingRoles(const SettingsViewServices& services, const SettingsStores& settings);
  void makeAboutRoles(const SettingsViewServices& services, const SettingsStores& settings);
  void makeStatisticsRoles(const SettingsViewServices& services, const SettingsStores& settings);
  void makeApplicationRoles(const SettingsViewServices& services, const SettingsStores& settings);
  void makeHandlers(const SettingsViewServices& services, const SettingsStores& settings);
};

}  // namespace kestrune
