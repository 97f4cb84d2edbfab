// The transcript history section as widgets and the transcripts page around it, over a section
// on the recording coordinator, the simulated workspace and a virtual main queue: the
// application switcher's strip and grid, which button is chosen, when the strip glides; the
// header row and its delete button; the window-modal confirmation and what its answers do; the
// page's switches and how its header gives way; and renders against reviewed references
// (references/), light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Kestrune/settings/AppIconCatalog.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "Kestrune/settings_window/views/TranscriptHistorySection.h"
#include "Kestrune/settings_window/views/TranscriptsPage.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/AdaptiveGrid.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/Kestrune/settings_window/views/TranscriptHistoryViewFixture.h"
#include "tests/support/QtReferenceImage.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using lumaro::Date;

// Eight applications, newest first, one transcript each today, the second also yesterday; Notes
// is installed with an icon.
const char* const kHistoryApplications[] = {"Notes", "Mail",   "Editor", "Browser",
                                            "Chat",  "Slides", "Sheets", "Terminal"};

std::vector<std::string> historyDeletions(const std::vector<std::string>& calls) {
  std::vector<std::string> deletions;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(deletions),
               [](const std::string& call) { return call.starts_with("delete"); });
  return deletions;
}

class TranscriptSectionViewTest : public test::TranscriptHistoryViewTest {
 protected:
  TranscriptSectionViewTest() {
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF2, 0xB1, 0x2E));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(16, 20, 32, 4));
    painter.drawRect(QRectF(16, 30, 32, 4));
    painter.drawRect(QRectF(16, 40, 22, 4));
    painter.end();
    const auto iconPath = folder / "history-notes-icon.png";
    icon.save(QString::fromStdString(iconPath.string()));
    workspace.installApplication("com.example.notes", "/Applications/Notes.app");
    workspace.setApplicationIcon("/Applications/Notes.app",
                                 lumaro::platform::ApplicationIconFile{iconPath});
  }

  // The widget hosted alone, with the reactions of its showing run.
  template <class Widget>
  Widget* hostWidget(Widget* widget, Appearance appearance = Appearance::light) {
    host(widget, appearance);
    settle();
    return widget;
  }
  // The section's widgets in a host.
  TranscriptHistorySectionView& showSection(Appearance appearance = Appearance::light) {
    view_ = hostWidget(new TranscriptHistorySectionView(context()), appearance);
    switcher_ = view_->switcher();
    return *view_;
  }
  TranscriptApplicationSwitcher& switcher() { return *switcher_; }

  void settle() {
    queue.runDue();
    layOut();
  }
  // Runs the strip's glide to its end.
  void finishGlide() {
    if (QAbstractAnimation* glide = switcher().scrollAnimation()) {
      glide->setCurrentTime(glide->totalDuration());
    }
    QApplication::processEvents();
  }
  void finishFlip() {
    if (QAbstractAnimation* flip = switcher().flipAnimation()) {
      flip->setCurrentTime(flip->totalDuration());
    }
    layOut();
  }

  // The first `count` applications of the list, one transcript each today (newest first), the
  // second application also yesterday, and a recording of Notes.
  void fillApplications(std::size_t count) {
    std::vector<TranscriptRecord> records;
    for (std::size_t index = 0; index < count; ++index) {
      const std::string name = kHistoryApplications[index];
      records.push_back(test::transcript(test::sessionNumbered(static_cast<int>(index + 1)), name,
                                         test::kNow.addingSeconds(-60.0 * (index + 1)),
                                         "2026-12-12", name,
                                         index == 0 ? "com.example.notes" : ""));
      records.back().originalTranscript = "Draft for " + name + ": the plan for next week.";
    }
    if (count > 1) {
      records.push_back(test::transcript(test::sessionNumbered(100), kHistoryApplications[1],
                                         test::kNow.addingSeconds(-test::kDay - 600), "2026-12-11",
                                         kHistoryApplications[1]));
    }
    coordinator.transcripts.records = records;
    if (count > 0) {
      auto asset = test::recording(test::sessionNumbered(1), std::string("Notes"),
                                   test::kNow.addingSeconds(-60));
      asset.applicationName = "Notes";
      asset.bundleIdentifier = "com.example.notes";
      asset.timeZoneIdentifier = "Asia/Shanghai";
      asset.durationMilliseconds = 4200;
      coordinator.transcripts.assets = {asset};
    }
  }

  std::vector<bool> selection() {
    std::vector<bool> selected;
    for (const Button* button : switcher().buttons()) {
      selected.push_back(isAccessibilitySelected(button));
    }
    return selected;
  }
  void choose(std::size_t index) { switcher().buttons().at(index)->click(); }
  int stripOffset() { return switcher().stripScrollView()->horizontalScrollBar()->value(); }
  // The button's centre in the strip's visible area.
  int visibleCentre(std::size_t index) {
    const Button* button = switcher().buttons().at(index);
    return button->mapTo(switcher().stripScrollView()->viewport(), button->rect().center()).x();
  }

  TranscriptHistorySectionView* view_ = nullptr;
  TranscriptApplicationSwitcher* switcher_ = nullptr;
};

// ---- The switcher ----

TEST_F(TranscriptSectionViewTest, WithoutApplicationsOnlyTheAllButtonShowsInStripAndGrid) {
  switcher_ = hostWidget(new TranscriptApplicationSwitcher(context()));
  ASSERT_FALSE(switcher().showsGrid());
  ASSERT_EQ(switcher().buttons().size(), 1u);
  EXPECT_TRUE(switcher().stripDivider()->isVisible());
  EXPECT_EQ(switcher().stripDivider()->height(), points(42));
  EXPECT_EQ(switcher().buttons()[0]->width(), points(166));
  EXPECT_TRUE(isAccessibilitySelected(switcher().buttons()[0]));
  const std::string total = section().countText(section().visibleTotalEntryCount());
  EXPECT_EQ(switcher().countText(0)->text().toStdString(), total);
  EXPECT_EQ(accessibilityValue(switcher().buttons()[0]).toStdString(),
            section().localizedEntryCount(0));

  section().isApplicationSwitcherExpanded = true;
  finishFlip();
  ASSERT_TRUE(switcher().showsGrid());
  ASSERT_EQ(switcher().grid()->items().size(), 1u);
  EXPECT_EQ(switcher().buttons().size(), 1u);
  EXPECT_EQ(switcher().countText(0)->text().toStdString(), total);
}

TEST_F(TranscriptSectionViewTest, AStoredKeyNamingNoApplicationSelectsNoButtonUntilCleared) {
  fillApplications(3);
  showSection();
  EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, false}));
  section().selectedApplicationKey = std::string("Gone");
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));
  // The list changes: the section's rules forget the key on their next turn.
  fillApplications(2);
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
  settle();
  EXPECT_EQ(section().selectedApplicationKey.get(), std::nullopt);
  EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
}

TEST_F(TranscriptSectionViewTest, ChoosingInTheStripGlidesToTheCentreAndAllStaysPut) {
  fillApplications(8);
  showSection();
  ASSERT_EQ(switcher().buttons().size(), 9u);
  EXPECT_EQ(switcher().buttons()[1]->width(), points(158));
  EXPECT_EQ(switcher().scrollAnimation(), nullptr) << "never on first show";
  EXPECT_EQ(stripOffset(), 0);

  choose(5);
  EXPECT_EQ(section().selectedApplicationKey.get(), std::optional<std::string>("Chat"));
  ASSERT_NE(switcher().scrollAnimation(), nullptr);
  EXPECT_EQ(switcher().scrollAnimation()->totalDuration(), 180);
  finishGlide();
  const int middle = switcher().stripScrollView()->viewport()->width() / 2;
  EXPECT_NEAR(visibleCentre(5), middle, 1);
  EXPECT_EQ(selection()[5], true);
  EXPECT_EQ(selection()[0], false);
  const int offset = stripOffset();
  EXPECT_GT(offset, 0);

  choose(0);
  EXPECT_EQ(section().selectedApplicationKey.get(), std::nullopt);
  EXPECT_EQ(switcher().scrollAnimation(), nullptr);
  EXPECT_EQ(stripOffset(), offset);
  EXPECT_EQ(selection()[0], true);
}

TEST_F(TranscriptSectionViewTest, AChoiceInTheGridDoesNotScrollAndFlippingKeepsTheChoice) {
  fillApplications(8);
  showSection();
  view_->header()->toggleButton()->click();
  ASSERT_TRUE(switcher().showsGrid());
  ASSERT_NE(switcher().flipAnimation(), nullptr);
  EXPECT_EQ(switcher().flipAnimation()->totalDuration(), 180);
  finishFlip();
  EXPECT_EQ(switcher().grid()->items().size(), 9u);
  for (const Button* button : switcher().buttons()) {
    EXPECT_GE(button->width(), points(142));
    EXPECT_LE(button->width(), points(220));
  }
  choose(7);
  EXPECT_EQ(switcher().scrollAnimation(), nullptr);

  view_->header()->toggleButton()->click();
  finishFlip();
  ASSERT_FALSE(switcher().showsGrid());
  EXPECT_EQ(switcher().scrollAnimation(), nullptr);
  EXPECT_EQ(stripOffset(), 0);
  EXPECT_TRUE(selection()[7]);

  // Twice more: the strip again, the same choice.
  view_->header()->toggleButton()->click();
  view_->header()->toggleButton()->click();
  finishFlip();
  EXPECT_FALSE(switcher().showsGrid());
  EXPECT_EQ(section().selectedApplicationKey.get(), std::optional<std::string>("Sheets"));
  const std::vector<bool> chosen = selection();
  EXPECT_EQ(std::count(chosen.begin(), chosen.end(), true), 1);
  EXPECT_TRUE(chosen[7]);
}

TEST_F(TranscriptSectionViewTest, ALongNameIsCutOnOneLine) {
  fillApplications(1);
  std::vector<TranscriptRecord> records = coordinator.transcripts.records.get();
  records[0].applicationName = "An Application With A Remarkably Long Name Indeed";
  coordinator.transcripts.records = records;
  showSection();
  const Text* name = switcher().nameText(1);
  ASSERT_EQ(name->displayedLines().size(), 1);
  EXPECT_TRUE(name->displayedLines().front().endsWith(QChar(0x2026)))
      << name->displayedLines().front().toStdString();
  EXPECT_EQ(switcher().buttons()[1]->width(), points(158));
}

// ---- The header row and the confirmation ----

TEST_F(TranscriptSectionViewTest, TheHeaderFollowsTheChoiceAndOffersDeletionOnlyForOne) {
  fillApplications(3);
  showSection();
  TranscriptHistoryHeaderRow& header = *view_->header();
  EXPECT_EQ(header.title()->text().toStdString(), texts.text("statistics.transcripts.all_records"));
  EXPECT_EQ(header.count()->text().toStdString(),
            section().localizedEntryCount(section().visibleTotalEntryCount()));
  EXPECT_FALSE(header.deleteApplicationButton()->isVisibleTo(host_.get()));
  EXPECT_EQ(header.toggleTitle()->text().toStdString(),
            texts.text("statistics.transcripts.expand_applications"));
  EXPECT_EQ(header.toggleSymbol()->name(), "chevron.down");

  choose(2);
  EXPECT_EQ(header.title()->text().toStdString(), "Mail");
  EXPECT_EQ(header.count()->text().toStdString(), section().localizedEntryCount(2));
  EXPECT_TRUE(header.deleteApplicationButton()->isVisibleTo(host_.get()));
  header.toggleButton()->click();
  EXPECT_EQ(header.toggleTitle()->text().toStdString(),
            texts.text("statistics.transcripts.collapse_applications"));
  EXPECT_EQ(header.toggleSymbol()->name(), "chevron.up");
}

TEST_F(TranscriptSectionViewTest, TheAlertNamesTheApplicationAndOnlyConfirmingDeletes) {
  fillApplications(3);
  showSection();
  enum class Answer { confirm, cancel, escape, close };
  for (const Answer answer : {Answer::cancel, Answer::escape, Answer::close, Answer::confirm}) {
    SCOPED_TRACE(static_cast<int>(answer));
    choose(2);
    calls.clear();
    view_->header()->deleteApplicationButton()->click();
    QMessageBox* alert = view_->deletionAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(alert->isModal() && alert->windowModality() == Qt::ApplicationModal);
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->text().toStdString(),
              texts.text("statistics.transcripts.delete_application_confirm.title"));
    const auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_NE(message->text().toStdString().find("Mail"), std::string::npos);
    QPushButton* confirm = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
      if (button->text().toStdString() == texts.text("common.action.delete")) {
        confirm = qobject_cast<QPushButton*>(button);
      }
    }
    ASSERT_NE(confirm, nullptr);
    switch (answer) {
      case Answer::confirm:
        confirm->click();
        break;
      case Answer::cancel:
        alert->escapeButton()->click();
        break;
      case Answer::escape: {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(alert, &escape);
        break;
      }
      case Answer::close:
        alert->close();
        break;
    }
    QApplication::processEvents();
    EXPECT_EQ(view_->deletionAlert(), nullptr);
    EXPECT_EQ(section().deletionRequest.get(), std::nullopt);
    EXPECT_EQ(historyDeletions(calls),
              answer == Answer::confirm
                  ? (std::vector<std::string>{"deleteTranscriptApplication(Mail)",
                                              "deleteRecordingApplication(Mail)"})
                  : std::vector<std::string>{});
  }
}

TEST_F(TranscriptSectionViewTest, ARequestClearedElsewhereClosesTheAlertUnanswered) {
  fillApplications(2);
  showSection();
  section().deletionRequest = TranscriptDeletionRequest{TranscriptDeletionRequest::All{}};
  ASSERT_NE(view_->deletionAlert(), nullptr);
  calls.clear();
  section().deletionRequest = std::nullopt;
  QApplication::processEvents();
  EXPECT_EQ(view_->deletionAlert(), nullptr);
  EXPECT_TRUE(historyDeletions(calls).empty());
}

TEST_F(TranscriptSectionViewTest, TheEmptyStateFollowsTheHistorySwitch) {
  settings->voiceAudio().localTranscriptHistoryEnabled = true;
  showSection();
  ASSERT_TRUE(view_->emptyState()->isVisible());
  EXPECT_FALSE(view_->historyContent()->isVisible());
  EXPECT_TRUE(view_->deleteAllRow()->isVisible());
  EXPECT_GE(view_->emptyState()->height(), points(116));
  EXPECT_EQ(view_->emptyState()->symbol()->name(), "text.bubble");
  EXPECT_EQ(view_->emptyState()->text()->text().toStdString(),
            texts.text("statistics.transcripts.empty"));
  settings->voiceAudio().localTranscriptHistoryEnabled = false;
  EXPECT_EQ(view_->emptyState()->symbol()->name(), "text.bubble.fill");
  EXPECT_EQ(view_->emptyState()->text()->text().toStdString(),
            texts.text("statistics.transcripts.disabled"));
  // Coming on screen asked for both lists.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "refreshTranscriptRecords"), calls.end());
}

// ---- Renders ----

TEST_F(TranscriptSectionViewTest, RendersTheSectionWithTheStripAndTheGrid) {
  fillApplications(5);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    showSection(appearance);
    expectMatchesReference("transcript-history-section", appearance);
    view_->header()->toggleButton()->click();
    choose(2);
    finishFlip();
    expectMatchesReference("transcript-history-grid", appearance);
    section().isApplicationSwitcherExpanded = false;
    section().selectedApplicationKey = std::nullopt;
    finishFlip();
  }
}

TEST_F(TranscriptSectionViewTest, RendersBothEmptyStates) {
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    settings->voiceAudio().localTranscriptHistoryEnabled = true;
    showSection(appearance);
    expectMatchesReference("transcript-history-empty", appearance);
    settings->voiceAudio().localTranscriptHistoryEnabled = false;
    expectMatchesReference("transcript-history-disabled", appearance);
  }
}

// ---- The transcripts page ----

class TranscriptsPageTest : public TranscriptSectionViewTest {
 protected:
  // The page goes before the view whose ports it holds on to.
  ~TranscriptsPageTest() override { host_.reset(); }

  // The page over a new view, framed as the window frames it, in a host of the width.
  void showPage(Appearance appearance = Appearance::light, int width = 1020, int height = 760) {
    host_.reset();
    makeView();
    host_ = std::make_unique<QWidget>();
    setEnvironment(host_.get(), {appearance, K4T4TTheme::accent, true});
    const SettingsFramedPage parts = makeTranscriptsPage(view->ports().transcripts);
    pageHeader = dynamic_cast<TranscriptsPageHeader*>(parts.header);
    pageContent = dynamic_cast<TranscriptsPageContent*>(parts.content);
    ASSERT_NE(pageHeader, nullptr);
    ASSERT_NE(pageContent, nullptr);
    Stack::vertical(host_.get(), 0, Qt::Alignment())
        .add(new SettingsPageFrame(parts.header, parts.content, 22));
    host_->resize(width, height);
    host_->show();
    settlePage();
  }
  void settlePage() {
    queue.runDue();
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
  }
  void expectPageMatchesReference(const std::string& name, Appearance appearance) {
    SCOPED_TRACE(name);
    const QImage image =
        renderWidget(host_.get(), 1.0, toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image,
        "tests/Kestrune/settings_window/views/references/" + name +
            (appearance == Appearance::dark ? "-dark" : "-light") + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  TranscriptsPageHeader* pageHeader = nullptr;
  TranscriptsPageContent* pageContent = nullptr;
};

TEST_F(TranscriptsPageTest, EachSwitchWritesOnlyItsOwnSetting) {
  settings->voiceAudio().localTranscriptHistoryEnabled = true;
  settings->voiceAudio().localOriginalAudioRecordingEnabled = false;
  showPage();
  Toggle* transcripts = pageHeader->keepTranscriptsSwitch();
  Toggle* recordings = pageHeader->keepRecordingsSwitch();
  EXPECT_TRUE(transcripts->isOn());
  EXPECT_FALSE(recordings->isOn());
  recordings->click();
  EXPECT_TRUE(settings->voiceAudio().localOriginalAudioRecordingEnabled.get());
  EXPECT_TRUE(settings->voiceAudio().localTranscriptHistoryEnabled.get());
  transcripts->click();
  EXPECT_FALSE(settings->voiceAudio().localTranscriptHistoryEnabled.get());
  EXPECT_TRUE(settings->voiceAudio().localOriginalAudioRecordingEnabled.get());
  EXPECT_EQ(accessibilityLabel(recordings).toStdString(),
            texts.text("statistics.transcripts.recording_enable"));
}

TEST_F(TranscriptsPageTest, InANarrowPageOnlyTheNoteGivesWay) {
  showPage(Appearance::light, 1020);
  const int titleWidth = pageHeader->title()->width();
  const int transcriptsWidth = pageHeader->keepTranscriptsSwitch()->width();
  const int recordingsWidth = pageHeader->keepRecordingsSwitch()->width();
  EXPECT_EQ(titleWidth, pageHeader->title()->sizeHint().width());
  showPage(Appearance::light, 800);
  EXPECT_EQ(pageHeader->privacyNote()->displayedLines().size(), 2);
  EXPECT_EQ(pageHeader->title()->width(), titleWidth);
  EXPECT_EQ(pageHeader->keepTranscriptsSwitch()->width(), transcriptsWidth);
  EXPECT_EQ(pageHeader->keepRecordingsSwitch()->width(), recordingsWidth);
}

TEST_F(TranscriptsPageTest, ShowingThePageLoadsTheHistoryIntoTheSection) {
  fillApplications(3);
  showPage();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "refreshTranscriptRecords"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "refreshRecordingAssets"), calls.end());
  TranscriptHistorySectionView* sectionView = pageContent->sectionView();
  EXPECT_TRUE(sectionView->historyContent()->isVisible());
  EXPECT_EQ(sectionView->switcher()->buttons().size(), 4u);
  EXPECT_EQ(pageContent->section().expandedDayKeys.get(), (std::set<std::string>{"2026-12-12"}));
}

TEST_F(TranscriptsPageTest, ALanguageChangeRewritesTheTexts) {
  fillApplications(2);
  showPage();
  TranscriptHistorySectionView* sectionView = pageContent->sectionView();
  const std::string englishTitle = sectionView->header()->title()->text().toStdString();
  const std::string englishAll = sectionView->switcher()->nameText(0)->text().toStdString();
  const std::string englishNote = pageHeader->privacyNote()->text().toStdString();
  texts.select(AppLanguage::simplifiedChinese);
  settlePage();
  EXPECT_EQ(sectionView->header()->title()->text().toStdString(),
            texts.text("statistics.transcripts.all_records"));
  EXPECT_NE(sectionView->header()->title()->text().toStdString(), englishTitle);
  EXPECT_NE(sectionView->switcher()->nameText(0)->text().toStdString(), englishAll);
  EXPECT_EQ(sectionView->header()->toggleTitle()->text().toStdString(),
            texts.text("statistics.transcripts.expand_applications"));
  EXPECT_NE(pageHeader->privacyNote()->text().toStdString(), englishNote);
}

TEST_F(TranscriptsPageTest, RendersThePage) {
  settings->voiceAudio().localTranscriptHistoryEnabled = true;
  fillApplications(4);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    showPage(appearance);
    expectPageMatchesReference("transcripts-page", appearance);
  }
}

}  // namespace
}  // namespace kestrune
