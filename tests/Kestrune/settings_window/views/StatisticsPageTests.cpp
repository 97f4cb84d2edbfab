// The statistics page as widgets over a settings view on the simulated host and a fixed virtual
// clock: the heatmap's geometry, outline, scrolling and picking, the rankings' marks and
// dividers, the links to the transcripts page, the summary's and the columns' arrangement, and
// the renders of the page over a year of usage and of the empty page (light and dark) and of the
// heatmap alone, compared with their reviewed references (references/, refreshed by
// scripts/refresh-render-references.sh; also written under the build folder's
// renders/settings_window/ for review). Fonts are pinned by the test fontconfig file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"
#include "Kestrune/settings_window/SettingsStatisticsFigures.h"
#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/StatisticsBlocks.h"
#include "Kestrune/settings_window/views/StatisticsHeatmap.h"
#include "Kestrune/settings_window/views/StatisticsPage.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using lumaro::Date;

// 2026-06-30 12:00 UTC, 20:00 in Shanghai: the calendar runs from 2025-12-31 to 2026-06-30.
const Date kStatisticsNow = Date::fromUnixSeconds(1782820800);
constexpr double kStatisticsDay = 86400;

// The texts under the root shown with it (of the name, when one is given); the view kit's
// widgets carry no meta-object of their own, so they are told apart by their type.
std::vector<Text*> shownTexts(const QWidget* root, const char* name = nullptr) {
  std::vector<Text*> found;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    auto* text = dynamic_cast<Text*>(widget);
    if (text != nullptr && text->isVisibleTo(root->window()) &&
        (name == nullptr || text->objectName() == name)) {
      found.push_back(text);
    }
  }
  return found;
}

class StatisticsPageTest : public test::SettingsViewTest {
 protected:
  StatisticsPageTest() {
    queue.virtualClock().setNow(kStatisticsNow);
    settings->onboarding().onboardingCompletedVersion = 1;
  }

  // A year of presses and voice ending now, eleven buttons of distinct counts and ten sessions
  // of distinct lengths, the longest 3725.4 seconds.
  void recordAYear() {
    const RemoteButton buttons[] = {
        RemoteButton::ok,       RemoteButton::up,         RemoteButton::down, RemoteButton::left,
        RemoteButton::right,    RemoteButton::back,       RemoteButton::home, RemoteButton::menu,
        RemoteButton::volumeUp, RemoteButton::volumeDown, RemoteButton::mute};
    for (int day = 0; day < 365; ++day) {
      const Date at = kStatisticsNow.addingSeconds(-day * kStatisticsDay);
      // Busy weekdays, quiet weekends, a few idle days.
      const int presses = (day % 7 < 5) ? (day * 5) % 9 : (day % 11 == 0 ? 0 : 1);
      for (int press = 0; press < presses; ++press) {
        settings->usage().recordButtonPress(ButtonUsageControl{buttons[(day + press) % 3]},
                                            UsageEventSource::bluetoothRemote, at, currentCalendar);
      }
      if (day % 5 == 0) {
        settings->usage().recordVoiceDuration(30 + (day % 9) * 40, std::nullopt,
                                              UsageEventSource::bluetoothRemote,
                                              std::string("Notes"), at, currentCalendar);
      }
    }
    for (int index = 0; index < 11; ++index) {
      for (int press = 0; press < 12 - index; ++press) {
        settings->usage().recordButtonPress(ButtonUsageControl{buttons[index]},
                                            UsageEventSource::bluetoothRemote,
                                            kStatisticsNow.addingSeconds(-3600), currentCalendar);
      }
    }
    const char* applications[] = {"Notes", "Mail", "Editor", "Browser", "Chat"};
    for (int index = 0; index < 10; ++index) {
      settings->usage().recordVoiceDuration(
          index == 0 ? 3725.4 : 2000 - index * 150, std::nullopt, UsageEventSource::bluetoothRemote,
          index == 9 ? std::nullopt : std::optional<std::string>(applications[index % 5]),
          kStatisticsNow.addingSeconds(-index * 2 * kStatisticsDay - 3600), currentCalendar);
    }
  }

  // The page made now over a new view, framed as the window frames it, in a host of the size.
  StatisticsPageContent& show(Appearance appearance = Appearance::light, int width = 1020,
                              int height = 772) {
    host.reset();
    makeView();
    host = std::make_unique<QWidget>();
    setEnvironment(host.get(), {appearance, K4T4TTheme::accent, true});
    const SettingsFramedPage parts = makeStatisticsPage(view->ports().statistics);
    page = dynamic_cast<StatisticsPageContent*>(parts.content);
    EXPECT_NE(page, nullptr);
    Stack::vertical(host.get(), 0, Qt::Alignment())
        .add(new SettingsPageFrame(parts.header, parts.content, 22));
    host->resize(width, height);
    host->show();
    settle();
    return *page;
  }

  // The turn's work, with the change the page's source announces on it.
  void settle() {
    queue.runDue();
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
  }

  void expectMatchesReference(const std::string& name) {
    SCOPED_TRACE(name);
    const Appearance appearance = environment(host.get()).appearance;
    const QImage image =
        renderWidget(host.get(), 1.0, toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image,
        "tests/Kestrune/settings_window/views/references/" + name +
            (appearance == Appearance::dark ? "-dark" : "-light") + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  // A heatmap alone over the days, `width` wide, in a host of its height.
  StatisticsHeatmap& showHeatmap(std::vector<StatisticsCalendarDay> days, int width) {
    host.reset();
    host = std::make_unique<QWidget>();
    setEnvironment(host.get(), {Appearance::light, K4T4TTheme::accent, true});
    auto* heatmap = new StatisticsHeatmap(
        StatisticsHeatmapPresenter(texts, texts.locale(), localeFormats, shanghai),
        [this](const StatisticsCalendarDay& day) { picked.push_back(day); });
    heatmap->setDays(std::move(days), kStatisticsNow);
    Stack::vertical(host.get(), 0, Qt::Alignment()).add(heatmap);
    host->resize(width, heatmap->heightForWidth(width));
    host->show();
    QApplication::processEvents();
    return *heatmap;
  }

  std::vector<StatisticsCalendarDay> calendarDays() {
    return makeView().statisticsCalendar().statisticsCalendarDays(kStatisticsNow);
  }

  lumaro::platform::Calendar shanghai = statisticsCalendar("UTC");
  std::vector<StatisticsCalendarDay> picked;
  std::unique_ptr<QWidget> host;
  StatisticsPageContent* page = nullptr;
};

TEST_F(StatisticsPageTest, RendersAYearOfUsage) {
  recordAYear();
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    expectMatchesReference("statistics-page");
  }
  // A picked day adds its box under the heatmap.
  show();
  page->calendarPanel()->heatmap()->square(170)->click();
  settle();
  expectMatchesReference("statistics-page-picked-day");
}

TEST_F(StatisticsPageTest, TheEmptyPageShowsZerosAndTheEmptyTexts) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    const auto& cards = page->cards();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0]->value(), "0");
    EXPECT_EQ(cards[1]->value(),
              QString::fromStdString(texts.resolved({"usage.duration.seconds", {"0"}})));
    EXPECT_EQ(cards[2]->value(), "0");
    EXPECT_EQ(cards[3]->value(), "0:00");
    std::vector<QString> shown;
    for (const Text* text : shownTexts(page)) {
      shown.push_back(text->text());
    }
    const auto count = [&](const std::string& key) {
      return std::count(shown.begin(), shown.end(), QString::fromStdString(texts.text(key)));
    };
    EXPECT_EQ(count("statistics.ranking.empty"), 2);
    EXPECT_EQ(count("statistics.voice_ranking.empty"), 1);
    ASSERT_NE(page->voiceSessionPanel()->viewAllButton(), nullptr);
    EXPECT_TRUE(page->voiceSessionPanel()->viewAllButton()->isVisibleTo(host.get()));
    EXPECT_TRUE(page->voiceSessionPanel()->rows().empty());
    // The empty text stands above the link.
    const auto voiceTexts = shownTexts(page->voiceSessionPanel());
    const auto empty = std::find_if(voiceTexts.begin(), voiceTexts.end(), [&](const Text* text) {
      return text->text().toStdString() == texts.text("statistics.voice_ranking.empty");
    });
    ASSERT_NE(empty, voiceTexts.end());
    EXPECT_LT((*empty)->mapTo(host.get(), QPoint()).y(),
              page->voiceSessionPanel()->viewAllButton()->mapTo(host.get(), QPoint()).y());
    EXPECT_EQ(page->calendarPanel()->heatmap()->days().size(), 182u);
    expectMatchesReference("statistics-page-empty");
  }
}

TEST_F(StatisticsPageTest, HeatmapRendersAtThreeWidths) {
  recordAYear();
  const auto days = calendarDays();
  for (const int width : {300, 700, 1000}) {
    showHeatmap(days, width);
    expectMatchesReference("statistics-heatmap-" + std::to_string(width));
  }
}

TEST_F(StatisticsPageTest, HeatmapGeometryFollowsItsWidth) {
  auto& heatmap = showHeatmap(calendarDays(), 700);
  EXPECT_NEAR(heatmap.metrics().cellSize, 22.35, 0.01);
  EXPECT_DOUBLE_EQ(heatmap.metrics().gridWidth, 656);
  EXPECT_EQ(heatmap.height(), 201);
  const QRect first = heatmap.square(0)->geometry();
  const QRect below = heatmap.square(1)->geometry();
  const QRect beside = heatmap.square(7)->geometry();
  EXPECT_NEAR(first.width(), 22.35, 0.5);
  EXPECT_NEAR(below.top() - first.bottom() - 1, 3, 1);
  EXPECT_NEAR(beside.left() - first.right() - 1, 3, 1);
  EXPECT_EQ(heatmap.square(181)->geometry().right() + 1, 656);
  // 26 whole weeks, and seven weekday labels starting on the first day's weekday (Wednesday).
  EXPECT_EQ(heatmap.columns(), 26);
  ASSERT_EQ(heatmap.weekdayLabels().size(), 7u);
  EXPECT_EQ(heatmap.weekdayLabels()[0]->text(), "Wed");

  // At 300 the squares keep 14 points and the area shows the newest weeks.
  auto& narrow = showHeatmap(calendarDays(), 300);
  EXPECT_DOUBLE_EQ(narrow.metrics().cellSize, 14);
  const QScrollBar* bar = narrow.scrollArea()->horizontalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  const QRect last =
      narrow.square(181)->geometry().translated(narrow.square(181)->parentWidget()->pos());
  EXPECT_LE(last.right(), narrow.scrollArea()->viewport()->width());
}

TEST_F(StatisticsPageTest, AMonthBeginningInTheLastWeekIsLabelledAtTheGridsEnd) {
  // 182 days ending 2026-07-07 in Shanghai: the last week begins on July 1st.
  std::vector<StatisticsCalendarDay> days;
  const Date end = Date::fromUnixSeconds(1783353600);
  for (int index = 0; index < 182; ++index) {
    days.push_back({end.addingSeconds((index - 181) * kStatisticsDay), 0, 0, 0});
  }
  auto& heatmap = showHeatmap(days, 700);
  ASSERT_FALSE(heatmap.monthLabels().empty());
  const Text* july = heatmap.monthLabels().back();
  EXPECT_EQ(july->text(), "Jul");
  EXPECT_EQ(july->x(), 620);
  EXPECT_EQ(heatmap.monthLabels().front()->x(), 0);
}

TEST_F(StatisticsPageTest, OnlyTodaysSquareIsOutlinedAndEachTellsItsDay) {
  recordAYear();
  const auto days = calendarDays();
  auto& heatmap = showHeatmap(days, 700);
  for (std::size_t index = 0; index < days.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(heatmap.square(index)->isToday(), index == days.size() - 1);
    EXPECT_EQ(heatmap.square(index)->toolTip().toStdString(),
              StatisticsHeatmapPresenter(texts, texts.locale(), localeFormats, shanghai)
                  .summary(days[index]));
  }
  heatmap.square(5)->click();
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], days[5]);
}

TEST_F(StatisticsPageTest, ClickingADayShowsItsDateAndTheLinksKeepIt) {
  show();
  StatisticsCalendarPanel* calendar = page->calendarPanel();
  EXPECT_FALSE(calendar->detailBox()->isVisibleTo(host.get()));
  const auto days = calendar->heatmap()->days();
  ASSERT_EQ(days.size(), 182u);
  calendar->heatmap()->square(100)->click();
  settle();
  EXPECT_EQ(view->statistics().selectedStatisticsDate.get(), days[100].date);
  EXPECT_TRUE(calendar->detailBox()->isVisibleTo(host.get()));
  EXPECT_EQ(calendar->detailDate()->text().toStdString(),
            view->statisticsCalendar().calendarDateText(*days[100].date));
  EXPECT_EQ(calendar->detailDate()->text(), "Apr 10, 2026");

  calendar->openReflectionsButton()->click();
  EXPECT_EQ(selected(), SettingsSection::transcripts());
  EXPECT_EQ(view->statistics().selectedStatisticsDate.get(), days[100].date);
}

TEST_F(StatisticsPageTest, ALanguageChangeRewritesTheTextsOverTheSameDays) {
  show();
  StatisticsHeatmap* heatmap = page->calendarPanel()->heatmap();
  ASSERT_EQ(heatmap->weekdayLabels().size(), 7u);
  const QString english = heatmap->weekdayLabels()[0]->text();
  const QString summary = heatmap->square(0)->toolTip();
  texts.select(AppLanguage::simplifiedChinese);
  settle();
  ASSERT_EQ(heatmap->weekdayLabels().size(), 7u);
  EXPECT_NE(heatmap->weekdayLabels()[0]->text(), english);
  EXPECT_NE(heatmap->square(0)->toolTip(), summary);
  EXPECT_EQ(page->calendarPanel()->hint()->text().toStdString(),
            texts.text("statistics.calendar.hint"));
}

TEST_F(StatisticsPageTest, SessionRowsAndTheViewAllLinkOpenTheTranscripts) {
  recordAYear();
  show();
  StatisticsVoiceSessionPanel* voice = page->voiceSessionPanel();
  ASSERT_EQ(voice->rows().size(), 10u);
  page->calendarPanel()->heatmap()->square(3)->click();
  settle();
  const auto date = view->statistics().selectedStatisticsDate.get();
  ASSERT_TRUE(date.has_value());
  for (Button* link : {voice->rows()[4], voice->viewAllButton()}) {
    select("statistics");
    link->click();
    EXPECT_EQ(selected(), SettingsSection::transcripts());
    EXPECT_EQ(view->statistics().selectedStatisticsDate.get(), date);
  }
  // Every voice rank is in the accent; the longest session reads in clock form.
  const auto voiceMarks = shownTexts(voice, "statistics.rank");
  EXPECT_EQ(voiceMarks.size(), 10u);
  for (const Text* mark : voiceMarks) {
    EXPECT_EQ(mark->color(), ColorSpec::system(SystemColor::accent));
  }
  EXPECT_EQ(shownTexts(voice->rows()[0], "statistics.voiceSessionDuration").at(0)->text(),
            "1:02:05");
  EXPECT_EQ(shownTexts(voice->rows()[9], "statistics.voiceSessionApplication").at(0)->text(),
            QString::fromStdString(texts.text("statistics.ranking.unknown_app")));
}

TEST_F(StatisticsPageTest, RankingsShowTenRowsWithTheFirstThreeMarksInTheAccent) {
  recordAYear();
  show();
  QWidget* buttons = page->rankingPanel()->buttonSection();
  const auto marks = shownTexts(buttons, "statistics.rank");
  ASSERT_EQ(marks.size(), 10u);
  for (std::size_t index = 0; index < marks.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(marks[index]->text(), QString::number(index + 1));
    EXPECT_EQ(marks[index]->color(),
              ColorSpec::system(index < 3 ? SystemColor::accent : SystemColor::secondary));
  }
  // Nine dividers, none after the tenth row, which ends the section.
  const auto dividers = buttons->findChildren<QWidget*>("statistics.divider");
  EXPECT_EQ(dividers.size(), 9u);
  const QWidget* lastRow = buttons->findChildren<QWidget*>("statistics.rankingRow").back();
  for (const QWidget* line : dividers) {
    EXPECT_LT(line->y(), lastRow->y());
  }
  // Counts with their unit, digits of one width.
  const auto counts = shownTexts(buttons, "statistics.rankingCount");
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(shownTexts(buttons, "statistics.rankingUnit").size(), counts.size());
}

TEST_F(StatisticsPageTest, APressShowsWithoutTheWindowAndAChangeElsewhereKeepsTheRows) {
  show();
  const auto countsOfButtons = [this] {
    return shownTexts(page->rankingPanel()->buttonSection(), "statistics.rankingCount");
  };
  EXPECT_TRUE(countsOfButtons().empty());

  // The page's source announces the press a turn later; no window content is here to rebuild.
  settings->usage().recordButtonPress(ButtonUsageControl{RemoteButton::ok},
                                      UsageEventSource::bluetoothRemote, kStatisticsNow,
                                      currentCalendar);
  settle();
  const auto counts = countsOfButtons();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts.front()->text(), "1");

  // A setting the page does not show: the same rows stay, nothing is made anew.
  QWidget* section = page->rankingPanel()->buttonSection();
  settings->preferences().showDockIcon = !settings->preferences().showDockIcon.get();
  settle();
  EXPECT_EQ(page->rankingPanel()->buttonSection(), section);
  EXPECT_EQ(countsOfButtons(), counts);
}

TEST_F(StatisticsPageTest, SummaryIsOneRowWideAndTwoColumnsNarrow) {
  show(Appearance::light, 1020);
  const auto& cards = page->cards();
  EXPECT_EQ(cards[0]->y(), cards[3]->y());
  EXPECT_LT(cards[0]->x(), cards[1]->x());
  show(Appearance::light, 600);
  const auto& narrow = page->cards();
  EXPECT_EQ(narrow[0]->y(), narrow[1]->y());
  EXPECT_LT(narrow[1]->y(), narrow[2]->y());
  EXPECT_EQ(narrow[0]->x(), narrow[2]->x());
  EXPECT_EQ(narrow[0]->width(), narrow[1]->width());
}

TEST_F(StatisticsPageTest, ColumnsSplitTheWidthAsTheLayoutSays) {
  const struct {
    int width;
    int rightX;
    int rightWidth;
  } cases[] = {{1000, 429, 571}, {700, 376, 324}, {300, 376, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    QWidget box;
    auto* layout = new StatisticsColumnsBox(16, &box);
    auto* left = new QWidget;
    auto* right = new QWidget;
    left->setFixedHeight(40);
    right->setMinimumHeight(60);
    layout->addWidget(left);
    layout->addWidget(right);
    layout->setGeometry(QRect(0, 0, c.width, 100));
    EXPECT_EQ(left->geometry(), QRect(0, 0, c.width == 1000 ? 413 : 360, 40));
    EXPECT_EQ(right->x(), c.rightX);
    EXPECT_EQ(right->width(), c.rightWidth);
    EXPECT_EQ(layout->heightForWidth(c.width), 60);
  }
}

TEST_F(StatisticsPageTest, ACardShowsAUnitOnlyWhenItHasOne) {
  QWidget host;
  const ColorSpec accent = ColorSpec::system(SystemColor::accent);
  ProfileMetricCard withEmpty("keyboard", "Presses", "12", std::string(), accent, &host);
  ProfileMetricCard without("clock", "Longest", "1:02:05", std::nullopt, accent, &host);
  ProfileMetricCard with("keyboard", "Presses", "1,234", std::string("presses"), accent, &host);
  EXPECT_EQ(withEmpty.unit(), std::nullopt);
  EXPECT_EQ(without.unit(), std::nullopt);
  EXPECT_EQ(with.unit(), QString("presses"));
  // A figure too long for its card shrinks, to 70 % at most.
  with.setContent("Presses", "18,446,744,073,709,551,615", std::string("presses"));
  with.resize(200, 88);
  with.show();
  QApplication::processEvents();
  EXPECT_LT(with.valueFontSize(), 22);
  EXPECT_GE(with.valueFontSize(), 22 * 0.7);
}

}  // namespace
}  // namespace kestrune
