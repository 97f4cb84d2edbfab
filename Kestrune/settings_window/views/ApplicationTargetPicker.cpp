#include "Kestrune/settings_window/views/ApplicationTargetPicker.h"

#include <QGridLayout>
#include <QResizeEvent>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings_window/views/ProfileSelectionButton.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::points;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using PickerMetrics = ApplicationTargetPickerMetrics;

ApplicationTargetPicker::ApplicationTargetPicker(ApplicationsPagePorts& ports,
                                                 const ShortcutEditingTarget& target,
                                                 QWidget* parent)
    : QWidget(parent), ports_(ports), target_(target) {
  setObjectName("applicationTargetPicker");
  const auto& texts = ports_.texts;
  auto* title = new Text(texts.text("custom_application.target"),
                         {PickerMetrics::titleSize, FontWeight::semibold});

  grid_ = new QWidget;
  auto* grid = new QGridLayout(grid_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(points(PickerMetrics::gridSpacing));
  grid->setVerticalSpacing(points(PickerMetrics::gridSpacing));

  add_ = new Button(ButtonStyle::plain);
  add_->setObjectName("applicationTargetAdd");
  add_->setControlSize(lumaro::viewkit::ControlSize::large);
  compatibilityButtonStyle(add_, CompatibilityButtonStyle::standard, ports_.renderingPolicy);
  const std::string addTitle = texts.text("custom_application.add");
  add_->setText(QString::fromStdString(addTitle));
  add_->setAccessibleName(add_->text());
  auto* plus =
      new lumaro::viewkit::SymbolImage("plus", {PickerMetrics::addSize, FontWeight::semibold},
                                       ColorSpec::system(SystemColor::primary));
  auto* addLabel = new Text(addTitle, {PickerMetrics::addSize, FontWeight::semibold});
  addLabel->setLineLimit(1);
  Stack::horizontal(add_, 6, Qt::AlignVCenter, lumaro::viewkit::Insets::symmetric(10, 0))
      .spacer()
      .add(plus)
      .add(addLabel)
      .spacer();
  plus->setAttribute(Qt::WA_TransparentForMouseEvents);
  addLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  add_->setMinimumHeight(points(PickerMetrics::addMinimumHeight));
  add_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  add_->setAction([this] { ports_.requests.addTargetApplication(target_); });

  status_ = new Text("", {PickerMetrics::statusSize});
  status_->setLineLimit(0);
  configure_ = new Button(ButtonStyle::borderless);
  configure_->setObjectName("applicationTargetConfigure");
  configure_->setTitle(texts.text("custom_application.go_configure"));
  configure_->setFont(lumaro::viewkit::systemFont(PickerMetrics::statusSize, FontWeight::semibold));
  configure_->setAction([this] {
    if (shown_.configuredProfileID) {
      ports_.requests.openApplicationConfiguration(*shown_.configuredProfileID);
    }
  });
  auto* statusRow = new QWidget;
  Stack::horizontal(statusRow, PickerMetrics::statusSpacing, Qt::AlignTop)
      .add(status_, 1)
      .spacer(PickerMetrics::statusSpacing)
      .add(configure_);

  Stack::vertical(this, PickerMetrics::spacing, Qt::AlignLeft).add(title).add(grid_).add(statusRow);
  layout()->setAlignment(grid_, Qt::Alignment());
  layout()->setAlignment(statusRow, Qt::Alignment());
  refresh();
  following_ = ports_.source.changed().connect([this] { refresh(); });
}

void ApplicationTargetPicker::refresh() {
  const ConfiguredButtonAction configured =
      ports_.source.mappingConfiguration(target_.button, target_.trigger);
  ApplicationTargetPickerLayout layout =
      applicationTargetPickerLayout(ports_.source.profiles(), configured, ports_.texts);
  if (hasShown_ && layout == shown_) {
    return;
  }
  hasShown_ = true;
  shown_ = std::move(layout);
  while (cards_.size() < shown_.cards.size()) {
    auto* card = new ProfileSelectionButton(grid_);
    const std::size_t index = cards_.size();
    QObject::connect(card, &QAbstractButton::clicked, this, [this, index] {
      if (index < shown_.cards.size()) {
        ports_.requests.chooseTargetProfile(target_, shown_.cards[index].profileID);
      }
    });
    cards_.push_back(card);
  }
  while (cards_.size() > shown_.cards.size()) {
    delete cards_.back();
    cards_.pop_back();
  }
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setProfile(shown_.cards[i].title, shown_.cards[i].selected);
  }
  status_->setText(shown_.status);
  status_->setColor(
      ColorSpec::system(shown_.configuredProfileID ? SystemColor::secondary : SystemColor::accent));
  configure_->setVisible(shown_.configuredProfileID.has_value());
  columns_ = 0;
  placeGrid();
}

void ApplicationTargetPicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeGrid();
}

void ApplicationTargetPicker::placeGrid() {
  const int available = grid_->width() > 0 ? grid_->width() : width();
  const int columns = std::max(
      1, (available + points(PickerMetrics::gridSpacing)) /
             (points(PickerMetrics::minimumColumnWidth) + points(PickerMetrics::gridSpacing)));
  if (columns == columns_) {
    return;
  }
  columns_ = columns;
  auto* grid = static_cast<QGridLayout*>(grid_->layout());
  while (grid->count() > 0) {
    delete grid->takeAt(0);
  }
  std::vector<QWidget*> items(cards_.begin(), cards_.end());
  items.push_back(add_);
  for (std::size_t i = 0; i < items.size(); ++i) {
    grid->addWidget(items[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  }
  // Every column is laid out, also those the items do not reach.
  for (int column = 0; column < std::max(columns, grid->columnCount()); ++column) {
    grid->setColumnStretch(column, column < columns ? 1 : 0);
  }
}

}  // namespace kestrune
