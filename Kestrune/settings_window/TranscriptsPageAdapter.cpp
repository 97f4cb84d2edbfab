#include "Kestrune/settings_window/TranscriptsPageAdapter.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"

namespace kestrune {

TranscriptsPageAdapter::TranscriptsPageAdapter(Services services)
    : services_(services),
      ports_{.source = *this,
             .requests = *this,
             .texts = services.texts,
             .applications = services.transcriptHistory.applications,
             .renderingPolicy = services.renderingPolicy},
      relay_(services.mainQueue) {}

void TranscriptsPageAdapter::followChanges() {
  relay_.follow(services_.settingsWillChange);
}

bool TranscriptsPageAdapter::switchIsOn(TranscriptsPageSwitch which) const {
  return which == TranscriptsPageSwitch::keepTranscripts
             ? services_.voiceAudio.localTranscriptHistoryEnabled.get()
             : services_.voiceAudio.localOriginalAudioRecordingEnabled.get();
}

std::unique_ptr<TranscriptHistorySectionModel> TranscriptsPageAdapter::makeHistorySection() const {
  return std::make_unique<TranscriptHistorySectionModel>(
      TranscriptHistorySectionModel::Services{.coordinator = services_.coordinator,
                                              .voiceAudio = services_.voiceAudio,
                                              .texts = services_.texts,
                                              .mainQueue = services_.mainQueue,
                                              .clock = services_.mainQueue.clock(),
                                              .shared = services_.transcriptHistory,
                                              .pasteboard = services_.pasteboard});
}

void TranscriptsPageAdapter::setSwitch(TranscriptsPageSwitch which, bool isOn) {
  (which == TranscriptsPageSwitch::keepTranscripts
       ? services_.voiceAudio.localTranscriptHistoryEnabled
       : services_.voiceAudio.localOriginalAudioRecordingEnabled)
      .set(isOn);
}

}  // namespace kestrune
