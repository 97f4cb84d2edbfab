#include "Kestrune/settings_window/views/HardwareMappingPage.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/ConfigurationImportReport.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

using PageMetrics = HardwareMappingPageMetrics;

// A band filled with one theme colour.
class ThemeBand final : public QWidget {
 public:
  ThemeBand(const DynamicColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), resolveColor(this, ColorSpec::dynamic(color_)));
  }

 private:
  DynamicColor color_;
};

QString anchorName(std::string_view anchor) {
  return toQString(anchor);
}

// Puts `child` into a holder of the shown content, shown at once (a layout would show it only
// a turn later, after a scroll to it may have looked for it).
void placeInHolder(QWidget* holder, QWidget* child) {
  holder->layout()->addWidget(child);
  child->show();
}

// A holder whose one child is replaced as a whole; hidden while empty.
QWidget* makeHolder(QWidget* parent, std::string_view name = {}) {
  auto* holder = new QWidget(parent);
  if (!name.empty()) {
    holder->setObjectName(anchorName(name));
  }
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  holder->hide();
  return holder;
}

void clearHolder(QWidget* holder) {
  while (QLayoutItem* item = holder->layout()->takeAt(0)) {
    if (QWidget* child = item->widget()) {
      // Out of the content at once; deleted once whatever runs in it has returned.
      child->hide();
      child->setParent(nullptr);
      child->deleteLater();
    }
    delete item;
  }
}

// A notice: the orange warning symbol beside its lines, on a glass panel.
QWidget* makeNotice(const std::vector<MappingNoticeLine>& lines, const char* name) {
  using N = MappingNoticeMetrics;
  auto* row = new QWidget;
  auto* symbol = new SymbolImage(N::symbol, {N::symbolSize, FontWeight::semibold},
                                 ColorSpec::system(SystemColor::orange), row);
  symbol->setFixedWidth(points(N::symbolFrameWidth));
  auto* column = new QWidget(row);
  Stack texts = Stack::vertical(column, N::lineSpacing, Qt::AlignLeft);
  for (const MappingNoticeLine& line : lines) {
    auto* text =
        new Text(line.text,
                 {N::fontSize, line.style == MappingNoticeLineStyle::title ? FontWeight::semibold
                                                                           : FontWeight::regular},
                 column);
    text->setLineLimit(0);
    if (line.style == MappingNoticeLineStyle::secondary) {
      text->setColor(ColorSpec::system(SystemColor::secondary));
    }
    texts.layout()->addWidget(text);
  }
  Stack::horizontal(row, N::rowSpacing, Qt::AlignTop).add(symbol).add(column, 1);
  auto* panel = new GlassPanel(row);
  panel->setObjectName(name);
  return panel;
}

// The parts of the binding editor: each carries its anchor.
QWidget* anchored(QWidget* content, std::string_view anchor, double spacing = 0) {
  auto* holder = new QWidget;
  holder->setObjectName(anchorName(anchor));
  Stack::vertical(holder, spacing, {}).add(content);
  return holder;
}

}  // namespace

HardwareMappingPage::HardwareMappingPage(MappingPagePorts& ports, SettingsWindowPorts& windowPorts,
                                         HardwareMappingPageSlots& slots,
                                         std::unique_ptr<HardwareMappingCanvas> canvas,
                                         bool includeSiriScrollArrow, QWidget* parent)
    : QWidget(parent),
      ports_(ports),
      windowPorts_(windowPorts),
      slots_(slots),
      canvasMaker_(std::move(canvas)),
      includeSiriScrollArrow_(includeSiriScrollArrow),
      headerBand_(new ThemeBand(K4T4TTheme::headerBackground, this)),
      hairline_(new ThemeBand(K4T4TTheme::hairlineBorder, this)),
      toolbarHolder_(makeHolder(this)),
      scrollView_(new ScrollView(this)) {
  setObjectName("hardwareMappingPage");
  const LocalizationStore& texts = ports_.texts;

  // The header band: the header column at its ideal width, the selector taking the rest.
  auto* column = new QWidget(headerBand_);
  column->setObjectName("mappingPageHeader");
  title_ = new PageHeader(texts.text("button_mapping.page.title"), column);
  subtitle_ = new Text(texts.text("button_mapping.page.subtitle"), kMappingSubtitleFont, column);
  subtitle_->setLineLimit(0);
  subtitle_->setColor(ColorSpec::system(SystemColor::secondary));
  switch_ = new Toggle(ToggleStyle::switchStyle, column);
  switch_->setObjectName("mappingHeaderToggle");
  MappingPageSource& source = ports_.page;
  MappingPageRequests& requests = ports_.requests;
  switch_->setIsOn(
      {[&source] { return source.isCustomMappingEnabled(); },
       [&requests](const bool& enabled) { requests.setCustomMappingEnabled(enabled); }});
  auto* label = new Text(texts.text("button_mapping.toggle.enabled"), kMappingSwitchFont, switch_);
  Stack::horizontal(switch_, 0, Qt::AlignVCenter).add(label, 1);
  switch_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  Stack::vertical(column, PageMetrics::headerColumnSpacing, Qt::AlignLeft)
      .add(title_)
      .add(subtitle_)
      .add(switch_);
  column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  remoteSelector_ = slots_.remoteSelector(windowPorts_);
  if (!remoteSelector_) {
    // The remote selector's place, empty until the selector fills it.
    remoteSelector_ = new QWidget;
    remoteSelector_->setObjectName("mappingRemoteSelectorSlot");
  }
  remoteSelector_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* band = new QHBoxLayout(headerBand_);
  band->setContentsMargins(
      points(PageMetrics::headerHorizontalInset), points(PageMetrics::headerVerticalInset),
      points(PageMetrics::headerHorizontalInset), points(PageMetrics::headerVerticalInset));
  band->setSpacing(points(PageMetrics::headerSpacing));
  band->addWidget(column, 0, Qt::AlignBottom | Qt::AlignLeft);
  band->addWidget(remoteSelector_, 1, Qt::AlignBottom | Qt::AlignRight);
  // As high as the header needs at the band's width, so a subtitle that wraps makes it higher.
  headerBand_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  hairline_->setFixedHeight(1);

  scrollView_->setObjectName(anchorName(mapping_anchor::scrollSpace));
  scrollView_->setShowsIndicators(false);
  compatibilityScrollEdgeEffect(scrollView_, ports_.renderingPolicy);
  QObject::connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this] { probe(); });

  Stack::vertical(this, 0, {})
      .add(headerBand_)
      .add(hairline_)
      .add(toolbarHolder_)
      .add(scrollView_, 1);

  subscriptions_.push_back(source.selectedRemoteChanged().connect([this] { makeContent(); }));
  subscriptions_.push_back(source.changed().connect([this] { refresh(); }));
  subscriptions_.push_back(source.scrollRequested().connect(
      [this](const MappingScrollRequest& request) { perform(request); }));
  refresh();
}

HardwareMappingPage::~HardwareMappingPage() {
  subscriptions_.clear();
  if (shown_) {
    ports_.requests.pageHidden();
  }
  // The canvas reads through its maker: it goes before the maker does.
  delete scrollView_->takeWidget();
}

void HardwareMappingPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous() || std::exchange(shown_, true)) {
    return;
  }
  ports_.requests.pageShown();
  probe();
}

void HardwareMappingPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous() || !std::exchange(shown_, false)) {
    return;
  }
  ports_.requests.pageHidden();
}

void HardwareMappingPage::refresh() {
  switch_->update();

  const bool toolbar = ports_.page.isProfileToolbarVisible();
  if (toolbar && !profileToolbar_) {
    profileToolbar_ = slotOrEmpty(slots_.profileToolbar(windowPorts_), "mappingProfileToolbarSlot");
    placeInHolder(toolbarHolder_, profileToolbar_);
    toolbarHolder_->show();
  } else if (!toolbar && profileToolbar_) {
    clearHolder(toolbarHolder_);
    toolbarHolder_->hide();
    profileToolbar_ = nullptr;
  }

  if (!content_) {
    makeContent();
  }
  refreshContent();
}

QWidget* HardwareMappingPage::slotOrEmpty(QWidget* filled, const char* emptyName) {
  if (filled) {
    return filled;
  }
  auto* empty = new QWidget;
  empty->setObjectName(emptyName);
  return empty;
}

void HardwareMappingPage::makeContent() {
  if (animation_) {
    animation_->stop();
  }
  auto* content = new QWidget;
  content->setObjectName(anchorName(mapping_anchor::pageTop));
  hint_ = new Text({}, kMappingProfileHintFont, content);
  hint_->setObjectName("mappingProfileHint");
  hint_->setLineLimit(0);
  hint_->setColor(ColorSpec::system(SystemColor::secondary));
  hint_->hide();
  importHolder_ = makeHolder(content);
  corruptedHolder_ = makeHolder(content);
  canvas_ = canvasMaker_ ? canvasMaker_->make() : nullptr;
  if (!canvas_) {
    canvas_ = new QWidget;
  }
  editorHolder_ = makeHolder(content);
  voiceHolder_ = makeHolder(content, mapping_anchor::voiceSettings);
  auto* bottom = new QWidget(content);
  bottom->setObjectName(anchorName(mapping_anchor::pageBottom));
  bottom->setFixedHeight(points(PageMetrics::bottomStripHeight));
  Stack::vertical(
      content, PageMetrics::contentSpacing, {},
      {0, PageMetrics::contentInset, PageMetrics::contentInset, PageMetrics::contentInset})
      .add(hint_)
      .add(importHolder_)
      .add(corruptedHolder_)
      .add(canvas_)
      .add(editorHolder_)
      .add(voiceHolder_)
      .add(bottom)
      .spacer();
  importLines_.reset();
  corruptedLines_.reset();
  editorKey_.reset();
  // The old content goes with the area's replacement; the new one starts at the top.
  scrollView_->setContent(content);
  content_ = content;
  scrollView_->verticalScrollBar()->setValue(0);
}

void HardwareMappingPage::refreshContent() {
  const MappingPageSource& source = ports_.page;

  const auto hint = mappingProfileHint(source, ports_.texts);
  hint_->setText(hint.value_or(std::string()));
  hint_->setVisible(hint.has_value());

  const auto updateNotice =
      [](QWidget* holder, std::optional<std::vector<MappingNoticeLine>>& shown,
         std::optional<std::vector<MappingNoticeLine>> lines, const char* name) {
        if (lines == shown && holder->layout()->count() == (shown ? 1 : 0)) {
          return;
        }
        clearHolder(holder);
        if (lines) {
          placeInHolder(holder, makeNotice(*lines, name));
        }
        holder->setVisible(lines.has_value());
        shown = std::move(lines);
      };
  updateNotice(importHolder_, importLines_,
               configurationImportNoticeLines(source.configurationImportNotice(), ports_.texts),
               "mappingImportNotice");
  updateNotice(corruptedHolder_, corruptedLines_,
               corruptedSettingsNoticeLines(source.corruptedSettingKeys(), ports_.texts),
               "mappingCorruptedNotice");

  if (canvasMaker_) {
    canvasMaker_->refresh(canvas_);
  }
  refreshEditorArea();

  const bool panel = source.isVoiceSettingsPresented();
  if (panel && voiceHolder_->layout()->count() == 0) {
    placeInHolder(voiceHolder_,
                  slotOrEmpty(slots_.voiceSettingsPanel(windowPorts_, includeSiriScrollArrow_),
                              "mappingVoiceSettingsSlot"));
  } else if (!panel) {
    clearHolder(voiceHolder_);
  }
  voiceHolder_->setVisible(panel);
}

void HardwareMappingPage::refreshEditorArea() {
  const MappingPageSource& source = ports_.page;
  const auto target = source.editingTarget();
  const auto holdButton = source.holdEditingButton();
  EditorKey key;
  key.area = mappingEditorArea(target.has_value(), holdButton.has_value());
  key.profileScoped = source.isMappingProfileEdited();
  if (key.area == MappingEditorArea::bindingEditor) {
    key.target = target->id();
    key.holdButton = target->button;
    key.parts = mappingBindingEditorParts(source.actionFilter());
  } else if (key.area == MappingEditorArea::holdEditor) {
    key.holdButton = holdButton;
  }
  if (editorKey_ == key) {
    return;
  }
  editorKey_ = key;
  clearHolder(editorHolder_);
  editorHolder_->setVisible(key.area != MappingEditorArea::none);
  if (key.area == MappingEditorArea::holdEditor) {
    QWidget* holdEditor =
        slotOrEmpty(slots_.holdEditor(windowPorts_, *key.holdButton, key.profileScoped),
                    "mappingHoldEditorSlot");
    placeInHolder(editorHolder_, anchored(holdEditor, mapping_anchor::holdEditor));
    return;
  }
  if (key.area != MappingEditorArea::bindingEditor) {
    return;
  }
  auto* editor = new QWidget;
  editor->setObjectName("mappingBindingEditor");
  Stack parts = Stack::vertical(editor, PageMetrics::bindingEditorSpacing, {});

  // The filter bar scrolls sideways, without indicators.
  auto* bar = new QScrollArea;
  bar->setObjectName(anchorName(mapping_anchor::actionFilter));
  bar->setFrameShape(QFrame::NoFrame);
  bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bar->setFixedHeight(points(PageMetrics::filterBarHeight));
  bar->setAutoFillBackground(false);
  bar->viewport()->setAutoFillBackground(false);
  bar->setWidgetResizable(true);
  bar->setWidget(slotOrEmpty(slots_.actionFilterControl(windowPorts_), "mappingActionFilterSlot"));
  bar->widget()->setAutoFillBackground(false);
  parts.add(bar);

  if (key.parts.actionEditor) {
    parts.add(
        anchored(slotOrEmpty(slots_.actionEditor(windowPorts_, *target), "mappingActionEditorSlot"),
                 mapping_anchor::actionEditor, PageMetrics::actionEditorSpacing));
  }
  if (key.parts.holdTab) {
    parts.add(
        anchored(slotOrEmpty(slots_.holdEditor(windowPorts_, target->button, key.profileScoped),
                             "mappingHoldEditorSlot"),
                 mapping_anchor::holdTab));
  }
  if (key.parts.buttonSpeedTab) {
    QWidget* section =
        anchored(slotOrEmpty(slots_.gestureTimingSection(windowPorts_), "mappingGestureTimingSlot"),
                 mapping_anchor::gestureTiming);
    parts.add(anchored(section, mapping_anchor::buttonSpeedTab));
  }
  placeInHolder(editorHolder_, editor);
}

QWidget* HardwareMappingPage::anchor(std::string_view name) const {
  if (!content_) {
    return nullptr;
  }
  const QString objectName = anchorName(name);
  if (content_->objectName() == objectName) {
    return content_;
  }
  for (QWidget* found : content_->findChildren<QWidget*>(objectName)) {
    if (found->isVisibleTo(content_)) {
      return found;
    }
  }
  return nullptr;
}

QWidget* HardwareMappingPage::importNotice() const {
  return importLines_ ? importHolder_->findChild<QWidget*>("mappingImportNotice") : nullptr;
}

QWidget* HardwareMappingPage::corruptedNotice() const {
  return corruptedLines_ ? corruptedHolder_->findChild<QWidget*>("mappingCorruptedNotice")
                         : nullptr;
}

Text* HardwareMappingPage::profileHint() const {
  return hint_ && !hint_->isHidden() ? hint_ : nullptr;
}

void HardwareMappingPage::perform(const MappingScrollRequest& request) {
  // The content laid out as it stands now, so that the anchor's place and the range are current.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QWidget* target = anchor(request.anchor);
  if (!target) {
    return;
  }
  QScrollBar* bar = scrollView_->verticalScrollBar();
  const int to = std::clamp(target->mapTo(content_, QPoint(0, 0)).y(), 0, bar->maximum());
  if (animation_) {
    animation_->stop();
    animation_->deleteLater();
    animation_ = nullptr;
  }
  if (!request.animated) {
    bar->setValue(to);
    return;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kScrollMilliseconds);
  // Ease in and out: the cubic Bézier (0.42, 0) (0.58, 1).
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment({0.42, 0}, {0.58, 1}, {1, 1});
  animation->setEasingCurve(curve);
  animation->setStartValue(bar->value());
  animation->setEndValue(to);
  QObject::connect(animation, &QVariantAnimation::valueChanged, bar,
                   [bar](const QVariant& value) { bar->setValue(value.toInt()); });
  QObject::connect(animation, &QVariantAnimation::finished, this, [this, animation] {
    if (animation_ == animation) {
      animation_ = nullptr;
    }
    animation->deleteLater();
  });
  animation_ = animation;
  animation->start();
}

void HardwareMappingPage::probe() {
  if (!shown_) {
    return;
  }
  // The content's top in the scroll area's space.
  ports_.requests.contentMinYChanged(-scrollView_->verticalScrollBar()->value());
}

}  // namespace kestrune
