#pragma once

// What the statistics page's widgets read and ask for: the summary figures, the rankings, the
// activity calendar's days and picked day, and the longest voice sessions, and the acts of
// picking a day, opening the transcripts page and showing or hiding the calendar. Adapted once
// by StatisticsPageAdapter inside SettingsView. Main queue only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"

namespace lumaro::platform {
class Calendar;
class LocaleFormats;
struct Locale;
}  // namespace lumaro::platform

namespace kestrune {

class TextLookup;
struct ProfileMetric;
struct StatisticsCalendarDay;
struct StatisticsRankingEntry;
struct VoiceSessionUsageRecord;

// The most sessions the voice-session panel lists.
inline constexpr std::size_t kStatisticsVoiceSessionRows = 10;

class StatisticsPageSource {
 public:
  virtual ~StatisticsPageSource() = default;

  // Raised a main-queue turn after anything the page shows may have changed.
  virtual lumaro::Signal<>& changed() = 0;

  // The four summary cards, in order.
  virtual std::vector<ProfileMetric> metrics() const = 0;
  virtual std::vector<StatisticsRankingEntry> actionRanking() const = 0;
  virtual std::vector<StatisticsRankingEntry> buttonRanking() const = 0;
  // The unit after a ranking's count, while the language has one.
  virtual std::optional<std::string> countUnit() const = 0;
  // The count with the language's grouping.
  virtual std::string localizedNumber(std::uint64_t value) const = 0;
  // The language the texts are written in; the reference follows it as it changes.
  virtual const lumaro::platform::Locale& locale() const = 0;

  // ---- The activity calendar ----
  virtual std::vector<StatisticsCalendarDay> calendarDays() const = 0;
  // The calendar the heatmap counts its days in.
  virtual lumaro::platform::Calendar heatmapCalendar() const = 0;
  virtual lumaro::Date now() const = 0;
  // The day picked in the heatmap, if any.
  virtual std::optional<lumaro::Date> pickedDay() const = 0;
  virtual std::string calendarDateText(lumaro::Date date) const = 0;

  // ---- The longest voice sessions ----
  // The stored ranking's first kStatisticsVoiceSessionRows sessions, longest first.
  virtual std::vector<VoiceSessionUsageRecord> voiceSessions() const = 0;
  virtual std::string voiceSessionDateText(lumaro::Date date) const = 0;
  virtual std::string applicationName(const VoiceSessionUsageRecord& session) const = 0;
  virtual std::string durationText(const VoiceSessionUsageRecord& session) const = 0;
};

class StatisticsPageRequests {
 public:
  virtual ~StatisticsPageRequests() = default;

  // A square of the heatmap clicked.
  virtual void pickDay(const StatisticsCalendarDay& day) = 0;
  // A voice session, the picked day's link or the link under the sessions clicked.
  virtual void openTranscripts() = 0;
  // The calendar came on screen, or left it.
  virtual void calendarAppeared() = 0;
  virtual void calendarDisappeared() = 0;
};

struct StatisticsPagePorts {
  StatisticsPageSource& source;
  StatisticsPageRequests& requests;
  const TextLookup& texts;
  const lumaro::platform::LocaleFormats& formats;
};

}  // namespace kestrune
