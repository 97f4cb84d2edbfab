#pragma once

// The statistics page's activity calendar and longest voice sessions: the 182 days ending
// today in the statistics calendar (Gregorian in "Asia/Shanghai"), worked out again at every
// minute boundary while the panel is on screen so that the calendar moves on at midnight, when
// the coordinator publishes new lists and, on a later turn, when the usage statistics change; the
// picked day's date; the first ten sessions of the stored ranking with their texts; and the three
// links to the transcripts page, which only change the selected section. When the panel appears it
// asks the coordinator to reload the transcripts, then the recordings. A role of the settings
// window; main queue only.

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Platform/calendar/Calendar.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class LocaleFormats;
}  // namespace lumaro::platform

namespace kestrune {

class LocalizationStore;
class SettingsTranscriptsCoordinator;
class UsageStatisticsStore;
struct SettingsSectionState;
struct SettingsStatisticsPage;

class SettingsStatisticsCalendar final {
 public:
  struct Services {
    SettingsTranscriptsCoordinator& coordinator;
    // Read, and followed for changes.
    const UsageStatisticsStore& usage;
    const LocalizationStore& texts;
    const lumaro::platform::LocaleFormats& formats;
    // Runs the minute timer; its clock gives now.
    lumaro::MainQueue& mainQueue;
    // The activity calendar's calendar (statisticsCalendar()).
    lumaro::platform::Calendar calendar;
    // The zone of a session's end time.
    std::string hostTimeZoneIdentifier;
    SettingsSectionState& section;
    SettingsStatisticsPage& page;
  };

  explicit SettingsStatisticsCalendar(Services services);
  SettingsStatisticsCalendar(const SettingsStatisticsCalendar&) = delete;
  SettingsStatisticsCalendar& operator=(const SettingsStatisticsCalendar&) = delete;

  // The activity calendar's calendar.
  const lumaro::platform::Calendar& calendar() const { return services_.calendar; }
  // The days the heatmap shows, as last worked out.
  const lumaro::Published<std::vector<StatisticsCalendarDay>>& days() const { return days_; }
  // Raises `changed` after the days change.
  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  // The panel comes on screen: the lists are reloaded, the days worked out, the minute timer
  // started and the lists and the statistics followed.
  void appeared();
  // The panel leaves the screen: the timer stops and nothing is followed.
  void disappeared();
  // Works the days out again for now, as after a change of the lists or the statistics.
  void refreshDays();

  // The 182 days ending with the day that holds `endingAt`.
  std::vector<StatisticsCalendarDay> statisticsCalendarDays(lumaro::Date endingAt) const;
  // The picked day's date in the statistics calendar's zone ("Mar 5, 2024").
  std::string calendarDateText(lumaro::Date date) const;
  // A session's end in the host's zone, medium date and short time.
  std::string voiceSessionDateText(lumaro::Date date) const;
  // The stored ranking's first ten sessions, longest first.
  std::vector<VoiceSessionUsageRecord> voiceSessions() const;
  // A session's duration in clock form ("1:02:05" for 3725.4 seconds).
  static std::string durationText(const VoiceSessionUsageRecord& record);
  // A session's application: its name (empty stays empty), else the unknown application's text.
  std::string applicationName(const VoiceSessionUsageRecord& record) const;

  // A click on a day of the heatmap.
  void pickDay(const StatisticsCalendarDay& day);
  // The detail box's button, a session row and the "view all" link: the transcripts page.
  void openTranscripts();

 private:
  void armMinuteTimer();

  Services services_;
  lumaro::Published<std::vector<StatisticsCalendarDay>> days_;
  lumaro::TimerSlot minuteTimer_;
  // The refresh after a change of the usage statistics, once however many changes come first.
  lumaro::TimerSlot pendingRefresh_;
  std::vector<lumaro::Subscription> whileShown_;
};

}  // namespace kestrune
