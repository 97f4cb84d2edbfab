#include "Kestrune/settings_window/StatisticsPageAdapter.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"
#include "Kestrune/settings_window/SettingsStatisticsFigures.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Platform/calendar/Calendar.h"

namespace kestrune {

StatisticsPageAdapter::StatisticsPageAdapter(SettingsView& view, SettingsStores settings)
    : view_(view),
      settings_(settings),
      ports_{.source = *this,
             .requests = *this,
             .texts = view.services().texts,
             .formats = view.services().transcriptHistory.formats},
      relay_(view.services().mainQueue) {
  relay_.follow(view.stateChanged());
  relay_.follow(settings_.objectWillChange);
}

std::vector<ProfileMetric> StatisticsPageAdapter::metrics() const {
  return view_.statisticsFigures().statisticsMetrics();
}

std::vector<StatisticsRankingEntry> StatisticsPageAdapter::actionRanking() const {
  return view_.statisticsFigures().statisticsActionRanking();
}

std::vector<StatisticsRankingEntry> StatisticsPageAdapter::buttonRanking() const {
  return view_.statisticsFigures().statisticsButtonRanking();
}

std::optional<std::string> StatisticsPageAdapter::countUnit() const {
  return view_.statisticsFigures().countUnit();
}

std::string StatisticsPageAdapter::localizedNumber(std::uint64_t value) const {
  return view_.statisticsFigures().localizedNumber(value);
}

const lumaro::platform::Locale& StatisticsPageAdapter::locale() const {
  return view_.services().texts.locale();
}

std::vector<StatisticsCalendarDay> StatisticsPageAdapter::calendarDays() const {
  return view_.statisticsCalendar().days().get();
}

lumaro::platform::Calendar StatisticsPageAdapter::heatmapCalendar() const {
  return statisticsCalendar(view_.services().hostTimeZoneIdentifier);
}

lumaro::Date StatisticsPageAdapter::now() const {
  return view_.services().mainQueue.clock().now();
}

std::optional<lumaro::Date> StatisticsPageAdapter::pickedDay() const {
  return view_.statistics().selectedStatisticsDate.get();
}

std::string StatisticsPageAdapter::calendarDateText(lumaro::Date date) const {
  return view_.statisticsCalendar().calendarDateText(date);
}

std::vector<VoiceSessionUsageRecord> StatisticsPageAdapter::voiceSessions() const {
  return view_.statisticsCalendar().voiceSessions();
}

std::string StatisticsPageAdapter::voiceSessionDateText(lumaro::Date date) const {
  return view_.statisticsCalendar().voiceSessionDateText(date);
}

std::string StatisticsPageAdapter::applicationName(const VoiceSessionUsageRecord& session) const {
  return view_.statisticsCalendar().applicationName(session);
}

std::string StatisticsPageAdapter::durationText(const VoiceSessionUsageRecord& session) const {
  return SettingsStatisticsCalendar::durationText(session);
}

void StatisticsPageAdapter::pickDay(const StatisticsCalendarDay& day) {
  view_.statisticsCalendar().pickDay(day);
}

void StatisticsPageAdapter::openTranscripts() {
  view_.statisticsCalendar().openTranscripts();
}

void StatisticsPageAdapter::calendarAppeared() {
  view_.statisticsCalendar().appeared();
}

void StatisticsPageAdapter::calendarDisappeared() {
  view_.statisticsCalendar().disappeared();
}

}  // namespace kestrune
