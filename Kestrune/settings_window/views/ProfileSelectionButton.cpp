#include "Kestrune/settings_window/views/ProfileSelectionButton.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include "Kestrune/settings_window/views/ApplicationTargetPickerPresenter.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::points;
using lumaro::viewkit::resolveColor;
using lumaro::viewkit::SystemColor;

SelectionTile::SelectionTile(SelectionTileLook look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)) {
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SelectionTile::setSelected(bool selected) {
  selected_ = selected;
  setAccessibleDescription(selected ? "selected" : "");
  update();
}

void SelectionTile::letClicksThrough(QWidget* content) {
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (QWidget* child : content->findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

QSize SelectionTile::sizeHint() const {
  return layout() != nullptr ? layout()->sizeHint() : QSize(0, 0);
}

QSize SelectionTile::minimumSizeHint() const {
  return layout() != nullptr ? layout()->minimumSize() : QSize(0, 0);
}

void SelectionTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = look_.cornerRadius;
  painter.setPen(Qt::NoPen);
  painter.setBrush(resolveColor(this, selected_ ? look_.selectedFill : look_.fill));
  painter.drawRoundedRect(area, radius, radius);
  if (const auto& stroke = selected_ ? look_.selectedStroke : look_.stroke) {
    painter.setPen(QPen(resolveColor(this, *stroke), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area, radius, radius);
  }
}

SelectionTileLook profileSelectionLook() {
  return {
      .selectedFill = ColorSpec::system(SystemColor::accent, 0.12),
      .fill = ColorSpec::system(SystemColor::primary, 0.04),
      .selectedStroke = ColorSpec::system(SystemColor::accent, 0.5),
      .stroke = ColorSpec::system(SystemColor::secondary, 0.16),
      .cornerRadius = ProfileSelectionMetrics::cornerRadius,
  };
}

ProfileSelectionButton::ProfileSelectionButton(QWidget* parent)
    : SelectionTile(profileSelectionLook(), parent) {
  using M = ProfileSelectionMetrics;
  setObjectName("profileSelectionButton");
  symbol_ = new lumaro::viewkit::SymbolImage(profileSelectionSymbol(false), {M::fontSize},
                                             ColorSpec::system(SystemColor::secondary));
  name_ = new lumaro::viewkit::Text("", {M::fontSize});
  name_->setLineLimit(1);
  lumaro::viewkit::Stack::horizontal(this, M::spacing, Qt::AlignVCenter,
                                     lumaro::viewkit::Insets::symmetric(M::horizontalInset, 0))
      .add(symbol_)
      .add(name_, 1);
  setMinimumHeight(points(M::minimumHeight));
  letClicksThrough(symbol_);
  letClicksThrough(name_);
}

void ProfileSelectionButton::setProfile(const std::string& displayName, bool selected) {
  using M = ProfileSelectionMetrics;
  setSelected(selected);
  symbol_->setName(profileSelectionSymbol(selected));
  symbol_->setColor(ColorSpec::system(selected ? SystemColor::accent : SystemColor::secondary));
  name_->setText(displayName);
  name_->setFontSpec({M::fontSize, selected ? FontWeight::semibold : FontWeight::regular});
  setText(QString::fromStdString(displayName));
  setAccessibleName(text());
}

}  // namespace kestrune
