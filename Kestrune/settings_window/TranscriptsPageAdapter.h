#pragma once

// The transcripts page's source and requests over the voice settings' two history switches and
// the services a history section works with. Its change signal follows the settings (the switches
// and the language), a turn later. Made and owned by SettingsView; main queue only.

#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings_window/TranscriptHistoryShared.h"
#include "Kestrune/settings_window/ports/TranscriptsPagePorts.h"

namespace lumaro::platform {
class Pasteboard;
}  // namespace lumaro::platform

namespace kestrune {

class SettingsTranscriptsCoordinator;
class VoiceAudioSettingsStore;

class TranscriptsPageAdapter final : public TranscriptsPageSource, public TranscriptsPageRequests {
 public:
  // Every reference outlives the adapter.
  struct Services {
    SettingsTranscriptsCoordinator& coordinator;
    // The two switches.
    VoiceAudioSettingsStore& voiceAudio;
    const LocalizationStore& texts;
    const SettingsVisualRenderingPolicy& renderingPolicy;
    TranscriptHistoryShared transcriptHistory;
    // Takes a transcript's copied text.
    lumaro::platform::Pasteboard& pasteboard;
    lumaro::MainQueue& mainQueue;
    // Raised before any setting changes: the switches, and the language the texts follow.
    lumaro::Signal<>& settingsWillChange;
  };

  explicit TranscriptsPageAdapter(Services services);

  TranscriptsPagePorts& ports() { return ports_; }
  // Starts to follow what the page reads: the settings.
  void followChanges();

  lumaro::Signal<>& changed() override { return relay_.changed(); }
  bool switchIsOn(TranscriptsPageSwitch which) const override;
  std::unique_ptr<TranscriptHistorySectionModel> makeHistorySection() const override;

  void setSwitch(TranscriptsPageSwitch which, bool isOn) override;

 private:
  Services services_;
  TranscriptsPagePorts ports_;
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
