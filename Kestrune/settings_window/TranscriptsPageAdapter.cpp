#include "Kestrune/settings_window/TranscriptsPageAdapter.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"

namespace kestrune {

TranscriptsPageAdapter::TranscriptsPageAdapter(const SettingsViewServices& services,
                                               SettingsStores settings)
    : services_(services),
      settings_(settings),
      ports_{.source = *this,
             .requests = *this,
             .texts = services.texts,
             .applications = services.transcriptHistory.applications,
             .renderingPolicy = services.renderingPolicy},
      relay_(services.mainQueue) {
  relay_.follow(settings_.objectWillChange);
}

bool TranscriptsPageAdapter::switchIsOn(TranscriptsPageSwitch which) const {
  return which == TranscriptsPageSwitch::keepTranscripts
             ? settings_.voiceAudio().localTranscriptHistoryEnabled.get()
             : settings_.voiceAudio().localOriginalAudioRecordingEnabled.get();
}

std::unique_ptr<TranscriptHistorySectionModel> TranscriptsPageAdapter::makeHistorySection() const {
  return std::make_unique<TranscriptHistorySectionModel>(
      TranscriptHistorySectionModel::Services{.coordinator = services_.coordinator.transcripts,
                                              .voiceAudio = settings_.voiceAudio(),
                                              .texts = services_.texts,
                                              .mainQueue = services_.mainQueue,
                                              .clock = services_.mainQueue.clock(),
                                              .shared = services_.transcriptHistory,
                                              .pasteboard = services_.pasteboard});
}

void TranscriptsPageAdapter::setSwitch(TranscriptsPageSwitch which, bool isOn) {
  (which == TranscriptsPageSwitch::keepTranscripts
       ? settings_.voiceAudio().localTranscriptHistoryEnabled
       : settings_.voiceAudio().localOriginalAudioRecordingEnabled)
      .set(isOn);
}

}  // namespace kestrune
