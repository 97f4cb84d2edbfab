#pragma once

// The settings window's ports over the application's coordinator, one adapter per port, made
// together for the window's services. Main queue only; the coordinator outlives them.

#include "Kestrune/settings_window/SettingsCoordinatorPorts.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsAudioCoordinator.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsChromecastCoordinator.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsConnectionCoordinator.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsMappingCoordinator.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsTranscriptsCoordinator.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsWindowCoordinator.h"

namespace kestrune {

struct BridgeAppModelSettingsCoordinators {
  explicit BridgeAppModelSettingsCoordinators(BridgeAppModel& model)
      : window(model),
        connection(model),
        audio(model),
        chromecast(model),
        mapping(model),
        transcripts(model) {}
  BridgeAppModelSettingsCoordinators(const BridgeAppModelSettingsCoordinators&) = delete;
  BridgeAppModelSettingsCoordinators& operator=(const BridgeAppModelSettingsCoordinators&) = delete;

  SettingsCoordinatorPorts ports() {
    return {.window = window,
            .connection = connection,
            .audio = audio,
            .chromecast = chromecast,
            .mapping = mapping,
            .transcripts = transcripts};
  }

  BridgeAppModelSettingsWindowCoordinator window;
  BridgeAppModelSettingsConnectionCoordinator connection;
  BridgeAppModelSettingsAudioCoordinator audio;
  BridgeAppModelSettingsChromecastCoordinator chromecast;
  BridgeAppModelSettingsMappingCoordinator mapping;
  BridgeAppModelSettingsTranscriptsCoordinator transcripts;
};

}  // namespace kestrune
