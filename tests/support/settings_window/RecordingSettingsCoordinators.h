#pragma once

// Every port of the settings window to the coordinator, recording into one list the test may
// share with its other recorders, so that the calls of all of them read in call order.

#include <string>
#include <vector>

#include "Kestrune/settings_window/SettingsCoordinatorPorts.h"
#include "tests/support/settings_window/RecordingSettingsAudioCoordinator.h"
#include "tests/support/settings_window/RecordingSettingsChromecastCoordinator.h"
#include "tests/support/settings_window/RecordingSettingsConnectionCoordinator.h"
#include "tests/support/settings_window/RecordingSettingsMappingCoordinator.h"
#include "tests/support/settings_window/RecordingSettingsTranscriptsCoordinator.h"
#include "tests/support/settings_window/RecordingSettingsWindowCoordinator.h"

namespace kestrune::test {

struct RecordingSettingsCoordinators {
  explicit RecordingSettingsCoordinators(std::vector<std::string>& calls)
      : window(calls),
        connection(calls),
        audio(calls),
        chromecast(calls),
        mapping(calls),
        transcripts(calls) {}
  RecordingSettingsCoordinators(const RecordingSettingsCoordinators&) = delete;
  RecordingSettingsCoordinators& operator=(const RecordingSettingsCoordinators&) = delete;

  SettingsCoordinatorPorts ports() {
    return {.window = window,
            .connection = connection,
            .audio = audio,
            .chromecast = chromecast,
            .mapping = mapping,
            .transcripts = transcripts};
  }

  RecordingSettingsWindowCoordinator window;
  RecordingSettingsConnectionCoordinator connection;
  RecordingSettingsAudioCoordinator audio;
  RecordingSettingsChromecastCoordinator chromecast;
  RecordingSettingsMappingCoordinator mapping;
  RecordingSettingsTranscriptsCoordinator transcripts;
};

}  // namespace kestrune::test
