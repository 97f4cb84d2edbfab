#include "Kestrune/settings_window/views/MappingProfileToolbar.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/views/MappingBindingEditorParts.h"
#include "ViewKit/AdaptiveGrid.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::resolveColor;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using ToolbarMetrics = MappingProfileToolbarMetrics;
using SheetMetrics = MappingSaveAsProfileSheetMetrics;

namespace {

QString profileToolbarText(const std::string& text) {
  return QString::fromStdString(text);
}

// The shadow the band casts on the scrolled content: black fading to nothing, downwards.
class MappingProfileFade final : public QWidget {
 public:
  MappingProfileFade() {
    setObjectName("mappingProfileToolbarFade");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const bool dark = lumaro::viewkit::environment(this).appearance == Appearance::dark;
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(
        0, QColor::fromRgbF(0, 0, 0,
                            static_cast<float>(dark ? ToolbarMetrics::fadeDarkOpacity
                                                    : ToolbarMetrics::fadeLightOpacity)));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    QPainter(this).fillRect(rect(), gradient);
  }
};

// A scope row of the sheet: the row's symbol in its frame and its name, on a faint rounded
// rectangle.
QWidget* scopeRow(const MappingProfileScopeRow& row) {
  auto* fill = new RoundedFill(ColorSpec::system(SystemColor::quaternaryFill),
                               SheetMetrics::scopeCornerRadius);
  fill->setObjectName("mappingProfileScopeRow");
  const ColorSpec secondary = ColorSpec::system(SystemColor::secondary);
  auto* symbol = new lumaro::viewkit::SymbolImage(row.symbol, {SheetMetrics::lineSize}, secondary);
  symbol->setFixedWidth(points(SheetMetrics::scopeSymbolWidth));
  auto* name = new Text(row.name, {SheetMetrics::lineSize});
  name->setColor(secondary);
  name->setLineLimit(1);
  Stack::horizontal(
      fill, SheetMetrics::scopeRowSpacing, Qt::AlignVCenter,
      Insets::symmetric(SheetMetrics::scopeHorizontalInset, SheetMetrics::scopeVerticalInset))
      .add(symbol)
      .add(name, 1);
  return fill;
}

}  // namespace

// ---- The text field ----

MappingTextField::MappingTextField(double fontSize, QWidget* parent) : QLineEdit(parent) {
  setFont(lumaro::viewkit::systemFont(fontSize));
  setFrame(false);
}

void MappingTextField::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  applyAppearance();
}

void MappingTextField::applyAppearance() {
  const auto css = [this](SystemColor color, double opacity = 1) {
    return resolveColor(this, ColorSpec::system(color, opacity)).name(QColor::HexArgb);
  };
  setStyleSheet(QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                        "border-radius: %4px; padding: %5px %6px; }")
                    .arg(css(SystemColor::textBackground), css(SystemColor::primary),
                         css(SystemColor::separator))
                    .arg(points(5))
                    .arg(points(3))
                    .arg(points(6)));
  QPalette shades = palette();
  shades.setColor(QPalette::PlaceholderText,
                  resolveColor(this, ColorSpec::system(SystemColor::secondary, 0.7)));
  setPalette(shades);
}

// ---- The capsules ----

MappingProfileCapsule::MappingProfileCapsule(Kind kind, const std::string& title, bool selected,
                                             QWidget* parent)
    : QAbstractButton(parent), kind_(kind), selected_(selected) {
  setText(profileToolbarText(title));
  setAccessibleName(text());
  setAccessibleDescription(selected ? "selected" : "");
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (kind == Kind::chip) {
    setToolTip(text());
  }
}

QFont MappingProfileCapsule::titleFont() const {
  return lumaro::viewkit::systemFont(ToolbarMetrics::chipFontSize,
                                     selected_ ? FontWeight::semibold : FontWeight::regular);
}

QSize MappingProfileCapsule::sizeHint() const {
  const QFont font = titleFont();
  const int width = QFontMetrics(font).horizontalAdvance(text());
  return {width + 2 * points(ToolbarMetrics::chipHorizontalInset),
          static_cast<int>(std::ceil(lumaro::viewkit::lineHeight(font))) +
              2 * points(ToolbarMetrics::chipVerticalInset)};
}

void MappingProfileCapsule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath capsule;
  capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
  const bool chosen = kind_ == Kind::chip && selected_;
  const ColorSpec fill =
      chosen ? ColorSpec::system(SystemColor::accent, ToolbarMetrics::selectedChipFillOpacity)
             : ColorSpec::system(SystemColor::primary, ToolbarMetrics::chipFillOpacity);
  const ColorSpec stroke =
      chosen ? ColorSpec::system(SystemColor::accent, ToolbarMetrics::selectedChipStrokeOpacity)
             : ColorSpec::system(SystemColor::secondary,
                                 kind_ == Kind::chip ? ToolbarMetrics::chipStrokeOpacity
                                                     : ToolbarMetrics::rowButtonStrokeOpacity);
  painter.fillPath(capsule, resolveColor(this, fill));
  painter.setPen(QPen(resolveColor(this, stroke), 1));
  painter.drawPath(capsule);
  painter.setFont(titleFont());
  painter.setPen(
      resolveColor(this, ColorSpec::system(chosen ? SystemColor::accent : SystemColor::primary)));
  lumaro::viewkit::drawTextLine(painter, QRectF(rect()), Qt::AlignCenter, text());
}

// ---- The sheet ----

MappingSaveAsProfileSheet::MappingSaveAsProfileSheet(MappingPagePorts& ports,
                                                     ButtonMappingProfileCreation creation,
                                                     QWidget* parent)
    : QWidget(parent), ports_(ports), creation_(std::move(creation)) {
  setObjectName("mappingSaveAsProfileSheet");
  shown_ = mappingSaveAsProfileSheetLayout(ports_, creation_);
  const ColorSpec secondary = ColorSpec::system(SystemColor::secondary);

  auto* title = new Text(shown_.title, {SheetMetrics::titleSize, FontWeight::semibold});

  auto* nameBlock = new QWidget;
  auto* nameLabel = new Text(shown_.nameLabel, {SheetMetrics::lineSize});
  nameLabel->setColor(secondary);
  name_ = new MappingTextField(SheetMetrics::nameFieldSize);
  name_->setObjectName("mappingProfileNameField");
  name_->setPlaceholderText(profileToolbarText(shown_.nameLabel));
  name_->setText(profileToolbarText(shown_.name));
  QObject::connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    ports_.profileRequests.setMappingProfileCreationName(typed.toStdString());
  });
  QObject::connect(name_, &QLineEdit::returnPressed, this, [this] { save(); });
  Stack::vertical(nameBlock, SheetMetrics::blockSpacing, {}).add(nameLabel).add(name_);
  nameBlock->layout()->setAlignment(nameLabel, Qt::AlignLeft);

  auto* scopeBlock = new QWidget;
  Stack scope = Stack::vertical(scopeBlock, SheetMetrics::blockSpacing, {});
  auto* note = new Text(shown_.note, {SheetMetrics::lineSize});
  note->setColor(secondary);
  note->setLineLimit(0);
  scope.add(note);
  if (shown_.scopeTitle) {
    auto* scopeTitle = new Text(*shown_.scopeTitle, {SheetMetrics::lineSize});
    scopeTitle->setColor(secondary);
    scope.add(scopeTitle);
    auto* grid = new lumaro::viewkit::AdaptiveGrid(SheetMetrics::scopeColumnMinimumWidth,
                                                   SheetMetrics::scopeSpacing);
    grid->setObjectName("mappingProfileScopeGrid");
    for (const MappingProfileScopeRow& row : shown_.scopeRows) {
      grid->add(scopeRow(row));
    }
    scope.add(grid);
    scopeGrid_ = grid;
  }

  auto* source = new Text(shown_.sourceLine, {SheetMetrics::lineSize});
  source->setLineLimit(SheetMetrics::sourceLineLimit);

  auto* buttons = new QWidget;
  cancel_ = standardBindingEditorButton(shown_.cancelTitle, ports_.renderingPolicy);
  cancel_->setObjectName("mappingProfileCancel");
  cancel_->setAction([this] { cancel(); });
  save_ = new Button(ButtonStyle::borderedProminent);
  save_->setObjectName("mappingProfileSave");
  save_->setTitle(shown_.title);
  save_->setEnabled(shown_.saveEnabled);
  save_->setAction([this] { save(); });
  Stack::horizontal(buttons, SheetMetrics::blockSpacing, Qt::AlignVCenter)
      .spacer()
      .add(cancel_)
      .add(save_);

  Stack::vertical(this, SheetMetrics::spacing, {}, Insets::all(SheetMetrics::inset))
      .add(title)
      .add(nameBlock)
      .add(scopeBlock)
      .add(source)
      .add(buttons);
  setFixedWidth(points(SheetMetrics::width));
  following_ = ports_.page.changed().connect([this] { refresh(); });
}

int MappingSaveAsProfileSheet::heightForWidth(int width) const {
  return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                       : layout()->totalSizeHint().height();
}

void MappingSaveAsProfileSheet::refresh() {
  const auto pending = ports_.profiles.mappingProfileCreation();
  if (!pending || pending->id != creation_.id) {
    return;
  }
  shown_ = mappingSaveAsProfileSheetLayout(ports_, creation_);
  if (name_->text().toStdString() != shown_.name) {
    name_->setText(profileToolbarText(shown_.name));
  }
  save_->setEnabled(shown_.saveEnabled);
}

void MappingSaveAsProfileSheet::save() {
  // A Return the field has already turned into a save finds nothing pending.
  const auto pending = ports_.profiles.mappingProfileCreation();
  if (!pending || pending->id != creation_.id || !shown_.saveEnabled) {
    return;
  }
  ports_.profileRequests.saveMappingAsProfile(creation_);
}

void MappingSaveAsProfileSheet::cancel() {
  const auto pending = ports_.profiles.mappingProfileCreation();
  if (pending && pending->id == creation_.id) {
    ports_.profileRequests.cancelSavingMappingProfile();
  }
}

void MappingSaveAsProfileSheet::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      cancel();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      save();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

// ---- The toolbar ----

MappingProfileToolbar::MappingProfileToolbar(MappingPagePorts& ports, QWidget* parent)
    : QWidget(parent),
      ports_(ports),
      chipRow_(new QScrollArea),
      selector_(new QWidget(this)),
      fade_(new MappingProfileFade) {
  setObjectName("mappingProfileToolbar");
  chipRow_->setObjectName("mappingProfileChips");
  chipRow_->setFrameShape(QFrame::NoFrame);
  chipRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipRow_->setWidgetResizable(true);
  chipRow_->setAutoFillBackground(false);
  chipRow_->viewport()->setAutoFillBackground(false);
  Stack::horizontal(selector_, ToolbarMetrics::selectorSpacing, Qt::AlignVCenter).add(chipRow_, 1);
  Stack::vertical(this, 0, {},
                  Insets{ToolbarMetrics::topInset, ToolbarMetrics::horizontalInset,
                         ToolbarMetrics::bottomInset, ToolbarMetrics::horizontalInset})
      .add(selector_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  following_ = ports_.page.changed().connect([this] { refresh(); });
  refresh();
}

MappingProfileToolbar::~MappingProfileToolbar() {
  following_ = {};
  if (shownInWindow_) {
    ports_.profileRequests.profileToolbarHidden();
  }
  delete dialog_.data();
  // The fade lives in the window, above the content; it goes with the toolbar.
  delete fade_.data();
}

QDialog* MappingProfileToolbar::sheetDialog() const {
  return dialog_.data();
}

void MappingProfileToolbar::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(),
                          resolveColor(this, ColorSpec::system(SystemColor::controlBackground)));
}

void MappingProfileToolbar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous() && !std::exchange(shownInWindow_, true)) {
    ports_.profileRequests.profileToolbarShown();
  }
  placeFade();
}

void MappingProfileToolbar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous() && std::exchange(shownInWindow_, false)) {
    ports_.profileRequests.profileToolbarHidden();
  }
  placeFade();
}

void MappingProfileToolbar::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placeFade();
}

void MappingProfileToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFade();
}

void MappingProfileToolbar::refresh() {
  MappingProfileSelectorLayout layout = mappingProfileSelectorLayout(ports_);
  if (!built_ || layout != shown_) {
    shown_ = std::move(layout);
    built_ = true;
    rebuildSelector();
  }
  placeFade();
  presentSheet();
}

void MappingProfileToolbar::rebuildSelector() {
  MappingProfileRequests& requests = ports_.profileRequests;
  // The row in use may hold the chip that was pressed: it goes once that press has returned.
  if (QWidget* old = chipRow_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  chips_.clear();
  auto* row = new QWidget;
  Stack chips = Stack::horizontal(row, ToolbarMetrics::chipSpacing, Qt::AlignVCenter,
                                  Insets::all(ToolbarMetrics::chipRowInset));
  for (const MappingProfileChipLayout& chip : shown_.chips) {
    auto* capsule =
        new MappingProfileCapsule(MappingProfileCapsule::Kind::chip, chip.title, chip.selected);
    capsule->setObjectName("mappingProfileChip");
    QObject::connect(capsule, &QAbstractButton::clicked, this,
                     [&requests, id = chip.profileID] { requests.chooseMappingProfile(id); });
    chips.add(capsule);
    chips_.push_back(capsule);
  }
  chips.spacer();
  chipRow_->setWidget(row);
  // The area fills the widget it is given; the row shows what lies behind it.
  row->setAutoFillBackground(false);
  chipRow_->setFixedHeight(row->sizeHint().height());

  if (saveAs_) {
    saveAs_->hide();
    saveAs_->deleteLater();
    saveAs_ = nullptr;
  }
  if (shown_.saveAsButton) {
    saveAs_ = new MappingProfileCapsule(MappingProfileCapsule::Kind::rowButton, shown_.saveAsTitle,
                                        false, selector_);
    saveAs_->setObjectName("mappingSaveAsProfileButton");
    saveAs_->setToolTip(profileToolbarText(shown_.saveAsHelp));
    QObject::connect(saveAs_, &QAbstractButton::clicked, this,
                     [&requests] { requests.beginSavingMappingProfile(); });
    selector_->layout()->addWidget(saveAs_);
  }
}

void MappingProfileToolbar::placeFade() {
  if (!fade_) {
    return;
  }
  QWidget* host = window();
  const bool scrolled = ports_.profiles.isMappingContentScrolled();
  if (host == this || !isVisible()) {
    fade_->hide();
    return;
  }
  if (fade_->parentWidget() != host) {
    fade_->setParent(host);
  }
  const QPoint below = mapTo(host, QPoint(0, height()));
  fade_->setGeometry(below.x(), below.y(), width(), points(ToolbarMetrics::fadeHeight));
  fade_->raise();
  fade_->setVisible(scrolled);
}

void MappingProfileToolbar::presentSheet() {
  const auto pending = ports_.profiles.mappingProfileCreation();
  if (sheet_ && (!pending || pending->id != sheet_->creation().id)) {
    QPointer<QDialog> closing = std::exchange(dialog_, nullptr);
    sheet_ = nullptr;
    if (closing) {
      closing->hide();
      closing->deleteLater();
    }
  }
  if (!pending || sheet_) {
    return;
  }
  dialog_ = new QDialog(window());
  dialog_->setObjectName("mappingSaveAsProfileDialog");
  dialog_->setWindowModality(Qt::WindowModal);
  sheet_ = new MappingSaveAsProfileSheet(ports_, *pending, dialog_);
  auto* column = new QVBoxLayout(dialog_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(sheet_);
  column->setSizeConstraint(QLayout::SetFixedSize);
  // Closed by the window (Escape or its close button): nothing is pending any more.
  QObject::connect(dialog_.data(), &QDialog::rejected, sheet_.data(), [sheet = sheet_] {
    if (sheet) {
      sheet->cancel();
    }
  });
  dialog_->show();
  sheet_->nameField()->setFocus();
  sheet_->nameField()->selectAll();
}

}  // namespace kestrune
