#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Kestrune/app/K4T4TTheme.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCardStatusReadout.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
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

// The battery: its symbol in a 20-point frame with the charging badge at its bottom-trailing
// corner (moved 3 points right and down), then the level text. Clicks on either call back.
class RemoteDeviceCard::BatteryLabel final : public QWidget {
 public:
  static constexpr double kSymbolFrame = 20;
  static constexpr double kSpacing = 4;
  static constexpr double kBadgeOffset = 3;

  explicit BatteryLabel(QWidget* parent) : QWidget(parent) {
    setFont(systemFont(12));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  void set(std::string_view symbol, ColorSpec color, bool badge, std::string_view text,
           std::function<void()> onTap) {
    symbol_ = std::string(symbol);
    color_ = color;
    badge_ = badge;
    text_ = toQString(text);
    onTap_ = std::move(onTap);
    updateGeometry();
    update();
  }

  const std::string& symbol() const { return symbol_; }
  bool showsBadge() const { return badge_; }
  const ColorSpec& color() const { return color_; }
  QString text() const { return text_; }
  QRectF symbolRect() const {
    const QSizeF size = symbolSize(symbol_, 13);
    return {kSymbolFrame - size.width(), (height() - size.height()) / 2, size.width(),
            size.height()};
  }
  QRectF textRect() const {
    return {kSymbolFrame + kSpacing, 0, QFontMetricsF(font()).horizontalAdvance(text_),
            static_cast<double>(height())};
  }

  QSize sizeHint() const override {
    const double width = kSymbolFrame + kSpacing + QFontMetricsF(font()).horizontalAdvance(text_);
    return {static_cast<int>(std::ceil(width)), points(kRowHeight)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = resolveColor(this, color_);
    const QRectF symbolBox = symbolRect();
    drawSymbol(painter, symbolBox, symbol_, 13, FontWeight::medium, color);
    if (badge_) {
      const QSizeF bolt = symbolSize(kChargingBadgeSymbol, 7);
      const QSizeF padded(bolt.width() + 4, bolt.height() + 4);
      const QPointF corner(kSymbolFrame + kBadgeOffset, symbolBox.bottom() + kBadgeOffset);
      QRectF frame(corner - QPointF(padded.width(), padded.height()), padded);
      // Kept inside the label so that nothing of it is cut.
      frame.moveBottom(std::min(frame.bottom(), static_cast<double>(height())));
      const double diameter = std::min(padded.width(), padded.height());
      painter.setPen(Qt::NoPen);
      painter.setBrush(resolveColor(this, ColorSpec::system(SystemColor::windowBackground)));
      painter.drawEllipse(frame.center(), diameter / 2, diameter / 2);
      drawSymbol(painter,
                 QRectF(frame.center() - QPointF(bolt.width() / 2, bolt.height() / 2), bolt),
                 kChargingBadgeSymbol, 7, FontWeight::bold,
                 resolveColor(this, ColorSpec::system(SystemColor::green)));
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

  void mousePressEvent(QMouseEvent* event) override { event->setAccepted(hits(event->position())); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (hits(event->position()) && onTap_) {
      auto onTap = onTap_;
      onTap();
    }
  }

 private:
  bool hits(QPointF point) const {
    return symbolRect().contains(point) || textRect().contains(point);
  }

  std::string symbol_;
  ColorSpec color_;
  bool badge_ = false;
  QString text_;
  std::function<void()> onTap_;
};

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
      battery_(new BatteryLabel(this)),
      connectionButton_(new Button(ButtonStyle::bordered, this)) {
  setFixedFrame(this, kWidth, kHeight);
  setFont(systemFont(12));
  setOnTap([this] { select(); });
  setAccessibilityHidden(this, true);

  nameButton_->setObjectName("nameButton");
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
  enableButton_->setAction([this] {
    if (inputs_.onEnable) {
      auto onEnable = inputs_.onEnable;
      onEnable();
    }
  });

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
  connectionButton_->setAction([this] {
    if (inputs_.onConnect) {
      auto onConnect = inputs_.onConnect;
      onConnect();
    }
  });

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
  if (inputs_.onSelect) {
    auto onSelect = inputs_.onSelect;
    onSelect();
  }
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
