#pragma once

// The settings window's ports to the coordinator, one per page family; the window hands each
// role only the ports it uses. The application fills it with adapters over the coordinator
// (coordinator/BridgeAppModelSettingsCoordinators), tests with recording fakes; every port
// outlives the window.

namespace kestrune {

class SettingsAudioCoordinator;
class SettingsChromecastCoordinator;
class SettingsConnectionCoordinator;
class SettingsMappingCoordinator;
class SettingsTranscriptsCoordinator;
class SettingsWindowCoordinator;

struct SettingsCoordinatorPorts {
  SettingsWindowCoordinator& window;
  SettingsConnectionCoordinator& connection;
  SettingsAudioCoordinator& audio;
  SettingsChromecastCoordinator& chromecast;
  SettingsMappingCoordinator& mapping;
  SettingsTranscriptsCoordinator& transcripts;
};

}  // namespace kestrune
