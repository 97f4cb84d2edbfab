// The page families' adapters over a settings view on the simulated host: what each source reads
// from the view's roles and the settings store, that a burst of changes becomes one announcement
// a main-queue turn later (when the new values are in place), and where each request lands.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::Date;

const Date kAdaptersNow = Date::fromUnixSeconds(1782820800);

class PageAdaptersTest : public test::SettingsViewTest {
 protected:
  PageAdaptersTest() { queue.virtualClock().setNow(kAdaptersNow); }

  // Counts the source's announcements from now on.
  void count(lumaro::Signal<>& changed) {
    subscriptions.push_back(changed.connect([this] { ++announcements; }));
  }

  int announcements = 0;
  std::vector<lumaro::Subscription> subscriptions;
};

TEST_F(PageAdaptersTest, StatisticsAnnouncesABurstOnceATurnLaterWithTheNewValuesInPlace) {
  StatisticsPagePorts& ports = makeView().ports().statistics;
  count(ports.source.changed());
  std::optional<std::vector<StatisticsRankingEntry>> seen;
  subscriptions.push_back(
      ports.source.changed().connect([&] { seen = ports.source.buttonRanking(); }));

  settings->usage().recordButtonPress(ButtonUsageControl{RemoteButton::ok},
                                      UsageEventSource::bluetoothRemote, kAdaptersNow,
                                      currentCalendar);
  settings->usage().recordButtonPress(ButtonUsageControl{RemoteButton::ok},
                                      UsageEventSource::bluetoothRemote, kAdaptersNow,
                                      currentCalendar);
  ports.requests.pickDay(StatisticsCalendarDay{.date = kAdaptersNow});
  EXPECT_EQ(announcements, 0) << "announced before the values settled";

  queue.runDue();
  EXPECT_EQ(announcements, 1);
  ASSERT_TRUE(seen.has_value());
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ(seen->front().count, 2u);
  EXPECT_EQ(ports.source.pickedDay(), kAdaptersNow);

  queue.runDue();
  EXPECT_EQ(announcements, 1) << "announced with nothing changed";
}

TEST_F(PageAdaptersTest, StatisticsRequestsReachTheCalendarRole) {
  StatisticsPagePorts& ports = makeView().ports().statistics;
  // A placeholder square picks nothing.
  ports.requests.pickDay(StatisticsCalendarDay{});
  EXPECT_EQ(ports.source.pickedDay(), std::nullopt);

  ports.requests.openTranscripts();
  EXPECT_EQ(selected(), SettingsSection::transcripts());

  // The calendar's days load as it appears, and the minute stops with it.
  ports.requests.calendarAppeared();
  queue.runDue();
  EXPECT_FALSE(ports.source.calendarDays().empty());
  ports.requests.calendarDisappeared();
}

TEST_F(PageAdaptersTest, EachTranscriptsSwitchReadsAndWritesOnlyItsOwnSetting) {
  TranscriptsPagePorts& ports = makeView().ports().transcripts;
  using Switch = TranscriptsPageSwitch;
  for (const Switch which : {Switch::keepTranscripts, Switch::keepRecordings}) {
    const Switch other =
        which == Switch::keepTranscripts ? Switch::keepRecordings : Switch::keepTranscripts;
    for (const bool otherIsOn : {false, true}) {
      ports.requests.setSwitch(other, otherIsOn);
      ports.requests.setSwitch(which, !otherIsOn);
      EXPECT_EQ(ports.source.switchIsOn(which), !otherIsOn);
      EXPECT_EQ(ports.source.switchIsOn(other), otherIsOn);
    }
  }
  EXPECT_EQ(settings->voiceAudio().localTranscriptHistoryEnabled.get(),
            ports.source.switchIsOn(Switch::keepTranscripts));
  EXPECT_EQ(settings->voiceAudio().localOriginalAudioRecordingEnabled.get(),
            ports.source.switchIsOn(Switch::keepRecordings));
}

TEST_F(PageAdaptersTest, TranscriptsAnnouncesASwitchOrLanguageChangeOnceATurnLater) {
  TranscriptsPagePorts& ports = makeView().ports().transcripts;
  count(ports.source.changed());
  ports.requests.setSwitch(TranscriptsPageSwitch::keepRecordings, true);
  texts.select(AppLanguage::simplifiedChinese);
  EXPECT_EQ(announcements, 0);
  queue.runDue();
  EXPECT_EQ(announcements, 1);
}

}  // namespace
}  // namespace kestrune
