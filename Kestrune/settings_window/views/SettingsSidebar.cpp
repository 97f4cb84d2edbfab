#include "Kestrune/settings_window/views/SettingsSidebar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Kestrune/settings_window/views/WindowDragArea.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Hover.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr double kDragStripHeight = 5;
constexpr double kHeaderHeight = 75;
constexpr double kHeaderSideInset = 15;
constexpr double kHeaderTopInset = 11;
constexpr double kIconSize = 44;
constexpr double kHeaderSpacing = 8;
constexpr double kHeaderTextsTopInset = 6;
// The version's line overlaps the name's slightly.
constexpr double kHeaderTextsSpacing = -2;

// An entry: its inset in the column, the padding around its background, and the row inside.
constexpr double kEntrySideInset = 7;
constexpr double kEntryVerticalPadding = 1.5;
constexpr double kRowSideInset = 9;
constexpr double kRowVerticalInset = 4;
constexpr double kRowMinimumHeight = 40;
constexpr double kRowSpacing = 8;
constexpr double kSymbolSize = 18;
constexpr FontSpec kSymbolFont{18, FontWeight::semibold};
constexpr double kEntryCornerRadius = 8;

constexpr double kBottomPadding = 6;
constexpr double kBottomHairlineInset = 12;

}  // namespace

double FontMetricsSidebarMeasurer::lineWidth(std::string_view line, double size,
                                             FontWeight weight) const {
  return QFontMetricsF(systemFont(size, weight)).horizontalAdvance(toQString(line));
}

// ---- An entry ----

SettingsSidebarButton::SettingsSidebarButton(const SettingsSidebarEntry& entry,
                                             std::function<void()> action, QWidget* parent)
    : QWidget(parent),
      entry_(entry),
      action_(std::move(action)),
      symbol_(new SymbolImage(entry.systemImage, kSymbolFont, {}, this)),
      title_(new Text(entry.title, kSidebarEntryFont, this)),
      hover_(new HoverAnimator(this, [this] { applyColours(); })) {
  hover_->setDuration(std::chrono::milliseconds(kSidebarHoverMilliseconds));
  setFixedFrame(symbol_, kSymbolSize, kSymbolSize);
  setAccessibilityHidden(symbol_, true);
  title_->setLineLimit(0);
  title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setMinimumHeight(points(kRowMinimumHeight + 2 * kEntryVerticalPadding));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  setCursor(Qt::ArrowCursor);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(points(kRowSpacing));
  const int side = points(kEntrySideInset + kRowSideInset);
  row->setContentsMargins(side, points(kEntryVerticalPadding + kRowVerticalInset), side,
                          static_cast<int>(kEntryVerticalPadding + kRowVerticalInset));
  row->addWidget(symbol_, 0, Qt::AlignVCenter);
  row->addWidget(title_, 1, Qt::AlignVCenter);
  setEntry(entry);
}

void SettingsSidebarButton::setEntry(const SettingsSidebarEntry& entry) {
  entry_ = entry;
  symbol_->setName(entry.systemImage);
  title_->setText(entry.title);
  setAccessibilityLabel(this, entry.title);
  setAccessibilitySelected(this, entry.isSelected);
  applyColours();
}

bool SettingsSidebarButton::isHovered() const {
  return hover_->isHovered();
}

SidebarEntryLook SettingsSidebarButton::look() const {
  return sidebarEntryLook(entry_.isSelected, hover_->isHovered());
}

void SettingsSidebarButton::applyColours() {
  // The idle and hovered looks are mixed by the hover's progress (the text colour turns half
  // way); a selected entry ignores it.
  const ColorSpec foreground =
      sidebarEntryLook(entry_.isSelected, hover_->progress() >= 0.5).foreground;
  symbol_->setColor(foreground);
  title_->setColor(foreground);
  update();
}

void SettingsSidebarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF background = QRectF(rect()).adjusted(kEntrySideInset, kEntryVerticalPadding,
                                                    -kEntrySideInset, -kEntryVerticalPadding);
  const QPainterPath shape = continuousRoundedRect(background, kEntryCornerRadius);
  QColor fill;
  if (entry_.isSelected) {
    fill = resolveColor(this, look().fill);
  } else {
    fill = mix(resolveColor(this, sidebarEntryLook(false, false).fill),
               resolveColor(this, sidebarEntryLook(false, true).fill), hover_->progress());
  }
  painter.fillPath(shape, fill);
  if (const auto stroke = look().stroke) {
    // Drawn inside the edge.
    const double inset = look().strokeWidth / 2;
    painter.setPen(QPen(resolveColor(this, *stroke), look().strokeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(background.adjusted(inset, inset, -inset, -inset),
                                           kEntryCornerRadius - inset));
  }
}

void SettingsSidebarButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void SettingsSidebarButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = std::exchange(pressed_, false) && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  event->accept();
  if (click) {
    action_();
  }
}

// ---- The header ----

// The icon, then the name above the version; one accessibility element.
class SettingsSidebar::Header final : public QWidget {
 public:
  explicit Header(QWidget* parent)
      : QWidget(parent),
        icon_(new QLabel(this)),
        name_(new Text(kSidebarAppName, kSidebarNameFont, this)),
        version_(new Text("", kSidebarVersionFont, this)) {
    setFixedHeight(points(kHeaderHeight));
    version_->setColor(ColorSpec::system(SystemColor::secondary));
    for (QWidget* child : std::initializer_list<QWidget*>{icon_, name_, version_}) {
      setAccessibilityHidden(child, true);
    }
  }

  void show(const QImage& icon, const std::string& version) {
    version_->setText(version);
    setAccessibilityLabel(this, std::string(kSidebarAppName) + " " + version);
    const int side = points(kIconSize);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(icon.isNull() ? QImage()
                                                      : icon.scaled(QSize(side, side) * ratio,
                                                                    Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    icon_->setPixmap(pixmap);
    icon_->setAlignment(Qt::AlignCenter);
  }

  QString versionText() const { return version_->text(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    icon_->setGeometry(points(kHeaderSideInset), points(kHeaderTopInset), points(kIconSize),
                       points(kIconSize));
    const double textsLeft = kHeaderSideInset + kIconSize + kHeaderSpacing;
    const int textsWidth = std::max(0, width() - points(textsLeft + kHeaderSideInset));
    const double nameTop = kHeaderTopInset + kHeaderTextsTopInset;
    const double nameHeight = lineHeight(systemFont(kSidebarNameFont));
    name_->setGeometry(points(textsLeft), points(nameTop), textsWidth, points(nameHeight));
    version_->setGeometry(points(textsLeft), points(nameTop + nameHeight + kHeaderTextsSpacing),
                          textsWidth, points(lineHeight(systemFont(kSidebarVersionFont))));
  }

 private:
  QLabel* icon_;
  Text* name_;
  Text* version_;
};

// Pads the bottom entry and lays a hairline over its top edge.
class SettingsSidebar::BottomHolder final : public QWidget {
 public:
  explicit BottomHolder(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, points(kBottomPadding), 0, points(kBottomPadding));
    layout->setSpacing(0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(kBottomHairlineInset, 0, width() - 2 * kBottomHairlineInset, 1),
                     resolveColor(this, ColorSpec::dynamic(K4T4TTheme::hairlineBorder)));
  }
};

// ---- The column ----

SettingsSidebar::SettingsSidebar(Select select, QWidget* parent)
    : QWidget(parent),
      select_(std::move(select)),
      header_(new Header(this)),
      list_(new ScrollView(this)),
      listColumn_(new QWidget),
      bottom_(new BottomHolder(this)) {
  setObjectName("settingsSidebar");
  auto* drag = new WindowDragArea(this);
  drag->setFixedHeight(points(kDragStripHeight));
  setAccessibilityHidden(drag, true);
  list_->setShowsIndicators(false);
  auto* column = new QVBoxLayout(listColumn_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  list_->setContent(listColumn_);
  bottom_->hide();
  Stack::vertical(this, 0, {}).add(drag).add(header_).add(list_, 1).add(bottom_);
}

void SettingsSidebar::setContent(const SettingsSidebarContent& content, const QImage& icon) {
  header_->show(icon, content.version);
  showEntries(content);
}

SettingsSidebarButton* SettingsSidebar::makeButton(const SettingsSidebarEntry& entry,
                                                   QWidget* parent) {
  return new SettingsSidebarButton(
      entry, [this, section = entry.section] { select_(section); }, parent);
}

void SettingsSidebar::showEntries(const SettingsSidebarContent& content) {
  const bool sameSections = [&] {
    if (listButtons_.size() != content.listEntries.size()) {
      return false;
    }
    for (std::size_t index = 0; index < listButtons_.size(); ++index) {
      if (listButtons_[index]->entry().section != content.listEntries[index].section) {
        return false;
      }
    }
    return true;
  }();
  if (sameSections) {
    for (std::size_t index = 0; index < listButtons_.size(); ++index) {
      listButtons_[index]->setEntry(content.listEntries[index]);
    }
  } else {
    for (auto* button : listButtons_) {
      delete button;
    }
    listButtons_.clear();
    auto* column = static_cast<QVBoxLayout*>(listColumn_->layout());
    for (const auto& entry : content.listEntries) {
      auto* button = makeButton(entry, listColumn_);
      column->insertWidget(column->count() - 1, button);
      listButtons_.push_back(button);
    }
  }

  if (!content.bottomEntry) {
    delete std::exchange(bottomButton_, nullptr);
    bottom_->hide();
  } else if (bottomButton_ && bottomButton_->entry().section == content.bottomEntry->section) {
    bottomButton_->setEntry(*content.bottomEntry);
  } else {
    delete bottomButton_;
    bottomButton_ = makeButton(*content.bottomEntry, bottom_);
    bottom_->layout()->addWidget(bottomButton_);
    bottom_->show();
  }
}

std::vector<SettingsSidebarButton*> SettingsSidebar::buttons() const {
  auto all = listButtons_;
  if (bottomButton_) {
    all.push_back(bottomButton_);
  }
  return all;
}

SettingsSidebarButton* SettingsSidebar::button(const SettingsSection& section) const {
  for (auto* button : buttons()) {
    if (button->entry().section == section) {
      return button;
    }
  }
  return nullptr;
}

QWidget* SettingsSidebar::bottomHolder() const {
  return bottomButton_ ? bottom_ : nullptr;
}

QString SettingsSidebar::versionText() const {
  return header_->versionText();
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), resolveColor(this, ColorSpec::dynamic(K4T4TTheme::sidebarBackground)));
}

}  // namespace kestrune
