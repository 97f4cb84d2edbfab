#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"

#include <cmath>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsStateRelay.h"
#include "Kestrune/settings_window/SettingsTranscriptsCoordinator.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Kestrune/settings_window/ports/StatisticsPagePorts.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/text/LocaleFormats.h"

namespace kestrune {

SettingsStatisticsCalendar::SettingsStatisticsCalendar(Services services)
    : services_(std::move(services)) {}

void SettingsStatisticsCalendar::relayChanges(const lumaro::Signal<>& changed,
                                              std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, days_);
}

void SettingsStatisticsCalendar::appeared() {
  services_.coordinator.refreshTranscriptRecords();
  services_.coordinator.refreshRecordingAssets();
  refreshDays();
  armMinuteTimer();
  whileShown_.clear();
  whileShown_.push_back(services_.coordinator.transcriptRecords().onDidChange(
      [this](const auto&) { refreshDays(); }));
  whileShown_.push_back(
      services_.coordinator.recordingAssets().onDidChange([this](const auto&) { refreshDays(); }));
  // Announced before the change: read once it is made. A press or a voice session changes the
  // days with the totals.
  const auto refreshLater = [this](const auto&) {
    if (!pendingRefresh_.isPending()) {
      pendingRefresh_.replace(
          services_.mainQueue.postAfter(lumaro::Duration::zero(), [this] { refreshDays(); }));
    }
  };
  const UsageStatisticsStore& usage = services_.usage;
  whileShown_.push_back(usage.totalButtonPressCount.onWillChange(refreshLater));
  whileShown_.push_back(usage.totalVoiceDuration.onWillChange(refreshLater));
  whileShown_.push_back(usage.voiceSessionRanking.onWillChange(refreshLater));
}

void SettingsStatisticsCalendar::disappeared() {
  whileShown_.clear();
  minuteTimer_.cancel();
  pendingRefresh_.cancel();
}

void SettingsStatisticsCalendar::refreshDays() {
  days_ = statisticsCalendarDays(services_.mainQueue.clock().now());
}

void SettingsStatisticsCalendar::armMinuteTimer() {
  // To the next whole minute of wall time.
  const double second = std::fmod(services_.mainQueue.clock().now().unixSeconds(), 60.0);
  const double delay = 60.0 - (second >= 0 ? second : second + 60.0);
  minuteTimer_.replace(services_.mainQueue.postAfter(lumaro::fromSeconds(delay), [this] {
    refreshDays();
    armMinuteTimer();
  }));
}

std::vector<StatisticsCalendarDay> SettingsStatisticsCalendar::statisticsCalendarDays(
    lumaro::Date endingAt) const {
  return StatisticsCalendarDay::recentDays(services_.usage, endingAt, services_.calendar,
                                           services_.coordinator.transcriptRecords().get(),
                                           services_.coordinator.recordingAssets().get());
}

std::string SettingsStatisticsCalendar::calendarDateText(lumaro::Date date) const {
  return services_.formats.skeletonDateText(date, "yMMMd", services_.calendar.timeZoneIdentifier(),
                                            services_.texts.locale());
}

std::string SettingsStatisticsCalendar::voiceSessionDateText(lumaro::Date date) const {
  return services_.formats.mediumDateShortTimeText(date, services_.hostTimeZoneIdentifier,
                                                   services_.texts.locale());
}

std::vector<VoiceSessionUsageRecord> SettingsStatisticsCalendar::voiceSessions() const {
  const auto& ranking = services_.usage.voiceSessionRanking.get();
  const auto shown = std::min(ranking.size(), kStatisticsVoiceSessionRows);
  return {ranking.begin(), ranking.begin() + static_cast<std::ptrdiff_t>(shown)};
}

std::string SettingsStatisticsCalendar::durationText(const VoiceSessionUsageRecord& record) {
  return chartDurationText(UsageStatisticsPresentation::wholeSeconds(record.duration));
}

std::string SettingsStatisticsCalendar::applicationName(
    const VoiceSessionUsageRecord& record) const {
  return record.applicationName ? *record.applicationName
                                : services_.texts.text("statistics.ranking.unknown_app");
}

void SettingsStatisticsCalendar::pickDay(const StatisticsCalendarDay& day) {
  if (day.date) {
    services_.page.selectedStatisticsDate = day.date;
  }
}

void SettingsStatisticsCalendar::openTranscripts() {
  services_.section.selectedSection = SettingsSection::transcripts();
}

}  // namespace kestrune
