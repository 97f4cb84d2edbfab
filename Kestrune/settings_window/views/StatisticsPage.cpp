#include "Kestrune/settings_window/views/StatisticsPage.h"

#include <QHideEvent>
#include <QShowEvent>
#include <algorithm>
#include <string_view>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"
#include "Kestrune/settings_window/SettingsStatisticsFigures.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/StatisticsBlocks.h"
#include "Kestrune/settings_window/views/StatisticsHeatmap.h"
#include "Kestrune/settings_window/views/StatisticsPagePresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr double kRankMarkWidth = 18;
constexpr double kHintMaximumWidth = 160;
constexpr double kDetailBoxRadius = 12;
const FontSpec kHeadingFont{TextStyle::title3.size, FontWeight::semibold};
const FontSpec kSectionLabelFont{TextStyle::subheadline.size, FontWeight::semibold};
const FontSpec kSmall{12, FontWeight::regular};
const FontSpec kRankFont{12, FontWeight::semibold};
const FontSpec kRowFont = TextStyle::body;
const FontSpec kDigitsFont = monospacedDigits(TextStyle::body);
const FontSpec kLinkFont{13, FontWeight::medium};

const ColorSpec kAccent = ColorSpec::system(SystemColor::accent);
const ColorSpec kPrimary = ColorSpec::system(SystemColor::primary);
const ColorSpec kSecondary = ColorSpec::system(SystemColor::secondary);

const LocalizationStore& textsOf(const SettingsPageContext& context) {
  return context.view.services().texts;
}

std::string localeOf(const SettingsPageContext& context) {
  return textsOf(context).locale().identifier;
}

// A symbol beside a text, as a label shows them.
QWidget* symbolLabel(std::string_view symbol, const std::string& title, FontSpec font,
                     ColorSpec color) {
  auto* label = new QWidget;
  auto* image = new SymbolImage(symbol, font, color, label);
  Stack::horizontal(label, 6, Qt::AlignVCenter)
      .add(image)
      .add(panelText(title, font, color, 1, label), 1);
  return label;
}

// The rank mark: the 1-based place as a plain integer, in a box 18 wide from its leading edge.
Text* rankMark(std::size_t position, FontSpec font, ColorSpec color) {
  Text* mark = panelText(std::to_string(position), font, color, 1);
  mark->setObjectName("statistics.rank");
  mark->setFixedWidth(points(kRankMarkWidth));
  mark->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return mark;
}

QWidget* divider() {
  auto* line = new PanelDivider(nullptr);
  line->setObjectName("statistics.divider");
  return line;
}

// Puts `fresh` where `body` was in the host's layout and lets the old one go.
void replaceBody(QWidget* host, QWidget*& body, QWidget* fresh) {
  if (body != nullptr) {
    delete host->layout()->replaceWidget(body, fresh);
    body->hide();
    body->deleteLater();
  } else {
    host->layout()->addWidget(fresh);
  }
  body = fresh;
}

}  // namespace

// ---- StatisticsRankingPanel ----

StatisticsRankingPanel::StatisticsRankingPanel(SettingsPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("statistics.rankingPanel");
  Stack::vertical(this, 0, Qt::Alignment());
  rebuilt_ = context_.rebuilt.connect([this] { refresh(); });
  refresh();
}

void StatisticsRankingPanel::refresh() {
  const SettingsStatisticsFigures& figures = context_.view.statisticsFigures();
  Shown now{figures.statisticsActionRanking(), figures.statisticsButtonRanking(),
            figures.countUnit(), localeOf(context_)};
  if (shown_ != now) {
    shown_ = std::move(now);
    rebuild();
  }
}

void StatisticsRankingPanel::rebuild() {
  const LocalizationStore& texts = textsOf(context_);
  const SettingsStatisticsFigures& figures = context_.view.statisticsFigures();
  const auto section = [&](std::string_view titleKey, std::string_view symbol,
                           const std::vector<StatisticsRankingEntry>& entries, bool oneLine) {
    auto* widget = new QWidget;
    Stack column = Stack::vertical(widget, 7, Qt::Alignment());
    column.add(symbolLabel(symbol, texts.text(titleKey), kSectionLabelFont, kPrimary));
    if (entries.empty()) {
      column.add(panelText(texts.text("statistics.ranking.empty"), kSmall, kSecondary, 0));
    }
    for (const StatisticsListRow& row :
         statisticsListRows(entries.size(), kStatisticsRankingRows)) {
      const StatisticsRankingEntry& entry = entries[row.position - 1];
      auto* line = new QWidget;
      line->setObjectName("statistics.rankingRow");
      Stack stack = Stack::horizontal(line, 7, Qt::AlignVCenter, Insets{3, 0, 3, 0});
      stack.add(rankMark(row.position, kRankFont, statisticsRankMarkColor(row.position)));
      auto* content = new QWidget(line);
      Stack inner = Stack::horizontal(content, 8, Qt::AlignVCenter);
      Text* title = panelText(entry.title, kRowFont, kPrimary, oneLine ? 1 : 0);
      title->setObjectName("statistics.rankingTitle");
      inner.add(title, oneLine ? 0 : 1).spacer(4);
      Text* count = panelText(figures.localizedNumber(entry.count), kDigitsFont, kSecondary, 1);
      count->setObjectName("statistics.rankingCount");
      inner.add(count);
      if (shown_->unit) {
        Text* unit = panelText(*shown_->unit, kRowFont, kSecondary, 1);
        unit->setObjectName("statistics.rankingUnit");
        inner.add(unit);
      }
      stack.add(content, 1);
      column.add(line);
      if (row.dividerAfter) {
        column.add(divider());
      }
    }
    return widget;
  };

  auto* fresh = new QWidget;
  sections_[0] = section("statistics.ranking.actions", "keyboard", shown_->actions, true);
  sections_[0]->setObjectName("statistics.ranking.actions");
  sections_[1] =
      section("statistics.ranking.buttons", "rectangle.grid.1x2", shown_->buttons, false);
  sections_[1]->setObjectName("statistics.ranking.buttons");
  Stack::vertical(fresh, 12, Qt::Alignment())
      .add(panelText(texts.text("statistics.ranking.title"), kHeadingFont, kPrimary, 1))
      .add(sections_[0])
      .add(sections_[1]);
  replaceBody(this, body_, fresh);
}

// ---- StatisticsCalendarPanel ----

StatisticsCalendarPanel::StatisticsCalendarPanel(SettingsPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("statistics.calendarPanel");
  SettingsView& view = context_.view;
  const auto& services = view.services();

  auto* header = new QWidget(this);
  title_ = panelText({}, kHeadingFont, kPrimary, 1, header);
  hint_ = panelText({}, kSmall, kSecondary, 2);
  hint_->setObjectName("statistics.calendar.hint");
  hint_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  hint_->setMaximumWidth(points(kHintMaximumWidth));
  // The hint's first line shares the heading's baseline.
  const double drop =
      std::max(0.0, baselineInLine(systemFont(kHeadingFont)) - baselineInLine(systemFont(kSmall)));
  auto* hintBox = new QWidget(header);
  Stack::vertical(hintBox, 0, Qt::AlignRight, Insets{drop, 0, 0, 0}).add(hint_);
  Stack::horizontal(header, 0, Qt::AlignTop).add(title_).spacer(8).add(hintBox);

  heatmap_ = new StatisticsHeatmap(
      StatisticsHeatmapPresenter(services.texts, services.texts.locale(),
                                 services.transcriptHistory.formats,
                                 statisticsCalendar(services.hostTimeZoneIdentifier)),
      [&view](const StatisticsCalendarDay& day) { view.statisticsCalendar().pickDay(day); }, this);

  detailRow_ = new QWidget(this);
  detailRow_->setObjectName("statistics.calendar.detailRow");
  auto* box = new Surface(detailRow_);
  box->setObjectName("statistics.calendar.detail");
  SurfaceStyle boxStyle;
  boxStyle.cornerRadius = kDetailBoxRadius;
  boxStyle.fills = {ColorSpec::system(SystemColor::controlBackground)};
  box->setSurfaceStyle(boxStyle);
  detailBox_ = box;
  detailDate_ = panelText({}, {TextStyle::subheadline.size, FontWeight::semibold}, kPrimary, 1);
  detailDate_->setObjectName("statistics.calendar.date");
  openReflections_ = new Button(ButtonStyle::plain);
  openReflections_->setObjectName("statistics.calendar.openReflections");
  openReflectionsTitle_ = panelText({}, kRowFont, kAccent, 1, openReflections_);
  openReflectionsTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* arrow = new SymbolImage("arrow.up.right", kRowFont, kAccent, openReflections_);
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  Stack::horizontal(openReflections_, 4, Qt::AlignVCenter).add(openReflectionsTitle_).add(arrow);
  openReflections_->setAction([&view] { view.statisticsCalendar().openTranscripts(); });
  Stack::vertical(box, 7, Qt::AlignRight, Insets::all(10)).add(detailDate_).add(openReflections_);
  Stack::horizontal(detailRow_, 0, Qt::AlignTop).spacer().add(box);

  Stack::vertical(this, 12, Qt::Alignment()).add(header).add(heatmap_).add(detailRow_);
  rebuilt_ = context_.rebuilt.connect([this] { refresh(); });
  refresh();
}

StatisticsCalendarPanel::~StatisticsCalendarPanel() {
  if (onScreen_) {
    context_.view.statisticsCalendar().disappeared();
  }
}

void StatisticsCalendarPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!onScreen_) {
    onScreen_ = true;
    context_.view.statisticsCalendar().appeared();
    refresh();
  }
}

void StatisticsCalendarPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (onScreen_ && !event->spontaneous()) {
    onScreen_ = false;
    context_.view.statisticsCalendar().disappeared();
  }
}

void StatisticsCalendarPanel::refresh() {
  SettingsView& view = context_.view;
  const LocalizationStore& texts = textsOf(context_);
  title_->setText(texts.text("statistics.calendar.title"));
  hint_->setText(texts.text("statistics.calendar.hint"));
  openReflectionsTitle_->setText(texts.text("statistics.calendar.open_reflections"));
  setAccessibilityLabel(openReflections_, texts.text("statistics.calendar.open_reflections"));
  SettingsStatisticsCalendar& calendar = view.statisticsCalendar();
  heatmap_->setDays(calendar.days().get(), view.services().mainQueue.clock().now());
  const auto& picked = view.statistics().selectedStatisticsDate.get();
  if (picked) {
    detailDate_->setText(calendar.calendarDateText(*picked));
  }
  detailRow_->setVisible(picked.has_value());
}

// ---- StatisticsVoiceSessionPanel ----

StatisticsVoiceSessionPanel::StatisticsVoiceSessionPanel(SettingsPageContext& context,
                                                         QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("statistics.voiceSessionPanel");
  Stack::vertical(this, 0, Qt::Alignment());
  rebuilt_ = context_.rebuilt.connect([this] { refresh(); });
  refresh();
}

void StatisticsVoiceSessionPanel::refresh() {
  Shown now{context_.view.statisticsCalendar().voiceSessions(), localeOf(context_)};
  if (shown_ != now) {
    shown_ = std::move(now);
    rebuild();
  }
}

void StatisticsVoiceSessionPanel::rebuild() {
  SettingsView& view = context_.view;
  const LocalizationStore& texts = textsOf(context_);
  const SettingsStatisticsCalendar& calendar = view.statisticsCalendar();
  const auto openTranscripts = [&view] { view.statisticsCalendar().openTranscripts(); };
  rows_.clear();

  auto* fresh = new QWidget;
  Stack column = Stack::vertical(fresh, 7, Qt::Alignment());
  column.add(symbolLabel("waveform", texts.text("statistics.ranking.voice_sessions"), kHeadingFont,
                         kAccent));
  const auto& sessions = shown_->sessions;
  if (sessions.empty()) {
    column.add(panelText(texts.text("statistics.voice_ranking.empty"), kSmall, kSecondary, 0));
  }
  for (const StatisticsListRow& row :
       statisticsListRows(sessions.size(), kStatisticsVoiceSessionRows)) {
    const VoiceSessionUsageRecord& session = sessions[row.position - 1];
    auto* button = new Button(ButtonStyle::plain);
    button->setObjectName("statistics.voiceSessionRow");
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Text* date = panelText(calendar.voiceSessionDateText(session.endedAt), kSmall, kSecondary, 1);
    date->setObjectName("statistics.voiceSessionDate");
    Text* application = panelText(calendar.applicationName(session), kRowFont, kPrimary, 1);
    application->setObjectName("statistics.voiceSessionApplication");
    Text* duration =
        panelText(SettingsStatisticsCalendar::durationText(session), kDigitsFont, kPrimary, 1);
    duration->setObjectName("statistics.voiceSessionDuration");
    Stack::horizontal(button, 7, Qt::AlignVCenter, Insets{5, 0, 5, 0})
        .add(rankMark(row.position, kRowFont, kAccent))
        .add(duration)
        .add(panelText("·", kRowFont, kSecondary, 1))
        .add(application)
        .spacer(3)
        .add(date)
        .add(new SymbolImage("chevron.right", {TextStyle::caption2.size, FontWeight::semibold},
                             kSecondary));
    for (QWidget* child : button->findChildren<QWidget*>()) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    button->setAccessibleName(QString::fromStdString(
        std::to_string(row.position) + " " + SettingsStatisticsCalendar::durationText(session) +
        " · " + calendar.applicationName(session)));
    button->setAction(openTranscripts);
    column.add(button);
    rows_.push_back(button);
    if (row.dividerAfter) {
      column.add(divider());
    }
  }

  viewAll_ = new Button(ButtonStyle::plain);
  viewAll_->setObjectName("statistics.ranking.viewAll");
  viewAll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const std::string viewAllTitle = texts.text("statistics.ranking.view_all");
  Text* viewAllText = panelText(viewAllTitle, kLinkFont, kAccent, 1);
  viewAllText->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* chevron = new SymbolImage("chevron.right", kLinkFont, kAccent);
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  Stack::horizontal(viewAll_, 4, Qt::AlignVCenter).spacer().add(viewAllText).add(chevron);
  viewAll_->setAccessibleName(QString::fromStdString(viewAllTitle));
  viewAll_->setAction(openTranscripts);
  column.gap(2).add(viewAll_);
  replaceBody(this, body_, fresh);
}

// ---- StatisticsPageContent ----

StatisticsPageContent::StatisticsPageContent(SettingsPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("statisticsPage");
  summary_ = new QWidget(this);
  summary_->setObjectName("statistics.summary");
  auto* summaryLayout = new StatisticsSummaryLayout(summary_);
  for (const ProfileMetric& metric : context_.view.statisticsFigures().statisticsMetrics()) {
    auto* card = new ProfileMetricCard(metric.systemImage, metric.title, metric.value, metric.unit,
                                       kAccent, summary_);
    card->setObjectName(QString::fromStdString("statistics.card." + metric.id));
    summaryLayout->addWidget(card);
    cards_.push_back(card);
  }

  columns_ = new QWidget(this);
  columns_->setObjectName("statistics.columns");
  ranking_ = new StatisticsRankingPanel(context_);
  rankingCard_ = new ProfilePanel(ranking_, columns_);
  auto* right = new QWidget(columns_);
  calendar_ = new StatisticsCalendarPanel(context_);
  calendarCard_ = new ProfilePanel(calendar_, right);
  voice_ = new StatisticsVoiceSessionPanel(context_);
  voiceCard_ = new ProfilePanel(voice_, right);
  Stack::vertical(right, kStatisticsPageSpacing, Qt::Alignment())
      .add(calendarCard_)
      .add(voiceCard_);
  auto* columnsLayout = new StatisticsColumnsBox(kStatisticsPageSpacing, columns_);
  columnsLayout->addWidget(rankingCard_);
  columnsLayout->addWidget(right);

  Stack::vertical(this, kStatisticsPageSpacing, Qt::Alignment()).add(summary_).add(columns_);
  rebuilt_ = context_.rebuilt.connect([this] { refresh(); });
}

void StatisticsPageContent::refresh() {
  const auto metrics = context_.view.statisticsFigures().statisticsMetrics();
  for (std::size_t index = 0; index < std::min(metrics.size(), cards_.size()); ++index) {
    cards_[index]->setContent(metrics[index].title, metrics[index].value, metrics[index].unit);
  }
}

SettingsFramedPage makeStatisticsPage(SettingsPageContext& context) {
  return {new PageHeader(textsOf(context).text("statistics.page.title")),
          new StatisticsPageContent(context)};
}

}  // namespace kestrune
