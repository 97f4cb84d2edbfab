#include "Kestrune/settings_window/SettingsStatisticsFigures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::Date;
using lumaro::platform::Calendar;

ConfiguredButtonAction actionOf(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

ProfileMetric metricWithUnit(std::optional<std::string> unit) {
  ProfileMetric metric;
  metric.unit = std::move(unit);
  return metric;
}

// Monday 2026-06-29, 15:00 UTC.
const Date kMondayAfternoon = Date::fromUnixSeconds(1782745200);

class SettingsStatisticsFiguresTest : public test::SettingsViewTest {
 protected:
  SettingsStatisticsFiguresTest() { queue.virtualClock().setNow(kMondayAfternoon); }

  void press(RemoteButton button, Date at, int times = 1) {
    for (int index = 0; index < times; ++index) {
      settings->usage().recordButtonPress(ButtonUsageControl{button},
                                          UsageEventSource::bluetoothRemote, at, currentCalendar);
    }
  }
  const SettingsStatisticsFigures& figures() { return makeView().statisticsFigures(); }
  std::string value(const std::string& id) {
    for (const auto& metric : figures().statisticsMetrics()) {
      if (metric.id == id) {
        return metric.value;
      }
    }
    ADD_FAILURE() << "no metric " << id;
    return {};
  }
};

TEST_F(SettingsStatisticsFiguresTest, WithoutUsageTheFiguresAreZeroAndTheRankingsEmpty) {
  const auto metrics = figures().statisticsMetrics();
  ASSERT_EQ(metrics.size(), 4u);
  const auto unit = figures().countUnit();
  EXPECT_EQ(metrics[0],
            (ProfileMetric{"total-buttons", "keyboard",
                           texts.text("statistics.metric.total_button_count"), "0", unit}));
  EXPECT_EQ(metrics[1],
            (ProfileMetric{"total-voice", "waveform",
                           texts.text("statistics.metric.total_voice_duration"),
                           texts.resolved({"usage.duration.seconds", {"0"}}), std::nullopt}));
  EXPECT_EQ(metrics[2],
            (ProfileMetric{"week-buttons", "chart.line.uptrend.xyaxis",
                           texts.text("statistics.metric.week_button_count"), "0", unit}));
  EXPECT_EQ(metrics[3],
            (ProfileMetric{"longest-voice", "clock", texts.text("statistics.metric.longest_voice"),
                           "0:00", std::nullopt}));
  EXPECT_TRUE(figures().statisticsActionRanking().empty());
  EXPECT_TRUE(figures().statisticsButtonRanking().empty());
}

TEST_F(SettingsStatisticsFiguresTest, NumbersAreGroupedInTheTextStoresLocale) {
  EXPECT_EQ(figures().localizedNumber(1234567), "1,234,567");
  EXPECT_EQ(figures().localizedNumber(18446744073709551615u), "18,446,744,073,709,551,615");
}

TEST_F(SettingsStatisticsFiguresTest, ThisWeekBeginsOnTheCurrentCalendarsFirstWeekday) {
  press(RemoteButton::ok, kMondayAfternoon.addingSeconds(-27 * 3600));  // Sunday noon
  press(RemoteButton::ok, kMondayAfternoon.addingSeconds(-3 * 3600), 2);
  press(RemoteButton::up, kMondayAfternoon.addingSeconds(-8 * 86400));  // the week before
  EXPECT_EQ(value("total-buttons"), "4");
  ASSERT_TRUE(currentCalendar.setFirstWeekday(1));
  EXPECT_EQ(value("week-buttons"), "3");
  ASSERT_TRUE(currentCalendar.setFirstWeekday(2));
  EXPECT_EQ(value("week-buttons"), "2");
}

TEST_F(SettingsStatisticsFiguresTest, TheLongestSessionReadsInClockForm) {
  settings->usage().recordVoiceDuration(3725.4, std::nullopt, UsageEventSource::bluetoothRemote,
                                        std::string("Editor"), kMondayAfternoon, currentCalendar);
  settings->usage().recordVoiceDuration(20, std::nullopt, UsageEventSource::bluetoothRemote,
                                        std::string("Editor"), kMondayAfternoon, currentCalendar);
  EXPECT_EQ(value("longest-voice"), "1:02:05");
  EXPECT_EQ(value("total-voice"),
            texts.resolved({"usage.duration.compact_hours_minutes", {"1", "2"}}));
  EXPECT_EQ(figures().voiceDurationText(UsageStatisticsPeriod::allTime), value("total-voice"));
}

TEST_F(SettingsStatisticsFiguresTest, ActionRowsFollowTheSelectedProfilesSingleClickActions) {
  press(RemoteButton::up, kMondayAfternoon, 3);
  press(RemoteButton::down, kMondayAfternoon, 4);
  press(RemoteButton::ok, kMondayAfternoon, 2);
  press(RemoteButton::home, kMondayAfternoon, 9);
  press(RemoteButton::menu, kMondayAfternoon, 1);
  // Up and down both copy; home does nothing; menu is a shortcut with none recorded; ok keeps
  // its stored action.
  test::StubButtonOverrides overrides;
  settings->profiles().setButtonOverrides(&overrides);
  overrides.configuredActionAnswer =
      [](std::optional<lumaro::Uuid>, RemoteButton button,
         ButtonTrigger trigger) -> std::optional<ConfiguredButtonAction> {
    EXPECT_EQ(trigger, ButtonTrigger::singleClick);
    switch (button) {
      case RemoteButton::up:
      case RemoteButton::down:
        return actionOf(ButtonAction::commandCopy);
      case RemoteButton::home:
        return ConfiguredButtonAction::disabled();
      case RemoteButton::menu:
        return actionOf(ButtonAction::customShortcut);
      default:
        return std::nullopt;
    }
  };
  SettingsView& shown = makeView();
  const auto& editor = shown.mappingEditor();
  const std::string copy = editor.mappingActionSummary(RemoteButton::up, ButtonTrigger::singleClick,
                                                       actionOf(ButtonAction::commandCopy));
  const std::string ok =
      editor.mappingActionSummary(RemoteButton::ok, ButtonTrigger::singleClick,
                                  settings->profiles().configuredBaseAction(
                                      RemoteButton::ok, ButtonTrigger::singleClick,
                                      settings->profiles().selectedRemoteProfileID.get()));
  EXPECT_EQ(shown.statisticsFigures().statisticsActionRanking(),
            (std::vector<StatisticsRankingEntry>{{copy, 7}, {ok, 2}}));
  EXPECT_EQ(shown.statisticsFigures().statisticsButtonRanking(),
            (std::vector<StatisticsRankingEntry>{{displayName(RemoteButton::home, texts), 9},
                                                 {displayName(RemoteButton::down, texts), 4},
                                                 {displayName(RemoteButton::up, texts), 3},
                                                 {displayName(RemoteButton::ok, texts), 2},
                                                 {displayName(RemoteButton::menu, texts), 1}}));
}

TEST(ProfileMetric, AUnitShowsOnlyWhenPresentAndNotEmpty) {
  EXPECT_EQ(metricWithUnit("presses").shownUnit(), "presses");
  EXPECT_EQ(metricWithUnit("").shownUnit(), std::nullopt);
  EXPECT_EQ(metricWithUnit(std::nullopt).shownUnit(), std::nullopt);
}

TEST(StatisticsCalendar, IsGregorianInShanghaiElseTheHostsZone) {
  EXPECT_EQ(statisticsCalendar("Europe/Berlin").timeZoneIdentifier(), "Asia/Shanghai");
  EXPECT_EQ(statisticsCalendar("Europe/Berlin").identifier(), "gregorian");
}

}  // namespace
}  // namespace kestrune
