#include "Kestrune/settings_window/views/TranscriptHistoryPresenter.h"

#include <gtest/gtest.h>

#include "Kestrune/settings_window/views/TranscriptHistoryRowsPresenter.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"

#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"
#include "tests/support/StringTables.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"
#include "tests/support/settings_window/TranscriptHistoryFixture.h"

namespace kestrune {
namespace {

using Request = TranscriptDeletionRequest;

std::vector<Request> everyKindOfRequest() {
  return {Request{Request::Record{}}, Request{Request::Entry{}}, Request{Request::Recording{}},
          Request{Request::Application{"notes", "Notes"}}, Request{Request::All{}}};
}

TEST(TranscriptHistoryPresenter, EachDeletionHasItsOwnTitleAndMessageInBothTables) {
  std::set<std::string_view> keys;
  for (const auto& request : everyKindOfRequest()) {
    const auto alertKeys = deletionAlertKeys(request);
    keys.insert(alertKeys.title);
    keys.insert(alertKeys.message);
  }
  EXPECT_EQ(keys.size(), 2 * everyKindOfRequest().size());
  for (const char* language : {"en.lproj", "zh-Hans.lproj"}) {
    const auto table =
        test::readStringTable(test::resourcesFolder() / language / "Localizable.strings");
    for (const auto key : keys) {
      EXPECT_TRUE(table.contains(std::string(key))) << language << ": " << key;
    }
  }
}

TEST(TranscriptHistoryPresenter, TheApplicationsAlertNamesIt) {
  test::SettingsDomain domain;
  const auto settings = domain.load();
  const LocalizationStore texts{
      *settings,
      *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources"),
      [] { return std::vector<std::string>{"en"}; }};
  const auto alert = deletionAlert(Request{Request::Application{"a b=c", "Notes 2"}}, texts);
  EXPECT_EQ(alert.title, texts.text("statistics.transcripts.delete_application_confirm.title"));
  EXPECT_EQ(
      alert.message,
      texts.formatted("statistics.transcripts.delete_application_confirm.message", {"Notes 2"}));
  EXPECT_NE(alert.message.find("Notes 2"), std::string::npos);
  EXPECT_EQ(alert.deleteButton, "Delete");
  EXPECT_EQ(alert.cancelButton, "Cancel");
  EXPECT_EQ(deletionAlert(Request{Request::All{}}, texts).message,
            texts.text("statistics.transcripts.delete_all_confirm.message"));
}

// ---- The rows ----

lumaro::Uuid rowUuid(int number) {
  char text[37];
  std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000", number);
  return *lumaro::Uuid::parse(text);
}

RecordingAssetManifest rowAsset(int number) {
  RecordingAssetManifest manifest;
  manifest.id = rowUuid(number);
  manifest.sessionID = rowUuid(0x100 + number);
  return manifest;
}

// Each button as "<symbol> <tooltip key>", then " off" when disabled and " red" when destructive.
std::vector<std::string> shown(const std::vector<TranscriptRowButton>& buttons) {
  std::vector<std::string> lines;
  for (const auto& button : buttons) {
    lines.push_back(std::string(button.symbol) + " " + std::string(button.tooltipKey) +
                    (button.enabled ? "" : " off") + (button.destructive ? " red" : ""));
  }
  return lines;
}

TEST(TranscriptRowsPresenter, ATranscriptWithARecordingCarriesItsPlaybackAndDeletesBoth) {
  TranscriptRecord record;
  record.id = rowUuid(1);
  const RecordingAssetManifest recording = rowAsset(2);
  const auto buttons = transcriptRowButtons(record, &recording, {}, std::nullopt);
  EXPECT_EQ(shown(buttons),
            (std::vector<std::string>{"doc.on.doc statistics.transcripts.copy",
                                      "play.fill statistics.transcripts.recording_play",
                                      "stop.fill statistics.transcripts.recording_stop off",
                                      "square.and.arrow.up statistics.transcripts.recording_export",
                                      "trash statistics.transcripts.delete_entry red"}));
  EXPECT_EQ(buttons[1].action, TranscriptRowAction::play);
  EXPECT_EQ(buttons[2].action, TranscriptRowAction::stop);
  EXPECT_EQ(buttons[3].action, TranscriptRowAction::exportRecording);
  EXPECT_EQ(transcriptRowDeletionRequest(record, &recording),
            (TranscriptDeletionRequest{TranscriptDeletionRequest::Entry{record, recording}}));

  EXPECT_EQ(shown(transcriptRowButtons(record, nullptr, {}, record.id)),
            (std::vector<std::string>{"checkmark statistics.transcripts.copy",
                                      "trash statistics.transcripts.delete_record red"}));
  EXPECT_EQ(shown(transcriptRowButtons(record, nullptr, {}, rowUuid(9)))[0],
            "doc.on.doc statistics.transcripts.copy");
  EXPECT_EQ(transcriptRowDeletionRequest(record, nullptr),
            (TranscriptDeletionRequest{TranscriptDeletionRequest::Record{record}}));
}

TEST(TranscriptRowsPresenter, PlayAndStopFollowTheLoadedRecording) {
  const RecordingAssetManifest a = rowAsset(1);
  const RecordingAssetManifest b = rowAsset(2);
  const struct {
    const char* state;
    RecordingPlaybackState playback;
    std::vector<std::string> a;
    std::vector<std::string> b;
  } cases[] = {
      {"none loaded",
       {},
       {"play.fill statistics.transcripts.recording_play",
        "stop.fill statistics.transcripts.recording_stop off"},
       {"play.fill statistics.transcripts.recording_play",
        "stop.fill statistics.transcripts.recording_stop off"}},
      {"A playing",
       {a.id, true},
       {"pause.fill statistics.transcripts.recording_pause",
        "stop.fill statistics.transcripts.recording_stop"},
       {"play.fill statistics.transcripts.recording_play",
        "stop.fill statistics.transcripts.recording_stop off"}},
      {"A paused",
       {a.id, false},
       {"play.fill statistics.transcripts.recording_resume",
        "stop.fill statistics.transcripts.recording_stop"},
       {"play.fill statistics.transcripts.recording_play",
        "stop.fill statistics.transcripts.recording_stop off"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.state);
    const auto first = shown(recordingRowButtons(a, row.playback));
    const auto second = shown(recordingRowButtons(b, row.playback));
    EXPECT_EQ(std::vector(first.begin(), first.begin() + 2), row.a);
    EXPECT_EQ(std::vector(second.begin(), second.begin() + 2), row.b);
    EXPECT_EQ(
        std::vector(first.begin() + 2, first.end()),
        (std::vector<std::string>{"square.and.arrow.up statistics.transcripts.recording_export",
                                  "trash statistics.transcripts.recording_delete red"}));
  }
}

TEST(TranscriptRowsPresenter, DurationsAreWholeSecondsHalvesAwayFromZero) {
  for (const auto& [milliseconds, seconds] : std::vector<std::pair<std::int64_t, std::int64_t>>{
           {0, 0}, {1499, 1}, {1500, 2}, {2500, 3}, {-1500, 0}, {3600000, 3600}}) {
    EXPECT_EQ(recordingDurationSeconds(milliseconds), seconds) << milliseconds;
  }
  test::SettingsDomain domain;
  const auto settings = domain.load();
  LocalizationStore texts{
      *settings,
      *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources"),
      [] { return std::vector<std::string>{"en"}; }};
  EXPECT_EQ(recordingDurationText(2500, texts),
            texts.formatted("statistics.transcripts.recording_duration", {3}));
  EXPECT_NE(recordingDurationText(2500, texts).find('3'), std::string::npos);
  texts.select(AppLanguage::simplifiedChinese);
  EXPECT_NE(recordingDurationText(1499, texts).find('1'), std::string::npos);
}

TEST(TranscriptRowsPresenter, EachPlaybackFailureHasItsOwnKeyInBothTables) {
  std::set<std::string_view> keys;
  for (const auto failure :
       {RecordingPlaybackFailure::missingAsset, RecordingPlaybackFailure::invalidAsset,
        RecordingPlaybackFailure::playerUnavailable}) {
    keys.insert(playbackFailureKey(failure));
  }
  EXPECT_EQ(keys.size(), 3U);
  for (const auto& button : transcriptRowButtons({}, nullptr, {}, std::nullopt)) {
    keys.insert(button.tooltipKey);
  }
  RecordingAssetManifest loaded = rowAsset(1);
  for (const bool playing : {false, true}) {
    for (const auto& button : recordingRowButtons(loaded, {loaded.id, playing})) {
      keys.insert(button.tooltipKey);
    }
  }
  keys.insert("statistics.transcripts.recording_play");
  keys.insert("statistics.transcripts.delete_entry");
  for (const char* language : {"en.lproj", "zh-Hans.lproj"}) {
    const auto table =
        test::readStringTable(test::resourcesFolder() / language / "Localizable.strings");
    for (const auto key : keys) {
      EXPECT_TRUE(table.contains(std::string(key))) << language << ": " << key;
    }
  }
}

// ---- The section, its switcher and the page ----

using test::kDay;
using test::kNow;
using test::recording;
using test::sessionNumbered;
using test::transcript;

// Notes has two sessions, one of them older than a week; Mail one; every count in English.
class TranscriptHistorySectionPresenterTest : public test::TranscriptHistorySectionFixture {
 protected:
  void loadTwoApplications() {
    coordinator.records = {
        transcript(sessionNumbered(1), "notes", kNow.addingSeconds(-60)),
        transcript(sessionNumbered(2), "mail", kNow.addingSeconds(-kDay), "2026-12-11", "Mail"),
        transcript(sessionNumbered(3), "notes", kNow.addingSeconds(-30 * kDay), "2026-11-12")};
    section().appeared();
    settle();
  }
  // Each button as "<name> <count line> (<spoken value>)", with " *" when selected.
  std::vector<std::string> buttons() {
    std::vector<std::string> lines;
    for (const auto& button : transcriptApplicationButtons(section())) {
      lines.push_back(button.name + " " + button.countText + " (" + button.accessibilityValue +
                      ")" + (button.isSelected ? " *" : ""));
    }
    return lines;
  }
};

TEST_F(TranscriptHistorySectionPresenterTest, WithoutApplicationsOnlyAllShowsTheWindowedTotal) {
  section().appeared();
  settle();
  EXPECT_EQ(buttons(), (std::vector<std::string>{"All Apps 0 (0 entries) *"}));
  const auto all = transcriptApplicationButtons(section()).front();
  EXPECT_EQ(all.applicationKey, std::nullopt);
  EXPECT_EQ(all.bundleIdentifier, "");
}

TEST_F(TranscriptHistorySectionPresenterTest, TheStoredChoiceSelectsOneButtonOrNone) {
  loadTwoApplications();
  const struct {
    std::optional<std::string> stored;
    std::vector<std::string> buttons;
  } cases[] = {
      {std::nullopt, {"All Apps 2 (2 entries) *", "Notes 2 (2 entries)", "Mail 1 (1 entry)"}},
      {"mail", {"All Apps 2 (2 entries)", "Notes 2 (2 entries)", "Mail 1 (1 entry) *"}},
      // Until the rules clear it, a key naming no application selects nothing, not even all.
      {"gone", {"All Apps 2 (2 entries)", "Notes 2 (2 entries)", "Mail 1 (1 entry)"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.stored.value_or("none"));
    section().selectedApplicationKey = row.stored;
    EXPECT_EQ(buttons(), row.buttons);
  }
  section().normalizeSelection();
  EXPECT_EQ(section().selectedApplicationKey.get(), std::nullopt);
  EXPECT_EQ(buttons().front(), "All Apps 2 (2 entries) *");
}

TEST_F(TranscriptHistorySectionPresenterTest, ChoosingStoresTheButtonsKeyAndNeverTheExpansion) {
  loadTwoApplications();
  section().isApplicationSwitcherExpanded = true;
  const auto choices = transcriptApplicationButtons(section());
  chooseApplication(section(), choices[2]);
  EXPECT_EQ(section().selectedApplicationKey.get(), "mail");
  chooseApplication(section(), choices[0]);
  EXPECT_EQ(section().selectedApplicationKey.get(), std::nullopt);
  EXPECT_TRUE(section().isApplicationSwitcherExpanded.get());
}

TEST_F(TranscriptHistorySectionPresenterTest, TheHeaderNamesTheChoiceAndOffersItsDeletion) {
  loadTwoApplications();
  auto header = transcriptHistoryHeader(section());
  EXPECT_EQ(header.title, "All Records");
  EXPECT_EQ(header.countText, "2 entries") << "the old Notes session is out of view";
  EXPECT_EQ(header.deleteApplication, std::nullopt);

  section().selectedApplicationKey = "mail";
  header = transcriptHistoryHeader(section());
  EXPECT_EQ(header.title, "Mail");
  EXPECT_EQ(header.countText, "1 entry");
  EXPECT_EQ(header.deleteApplication,
            (TranscriptDeletionRequest{TranscriptDeletionRequest::Application{"mail", "Mail"}}));
  EXPECT_EQ(header.deleteApplicationTitle, "Delete App History");

  section().selectedApplicationKey = "notes";
  EXPECT_EQ(transcriptHistoryHeader(section()).countText, "2 entries") << "its whole history";
  section().selectedApplicationKey = "gone";
  EXPECT_EQ(transcriptHistoryHeader(section()).title, "All Records");
  EXPECT_EQ(transcriptHistoryHeader(section()).deleteApplication, std::nullopt);
}

TEST_F(TranscriptHistorySectionPresenterTest, TheAlertsAnswersDeleteOnceOrNothingAndCloseIt) {
  loadTwoApplications();
  section().selectedApplicationKey = "mail";
  const auto request = *transcriptHistoryHeader(section()).deleteApplication;
  EXPECT_NE(deletionAlert(request, texts).message.find("Mail"), std::string::npos);
  const struct {
    TranscriptDeletionAlertAnswer answer;
    std::vector<std::string> calls;
  } cases[] = {
      {TranscriptDeletionAlertAnswer::confirm,
       {"deleteTranscriptApplication(mail)", "deleteRecordingApplication(mail)"}},
      {TranscriptDeletionAlertAnswer::cancel, {}},
  };
  for (const auto& row : cases) {
    section().deletionRequest = request;
    calls.clear();
    answerDeletionAlert(section(), row.answer);
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(section().deletionRequest.get(), std::nullopt);
    // A second answer, with nothing waiting, does nothing.
    calls.clear();
    answerDeletionAlert(section(), TranscriptDeletionAlertAnswer::confirm);
    EXPECT_TRUE(calls.empty());
  }
}

TEST_F(TranscriptHistorySectionPresenterTest, TheStripScrollsOnlyToANewChoiceWhileItShows) {
  TranscriptSwitcherScroll scroll{"notes"};
  const struct {
    const char* step;
    std::optional<std::string> active;
    bool stripShows;
    std::optional<std::string> centred;
  } steps[] = {
      {"shown first with a choice", "notes", true, std::nullopt},
      {"another in the strip", "mail", true, "mail"},
      {"all applications", std::nullopt, true, std::nullopt},
      {"chosen in the grid", "notes", false, std::nullopt},
      {"then collapsed", "notes", true, std::nullopt},
      {"flipped twice", "notes", true, std::nullopt},
      {"back to one already chosen before", "mail", true, "mail"},
      {"its application gone", std::nullopt, true, std::nullopt},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(scroll.activeKeyChanged(step.active, step.stripShows), step.centred) << step.step;
  }
}

TEST_F(TranscriptHistorySectionPresenterTest, TheToggleNamesWhatItDoes) {
  EXPECT_EQ(transcriptSwitcherToggle(false, texts),
            (TranscriptSwitcherToggle{"Show All Apps", "chevron.down"}));
  EXPECT_EQ(transcriptSwitcherToggle(true, texts),
            (TranscriptSwitcherToggle{"Show Fewer", "chevron.up"}));
}

TEST_F(TranscriptHistorySectionPresenterTest, ThePiecesFollowTheArchiveAndThePlayer) {
  using Layout = TranscriptHistorySectionLayout;
  EXPECT_EQ(transcriptHistorySectionLayout(section()), Layout{});
  coordinator.records = {
      transcript(sessionNumbered(3), "notes", kNow.addingSeconds(-30 * kDay), "2026-11-12")};
  EXPECT_EQ(transcriptHistorySectionLayout(section()),
            (Layout{.showsHistoryContent = true, .showsNoRecentPanel = true}));
  coordinator.assets = {recording(sessionNumbered(1), "notes", kNow.addingSeconds(-60))};
  coordinator.playbackError = RecordingPlaybackFailure::missingAsset;
  EXPECT_EQ(transcriptHistorySectionLayout(section()),
            (Layout{.showsHistoryContent = true, .showsPlaybackBanner = true}));

  EXPECT_EQ(transcriptHistoryEmptyState(true),
            (TranscriptHistoryEmptyState{"text.bubble", "statistics.transcripts.empty"}));
  EXPECT_EQ(transcriptHistoryEmptyState(false),
            (TranscriptHistoryEmptyState{"text.bubble.fill", "statistics.transcripts.disabled"}));
}

TEST_F(TranscriptHistorySectionPresenterTest, ThePageAndSectionKeysAreInBothTables) {
  const TranscriptsPageTexts page = transcriptsPageTexts(texts);
  EXPECT_EQ(page.title, "Transcripts");
  const std::string_view keys[] = {"statistics.transcripts.title",
                                   "statistics.transcripts.privacy",
                                   "statistics.transcripts.enable",
                                   "statistics.transcripts.recording_enable",
                                   "statistics.transcripts.all_records",
                                   "statistics.transcripts.all_applications",
                                   "statistics.transcripts.expand_applications",
                                   "statistics.transcripts.collapse_applications",
                                   "statistics.transcripts.delete_application",
                                   transcriptHistoryEmptyState(true).textKey,
                                   transcriptHistoryEmptyState(false).textKey};
  for (const char* language : {"en.lproj", "zh-Hans.lproj"}) {
    const auto table =
        test::readStringTable(test::resourcesFolder() / language / "Localizable.strings");
    for (const auto key : keys) {
      EXPECT_TRUE(table.contains(std::string(key))) << language << ": " << key;
    }
  }
}

}  // namespace
}  // namespace kestrune
