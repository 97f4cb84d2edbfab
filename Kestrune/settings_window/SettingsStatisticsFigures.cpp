#include "Kestrune/settings_window/SettingsStatisticsFigures.h"

#include <utility>

#include "Foundation/Time.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Platform/text/LocaleFormats.h"

namespace kestrune {

lumaro::platform::Calendar statisticsCalendar(std::string_view hostTimeZoneIdentifier) {
  using lumaro::platform::Calendar;
  for (const std::string_view zone :
       {std::string_view("Asia/Shanghai"), hostTimeZoneIdentifier, std::string_view("GMT")}) {
    if (auto calendar = Calendar::gregorian(zone)) {
      return std::move(*calendar);
    }
  }
  return Calendar::current();
}

std::string SettingsStatisticsFigures::localizedNumber(std::uint64_t value) const {
  return services_.formats.unsignedCount(value, services_.texts.locale());
}

std::optional<std::string> SettingsStatisticsFigures::countUnit() const {
  std::string unit = services_.texts.text("statistics.metric.count_unit");
  if (unit.empty()) {
    return std::nullopt;
  }
  return unit;
}

std::string SettingsStatisticsFigures::voiceDurationText(UsageStatisticsPeriod period) const {
  const auto statistics =
      services_.usage.usageStatistics(period, services_.clock.now(), services_.currentCalendar());
  return services_.texts.resolved(voiceDurationMessage(
      statistics.voiceDuration, [this](std::uint64_t value) { return localizedNumber(value); }));
}

std::vector<ProfileMetric> SettingsStatisticsFigures::statisticsMetrics() const {
  const lumaro::Date now = services_.clock.now();
  const auto calendar = services_.currentCalendar();
  const UsageStatisticsStore& usage = services_.usage;
  const auto& texts = services_.texts;
  const auto allTime = usage.usageStatistics(UsageStatisticsPeriod::allTime, now, calendar);
  const auto week = usage.usageStatistics(UsageStatisticsPeriod::week, now, calendar);
  const auto metadata = usage.usageMetadata(UsageStatisticsPeriod::allTime, now, calendar);
  const auto unit = countUnit();
  const auto number = [this](std::uint64_t value) { return localizedNumber(value); };
  return {
      {"total-buttons", "keyboard", texts.text("statistics.metric.total_button_count"),
       localizedNumber(allTime.buttonPressCount), unit},
      {"total-voice", "waveform", texts.text("statistics.metric.total_voice_duration"),
       texts.resolved(voiceDurationMessage(allTime.voiceDuration, number)), std::nullopt},
      {"week-buttons", "chart.line.uptrend.xyaxis",
       texts.text("statistics.metric.week_button_count"), localizedNumber(week.buttonPressCount),
       unit},
      {"longest-voice", "clock", texts.text("statistics.metric.longest_voice"),
       chartDurationText(
           UsageStatisticsPresentation::wholeSeconds(metadata.longestVoiceSessionDuration)),
       std::nullopt},
  };
}

ConfiguredButtonAction SettingsStatisticsFigures::rankedAction(RemoteButton button) const {
  const ProfileBindingStore& profiles = services_.profiles;
  const auto profileID = profiles.selectedRemoteProfileID.get();
  std::optional<ConfiguredButtonAction> action =
      profiles.configuredActionOverride(profileID, button, ButtonTrigger::singleClick);
  if (!action) {
    action = profiles.configuredBaseAction(button, ButtonTrigger::singleClick, profileID);
  }
  return action->normalizedForExecution();
}

std::vector<StatisticsRankingEntry> SettingsStatisticsFigures::statisticsActionRanking() const {
  const auto metadata = services_.usage.usageMetadata(
      UsageStatisticsPeriod::allTime, services_.clock.now(), services_.currentCalendar());
  return kestrune::statisticsActionRanking(
      metadata.buttonPressCountByControl,
      [this](RemoteButton button) -> std::optional<std::string> {
        const ConfiguredButtonAction action = rankedAction(button);
        if (action.action == ButtonAction::disabled) {
          return std::nullopt;
        }
        return services_.mappingEditor.mappingActionSummary(button, ButtonTrigger::singleClick,
                                                            action);
      });
}

std::vector<StatisticsRankingEntry> SettingsStatisticsFigures::statisticsButtonRanking() const {
  const auto metadata = services_.usage.usageMetadata(
      UsageStatisticsPeriod::allTime, services_.clock.now(), services_.currentCalendar());
  return kestrune::statisticsButtonRanking(metadata.buttonPressCountByControl, services_.texts);
}

}  // namespace kestrune
