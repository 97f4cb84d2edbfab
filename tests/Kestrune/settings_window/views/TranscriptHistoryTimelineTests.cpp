// The transcript history's rows, day headers, timeline, banner, empty panel, delete-all row and
// application icons, over a section on the recording coordinator, the simulated workspace and
// pasteboard, and a virtual main queue: what their buttons do, what they show as the section
// changes, and renders against reviewed references (references/), light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "Kestrune/settings_window/views/TranscriptHistoryTimeline.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "tests/Kestrune/settings_window/views/TranscriptHistoryViewFixture.h"
#include "tests/support/QtReferenceImage.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using lumaro::Date;
using lumaro::Uuid;
using Calls = std::vector<std::string>;

// 2026-12-12 09:05 UTC, 17:05 in Shanghai.
const Date kNow = Date::fromUnixSeconds(1797066300);
constexpr double kDay = 86400;

Uuid numbered(int number) {
  char text[37];
  std::snprintf(text, sizeof text, "%08X-0000-4000-8000-00000000A11C", number);
  return *Uuid::parse(text);
}

TranscriptRecord transcript(int session, Date endedAt, std::string text, std::string name,
                            std::string bundle, std::string day = "2026-12-12") {
  TranscriptRecord record;
  record.id = numbered(0x1000 + session);
  record.sessionID = numbered(session);
  record.endedAt = endedAt;
  record.startedAt = endedAt.addingSeconds(-5);
  record.localDateKey = std::move(day);
  record.timeZoneIdentifier = "Asia/Shanghai";
  record.applicationKey = name.empty() ? "unknown" : name;
  record.applicationName = std::move(name);
  record.bundleIdentifier = std::move(bundle);
  record.originalTranscript = std::move(text);
  return record;
}

RecordingAssetManifest recording(int session, Date endedAt, std::int64_t milliseconds,
                                 std::optional<std::string> name = std::nullopt,
                                 std::optional<std::string> bundle = std::nullopt,
                                 std::string day = "2026-12-12") {
  RecordingAssetManifest manifest;
  manifest.id = numbered(0x2000 + session);
  manifest.sessionID = numbered(session);
  manifest.endedAt = endedAt;
  manifest.startedAt = endedAt.addingSeconds(-5);
  manifest.localDateKey = std::move(day);
  manifest.timeZoneIdentifier = "Asia/Shanghai";
  manifest.applicationKey = name;
  manifest.applicationName = std::move(name);
  manifest.bundleIdentifier = std::move(bundle);
  manifest.durationMilliseconds = milliseconds;
  return manifest;
}

std::string tip(const QWidget* widget) {
  return plainToolTip(widget).toStdString();
}
std::string label(const QWidget* widget) {
  return accessibilityLabel(widget).toStdString();
}
std::string value(const QWidget* widget) {
  return accessibilityValue(widget).toStdString();
}

// A 64-pixel icon: a rounded square in two colours with a white mark, which no placeholder has.
QImage fixtureIcon() {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 64);
  fill.setColorAt(0, QColor(0x3A, 0xA0, 0xF0));
  fill.setColorAt(1, QColor(0x1C, 0x4E, 0xC8));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(20, 14, 24, 24));
  painter.drawRect(QRectF(16, 42, 32, 6));
  return image;
}

class TranscriptTimelineTest : public test::TranscriptHistoryViewTest {
 protected:
  TranscriptTimelineTest() {
    const auto iconPath = folder / "notes-icon.png";
    fixtureIcon().save(QString::fromStdString(iconPath.string()));
    workspace.installApplication("com.example.notes", "/Applications/Notes.app");
    workspace.setApplicationIcon("/Applications/Notes.app",
                                 lumaro::platform::ApplicationIconFile{iconPath});
  }

  static std::vector<std::string> symbolsOf(const TranscriptEntryRow& row) {
    std::vector<std::string> symbols;
    for (std::size_t index = 0; index < row.buttons().size(); ++index) {
      symbols.push_back(row.buttonSymbol(index)->name());
    }
    return symbols;
  }

  // A transcript with a recording, one without, and a recording alone, all today.
  void fillOneDay() {
    coordinator.transcripts.records = {
        transcript(1, kNow.addingSeconds(-60),
                   "Pick up the dry cleaning before six, then call Mia about the weekend trip "
                   "to the coast and ask whether she still has the tent.",
                   "Notes", "com.example.notes"),
        transcript(2, kNow.addingSeconds(-300), "See you at 9:30.", "", "")};
    coordinator.transcripts.assets = {
        recording(1, kNow.addingSeconds(-60), 2500, "Notes", "com.example.notes"),
        recording(3, kNow.addingSeconds(-600), 1500)};
  }
};

// ---- Rows ----

TEST_F(TranscriptTimelineTest, RowButtonsGoToTheSectionAndFollowThePlayer) {
  fillOneDay();
  const auto& records = coordinator.transcripts.records.get();
  const auto& assets = coordinator.transcripts.assets.get();
  auto* a = host(new TranscriptEntryRow(context(), {records[0]}, false));
  auto* b = new TranscriptEntryRow(context(), {assets[1]}, true, host_.get());
  auto* plain = new TranscriptEntryRow(context(), {records[1]}, false, host_.get());
  EXPECT_EQ(symbolsOf(*a),
            (Calls{"doc.on.doc", "play.fill", "stop.fill", "square.and.arrow.up", "trash"}));
  EXPECT_EQ(tip(a->buttons()[4]), texts.text("statistics.transcripts.delete_entry"));
  EXPECT_EQ(symbolsOf(*plain), (Calls{"doc.on.doc", "trash"}));
  EXPECT_EQ(tip(plain->buttons()[1]), texts.text("statistics.transcripts.delete_record"));
  EXPECT_FALSE(a->buttons()[2]->isEnabled());

  a->buttons()[1]->click();
  b->buttons()[0]->click();
  EXPECT_EQ(calls, (Calls{"playRecording(" + assets[0].id.uuidString() + ")",
                          "playRecording(" + assets[1].id.uuidString() + ")"}));

  // A's recording plays: its pause, its stop enabled; every other stop disabled.
  coordinator.transcripts.playbackAssetID = assets[0].id;
  coordinator.transcripts.playbackPlaying = true;
  a->refresh();
  b->refresh();
  EXPECT_EQ(a->buttonSymbol(1)->name(), "pause.fill");
  EXPECT_EQ(tip(a->buttons()[1]), texts.text("statistics.transcripts.recording_pause"));
  EXPECT_TRUE(a->buttons()[2]->isEnabled());
  EXPECT_FALSE(b->buttons()[1]->isEnabled());
  EXPECT_EQ(tip(b->buttons()[0]), texts.text("statistics.transcripts.recording_play"));
  calls.clear();
  a->buttons()[2]->click();
  b->buttons()[1]->click();
  EXPECT_EQ(calls, Calls{"stopRecordingPlayback(user)"});
  EXPECT_EQ(label(a->buttons()[2]), texts.text("statistics.transcripts.recording_stop"));

  calls.clear();
  a->buttons()[3]->click();
  EXPECT_EQ(calls, Calls{"exportRecording(" + assets[0].id.uuidString() + ")"});
  a->buttons()[4]->click();
  EXPECT_EQ(section().deletionRequest.get(),
            (TranscriptDeletionRequest{TranscriptDeletionRequest::Entry{records[0], assets[0]}}));
  plain->buttons()[1]->click();
  EXPECT_EQ(section().deletionRequest.get(),
            (TranscriptDeletionRequest{TranscriptDeletionRequest::Record{records[1]}}));
  b->buttons()[3]->click();
  EXPECT_EQ(section().deletionRequest.get(),
            (TranscriptDeletionRequest{TranscriptDeletionRequest::Recording{assets[1]}}));
}

TEST_F(TranscriptTimelineTest, RowsShowTheTimeTheApplicationAndTheDuration) {
  fillOneDay();
  auto* row =
      host(new TranscriptEntryRow(context(), {coordinator.transcripts.assets.get()[1]}, true));
  std::vector<std::string> shown;
  std::vector<const TranscriptApplicationIconView*> icons;
  for (const QWidget* widget : row->findChildren<QWidget*>()) {
    if (const auto* shownText = dynamic_cast<const Text*>(widget)) {
      shown.push_back(shownText->text().toStdString());
    } else if (const auto* icon = dynamic_cast<const TranscriptApplicationIconView*>(widget)) {
      icons.push_back(icon);
    }
  }
  EXPECT_EQ(shown, (Calls{"4:55\u202fPM", texts.text("statistics.transcripts.unknown_application"),
                          texts.formatted("statistics.transcripts.recording_duration", {2})}));
  ASSERT_EQ(icons.size(), 1U);
  EXPECT_TRUE(icons[0]->showsPlaceholder());
  EXPECT_TRUE(isAccessibilityHidden(icons[0]));
  EXPECT_EQ(row->divider(), nullptr);
  // The marker's line runs the row's full height.
  EXPECT_EQ(row->marker()->height(), row->height());
}

TEST_F(TranscriptTimelineTest, CopyShowsTheCheckMarkUntilItsOwnClearing) {
  fillOneDay();
  section().expandedDayKeys = std::set<std::string>{"2026-12-12"};
  auto* timeline = host(new TranscriptTimeline(context()));
  const auto rowOf = [&](int session) {
    return dynamic_cast<TranscriptEntryRow*>(
        timeline->itemWidget("entry-" + numbered(session).uuidString()));
  };
  rowOf(1)->buttons()[0]->click();
  EXPECT_EQ(pasteboard.plainText(), coordinator.transcripts.records.get()[0].originalTranscript);
  EXPECT_EQ(rowOf(1)->buttonSymbol(0)->name(), "checkmark");
  queue.advance(lumaro::fromSeconds(1));
  rowOf(2)->buttons()[0]->click();
  EXPECT_EQ(rowOf(1)->buttonSymbol(0)->name(), "doc.on.doc");
  EXPECT_EQ(rowOf(2)->buttonSymbol(0)->name(), "checkmark");
  queue.advance(lumaro::fromSeconds(0.5));
  EXPECT_EQ(rowOf(2)->buttonSymbol(0)->name(), "checkmark");
  queue.advance(lumaro::fromSeconds(1));
  EXPECT_EQ(rowOf(2)->buttonSymbol(0)->name(), "doc.on.doc");

  pasteboard.refusePuts(true);
  rowOf(2)->buttons()[0]->click();
  EXPECT_EQ(rowOf(2)->buttonSymbol(0)->name(), "doc.on.doc");
}

// ---- The timeline and its headers ----

TEST_F(TranscriptTimelineTest, HeadersToggleTheirDayAndOnlyTheirClicksAnimate) {
  coordinator.transcripts.records = {
      transcript(1, kNow.addingSeconds(-60), "Today", "Notes", "com.example.notes"),
      transcript(2, kNow.addingSeconds(-kDay), "Yesterday", "Notes", "com.example.notes",
                 "2026-12-11")};
  section().appeared();
  queue.runDue();
  calls.clear();
  auto* timeline = host(new TranscriptTimeline(context()));
  const std::string today = "entry-" + numbered(1).uuidString();
  const std::string yesterday = "entry-" + numbered(2).uuidString();
  EXPECT_EQ(timeline->itemIDs(), (Calls{"day-2026-12-12", today, "day-2026-12-11"}));
  auto* first = dynamic_cast<TranscriptDayHeader*>(timeline->itemWidget("day-2026-12-12"));
  auto* second = dynamic_cast<TranscriptDayHeader*>(timeline->itemWidget("day-2026-12-11"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->layout()->contentsMargins().top(), 0);
  EXPECT_EQ(second->layout()->contentsMargins().top(), 12);
  EXPECT_EQ(first->title()->text().toStdString(), "December 12, 2026");
  EXPECT_EQ(first->chevron()->name(), "chevron.down");
  EXPECT_EQ(second->chevron()->name(), "chevron.right");
  EXPECT_EQ(value(second->button()), "1 entry");
  EXPECT_FALSE(timeline->isAnimating(today));

  second->button()->click();
  EXPECT_EQ(timeline->itemIDs(), (Calls{"day-2026-12-12", today, "day-2026-12-11", yesterday}));
  EXPECT_TRUE(timeline->isAnimating(yesterday));
  EXPECT_EQ(second->chevron()->name(), "chevron.down");
  EXPECT_TRUE(calls.empty());

  // New data shows at once.
  auto records = coordinator.transcripts.records.get();
  records.insert(records.begin(),
                 transcript(3, kNow.addingSeconds(-10), "Newest", "Notes", "com.example.notes"));
  coordinator.transcripts.records = records;
  const std::string newest = "entry-" + numbered(3).uuidString();
  ASSERT_NE(timeline->itemWidget(newest), nullptr);
  EXPECT_FALSE(timeline->isAnimating(newest));
  EXPECT_EQ(dynamic_cast<TranscriptDayHeader*>(timeline->itemWidget("day-2026-12-12"))
                ->count()
                ->text()
                .toStdString(),
            "2 entries");

  // Collapsing fades the day's entry out before it goes.
  QWidget* leaving = timeline->itemWidget(yesterday);
  second->button()->click();
  EXPECT_EQ(timeline->itemWidget(yesterday), nullptr);
  EXPECT_NE(leaving->graphicsEffect(), nullptr);
  EXPECT_EQ(second->chevron()->name(), "chevron.right");
}

TEST_F(TranscriptTimelineTest, DayHeadersTakeTheFirstEntrysZoneAndCountEveryEntry) {
  TranscriptRecord only = transcript(1, kNow.addingSeconds(-60), "Hello", "Notes", "");
  only.timeZoneIdentifier = "Mars/Olympus";
  const TranscriptDayGroup unknownZone{"2026-12-12", {TranscriptHistoryEntry{only}}};
  const auto first = dayHeaderPresentation(unknownZone, true, true, section());
  EXPECT_EQ(first.chevronSymbol, "chevron.down");
  EXPECT_EQ(first.title, "2026-12-12");
  EXPECT_EQ(first.countText, "1 entry");
  EXPECT_EQ(first.tint, lumaro::viewkit::ColorSpec::system(lumaro::viewkit::SystemColor::accent));
  EXPECT_EQ(first.topPadding, 0);

  RecordingAssetManifest asset = recording(2, kNow, 1000, "Notes", std::nullopt, "2026-12-11");
  asset.timeZoneIdentifier = "Asia/Shanghai";
  const TranscriptDayGroup two{"2026-12-11",
                               {TranscriptHistoryEntry{asset}, TranscriptHistoryEntry{only}}};
  const auto later = dayHeaderPresentation(two, false, false, section());
  EXPECT_EQ(later.chevronSymbol, "chevron.right");
  EXPECT_EQ(later.title, "December 11, 2026");
  EXPECT_EQ(later.countText, "2 entries");
  EXPECT_EQ(later.tint,
            lumaro::viewkit::ColorSpec::system(lumaro::viewkit::SystemColor::secondary));
  EXPECT_EQ(later.topPadding, 12);

  EXPECT_EQ(
      dayHeaderPresentation(TranscriptDayGroup{"2026-12-10", {}}, false, false, section()).title,
      "2026-12-10");
}

// ---- Banner, empty panel, delete-all row ----

TEST_F(TranscriptTimelineTest, TheBannerShowsEachFailureUntilClosed) {
  auto* banner = host(new TranscriptPlaybackFailureBanner(context()));
  EXPECT_FALSE(banner->isVisibleTo(host_.get()));
  for (const auto& [failure, key] : std::vector<std::pair<RecordingPlaybackFailure, std::string>>{
           {RecordingPlaybackFailure::missingAsset,
            "statistics.transcripts.recording_playback_error.missing"},
           {RecordingPlaybackFailure::invalidAsset,
            "statistics.transcripts.recording_playback_error.invalid"},
           {RecordingPlaybackFailure::playerUnavailable,
            "statistics.transcripts.recording_playback_error.unavailable"}}) {
    coordinator.transcripts.playbackError = failure;
    EXPECT_TRUE(banner->isVisibleTo(host_.get()));
    EXPECT_EQ(banner->message()->text().toStdString(), texts.text(key));
    EXPECT_EQ(tip(banner->closeButton()), texts.text("common.action.close"));
    calls.clear();
    banner->closeButton()->click();
    EXPECT_EQ(calls, Calls{"clearRecordingPlaybackError"});
    EXPECT_FALSE(banner->isVisibleTo(host_.get()));
  }
}

TEST_F(TranscriptTimelineTest, DeleteAllFollowsTheWholeArchiveWhateverTheFilter) {
  auto* row = host(new TranscriptDeleteAllRow(context()));
  EXPECT_FALSE(row->deleteAllButton()->isVisibleTo(host_.get()));
  section().selectedApplicationKey = "mail";
  coordinator.transcripts.records = {
      transcript(1, kNow.addingSeconds(-30 * kDay), "Old", "Notes", "")};
  EXPECT_TRUE(row->deleteAllButton()->isVisibleTo(host_.get()));
  coordinator.transcripts.records = std::vector<TranscriptRecord>{};
  coordinator.transcripts.assets = {recording(2, kNow, 1000)};
  EXPECT_TRUE(row->deleteAllButton()->isVisibleTo(host_.get()));
  row->deleteAllButton()->click();
  EXPECT_EQ(section().deletionRequest.get(),
            TranscriptDeletionRequest{TranscriptDeletionRequest::All{}});
}

// ---- Icons ----

TEST_F(TranscriptTimelineTest, IconsAreTheInstalledApplicationsOrThePlaceholder) {
  TranscriptApplicationIconView installed(images, "com.example.notes", 24);
  EXPECT_FALSE(installed.showsPlaceholder());
  EXPECT_EQ(installed.size(), QSize(24, 24));
  TranscriptApplicationIconView empty(images, "", 32);
  EXPECT_TRUE(empty.showsPlaceholder());
  EXPECT_EQ(workspace.lookups(), Calls{"com.example.notes"});
  TranscriptApplicationIconView missing(images, "com.example.mail", 24);
  EXPECT_TRUE(missing.showsPlaceholder());
  // Installed later, it shows at the next rebuild.
  workspace.installApplication("com.example.mail", "/Applications/Mail.app");
  workspace.setApplicationIcon("/Applications/Mail.app",
                               lumaro::platform::ApplicationIconFile{folder / "notes-icon.png"});
  EXPECT_FALSE(TranscriptApplicationIconView(images, "com.example.mail", 24).showsPlaceholder());
  // An icon file that cannot be read is no icon.
  workspace.installApplication("com.example.broken", "/Applications/Broken.app");
  workspace.setApplicationIcon("/Applications/Broken.app",
                               lumaro::platform::ApplicationIconFile{folder / "missing.png"});
  EXPECT_TRUE(TranscriptApplicationIconView(images, "com.example.broken", 24).showsPlaceholder());
}

// ---- Renders ----

TEST_F(TranscriptTimelineTest, RendersTranscriptRows) {
  fillOneDay();
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    host(new TranscriptEntryRow(context(), {coordinator.transcripts.records.get()[0]}, false),
         appearance);
    expectMatchesReference("transcript-row-recording", appearance);
    host(new TranscriptEntryRow(context(), {coordinator.transcripts.records.get()[1]}, true),
         appearance);
    expectMatchesReference("transcript-row-last", appearance);
    host(new TranscriptEntryRow(context(), {coordinator.transcripts.assets.get()[1]}, false),
         appearance);
    expectMatchesReference("transcript-recording-row", appearance);
  }
  coordinator.transcripts.playbackAssetID = coordinator.transcripts.assets.get()[0].id;
  coordinator.transcripts.playbackPlaying = true;
  section().copiedRecordID = coordinator.transcripts.records.get()[0].id;
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    host(new TranscriptEntryRow(context(), {coordinator.transcripts.records.get()[0]}, false),
         appearance);
    expectMatchesReference("transcript-row-playing", appearance);
  }
}

TEST_F(TranscriptTimelineTest, RendersHeadersBannerAndEmptyPanel) {
  coordinator.transcripts.records = {
      transcript(1, kNow.addingSeconds(-60), "Today", "Notes", "com.example.notes"),
      transcript(2, kNow.addingSeconds(-kDay), "Yesterday", "Notes", "", "2026-12-11"),
      transcript(3, kNow.addingSeconds(-kDay - 60), "Yesterday", "Notes", "", "2026-12-11")};
  section().expandedDayKeys = std::set<std::string>{"2026-12-12"};
  const auto groups = section().dayGroups();
  ASSERT_EQ(groups.size(), 2U);
  coordinator.transcripts.playbackError = RecordingPlaybackFailure::missingAsset;
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    host(new TranscriptDayHeader(context(), groups[0], true, [] {}), appearance);
    expectMatchesReference("transcript-day-header-expanded", appearance);
    host(new TranscriptDayHeader(context(), groups[1], false, [] {}), appearance);
    expectMatchesReference("transcript-day-header-collapsed", appearance);
    host(new TranscriptPlaybackFailureBanner(context()), appearance);
    expectMatchesReference("transcript-playback-banner", appearance);
    host(new TranscriptNoRecentRecordsPanel(texts), appearance);
    expectMatchesReference("transcript-no-recent-records", appearance);
    host(new TranscriptDeleteAllRow(context()), appearance);
    expectMatchesReference("transcript-delete-all-row", appearance);
  }
}

TEST_F(TranscriptTimelineTest, RendersIcons) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    auto* icons = new QWidget;
    Stack::horizontal(icons, 8, Qt::AlignVCenter)
        .add(new TranscriptApplicationIconView(images, "com.example.notes", 24, icons))
        .add(new TranscriptApplicationIconView(images, "com.example.notes", 32, icons))
        .add(new TranscriptApplicationIconView(images, "", 24, icons))
        .add(new TranscriptApplicationIconView(images, "", 32, icons))
        .spacer();
    host(icons, appearance, 132);
    expectMatchesReference("transcript-application-icons", appearance);
  }
}

}  // namespace
}  // namespace kestrune
