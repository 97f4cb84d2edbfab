#pragma once

// The statistics page's source and requests over the settings window's statistics roles (the
// figures, the calendar and the page's picked day) and the texts. Its change signal follows the
// window's roles and the settings, a turn later. Made and owned by SettingsView; main queue only.

#include <string>

#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/StatisticsPagePorts.h"

namespace kestrune {

class LocalizationStore;
class SettingsStatisticsCalendar;
class SettingsStatisticsFigures;
struct SettingsStatisticsPage;

class StatisticsPageAdapter final : public StatisticsPageSource, public StatisticsPageRequests {
 public:
  // Every reference outlives the adapter.
  struct Services {
    const SettingsStatisticsFigures& figures;
    SettingsStatisticsCalendar& calendar;
    // The picked day.
    const SettingsStatisticsPage& page;
    const LocalizationStore& texts;
    const lumaro::platform::LocaleFormats& formats;
    // Its clock gives now.
    lumaro::MainQueue& mainQueue;
    // Raised after any field of the window's roles changes.
    lumaro::Signal<>& windowStateChanged;
    // Raised before any setting changes: the figures read the statistics and the bindings.
    lumaro::Signal<>& settingsWillChange;
  };

  explicit StatisticsPageAdapter(Services services);

  StatisticsPagePorts& ports() { return ports_; }
  // Starts to follow what the page reads: the window's roles and the settings.
  void followChanges();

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
  Services services_;
  StatisticsPagePorts ports_;
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
