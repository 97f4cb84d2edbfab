#pragma once

// The transcripts page's source and requests over the settings store's two history switches and
// the services a history section works with. Its change signal follows the settings store (the
// switches and the language), a turn later. Made and owned by SettingsView; main queue only.

#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/TranscriptsPagePorts.h"

namespace kestrune {

struct SettingsViewServices;

class TranscriptsPageAdapter final : public TranscriptsPageSource, public TranscriptsPageRequests {
 public:
  // The services outlive the adapter.
  TranscriptsPageAdapter(const SettingsViewServices& services, SettingsStores settings);

  TranscriptsPagePorts& ports() { return ports_; }

  lumaro::Signal<>& changed() override { return relay_.changed(); }
  bool switchIsOn(TranscriptsPageSwitch which) const override;
  std::unique_ptr<TranscriptHistorySectionModel> makeHistorySection() const override;

  void setSwitch(TranscriptsPageSwitch which, bool isOn) override;

 private:
  const SettingsViewServices& services_;
  const SettingsStores settings_;
  TranscriptsPagePorts ports_;
  PageChangeRelay relay_;
};

}  // namespace kestrune
