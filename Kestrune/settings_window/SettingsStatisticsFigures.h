#pragma once

// The statistics page's summary figures and press rankings over the settings store's usage
// statistics: all-time and this week's presses, all-time voice time, the longest voice session,
// and the presses by the buttons' single-click actions and by button. Counts and voice time are
// read for the current time and the user's current calendar (whose first weekday begins "this
// week"); numbers are written in the text store's locale. A role of the settings window that
// keeps no state: every read works everything out again. Main queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings/UsageStatisticsQueries.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Platform/calendar/Calendar.h"

namespace lumaro {
class Clock;
}  // namespace lumaro
namespace lumaro::platform {
class LocaleFormats;
}  // namespace lumaro::platform

namespace kestrune {

class LocalizationStore;
class ProfileBindingStore;
class SettingsMappingEditor;
class UsageStatisticsStore;

// The calendar of the activity calendar and its texts: Gregorian in "Asia/Shanghai", in the
// host's zone when the time-zone data do not know that one, and in GMT when they know neither.
lumaro::platform::Calendar statisticsCalendar(std::string_view hostTimeZoneIdentifier);

class SettingsStatisticsFigures final {
 public:
  struct Services {
    const UsageStatisticsStore& usage;
    // The selected remote's bindings, which name the ranked buttons' actions.
    const ProfileBindingStore& profiles;
    const LocalizationStore& texts;
    const lumaro::platform::LocaleFormats& formats;
    // Gives now.
    const lumaro::Clock& clock;
    // The user's current calendar, asked on every read.
    std::function<lumaro::platform::Calendar()> currentCalendar;
    // Titles the ranked actions with the one-line text of a button's single-click action, as the
    // mapping page shows it.
    const SettingsMappingEditor& mappingEditor;
  };

  explicit SettingsStatisticsFigures(Services services) : services_(std::move(services)) {}

  // The value in the locale's decimal style with grouping.
  std::string localizedNumber(std::uint64_t value) const;
  // The text of "statistics.metric.count_unit"; none when it is empty.
  std::optional<std::string> countUnit() const;
  // The period's voice time in words.
  std::string voiceDurationText(UsageStatisticsPeriod period) const;
  // "total-buttons", "total-voice", "week-buttons", "longest-voice", in that order.
  std::vector<ProfileMetric> statisticsMetrics() const;
  // All-time presses by the title of each button's single-click action (a disabled one, or a
  // shortcut action without a shortcut, left out), rows of one title adding up.
  std::vector<StatisticsRankingEntry> statisticsActionRanking() const;
  // All-time presses by button.
  std::vector<StatisticsRankingEntry> statisticsButtonRanking() const;

 private:
  // The button's single-click action of the selected profile: the override's answer, else the
  // stored one; ready to execute.
  ConfiguredButtonAction rankedAction(RemoteButton button) const;

  Services services_;
};

}  // namespace kestrune
