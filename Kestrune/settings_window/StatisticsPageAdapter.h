#pragma once

// The statistics page's source and requests over the settings view's statistics roles (the
// figures, the calendar and the page's picked day), the settings store and the texts. Its
// change signal follows the view's roles and the settings store, a turn later. Made and owned
// by SettingsView; main queue only.

#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/StatisticsPagePorts.h"

namespace kestrune {

class SettingsView;

class StatisticsPageAdapter final : public StatisticsPageSource, public StatisticsPageRequests {
 public:
  // Reads the view's roles as it is asked, so the view may make them after the adapter.
  StatisticsPageAdapter(SettingsView& view, SettingsStores settings);

  StatisticsPagePorts& ports() { return ports_; }

  lumaro::Signal<>& changed() override { return relay_.changed(); }
  std::vector<ProfileMetric> metrics() const override;
  std::vector<StatisticsRankingEntry> actionRanking() const override;
  std::vector<StatisticsRankingEntry> buttonRanking() const override;
  std::optional<std::string> countUnit() const override;
  std::string localizedNumber(std::uint64_t value) const override;
  const lumaro::platform::Locale& locale() const override;
  std::vector<StatisticsCalendarDay> calendarDays() const override;
  lumaro::platform::Calendar heatmapCalendar() const override;
  lumaro::Date now() const override;
  std::optional<lumaro::Date> pickedDay() const override;
  std::string calendarDateText(lumaro::Date date) const override;
  std::vector<VoiceSessionUsageRecord> voiceSessions() const override;
  std::string voiceSessionDateText(lumaro::Date date) const override;
  std::string applicationName(const VoiceSessionUsageRecord& session) const override;
  std::string durationText(const VoiceSessionUsageRecord& session) const override;

  void pickDay(const StatisticsCalendarDay& day) override;
  void openTranscripts() override;
  void calendarAppeared() override;
  void calendarDisappeared() override;

 private:
  SettingsView& view_;
  const SettingsStores settings_;
  StatisticsPagePorts ports_;
  PageChangeRelay relay_;
};

}  // namespace kestrune
