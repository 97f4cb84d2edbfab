#pragma once

// The settings window's page families' adapters, made over the window's roles, and the ports
// they make up. The order in which the families hear of a change is stated once, in
// followChangesInNoticeOrder(). Owned by SettingsView; main queue only.

#include <memory>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"

namespace kestrune {

class AboutPageAdapter;
class ApplicationsPageAdapter;
class ConnectionPageAdapter;
class MappingEditorAdapter;
class MappingPageAdapter;
class SettingsStores;
class StatisticsPageAdapter;
class TranscriptsPageAdapter;
class WindowPageAdapter;
struct SettingsViewServices;
struct SettingsWindowPorts;
struct SettingsWindowRoles;

struct SettingsWindowAdapters {
  // The services, the roles and the signal outlive the adapters; `windowStateChanged` is raised
  // after any field of the roles changes.
  SettingsWindowAdapters(const SettingsViewServices& services, const SettingsStores& settings,
                         SettingsWindowRoles& roles, lumaro::Signal<>& windowStateChanged,
                         SettingsContentSize minimumContentSize);
  ~SettingsWindowAdapters();
  SettingsWindowAdapters(const SettingsWindowAdapters&) = delete;
  SettingsWindowAdapters& operator=(const SettingsWindowAdapters&) = delete;

  // Every family's ports, bound to the adapters.
  SettingsWindowPorts ports();

  std::unique_ptr<StatisticsPageAdapter> statistics;
  std::unique_ptr<TranscriptsPageAdapter> transcripts;
  std::unique_ptr<AboutPageAdapter> about;
  std::unique_ptr<ApplicationsPageAdapter> applications;
  std::unique_ptr<ConnectionPageAdapter> connection;
  std::unique_ptr<MappingEditorAdapter> mappingEditor;
  std::unique_ptr<MappingPageAdapter> mapping;
  std::unique_ptr<WindowPageAdapter> window;

 private:
  void followChangesInNoticeOrder();
};

}  // namespace kestrune
