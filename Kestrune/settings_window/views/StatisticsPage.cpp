#include "Kestrune/settings_window/views/StatisticsPage.h"

#include <QHideEvent>
#include <QShowEvent>
#include <algorithm>
#include <string_view>
#include <utility>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/StatisticsBlocks.h"
#include "Kestrune/settings_window/views/StatisticsHeatmap.h"
#include "Kestrune/settings_window/views/StatisticsPagePresenter.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/text/Locale.h"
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

std::string localeOf(const StatisticsPagePorts& ports) {
  return ports.source.locale().identifier;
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

StatisticsRankingPanel::StatisticsRankingPanel(StatisticsPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("statistics.rankingPanel");
  Stack::vertical(this, 0, Qt::Alignment());
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

void StatisticsRankingPanel::refresh() {
  const StatisticsPageSource& source = ports_.source;
  Shown now{source.actionRanking(), source.buttonRanking(), source.countUnit(), localeOf(ports_)};
  if (shown_ != now) {
    shown_ = std::move(now);
    rebuild();
  }
}

void StatisticsRankingPanel::rebuild() {
  const TextLookup& texts = ports_.texts;
  const StatisticsPageSource& source = ports_.source;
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
      Text* count = panelText(source.localizedNumber(entry.count), kDigitsFont, kSecondary, 1);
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
  QWidget* actions = section("statistics.ranking.actions", "keyboard", shown_->actions, true);
  actions->setObjectName("statistics.ranking.actions");
  buttonSection_ =
      section("statistics.ranking.buttons", "rectangle.grid.1x2", shown_->buttons, false);
  buttonSection_->setObjectName("statistics.ranking.buttons");
  Stack::vertical(fresh, 12, Qt::Alignment())
      .add(panelText(texts.text("statistics.ranking.title"), kHeadingFont, kPrimary, 1))
      .add(actions)
      .add(buttonSection_);
  replaceBody(this, body_, fresh);
}

// ---- StatisticsCalendarPanel ----

StatisticsCalendarPanel::StatisticsCalendarPanel(StatisticsPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("statistics.calendarPanel");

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

  StatisticsPageRequests& requests = ports_.requests;
  heatmap_ = new StatisticsHeatmap(
      StatisticsHeatmapPresenter(ports_.texts, ports_.source.locale(), ports_.formats,
                                 ports_.source.heatmapCalendar()),
      [&requests](const StatisticsCalendarDay& day) { requests.pickDay(day); }, this);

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
  openReflections_->setAction([&requests] { requests.openTranscripts(); });
  Stack::vertical(box, 7, Qt::AlignRight, Insets::all(10)).add(detailDate_).add(openReflections_);
  Stack::horizontal(detailRow_, 0, Qt::AlignTop).spacer().add(box);

  Stack::vertical(this, 12, Qt::Alignment()).add(header).add(heatmap_).add(detailRow_);
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

StatisticsCalendarPanel::~StatisticsCalendarPanel() {
  if (onScreen_) {
    ports_.requests.calendarDisappeared();
  }
}

void StatisticsCalendarPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!onScreen_) {
    onScreen_ = true;
    ports_.requests.calendarAppeared();
    refresh();
  }
}

void StatisticsCalendarPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (onScreen_ && !event->spontaneous()) {
    onScreen_ = false;
    ports_.requests.calendarDisappeared();
  }
}

void StatisticsCalendarPanel::refresh() {
  const StatisticsPageSource& source = ports_.source;
  const TextLookup& texts = ports_.texts;
  title_->setText(texts.text("statistics.calendar.title"));
  hint_->setText(texts.text("statistics.calendar.hint"));
  openReflectionsTitle_->setText(texts.text("statistics.calendar.open_reflections"));
  setAccessibilityLabel(openReflections_, texts.text("statistics.calendar.open_reflections"));
  heatmap_->setDays(source.calendarDays(), source.now());
  const auto picked = source.pickedDay();
  if (picked) {
    detailDate_->setText(source.calendarDateText(*picked));
  }
  detailRow_->setVisible(picked.has_value());
}

// ---- StatisticsVoiceSessionPanel ----

StatisticsVoiceSessionPanel::StatisticsVoiceSessionPanel(StatisticsPagePorts& ports,
                                                         QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("statistics.voiceSessionPanel");
  Stack::vertical(this, 0, Qt::Alignment());
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

void StatisticsVoiceSessionPanel::refresh() {
  Shown now{ports_.source.voiceSessions(), localeOf(ports_)};
  if (shown_ != now) {
    shown_ = std::move(now);
    rebuild();
  }
}

void StatisticsVoiceSessionPanel::rebuild() {
  const TextLookup& texts = ports_.texts;
  const StatisticsPageSource& source = ports_.source;
  StatisticsPageRequests& requests = ports_.requests;
  const auto openTranscripts = [&requests] { requests.openTranscripts(); };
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
    Text* date = panelText(source.voiceSessionDateText(session.endedAt), kSmall, kSecondary, 1);
    date->setObjectName("statistics.voiceSessionDate");
    Text* application = panelText(source.applicationName(session), kRowFont, kPrimary, 1);
    application->setObjectName("statistics.voiceSessionApplication");
    Text* duration = panelText(source.durationText(session), kDigitsFont, kPrimary, 1);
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
    button->setAccessibleName(QString::fromStdString(std::to_string(row.position) + " " +
                                                     source.durationText(session) + " · " +
                                                     source.applicationName(session)));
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

StatisticsPageContent::StatisticsPageContent(StatisticsPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("statisticsPage");
  auto* summary = new QWidget(this);
  summary->setObjectName("statistics.summary");
  auto* summaryLayout = new StatisticsSummaryLayout(summary);
  for (const ProfileMetric& metric : ports_.source.metrics()) {
    auto* card = new ProfileMetricCard(metric.systemImage, metric.title, metric.value, metric.unit,
                                       kAccent, summary);
    card->setObjectName(QString::fromStdString("statistics.card." + metric.id));
    summaryLayout->addWidget(card);
    cards_.push_back(card);
  }

  auto* columns = new QWidget(this);
  columns->setObjectName("statistics.columns");
  ranking_ = new StatisticsRankingPanel(ports_);
  auto* rankingCard = new ProfilePanel(ranking_, columns);
  auto* right = new QWidget(columns);
  calendar_ = new StatisticsCalendarPanel(ports_);
  auto* calendarCard = new ProfilePanel(calendar_, right);
  voice_ = new StatisticsVoiceSessionPanel(ports_);
  auto* voiceCard = new ProfilePanel(voice_, right);
  Stack::vertical(right, kStatisticsPageSpacing, Qt::Alignment()).add(calendarCard).add(voiceCard);
  auto* columnsLayout = new StatisticsColumnsBox(kStatisticsPageSpacing, columns);
  columnsLayout->addWidget(rankingCard);
  columnsLayout->addWidget(right);

  Stack::vertical(this, kStatisticsPageSpacing, Qt::Alignment()).add(summary).add(columns);
  changed_ = ports_.source.changed().connect([this] { refresh(); });
}

void StatisticsPageContent::refresh() {
  const auto metrics = ports_.source.metrics();
  for (std::size_t index = 0; index < std::min(metrics.size(), cards_.size()); ++index) {
    cards_[index]->setContent(metrics[index].title, metrics[index].value, metrics[index].unit);
  }
}

SettingsFramedPage makeStatisticsPage(StatisticsPagePorts& ports) {
  return {new PageHeader(ports.texts.text("statistics.page.title")),
          new StatisticsPageContent(ports)};
}

}  // namespace kestrune
