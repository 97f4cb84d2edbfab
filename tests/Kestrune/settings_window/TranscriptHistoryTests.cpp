// The transcript history's data side and its section's rules, on a recording coordinator, the
// simulated workspace and a virtual main queue.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"
#include "tests/support/settings_window/TranscriptHistoryFixture.h"

namespace kestrune {
namespace {

using Policy = TranscriptHistoryPresentationPolicy;
using lumaro::Date;
using lumaro::Uuid;

using test::kNow;
using test::recording;
using test::session;
using test::sessionNumbered;
using test::transcript;
using TranscriptHistorySectionTest = test::TranscriptHistorySectionFixture;
using test::kDay;

std::vector<std::string> sessionsOf(const std::vector<TranscriptDayGroup>& groups) {
  std::vector<std::string> sessions;
  for (const auto& group : groups) {
    for (const auto& entry : group.entries) {
      sessions.push_back((entry.transcript() ? "t:" : "r:") + entry.id().uuidString());
    }
  }
  return sessions;
}

TEST(TranscriptHistoryPolicy, WithoutAnApplicationOnlyTheLastSevenDaysShow) {
  const std::vector records = {
      transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-604800)),
      transcript(sessionNumbered(2), "notes", kNow.addingSeconds(-604800.001)),
      transcript(sessionNumbered(3), "mail", kNow.addingSeconds(-365 * kDay), "2025-12-12")};
  EXPECT_EQ(sessionsOf(Policy::dayGroups(records, {}, std::nullopt, kNow)),
            std::vector<std::string>{"t:" + sessionNumbered(1).uuidString()});
  EXPECT_EQ(sessionsOf(Policy::dayGroups(records, {}, "mail", kNow)),
            std::vector<std::string>{"t:" + sessionNumbered(3).uuidString()});
}

TEST(TranscriptHistoryPolicy, ARecordingShowsOnItsOwnOnlyWithoutATranscriptOfItsSession) {
  const Uuid both = sessionNumbered(1);
  const Uuid alone = sessionNumbered(2);
  const Uuid crossed = sessionNumbered(3);
  const std::vector records = {transcript(both, "notes", kNow.addingSeconds(-10)),
                               transcript(crossed, "mail", kNow.addingSeconds(-30))};
  const std::vector assets = {recording(both, "notes", kNow.addingSeconds(-10)),
                              recording(alone, std::nullopt, kNow.addingSeconds(-20)),
                              recording(crossed, "notes", kNow.addingSeconds(-30))};
  EXPECT_EQ(sessionsOf(Policy::dayGroups(records, assets, std::nullopt, kNow)),
            (std::vector<std::string>{"t:" + both.uuidString(), "r:" + alone.uuidString(),
                                      "t:" + crossed.uuidString()}));
  // Filed under notes, but its session's transcript is mail's: not shown with notes chosen,
  // though it still counts for notes.
  EXPECT_EQ(sessionsOf(Policy::dayGroups(records, assets, "notes", kNow)),
            std::vector<std::string>{"t:" + both.uuidString()});
  EXPECT_EQ(sessionsOf(Policy::dayGroups(records, assets, "__unknown__", kNow)),
            std::vector<std::string>{"r:" + alone.uuidString()});
  const auto applications = Policy::applications(
      records, assets, [](const auto& name, const auto&) { return name.value_or("?"); },
      std::less<std::string_view>());
  ASSERT_EQ(applications.size(), 3U);
  EXPECT_EQ(applications[0].id, "notes");
  EXPECT_EQ(applications[0].count, 2);
  EXPECT_EQ(applications[2].id, "mail");
  EXPECT_EQ(applications[2].count, 1);
}

TEST(TranscriptHistoryPolicy, DaysComeNewestFirstUnderTheirStoredKeys) {
  const Uuid early = session("0AAAAAAA-0000-4000-8000-000000000000");
  const Uuid late = session("A0000000-0000-4000-8000-000000000000");
  const Date sameEnd = kNow.addingSeconds(-3 * kDay);
  // Made in another zone: its own day key counts, not the viewer's day of its end.
  const Uuid abroad = sessionNumbered(5);
  const std::vector records = {
      transcript(late, "notes", sameEnd, "2026-12-09"),
      transcript(sessionNumbered(4), "notes", kNow.addingSeconds(-60), "2026-12-12"),
      transcript(early, "notes", sameEnd, "2026-12-09"),
      transcript(abroad, "notes", kNow.addingSeconds(-3 * kDay - 60), "2026-12-10")};
  const auto groups = Policy::dayGroups(records, {}, std::nullopt, kNow);
  ASSERT_EQ(groups.size(), 3U);
  EXPECT_EQ(groups[0].id, "2026-12-12");
  EXPECT_EQ(groups[1].id, "2026-12-10");
  EXPECT_EQ(groups[2].id, "2026-12-09");
  EXPECT_EQ(groups[2].entries[0].id(), early) << "equal ends: the session's text decides";
  EXPECT_EQ(groups[2].entries[1].id(), late);

  const std::vector<TranscriptDayGroup> shown = {groups[0], groups[2]};
  std::vector<std::string> ids;
  std::vector<bool> lastFlags;
  for (const auto& item : Policy::timelineItems(shown, {"2026-12-09"})) {
    ids.push_back(item.id());
    if (const auto* entry = std::get_if<TranscriptTimelineItem::Entry>(&item.item)) {
      lastFlags.push_back(entry->isLast);
    }
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"day-2026-12-12", "day-2026-12-09",
                                           "entry-0AAAAAAA-0000-4000-8000-000000000000",
                                           "entry-A0000000-0000-4000-8000-000000000000"}));
  EXPECT_EQ(lastFlags, (std::vector<bool>{false, true}));
}

TEST(TranscriptHistoryPolicy, DeletionRequestsAreNamedByTheirOwnIds) {
  const TranscriptRecord record = transcript(sessionNumbered(1), "notes", kNow);
  const RecordingAssetManifest manifest = recording(sessionNumbered(1), "notes", kNow);
  using Request = TranscriptDeletionRequest;
  EXPECT_EQ(Request{Request::Record{record}}.id(), "record-" + record.id.uuidString());
  EXPECT_EQ((Request{Request::Entry{record, manifest}}.id()), "entry-" + record.id.uuidString());
  EXPECT_EQ(Request{Request::Recording{manifest}}.id(), "recording-" + manifest.id.uuidString());
  EXPECT_EQ((Request{Request::Application{"com.apple.Notes-1F", "Notes"}}.id()),
            "application-com.apple.Notes-1F");
  EXPECT_EQ(Request{Request::All{}}.id(), "all");
  EXPECT_NE(record.id, record.sessionID);
}

TEST_F(TranscriptHistorySectionTest, ApplicationsCountSessionsAndOrderTiesByNumericName) {
  const Date end = kNow.addingSeconds(-60);
  coordinator.records = {transcript(sessionNumbered(1), "app10", end, "2026-12-12", "App 10"),
                         transcript(sessionNumbered(2), "app2", end, "2026-12-12", "App 2"),
                         transcript(sessionNumbered(3), "app2", end.addingSeconds(-1)),
                         transcript(sessionNumbered(4), "app2", end.addingSeconds(-2))};
  coordinator.assets = {recording(sessionNumbered(2), "app2", end),
                        recording(sessionNumbered(3), "app2", end.addingSeconds(-1)),
                        recording(sessionNumbered(5), "app2", end.addingSeconds(-3))};
  const auto applications = section().applications();
  ASSERT_EQ(applications.size(), 2U);
  EXPECT_EQ(applications[0].name, "App 2");
  EXPECT_EQ(applications[0].count, 4);
  EXPECT_EQ(applications[1].name, "App 10");
  EXPECT_EQ(section().visibleTotalEntryCount(), 5);
}

TEST_F(TranscriptHistorySectionTest, NamesComeFromTheRecordThenTheInstalledBundleNeverTheId) {
  workspace.installApplication("com.apple.Notes", "/Applications/Notes.app");
  workspace.placeApplicationBundle(
      "/Applications/Notes.app",
      lumaro::platform::ApplicationBundleInformation{
          .identifier = "com.apple.Notes", .displayName = " \n", .name = "Notes"});
  workspace.installApplication("org.example.Painter", "/Applications/Painter.app");
  workspace.placeApplicationBundle(
      "/Applications/Painter.app",
      lumaro::platform::ApplicationBundleInformation{
          .identifier = "org.example.Painter", .displayName = "Painter Pro", .name = "Painter"});
  const struct {
    std::optional<std::string> name;
    std::optional<std::string> bundle;
    std::string shown;
  } cases[] = {
      {"  Mail", "com.apple.Notes", "  Mail"},
      {"   ", "com.apple.Notes", "Notes"},
      {std::nullopt, "org.example.Painter", "Painter Pro"},
      {"\t", "com.example.Missing", "Unknown App"},
      {std::nullopt, std::nullopt, "Unknown App"},
      {std::nullopt, "", "Unknown App"},
  };
  for (const auto& [name, bundle, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(section().applicationDisplayName(name, bundle), shown);
  }
}

TEST_F(TranscriptHistorySectionTest, AMissAsksTheWorkspaceOnEveryReadAHitOnce) {
  EXPECT_EQ(applicationLocations.applicationURL(""), std::nullopt);
  EXPECT_TRUE(workspace.lookups().empty()) << "an empty identifier asks nothing";
  applicationLocations.applicationURL("com.apple.Notes");
  applicationLocations.applicationURL("com.apple.Notes");
  EXPECT_EQ(workspace.lookups().size(), 2U);
  workspace.installApplication("com.apple.Notes", "/Applications/Notes.app");
  workspace.setApplicationIcon("/Applications/Notes.app",
                               lumaro::platform::ApplicationIconName{"notes"});
  EXPECT_EQ(applicationLocations.applicationURL("com.apple.Notes"), "/Applications/Notes.app");
  applicationLocations.applicationURL("com.apple.Notes");
  EXPECT_EQ(applicationLocations.icon("com.apple.Notes"),
            lumaro::platform::ApplicationIcon(lumaro::platform::ApplicationIconName{"notes"}));
  workspace.removeApplication("com.apple.Notes");
  EXPECT_EQ(applicationLocations.applicationURL("com.apple.Notes"), "/Applications/Notes.app")
      << "a location found stays";
  EXPECT_EQ(workspace.lookups().size(), 3U);
}

TEST_F(TranscriptHistorySectionTest, CountsInTheChosenLanguage) {
  EXPECT_EQ(section().localizedEntryCount(1), "1 entry");
  EXPECT_EQ(section().localizedEntryCount(0), "0 entries");
  EXPECT_EQ(section().localizedEntryCount(2), "2 entries");
  EXPECT_EQ(section().localizedEntryCount(1234), "1,234 entries");
}

TEST_F(TranscriptHistorySectionTest, AppearingRefreshesBothListsThenNormalisesAndLogs) {
  std::vector<TranscriptRecord> records;
  for (int index = 0; index < 12; ++index) {
    records.push_back(transcript(sessionNumbered(index + 1), "notes",
                                 kNow.addingSeconds(-8 * kDay - index), "2026-12-04"));
  }
  coordinator.records = records;
  section().appeared();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"refreshTranscriptRecords", "refreshRecordingAssets"}));
  EXPECT_EQ(displayFailures(),
            std::vector<std::string>{
                "TRANSCRIPT HISTORY display_failed reason=outside_recent_window "
                "application_key=all loaded_count=12 eligible_count=0 displayed_count=0"});
  settle();
  coordinator.records.set(coordinator.records.get());
  queue.advance(lumaro::fromSeconds(60));
  EXPECT_EQ(displayFailures().size(), 1U) << "redrawing logs nothing more";
}

TEST_F(TranscriptHistorySectionTest, CollapsingTheNewestDayIsLoggedAndANewTranscriptOpensItAgain) {
  coordinator.records = {transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60))};
  section().appeared();
  settle();
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-12"});
  EXPECT_TRUE(displayFailures().empty());

  section().expandedDayKeys = std::set<std::string>{};
  settle();
  section().expandedDayKeys = std::set<std::string>{};
  settle();
  EXPECT_EQ(displayFailures(),
            std::vector<std::string>{
                "TRANSCRIPT HISTORY display_failed reason=date_groups_collapsed "
                "application_key=all loaded_count=1 eligible_count=1 displayed_count=0"});

  coordinator.records = {transcript(sessionNumbered(2), "notes", kNow.addingSeconds(-10)),
                         transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60))};
  settle();
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-12"});
}

TEST_F(TranscriptHistorySectionTest, ChoosingAnApplicationWithRecordingsOnlyIsLoggedOnce) {
  coordinator.records = {transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60))};
  // A hand-edited manifest's key, which no archive would write.
  coordinator.assets = {
      recording(sessionNumbered(2), "a b=c", kNow.addingSeconds(-2 * kDay), "2026-12-10"),
      recording(sessionNumbered(3), "voice", kNow.addingSeconds(-3 * kDay), "2026-12-09")};
  section().appeared();
  settle();
  log.clear();

  section().selectedApplicationKey = "a b=c";
  settle();
  settle();
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-10"});
  EXPECT_EQ(displayFailures(),
            std::vector<std::string>{
                "TRANSCRIPT HISTORY display_failed reason=application_filter_no_match "
                "application_key=a_b_c loaded_count=1 eligible_count=0 displayed_count=0"});

  // Another application replaces the expanded days by its newest.
  section().selectedApplicationKey = "voice";
  settle();
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-09"});
  EXPECT_EQ(displayFailures().back(),
            "TRANSCRIPT HISTORY display_failed reason=application_filter_no_match "
            "application_key=voice loaded_count=1 eligible_count=0 displayed_count=0");
  section().selectedApplicationKey = std::nullopt;
  settle();
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-12"});
}

TEST_F(TranscriptHistorySectionTest, DeletingTheChosenApplicationsLastRecordForgetsIt) {
  coordinator.records = {
      transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60)),
      transcript(sessionNumbered(2), "mail", kNow.addingSeconds(-2 * kDay), "2026-12-10", "Mail")};
  section().appeared();
  section().selectedApplicationKey = "mail";
  settle();
  EXPECT_EQ(section().selectedApplication()->name, "Mail");
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-10"});

  coordinator.records = {transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60))};
  EXPECT_EQ(section().activeApplicationKey(), std::nullopt) << "gone before the rules run";
  settle();
  EXPECT_EQ(section().selectedApplicationKey.get(), std::nullopt);
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-12"});
}

TEST_F(TranscriptHistorySectionTest, AChangeAnnouncedBeforeTheSectionWentRunsNothing) {
  coordinator.records = {transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-8 * kDay))};
  section();
  coordinator.records.set(coordinator.records.get());
  dropSection();
  EXPECT_EQ(queue.runDue(), 1U);
  EXPECT_TRUE(displayFailures().empty());
}

// ---- The timeline's actions ----

TEST_F(TranscriptHistorySectionTest, ACopyMarksItsRecordForOneAndAHalfSecondsFromItsOwnCopy) {
  TranscriptRecord a = transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60));
  a.originalTranscript = "first text";
  TranscriptRecord b = transcript(sessionNumbered(2), "notes", kNow.addingSeconds(-30));
  b.originalTranscript = "second text";
  const auto advance = [&](double seconds) { queue.advance(lumaro::fromSeconds(seconds)); };

  // A, then B within 1.5 s: A's clearing leaves B's mark, B's own clears it.
  section().copyTranscript(a);
  EXPECT_EQ(pasteboard.plainText(), "first text");
  EXPECT_EQ(section().copiedRecordID.get(), a.id);
  advance(1);
  section().copyTranscript(b);
  EXPECT_EQ(pasteboard.plainText(), "second text");
  EXPECT_EQ(section().copiedRecordID.get(), b.id);
  advance(0.5);
  EXPECT_EQ(section().copiedRecordID.get(), b.id);
  advance(0.999);
  EXPECT_EQ(section().copiedRecordID.get(), b.id);
  advance(0.001);
  EXPECT_EQ(section().copiedRecordID.get(), std::nullopt);

  // A twice 1 s apart: the first copy's clearing takes the mark.
  section().copyTranscript(a);
  advance(1);
  section().copyTranscript(a);
  advance(0.5);
  EXPECT_EQ(section().copiedRecordID.get(), std::nullopt);

  // A refused write marks nothing and posts nothing.
  advance(1);
  pasteboard.refusePuts(true);
  section().copyTranscript(b);
  EXPECT_EQ(section().copiedRecordID.get(), std::nullopt);
  EXPECT_EQ(queue.pendingCount(), 0U);
}

TEST_F(TranscriptHistorySectionTest, AClearingDueAfterTheSectionWentDoesNothing) {
  const TranscriptRecord a = transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60));
  section().copyTranscript(a);
  dropSection();
  EXPECT_GE(queue.advance(lumaro::fromSeconds(2)), 1U);
  EXPECT_EQ(pasteboard.plainText(), "hello");
}

TEST_F(TranscriptHistorySectionTest, DeletionsCallTheCoordinatorInOrderAndLeaveTheSectionAlone) {
  const TranscriptRecord record = transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60));
  const RecordingAssetManifest asset = recording(sessionNumbered(1), "notes", kNow);
  const std::string recordID = record.id.uuidString();
  const std::string assetID = asset.id.uuidString();
  using Request = TranscriptDeletionRequest;
  const struct {
    Request request;
    std::vector<std::string> calls;
  } cases[] = {
      {{Request::Record{record}}, {"deleteTranscriptRecord(" + recordID + ")"}},
      {{Request::Entry{record, asset}},
       {"deleteTranscriptRecord(" + recordID + ")", "deleteRecording(" + assetID + ")"}},
      {{Request::Recording{asset}}, {"deleteRecording(" + assetID + ")"}},
      // By key alone, both sides even where one has nothing.
      {{Request::Application{"mail", "Mail"}},
       {"deleteTranscriptApplication(mail)", "deleteRecordingApplication(mail)"}},
      {{Request::All{}}, {"deleteAllTranscripts", "deleteAllRecordings"}},
  };
  section().selectedApplicationKey = "notes";
  section().expandedDayKeys = std::set<std::string>{"2026-12-12"};
  section().copiedRecordID = record.id;
  for (const auto& deletion : cases) {
    SCOPED_TRACE(deletion.request.id());
    section().deletionRequest = deletion.request;
    calls.clear();
    section().performDeletion(deletion.request);
    EXPECT_EQ(calls, deletion.calls);
    EXPECT_EQ(section().deletionRequest.get(), deletion.request);
  }
  EXPECT_EQ(section().selectedApplicationKey.get(), "notes");
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-12"});
  EXPECT_EQ(section().copiedRecordID.get(), record.id);
}

TEST_F(TranscriptHistorySectionTest, RowAndBannerActionsGoToTheCoordinator) {
  const RecordingAssetManifest asset = recording(sessionNumbered(1), "notes", kNow);
  section().playRecording(asset);
  section().stopRecordingPlayback();
  section().exportRecording(asset);
  section().closePlaybackFailure();
  EXPECT_EQ(calls,
            (std::vector<std::string>{
                "playRecording(" + asset.id.uuidString() + ")", "stopRecordingPlayback(user)",
                "exportRecording(" + asset.id.uuidString() + ")", "clearRecordingPlaybackError"}));
}

TEST_F(TranscriptHistorySectionTest, TogglingADayFlipsOnlyItsKeyAndLogsNothing) {
  section().expandedDayKeys = std::set<std::string>{"2026-12-12"};
  section().toggleDay("2026-12-11");
  EXPECT_EQ(section().expandedDayKeys.get(), (std::set<std::string>{"2026-12-11", "2026-12-12"}));
  section().toggleDay("2026-12-12");
  EXPECT_EQ(section().expandedDayKeys.get(), std::set<std::string>{"2026-12-11"});
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(displayFailures().empty());
}

TEST_F(TranscriptHistorySectionTest, DayTitlesAreTheLongDateInTheRecordsZoneOrTheKey) {
  EXPECT_EQ(section().dayTitle("2026-12-12", "Asia/Shanghai"), "December 12, 2026");
  // The same calendar date wherever the zone is.
  EXPECT_EQ(section().dayTitle("2026-12-12", "Pacific/Kiritimati"), "December 12, 2026");
  EXPECT_EQ(section().dayTitle("2026-12-12", "America/Los_Angeles"), "December 12, 2026");
  for (const auto& [key, zone] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"2026-12-12", std::nullopt},
           {"2026-12-12", "Mars/Olympus"},
           {"2026-13-40", "Asia/Shanghai"},
           {"2026-12-12T00", "Asia/Shanghai"}}) {
    EXPECT_EQ(section().dayTitle(key, zone), key) << zone.value_or("no zone");
  }
  texts.select(AppLanguage::simplifiedChinese);
  EXPECT_EQ(section().dayTitle("2026-12-12", "Asia/Shanghai"), "2026\u5e7412\u670812\u65e5");
}

}  // namespace
}  // namespace kestrune
