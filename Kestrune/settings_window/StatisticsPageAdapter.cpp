#include "Kestrune/settings_window/StatisticsPageAdapter.h"

#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"
#include "Kestrune/settings_window/SettingsStatisticsFigures.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Platform/calendar/Calendar.h"

namespace kestrune {

StatisticsPageAdapter::StatisticsPageAdapter(Services services)
    : services_(std::move(services)),
      ports_{.source = *this,
             .requests = *this,
             .texts = services_.texts,
             .formats = services_.formats},
      relay_(services_.mainQueue) {}

void StatisticsPageAdapter::followChanges() {
  relay_.follow(services_.windowStateChanged);
  relay_.follow(services_.settingsWillChange);
}

std::vector<ProfileMetric> StatisticsPageAdapter::metrics() const {
  return services_.figures.statisticsMetrics();
}

std::vector<StatisticsRankingEntry> StatisticsPageAdapter::actionRanking() const {
  return services_.figures.statisticsActionRanking();
}

std::vector<StatisticsRankingEntry> StatisticsPageAdapter::buttonRanking() const {
  return services_.figures.statisticsButtonRanking();
}

std::optional<std::string> StatisticsPageAdapter::countUnit() const {
  return services_.figures.countUnit();
}

std::string StatisticsPageAdapter::localizedNumber(std::uint64_t value) const {
  return services_.figures.localizedNumber(value);
}

const lumaro::platform::Locale& StatisticsPageAdapter::locale() const {
  return services_.texts.locale();
}

std::vector<StatisticsCalendarDay> StatisticsPageAdapter::calendarDays() const {
  return services_.calendar.days().get();
}

lumaro::platform::Calendar StatisticsPageAdapter::heatmapCalendar() const {
  return services_.calendar.calendar();
}

lumaro::Date StatisticsPageAdapter::now() const {
  return services_.mainQueue.clock().now();
}

std::optional<lumaro::Date> StatisticsPageAdapter::pickedDay() const {
  return services_.page.selectedStatisticsDate.get();
}

std::string StatisticsPageAdapter::calendarDateText(lumaro::Date date) const {
  return services_.calendar.calendarDateText(date);
}

std::vector<VoiceSessionUsageRecord> StatisticsPageAdapter::voiceSessions() const {
  return services_.calendar.voiceSessions();
}

std::string StatisticsPageAdapter::voiceSessionDateText(lumaro::Date date) const {
  return services_.calendar.voiceSessionDateText(date);
}

std::string StatisticsPageAdapter::applicationName(const VoiceSessionUsageRecord& session) const {
  return services_.calendar.applicationName(session);
}

std::string StatisticsPageAdapter::durationText(const VoiceSessionUsageRecord& session) const {
  return SettingsStatisticsCalendar::durationText(session);
}

void StatisticsPageAdapter::pickDay(const StatisticsCalendarDay& day) {
  services_.calendar.pickDay(day);
}

void StatisticsPageAdapter::openTranscripts() {
  services_.calendar.openTranscripts();
}

void StatisticsPageAdapter::calendarAppeared() {
  services_.calendar.appeared();
}

void StatisticsPageAdapter::calendarDisappeared() {
  services_.calendar.disappeared();
}

}  // namespace kestrune
