// The settings screenshots' fixtures with every input pinned: the variables as read, the
// statistics of a fixed now in Shanghai's calendar and the history in Berlin's (their instants
// and day keys computed by zoneinfo, settings_screenshot_oracle.py), the writers on the virtual
// main queue, the recordings read back by ffprobe, the settings fixtures, the coordinator
// fixtures on the coordinator's testbed and the notice fixture.

#include "Kestrune/app/SettingsScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard/KeyboardShortcutPreset.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/settings_window/SettingsSection.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "tests/support/KnownAnswers.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/doubles/SequenceRandomSource.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
namespace shot = SettingsScreenshotRenderer;
using Environment = lumaro::platform::EnvironmentVariables;
using lumaro::Date;
using lumaro::Uuid;
using lumaro::platform::Calendar;

constexpr const char* kFolderVariable = "KESTRUNE_SETTINGS_SCREENSHOT_DIR";
constexpr const char* kNotesKey = "com.apple.Notes-3A6FD8849CFF216F";

const nlohmann::json& vectors() {
  static const nlohmann::json document =
      lumaro::test::readKnownAnswers("tests/Kestrune/app/settings_screenshot.vectors.json");
  return document;
}

Date unixDate(const nlohmann::json& value) {
  return Date::fromUnixSeconds(value.get<double>());
}
Date fixedNow() {
  return unixDate(vectors()["now"]);
}

Calendar calendarIn(const nlohmann::json& zone) {
  auto calendar = Calendar::gregorian(zone.get<std::string>());
  EXPECT_TRUE(calendar);
  return calendar ? *calendar : Calendar::current();
}

shot::FixtureVariables variablesOf(const Environment& named) {
  Environment full;
  for (const auto& [name, value] : named) {
    full.emplace("KESTRUNE_SETTINGS_SCREENSHOT_" + name, value);
  }
  return shot::FixtureVariables::read(full);
}

// ---- Reading the variables ----

TEST(SettingsScreenshotVariablesTest, aFlagIsOnOnlyForExactlyOneAndUnknownValuesReadAsAbsent) {
  for (const char* value : {"", "0", "true", "01", " 1", "yes"}) {
    SCOPED_TRACE(value);
    const auto read = variablesOf({{"REMOTE_CARDS", value}, {"OPEN_HOLD_EDITOR", value}});
    EXPECT_FALSE(read.remoteCards);
    EXPECT_FALSE(read.openHoldEditor);
  }
  const auto on = variablesOf({{"REMOTE_CARDS", "1"}, {"OLDER_HISTORY", "1"}});
  EXPECT_TRUE(on.remoteCards);
  EXPECT_TRUE(on.olderHistory);

  const auto unknown = variablesOf({{"REMOTE_MODEL", "rc002"},
                                    {"HOLD_BUTTON", "joystick"},
                                    {"HOLD_MODE", "forever"},
                                    {"HOLD_ACTION", "fly"},
                                    {"VOICE_KEY_MODE", "Function"}});
  EXPECT_EQ(unknown.remoteModel, std::nullopt);
  EXPECT_EQ(unknown.holdButton, RemoteButton::ok);
  EXPECT_EQ(unknown.holdMode, std::nullopt);
  EXPECT_EQ(unknown.holdAction, std::nullopt);
  EXPECT_EQ(unknown.voiceKeyMode, std::nullopt);

  const auto known = variablesOf({{"REMOTE_MODEL", "apple_siri_remote_a2854"},
                                  {"HOLD_BUTTON", "volume_up"},
                                  {"HOLD_MODE", "repeatSingle"},
                                  {"APP_ICON", ""},
                                  {"CARD_SCENARIO", "charging"}});
  EXPECT_EQ(known.remoteModel, XiaomiRemoteModel::appleSiriRemoteA2854);
  EXPECT_EQ(known.holdButton, RemoteButton::volumeUp);
  EXPECT_EQ(known.holdMode, RemoteButtonHoldMode::repeatSingle);
  EXPECT_EQ(known.appIcon, "");
  EXPECT_EQ(known.cardScenario, "charging");
  EXPECT_EQ(known.macMicrophone, std::nullopt);
}

// ---- Statistics ----

TEST(SettingsScreenshotStatisticsCalendarTest, gregorianInShanghaiWhateverTheCurrentCalendar) {
  const Calendar buddhistInBerlin = *Calendar::forLocale("th_TH", "Europe/Berlin");
  const Calendar statistics = shot::statisticsCalendar(buddhistInBerlin);
  EXPECT_EQ(statistics.identifier(), "gregorian");
  EXPECT_EQ(statistics.timeZoneIdentifier(), "Asia/Shanghai");
}

// The year of statistics is seeded once for the suite: every press and session rewrites the
// stored days, which takes a while under the sanitizers.
class SettingsScreenshotStatisticsTest : public ::testing::Test {
 protected:
  struct Seeded {
    test::SettingsDomain domain;
    std::unique_ptr<AppSettings> settings = domain.load();
    Calendar calendar = calendarIn(vectors()["statistics"]["zone"]);
  };

  static void SetUpTestSuite() {
    seeded_ = new Seeded();
    shot::seedStatisticsForScreenshot(*seeded_->settings, fixedNow(), seeded_->calendar);
  }
  static void TearDownTestSuite() {
    delete seeded_;
    seeded_ = nullptr;
  }

  const nlohmann::json& day(int daysBack) {
    for (const auto& entry : statistics["days"]) {
      if (entry["daysBack"] == daysBack) {
        return entry;
      }
    }
    ADD_FAILURE() << "no vector for day " << daysBack;
    return statistics["days"][0];
  }
  UsageStatisticsMetadata metadataOfDay(Date at) {
    return settings().usage().usageMetadata(UsageStatisticsPeriod::day, at, calendar);
  }
  AppSettings& settings() { return *seeded_->settings; }

  const nlohmann::json& statistics = vectors()["statistics"];
  const Calendar& calendar = seeded_->calendar;

 private:
  static inline Seeded* seeded_ = nullptr;
};

TEST_F(SettingsScreenshotStatisticsTest, presses364DaysBackByTheMultiplesOfTheDay) {
  struct Case {
    int daysBack;
    std::uint64_t presses;
  };
  // 85 is a multiple of 17 and of 5: 17 wins. The day before the year has nothing.
  for (const Case& c :
       {Case{0, 9}, Case{85, 9}, Case{15, 4}, Case{9, 1}, Case{7, 0}, Case{363, 1}, Case{364, 0}}) {
    SCOPED_TRACE(c.daysBack);
    const Date start = unixDate(day(c.daysBack)["start"]);
    EXPECT_EQ(UsageStatisticsStore::dayKey(start, calendar), day(c.daysBack)["key"]);
    EXPECT_EQ(settings()
                  .usage()
                  .usageStatistics(UsageStatisticsPeriod::day, start, calendar)
                  .buttonPressCount,
              c.presses);
  }

  // Today: 9 presses 11 s apart over the controls from power on, then one 18-s "Codex" session.
  const UsageStatisticsMetadata today = metadataOfDay(unixDate(statistics["today"]));
  EXPECT_EQ(today.buttonPressCountByControl,
            (std::map<std::string, std::uint64_t>{{"button.power", 1},
                                                  {"button.up", 1},
                                                  {"button.left", 1},
                                                  {"button.ok", 1},
                                                  {"button.right", 1},
                                                  {"button.down", 1},
                                                  {"button.back", 1},
                                                  {"button.volume_up", 1},
                                                  {"button.home", 1}}));
  EXPECT_EQ(today.buttonPressCountByHour, (std::map<std::int64_t, std::uint64_t>{{0, 9}}));
  EXPECT_EQ(today.firstActivityAt, unixDate(statistics["today"]));
  EXPECT_EQ(today.voiceDurationByEndHour, (std::map<std::int64_t, double>{{1, 18.0}}));
  EXPECT_EQ(today.timeZoneIdentifiers, std::set<std::string>{"Asia/Shanghai"});

  // Day 11 has no presses, so its first activity is its session's start at 01:00 in Shanghai.
  const UsageStatisticsMetadata eleven = metadataOfDay(unixDate(day(11)["start"]));
  EXPECT_EQ(eleven.firstActivityAt, unixDate(day(11)["voiceStart"]));
  EXPECT_EQ(eleven.voiceDurationByEndHour, (std::map<std::int64_t, double>{{1, 66.0}}));
}

TEST_F(SettingsScreenshotStatisticsTest, theRecentSessionsEndLateOnTheSevenDaysBefore) {
  const std::vector<double> durations{85, 38, 38, 37, 37, 29, 28};
  for (std::size_t k = 0; k < durations.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& recent = statistics["recentEnds"][k];
    EXPECT_EQ(recent["wallClock"], "23:26:40");
    const Date ended = unixDate(recent["end"]);
    EXPECT_EQ(UsageStatisticsStore::dayKey(ended, calendar), recent["key"]);
    const UsageStatisticsMetadata metadata = metadataOfDay(ended);
    EXPECT_EQ(metadata.lastActivityAt, ended);
    EXPECT_EQ(metadata.voiceDurationByEndHour,
              (std::map<std::int64_t, double>{{23, durations[k]}}));
  }
  // The newest is the longest session of the year; the ranking keeps its application.
  const auto& ranking = settings().usage().voiceSessionRanking.get();
  ASSERT_FALSE(ranking.empty());
  const Date newest = unixDate(statistics["recentEnds"][0]["end"]);
  EXPECT_EQ(ranking.front().duration, 85.0);
  EXPECT_EQ(ranking.front().applicationName, "Codex");
  EXPECT_EQ(ranking.front().endedAt, newest);
  EXPECT_EQ(ranking.front().startedAt, newest.addingSeconds(-85));
  EXPECT_EQ(ranking.front().source, UsageEventSource::bluetoothRemote);
}

// ---- History ----

// Work queues for the recordings' writers whose work runs on the main queue, so that the
// fixture's wait on that queue runs them; the nth queue made (from 1) can be one that never runs
// anything.
class MainQueueWriterQueues {
 public:
  explicit MainQueueWriterQueues(lumaro::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

  void stallQueue(int nth) { stalled_ = nth; }
  const lumaro::WorkQueueFactory& factory() const { return factory_; }

 private:
  class Queue final : public lumaro::WorkQueue {
   public:
    Queue(lumaro::MainQueue& mainQueue, bool stalled) : mainQueue_(mainQueue), stalled_(stalled) {}
    void post(std::function<void()> work) override {
      if (!stalled_) {
        mainQueue_.post(std::move(work));
      }
    }
    lumaro::WorkItem postAfter(lumaro::Duration delay, std::function<void()> work) override {
      return mainQueue_.postAfter(delay, stalled_ ? [] {} : std::move(work));
    }
    lumaro::WorkItem scheduleRepeating(lumaro::Duration delay, lumaro::Duration interval,
                                       std::function<void()> work) override {
      return mainQueue_.scheduleRepeating(delay, interval, stalled_ ? [] {} : std::move(work));
    }
    // Only a writer's release waits on its queue, and nothing here depends on the wait.
    void sync(const std::function<void()>& work) override { work(); }
    bool syncFor(lumaro::Duration /*timeout*/, std::function<void()> work) override {
      work();
      return true;
    }
    bool isCurrent() const override { return mainQueue_.isCurrent(); }

   private:
    lumaro::MainQueue& mainQueue_;
    const bool stalled_;
  };

  lumaro::MainQueue& mainQueue_;
  int made_ = 0;
  int stalled_ = 0;
  lumaro::WorkQueueFactory factory_ = [this](std::string_view) {
    ++made_;
    return std::make_unique<Queue>(mainQueue_, made_ == stalled_);
  };
};

// The mode's two throw-away stores in a temporary folder, with the history's inputs pinned.
struct HistoryBench {
  explicit HistoryBench(lumaro::platform::AudioFileSystem& files) : audioFiles(files) {}

  lumaro::test::TemporaryFolder folder;
  lumaro::VirtualMainQueue mainQueue;
  lumaro::VirtualWorkQueue storeQueue{mainQueue.virtualClock()};
  lumaro::test::SequenceRandomSource random;
  lumaro::platform::AudioFileSystem& audioFiles;
  MainQueueWriterQueues writerQueues{mainQueue};
  const nlohmann::json& history = vectors()["history"];
  Calendar calendar = calendarIn(history["zone"]);
  TranscriptArchiveStore transcripts{{folder / "transcripts", nullptr, {}}, storeQueue};
  RecordingAssetStore recordings{{folder / "recordings", nullptr, {}}, storeQueue, random};

  shot::HistoryServices services() {
    return shot::HistoryServices{.now = fixedNow(),
                                 .calendar = calendar,
                                 .random = random,
                                 .audioFiles = audioFiles,
                                 .writerQueues = writerQueues.factory(),
                                 .mainQueue = mainQueue};
  }
  // The day key of the vector's day `daysBack`, as the transcripts' end or the recordings' start.
  std::string key(int daysBack, const char* which) {
    for (const auto& entry : history["days"]) {
      if (entry["daysBack"] == daysBack) {
        return entry[which].get<std::string>();
      }
    }
    ADD_FAILURE() << "no vector for day " << daysBack;
    return {};
  }
  std::vector<TranscriptRecord> loadTranscripts() {
    auto loaded = transcripts.loadAll();
    EXPECT_TRUE(loaded);
    return loaded ? *loaded : std::vector<TranscriptRecord>{};
  }
  std::vector<RecordingAssetManifest> loadRecordings() {
    auto loaded = recordings.loadAll();
    EXPECT_TRUE(loaded);
    return loaded ? *loaded : std::vector<RecordingAssetManifest>{};
  }
};

TEST(SettingsScreenshotHistoryTest, fourDaysOfNotesWithTheirRecordingsAndTheOlderTranscript) {
  lumaro::platform::SimAudioFileSystem files;
  HistoryBench bench(files);
  ASSERT_TRUE(
      shot::writeHistoryFixtures(bench.transcripts, bench.recordings, bench.services(),
                                 variablesOf({{"MIXED_HISTORY", "1"}, {"OLDER_HISTORY", "1"}})));

  const std::vector<TranscriptRecord> transcripts = bench.loadTranscripts();
  std::map<std::string, TranscriptRecord> transcriptByDay;
  for (const auto& record : transcripts) {
    EXPECT_EQ(record.applicationKey, kNotesKey);
    EXPECT_EQ(record.applicationName, "Notes");
    EXPECT_EQ(record.bundleIdentifier, "com.apple.Notes");
    EXPECT_EQ(record.source, UsageEventSource::bluetoothRemote);
    EXPECT_EQ(record.timeZoneIdentifier, "Europe/Berlin");
    transcriptByDay.emplace(record.localDateKey, record);
  }
  ASSERT_EQ(transcripts.size(), 4u);
  for (const int d : {0, 1, 3}) {
    SCOPED_TRACE(d);
    ASSERT_TRUE(transcriptByDay.contains(bench.key(d, "transcriptEndKey")));
    EXPECT_EQ(transcriptByDay[bench.key(d, "transcriptEndKey")].originalTranscript,
              "日期排序测试 / Date order fixture");
  }
  ASSERT_TRUE(transcriptByDay.contains(bench.key(8, "transcriptEndKey")));
  EXPECT_EQ(transcriptByDay[bench.key(8, "transcriptEndKey")].originalTranscript,
            "更早记录测试 / Older history fixture");

  // Per day: one recording of the transcript's session and one alone; two days ago one alone.
  std::set<Uuid> transcriptSessions;
  for (const auto& record : transcripts) {
    transcriptSessions.insert(record.sessionID);
  }
  std::map<std::string, std::pair<int, int>> sharedAndAloneByDay;
  const std::vector<RecordingAssetManifest> recordings = bench.loadRecordings();
  for (const auto& manifest : recordings) {
    EXPECT_EQ(manifest.applicationKey, kNotesKey);
    EXPECT_EQ(manifest.applicationName, "Notes");
    EXPECT_EQ(manifest.durationMilliseconds, 1000);
    auto& [shared, alone] = sharedAndAloneByDay[manifest.localDateKey];
    ++(transcriptSessions.contains(manifest.sessionID) ? shared : alone);
  }
  EXPECT_EQ(recordings.size(), 7u);
  EXPECT_EQ(sharedAndAloneByDay, (std::map<std::string, std::pair<int, int>>{
                                     {bench.key(0, "recordingStartKey"), {1, 1}},
                                     {bench.key(1, "recordingStartKey"), {1, 1}},
                                     {bench.key(2, "recordingStartKey"), {0, 1}},
                                     {bench.key(3, "recordingStartKey"), {1, 1}}}));
}

TEST(SettingsScreenshotHistoryTest, withoutTheOlderFlagNothingEightDaysBackAndNoReview) {
  lumaro::platform::SimAudioFileSystem files;
  HistoryBench bench(files);
  // Interactive on another page: no review transcript.
  ASSERT_TRUE(shot::writeHistoryFixtures(bench.transcripts, bench.recordings, bench.services(),
                                         variablesOf({{"MIXED_HISTORY", "1"},
                                                      {"OLDER_HISTORY", "true"},
                                                      {"INTERACTIVE", "1"},
                                                      {"SECTION", "mapping"}})));
  EXPECT_EQ(bench.loadTranscripts().size(), 3u);
}

TEST(SettingsScreenshotHistoryTest, theReviewTranscriptOnlyInteractiveOnTheTranscriptsPage) {
  lumaro::platform::SimAudioFileSystem files;
  HistoryBench bench(files);
  ASSERT_TRUE(
      shot::writeHistoryFixtures(bench.transcripts, bench.recordings, bench.services(),
                                 variablesOf({{"INTERACTIVE", "1"}, {"SECTION", "transcripts"}})));
  const auto transcripts = bench.loadTranscripts();
  ASSERT_EQ(transcripts.size(), 1u);
  const TranscriptRecord& review = transcripts.front();
  EXPECT_EQ(review.originalTranscript, "k4t4t UI review");
  EXPECT_EQ(review.applicationName, "k4t4t");
  EXPECT_EQ(review.bundleIdentifier, "com.lumaro.screenshot");
  EXPECT_EQ(review.applicationKey,
            TranscriptArchiveStore::applicationKey("com.lumaro.screenshot", "k4t4t"));
  EXPECT_EQ(review.source, UsageEventSource::unknown);
  EXPECT_EQ(review.endedAt, fixedNow());
  EXPECT_EQ(review.startedAt, fixedNow().addingSeconds(-2));
  EXPECT_EQ(review.localDateKey, bench.key(0, "transcriptEndKey"));
  EXPECT_TRUE(bench.loadRecordings().empty());
}

TEST(SettingsScreenshotHistoryTest, aWriterThatNeverFinishesFailsAfterThreeSecondsKeepingWhatCame) {
  lumaro::platform::SimAudioFileSystem files;
  HistoryBench bench(files);
  // The third recording: today's two are written, yesterday's transcript too.
  bench.writerQueues.stallQueue(3);
  const lumaro::MonotonicTime before = bench.mainQueue.clock().uptime();
  const auto seeded =
      shot::seedMixedHistory(bench.transcripts, bench.recordings, bench.services(), false);
  ASSERT_FALSE(seeded);
  const auto* storeError = std::get_if<RecordingAssetStore::Error>(&seeded.error());
  ASSERT_NE(storeError, nullptr);
  EXPECT_EQ(std::get<RecordingAssetStoreError>(*storeError),
            RecordingAssetStoreError::invalidAsset);
  // Only the stalled writer's wait took virtual time.
  EXPECT_EQ(bench.mainQueue.clock().uptime() - before, shot::kRecordingFinishTimeout);
  EXPECT_EQ(bench.loadTranscripts().size(), 2u);
  EXPECT_EQ(bench.loadRecordings().size(), 2u);
}

TEST(SettingsScreenshotHistoryTest, aRecordingWhoseWriterReportsFailureIsCommittedAllTheSame) {
  lumaro::platform::SimAudioFileSystem files;
  HistoryBench bench(files);
  files.failNextClose(lumaro::SystemError{"Test", 5, {}});
  ASSERT_TRUE(shot::seedMixedHistory(bench.transcripts, bench.recordings, bench.services(), false));
  EXPECT_EQ(bench.loadRecordings().size(), 7u);
}

TEST(SettingsScreenshotHistoryFfmpegCheck, ffprobeReadsEachRecordingAsOneSecondOfMonoAac) {
  ASSERT_TRUE(fs::exists("/usr/bin/ffprobe")) << "/usr/bin/ffprobe is needed for this check";
  lumaro::platform::FfmpegAudioFileSystem files;
  HistoryBench bench(files);
  ASSERT_TRUE(shot::seedMixedHistory(bench.transcripts, bench.recordings, bench.services(), false));
  const auto recordings = bench.loadRecordings();
  ASSERT_EQ(recordings.size(), 7u);
  for (const auto& manifest : recordings) {
    const fs::path media = *bench.recordings.rootDirectoryURL() / manifest.relativeMediaPath;
    SCOPED_TRACE(media.string());
    const std::string probe = lumaro::test::commandOutput(
        "/usr/bin/ffprobe -v error -show_entries stream=codec_name,sample_rate,channels "
        "-show_entries format=duration -of default=noprint_wrappers=1 '" +
        media.string() + "' 2>&1");
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=16000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
    const auto duration = lumaro::test::numberAfter(probe, "duration=");
    ASSERT_TRUE(duration) << probe;
    EXPECT_NEAR(*duration, 1.0, 0.15) << probe;
  }
}

// ---- Settings and coordinator fixtures ----

std::optional<Uuid> profileOfModel(AppSettings& settings, XiaomiRemoteModel model) {
  for (const auto& profile : settings.profiles().remoteDeviceProfiles.get()) {
    if (profile.model == model) {
      return profile.id;
    }
  }
  return std::nullopt;
}

TEST(SettingsScreenshotSettingsFixturesTest, remoteCardsAndChromecastThenTheRemoteModel) {
  test::BridgeAppModelTestbed bed(Environment{{kFolderVariable, "/tmp/shots"}});
  AppSettings& settings = bed.settings();
  lumaro::test::SequenceRandomSource random;
  const auto variables =
      variablesOf({{"REMOTE_CARDS", "1"}, {"CHROMECAST", "1"}, {"REMOTE_MODEL", "rc001"}});
  const std::optional<shot::RemoteCardFixture> cards =
      shot::writeSettingsFixtures(settings, variables, random);
  ASSERT_TRUE(cards);

  const auto xiaomi =
      settings.profiles().profileID(*Uuid::parse("00000000-0000-0000-0000-000000000101"));
  const auto apple = profileOfModel(settings, XiaomiRemoteModel::appleSiriRemoteA2854);
  const auto chromecast = profileOfModel(settings, XiaomiRemoteModel::chromecastVoiceRemote);
  ASSERT_TRUE(xiaomi && apple && chromecast);
  EXPECT_EQ(settings.profiles().settingsModel(*xiaomi), XiaomiRemoteModel::rc003);
  EXPECT_EQ(settings.profiles().profileID(std::string_view("settings-screenshot-xiaomi")), xiaomi);
  EXPECT_EQ(settings.profiles().profileID(std::string_view("settings-screenshot-apple-remote")),
            apple);
  EXPECT_EQ(std::ranges::count_if(settings.profiles().remoteDeviceProfiles.get(),
                                  [](const RemoteDeviceProfile& profile) {
                                    return profile.model ==
                                           XiaomiRemoteModel::chromecastVoiceRemote;
                                  }),
            1);
  EXPECT_EQ(settings.profiles().selectedRemoteProfileID.get(), chromecast);
  EXPECT_EQ(*cards, (shot::RemoteCardFixture{
                        .profileIDs = {*xiaomi, *apple, *chromecast},
                        .names = {{*xiaomi, "书房遥控器"},
                                  {*apple, "客厅 Apple TV"},
                                  {*chromecast, "Bedroom Remote"}},
                        .batteryLevels = {{*xiaomi, 78}, {*chromecast, 42}},
                        .powerStates = {{*xiaomi, RemotePowerState::charging},
                                        {*chromecast, RemotePowerState::onBattery}},
                    }));

  BridgeAppModel& model = bed.makeModel();
  model.configureSettingsScreenshotDefaults();
  shot::writeCoordinatorFixtures(model, variables, cards);
  const auto selectedRemote =
      settings.profiles().profileID(std::string_view("settings-screenshot-selected-remote"));
  ASSERT_TRUE(selectedRemote);
  EXPECT_EQ(settings.profiles().settingsModel(*selectedRemote), XiaomiRemoteModel::rc001);
  EXPECT_EQ(settings.profiles().selectedRemoteProfileID.get(), selectedRemote);
  EXPECT_EQ(model.published().connectedRemoteProfileIDs.get(), cards->profileIDs);
  EXPECT_EQ(model.published().remoteSystemDeviceNames.get(), cards->names);
  EXPECT_EQ(model.published().remoteBatteryLevels.get(), cards->batteryLevels);
  EXPECT_EQ(model.published().remotePowerStates.get(), cards->powerStates);
}

TEST(SettingsScreenshotSettingsFixturesTest, theCardValuesArePublishedOnlyUnderTheFolderVariable) {
  test::BridgeAppModelTestbed bed;
  lumaro::test::SequenceRandomSource random;
  const auto variables = variablesOf({{"REMOTE_CARDS", "1"}});
  const auto cards = shot::writeSettingsFixtures(bed.settings(), variables, random);
  ASSERT_TRUE(cards);
  BridgeAppModel& model = bed.makeModel();
  const auto names = model.published().remoteSystemDeviceNames.get();
  shot::writeCoordinatorFixtures(model, variables, cards);
  EXPECT_TRUE(model.published().connectedRemoteProfileIDs.get().empty());
  EXPECT_EQ(model.published().remoteSystemDeviceNames.get(), names);
}

TEST(SettingsScreenshotSettingsFixturesTest, theApplicationsInOrderNamedInTheLanguage) {
  for (const auto& [language, notes] : {std::pair{AppLanguage::english, "Notes"},
                                        std::pair{AppLanguage::simplifiedChinese, "备忘录"},
                                        std::pair{AppLanguage::system, "备忘录"}}) {
    SCOPED_TRACE(notes);
    test::BridgeAppModelTestbed bed;
    bed.settings().preferences().applicationLanguage = language;
    lumaro::test::SequenceRandomSource random;
    EXPECT_FALSE(shot::writeSettingsFixtures(bed.settings(),
                                             variablesOf({{"APPLICATIONS_FIXTURE", "1"}}), random));
    const auto& profiles = bed.settings().profiles().customApplicationProfiles.get();
    ASSERT_EQ(profiles.size(), 3u);
    const std::string missing = "/Applications/Does Not Exist.app";
    EXPECT_EQ(std::tie(profiles[0].displayName, profiles[0].bundleIdentifier,
                       profiles[0].applicationPath),
              std::tie(notes, "com.apple.Notes", ""));
    EXPECT_EQ(std::tie(profiles[1].displayName, profiles[1].bundleIdentifier,
                       profiles[1].applicationPath),
              std::tie("Safari", "com.apple.Safari", missing));
    EXPECT_EQ(std::tie(profiles[2].displayName, profiles[2].bundleIdentifier,
                       profiles[2].applicationPath),
              std::tie("Finder", "com.apple.finder", missing));
    EXPECT_EQ(std::set<Uuid>({profiles[0].id, profiles[1].id, profiles[2].id}).size(), 3u);
    for (const auto& profile : profiles) {
      EXPECT_EQ(profile.focusStrategy, CustomApplicationFocusStrategy::none);
      EXPECT_FALSE(profile.focusShortcut || profile.accessibilityTarget ||
                   profile.scrollRegionTarget);
    }
  }
}

TEST(SettingsScreenshotSettingsFixturesTest, shortcutMissingCombinationsIconAndVoiceKey) {
  test::BridgeAppModelTestbed bed;
  AppSettings& settings = bed.settings();
  lumaro::test::SequenceRandomSource random;
  shot::writeSettingsFixtures(settings,
                              variablesOf({{"OPEN_SHORTCUT_EDITOR", "1"},
                                           {"MISSING_ROUTINE", "1"},
                                           {"APP_ICON", "no-such-icon"},
                                           {"VOICE_KEY_MODE", "right_command"}}),
                              random);
  EXPECT_TRUE(settings.preferences().customMappingEnabled.get());
  const ConfiguredButtonAction ok =
      settings.profiles().configuredBaseAction(RemoteButton::ok, ButtonTrigger::singleClick);
  EXPECT_EQ(ok.action, ButtonAction::customShortcut);
  EXPECT_EQ(ok.shortcut, shortcut(KeyboardShortcutPreset::spotlight));
  const ConfiguredButtonAction up =
      settings.profiles().configuredBaseAction(RemoteButton::up, ButtonTrigger::singleClick,
                                               settings.profiles().selectedRemoteProfileID.get());
  EXPECT_EQ(up.action, ButtonAction::combinationAction);
  EXPECT_EQ(up.macroID, "local.screenshot-missing");
  EXPECT_EQ(settings.preferences().appIconIdentifier.get(), AppIconIdentifier{"no-such-icon"});
  EXPECT_EQ(settings.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightCommand);
}

TEST(SettingsScreenshotSettingsFixturesTest, holdFixturesOfTheHoldButton) {
  struct Case {
    const char* name;
    Environment variables;
    RemoteButton button;
    std::optional<RemoteButtonHoldMode> mode;  // none: unchanged
    std::optional<ButtonAction> longPress;     // none: unchanged
    std::optional<ButtonAction> singleClick;   // none: unchanged
  };
  const std::vector<Case> cases{
      {"editor flag without a mode",
       {{"OPEN_HOLD_EDITOR", "1"}},
       RemoteButton::ok,
       RemoteButtonHoldMode::repeatLong,
       ButtonAction::returnKey,
       std::nullopt},
      {"editor flag with an unknown mode",
       {{"OPEN_HOLD_EDITOR", "1"}, {"HOLD_MODE", "x"}},
       RemoteButton::ok,
       RemoteButtonHoldMode::repeatLong,
       ButtonAction::returnKey,
       std::nullopt},
      {"unknown mode without the flag",
       {{"HOLD_MODE", "x"}},
       RemoteButton::ok,
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"another mode, actions, another button",
       {{"HOLD_MODE", "repeatSingle"},
        {"HOLD_BUTTON", "down"},
        {"HOLD_ACTION", "escape"},
        {"HOLD_SINGLE_ACTION", "returnKey"}},
       RemoteButton::down,
       RemoteButtonHoldMode::repeatSingle,
       ButtonAction::escape,
       ButtonAction::returnKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::BridgeAppModelTestbed bed;
    AppSettings& settings = bed.settings();
    const auto interactionBefore = settings.interaction().interactionSettings.get();
    const auto longBefore =
        settings.profiles().configuredBaseAction(c.button, ButtonTrigger::longPress);
    const auto singleBefore =
        settings.profiles().configuredBaseAction(c.button, ButtonTrigger::singleClick);
    shot::writeHoldFixtures(settings, variablesOf(c.variables));
    if (c.mode) {
      EXPECT_EQ(settings.interaction().interactionSettings.get().modes.at(
                    std::string(lumaro::toRaw(c.button))),
                lumaro::toRaw(*c.mode));
    } else {
      EXPECT_EQ(settings.interaction().interactionSettings.get(), interactionBefore);
    }
    EXPECT_EQ(settings.profiles().configuredBaseAction(c.button, ButtonTrigger::longPress).action,
              c.longPress.value_or(longBefore.action));
    EXPECT_EQ(settings.profiles().configuredBaseAction(c.button, ButtonTrigger::singleClick).action,
              c.singleClick.value_or(singleBefore.action));
  }
}

// ---- The notice ----

class KeyEchoLookup final : public TextLookup {
 public:
  std::string text(std::string_view key) const override { return "text of " + std::string(key); }
};

TEST(SettingsScreenshotNoticeTest, onlyTheTwoNoticesAndOnlyOnTheMappingPage) {
  struct Case {
    std::optional<std::string> notice;
    SettingsSection section;
    std::optional<NoticeTier> tier;  // none: nothing shown
    std::string titleKey;
    std::string textKey;
  };
  const std::vector<Case> cases{
      {"profile-created", SettingsSection::mapping(), NoticeTier::tip,
       "button_mapping.profile.created", "button_mapping.profile.created.detail"},
      {"button-action-failed", SettingsSection::mapping(), NoticeTier::warning,
       "button_mapping.action_failed.title", "button_mapping.action_failed.detail"},
      {"profile-created", SettingsSection::statistics(), std::nullopt, "", ""},
      {"something-else", SettingsSection::mapping(), std::nullopt, "", ""},
      {std::nullopt, SettingsSection::mapping(), std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice.value_or("none") + " on " + c.section.rawValue);
    lumaro::VirtualMainQueue mainQueue;
    lumaro::platform::InMemoryDefaultsBackend backend;
    lumaro::platform::UserDefaults defaults(backend, "com.lumaro.test");
    NoticeCenter notices(defaults, mainQueue);
    lumaro::test::SequenceRandomSource random;
    shot::showNoticeFixtureIfNeeded(c.notice, c.section, KeyEchoLookup(), notices, random);
    if (!c.tier) {
      EXPECT_FALSE(notices.current());
      continue;
    }
    ASSERT_TRUE(notices.current());
    const Notice& shown = *notices.current();
    EXPECT_EQ(shown.tier, *c.tier);
    EXPECT_EQ(shown.title, "text of " + c.titleKey);
    EXPECT_EQ(shown.text, "text of " + c.textKey);
    EXPECT_FALSE(shown.action);
    EXPECT_TRUE(std::holds_alternative<Notice::Manual>(shown.dismissal));
    EXPECT_EQ(shown.position, NoticePosition::bottom);
    EXPECT_FALSE(shown.anchor || shown.seenKey);
    EXPECT_FALSE(shown.dismissible);
    // A manual notice stays: nothing was scheduled to take it away.
    mainQueue.advance(std::chrono::hours(1));
    EXPECT_TRUE(notices.current());
  }
}

}  // namespace
}  // namespace kestrune
