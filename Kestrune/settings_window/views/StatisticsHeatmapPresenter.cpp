#include "Kestrune/settings_window/views/StatisticsHeatmapPresenter.h"

#include <algorithm>

#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Platform/text/LocaleFormats.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

std::optional<ColorSpec> StatisticsHeatmapPresenter::fillColor(const StatisticsCalendarDay& day) {
  if (!day.date) {
    return std::nullopt;
  }
  // 40 presses or five minutes of voice are full strength.
  const double pressLevel = static_cast<double>(day.buttonPressCount) / 40;
  const double voiceLevel = day.voiceDuration > 0 ? day.voiceDuration / 300 : 0;
  const double level = std::max(pressLevel, voiceLevel);
  if (!(level > 0)) {
    return ColorSpec::system(SystemColor::separator, 0.28);
  }
  return ColorSpec::system(SystemColor::accent, 0.22 + std::min(level, 1.0) * 0.78);
}

std::string StatisticsHeatmapPresenter::summary(const StatisticsCalendarDay& day) const {
  if (!day.date) {
    return {};
  }
  const LocalizedMessage message{
      "statistics.calendar.summary",
      {dateText(*day.date), std::to_string(day.reflectionCount),
       std::to_string(day.buttonPressCount),
       heatmapDurationText(UsageStatisticsPresentation::wholeSeconds(day.voiceDuration))}};
  return message.resolved(texts_, locale_);
}

std::string StatisticsHeatmapPresenter::dateText(lumaro::Date date) const {
  return formats_.mediumDateText(date, calendar_.timeZoneIdentifier(), locale_);
}

bool StatisticsHeatmapPresenter::isToday(const StatisticsCalendarDay& day, lumaro::Date now) const {
  if (!day.date) {
    return false;
  }
  const auto a = calendar_.components(*day.date);
  const auto b = calendar_.components(now);
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::vector<std::string> StatisticsHeatmapPresenter::weekdayLabels(
    std::span<const StatisticsCalendarDay> days) const {
  return StatisticsCalendarDay::weekdaySymbols(days.empty() ? std::nullopt : days.front().date,
                                               calendar_, formats_.shortWeekdaySymbols(locale_));
}

std::vector<StatisticsMonthMarker> StatisticsHeatmapPresenter::monthMarkers(
    std::span<const StatisticsCalendarDay> days) const {
  const std::string zone = calendar_.timeZoneIdentifier();
  return statisticsMonthMarkers(days, [&](lumaro::Date date) {
    return formats_.skeletonDateText(date, "MMM", zone, locale_);
  });
}

}  // namespace kestrune
