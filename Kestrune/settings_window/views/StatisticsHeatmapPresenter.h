#pragma once

// What the activity calendar's heatmap shows of its days: each square's fill (the accent
// stronger with more presses or voice time, the separator colour for an idle day, nothing for a
// placeholder), the one-line summary of a day, its date text, whether it is today, the weekday
// labels and the month markers, all in the statistics calendar and the given locale (the text
// store's, which the presenter follows as it changes). Main queue, like the text store.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/text/Locale.h"
#include "ViewKit/Color.h"

namespace lumaro::platform {
class LocaleFormats;
}  // namespace lumaro::platform

namespace kestrune {

class TextLookup;

class StatisticsHeatmapPresenter final {
 public:
  StatisticsHeatmapPresenter(const TextLookup& texts, const lumaro::platform::Locale& locale,
                             const lumaro::platform::LocaleFormats& formats,
                             lumaro::platform::Calendar calendar)
      : texts_(texts), locale_(locale), formats_(formats), calendar_(std::move(calendar)) {}

  // The square's fill; none (clear) for a placeholder.
  static std::optional<lumaro::viewkit::ColorSpec> fillColor(const StatisticsCalendarDay& day);
  // "statistics.calendar.summary" with the date text, the entries, the presses and the voice
  // time as h:mm:ss; empty for a placeholder.
  std::string summary(const StatisticsCalendarDay& day) const;
  // The locale's medium date in the statistics calendar's zone.
  std::string dateText(lumaro::Date date) const;
  // Whether the day is the one holding now in the statistics calendar.
  bool isToday(const StatisticsCalendarDay& day, lumaro::Date now) const;
  // The locale's short weekday names starting with the first day's weekday.
  std::vector<std::string> weekdayLabels(std::span<const StatisticsCalendarDay> days) const;
  // The locale the texts are written in now.
  const lumaro::platform::Locale& locale() const { return locale_; }
  // The locale's abbreviated months over the weeks where they begin.
  std::vector<StatisticsMonthMarker> monthMarkers(
      std::span<const StatisticsCalendarDay> days) const;

 private:
  const TextLookup& texts_;
  const lumaro::platform::Locale& locale_;
  const lumaro::platform::LocaleFormats& formats_;
  lumaro::platform::Calendar calendar_;
};

}  // namespace kestrune
