#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Kestrune/remote_profiles/views/RemoteDeviceCardBatteryLabel.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCardStatusReadout.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr double kRowHeight = 16;
constexpr double kSystemNameHeight = 14;

SurfaceStyle cardSurfaceStyle(const RemoteDeviceCardLook& look) {
  SurfaceStyle style;
  style.cornerRadius = 11;
  style.fills = {look.surface};
  if (look.selectionTint) {
    style.fills.push_back(*look.selectionTint);
  }
  style.border = look.border;
  style.borderWidth = look.borderWidth;
  style.shadowColor = look.shadow;
  style.shadowRadius = look.shadowRadius;
  style.shadowOffset = {0, 1};
  return style;
}

}  // namespace

RemoteDeviceCard::RemoteDeviceCard(Services services, RemoteDeviceCardInputs inputs,
                                   QWidget* parent)
    : Surface(parent),
      services_(services),
      inputs_(std::move(inputs)),
      nameButton_(new Button(ButtonStyle::plain, this)),
      modelName_(new Text("", {13, FontWeight::semibold}, nameButton_)),
      checkmark_(new SymbolImage(kSelectedCardSymbol, {11, FontWeight::semibold},
                                 ColorSpec::dynamic(K4T4TTheme::accent), nameButton_)),
      enableButton_(new Button(ButtonStyle::borderless, this)),
      systemName_(new Text("", {12}, this)),
      readout_(new RemoteDeviceCardStatusReadout(
          services.queue, services.texts,
          {inputs_.status, inputs_.statusDisplayOverride, inputs_.settlesTransientStatus},
          [this] { select(); }, this)),
      battery_(new RemoteDeviceCardBatteryLabel(this)),
      connectionButton_(new Button(ButtonStyle::bordered, this)) {
  setFixedFrame(this, kWidth, kHeight);
  setFont(systemFont(12));
  setOnTap([this] { select(); });
  setAccessibilityHidden(this, true);

  nameButton_->setObjectName("nameButton");
  modelName_->setObjectName("modelName");
  checkmark_->setObjectName("selectedCheckmark");
  compatibilityFocusEffectDisabled(nameButton_);
  nameButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  nameButton_->setFixedHeight(points(kRowHeight));
  nameButton_->setAction([this] { select(); });
  modelName_->setFixedHeight(points(kRowHeight));
  modelName_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  checkmark_->setFixedSize(symbolSize(kSelectedCardSymbol, 11).toSize() + QSize(1, 1));
  setAccessibilityHidden(checkmark_, true);
  Stack::horizontal(nameButton_, 5, Qt::AlignVCenter).add(modelName_).add(checkmark_).spacer();

  enableButton_->setObjectName("enableButton");
  enableButton_->setTint(ColorSpec::system(SystemColor::accent));
  enableButton_->setAction([this] { enableRequested().emit(); });

  systemName_->setObjectName("systemName");
  systemName_->setColor(ColorSpec::system(SystemColor::secondary));
  systemName_->setFixedHeight(points(kSystemNameHeight));
  systemName_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  systemName_->setOnTap([this] { select(); });

  readout_->setObjectName("statusReadout");
  readout_->setFixedHeight(points(kRowHeight));
  battery_->setObjectName("battery");

  connectionButton_->setObjectName("connectionButton");
  connectionButton_->setControlSize(ControlSize::small);
  compatibilityButtonStyle(connectionButton_, CompatibilityButtonStyle::standard,
                           services_.visualPolicy);
  connectionButton_->setAction([this] { connectionRequested().emit(inputs_.status); });

  auto content = Stack::vertical(this, 4, Qt::AlignLeft, Insets::symmetric(11, 8));
  content.layout()->addStretch(1);
  auto title = Stack::horizontal(nullptr, 6, Qt::AlignVCenter);
  title.add(nameButton_, 1).add(enableButton_);
  content.add(title);
  content.layout()->addWidget(systemName_);
  auto status = Stack::horizontal(nullptr, 6, Qt::AlignVCenter);
  status.add(readout_).add(battery_).spacer().add(connectionButton_);
  content.add(status);
  content.layout()->addStretch(1);
  refresh();
}

RemoteDeviceCard::~RemoteDeviceCard() = default;

void RemoteDeviceCard::setInputs(RemoteDeviceCardInputs inputs) {
  inputs_ = std::move(inputs);
  readout_->setInputs(
      {inputs_.status, inputs_.statusDisplayOverride, inputs_.settlesTransientStatus},
      [this] { select(); });
  refresh();
}

void RemoteDeviceCard::select() {
  selectRequested().emit();
}

void RemoteDeviceCard::refresh() {
  setSurfaceStyle(cardSurfaceStyle(remoteDeviceCardLook(inputs_.selected, inputs_.status, false)));
  setHoverStyle(cardSurfaceStyle(remoteDeviceCardLook(inputs_.selected, inputs_.status, true)));

  modelName_->setText(inputs_.modelName);
  checkmark_->setVisible(inputs_.selected);
  setPlainToolTip(nameButton_, remoteDeviceCardToolTip(inputs_.modelName, inputs_.systemName));
  setAccessibilityLabel(nameButton_,
                        remoteDeviceCardAccessibilityLabel(inputs_.modelName, inputs_.systemName,
                                                           inputs_.statusDetail));
  setAccessibilitySelected(nameButton_, inputs_.selected);

  enableButton_->setVisible(inputs_.enableTitle.has_value());
  enableButton_->setTitle(inputs_.enableTitle.value_or(""));
  enableButton_->setEnabled(!inputs_.actionsDisabled);

  systemName_->setText(inputs_.systemName);

  battery_->setVisible(inputs_.showsBattery);
  battery_->set(batterySymbol(inputs_.batteryLevel), batteryColor(inputs_.batteryLevel),
                showsChargingBadge(inputs_.powerState), batteryText(inputs_.batteryLevel),
                [this] { select(); });

  connectionButton_->setVisible(inputs_.connectionTitle.has_value());
  connectionButton_->setTitle(inputs_.connectionTitle.value_or(""));
  connectionButton_->setEnabled(!inputs_.connectionDisabled);
  update();
}

}  // namespace kestrune
