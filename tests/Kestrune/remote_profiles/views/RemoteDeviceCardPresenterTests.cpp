#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"

#include <gtest/gtest.h>

#include "Kestrune/theme/K4T4TTheme.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

TEST(RemoteDeviceCardPresenterTests, BatteryColourSymbolAndText) {
  struct Case {
    std::optional<int> level;
    SystemColor color;
    std::string_view symbol;
    std::string text;
  };
  const Case cases[] = {
      {std::nullopt, SystemColor::secondary, "battery.0percent", "\u2014"},
      {0, SystemColor::red, "battery.0percent", "0%"},
      {10, SystemColor::red, "battery.0percent", "10%"},
      {11, SystemColor::orange, "battery.25percent", "11%"},
      {25, SystemColor::orange, "battery.25percent", "25%"},
      {26, SystemColor::secondary, "battery.50percent", "26%"},
      {50, SystemColor::secondary, "battery.50percent", "50%"},
      {51, SystemColor::secondary, "battery.75percent", "51%"},
      {75, SystemColor::secondary, "battery.75percent", "75%"},
      {76, SystemColor::secondary, "battery.100percent", "76%"},
      {100, SystemColor::secondary, "battery.100percent", "100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level ? std::to_string(*c.level) : "absent");
    EXPECT_EQ(batteryColor(c.level), ColorSpec::system(c.color));
    EXPECT_EQ(batterySymbol(c.level), c.symbol);
    EXPECT_EQ(batteryText(c.level), c.text);
  }
}

TEST(RemoteDeviceCardPresenterTests, ChargingBadgeOnExternalPowerOrCharging) {
  EXPECT_TRUE(showsChargingBadge(RemotePowerState::externalPower));
  EXPECT_TRUE(showsChargingBadge(RemotePowerState::charging));
  EXPECT_FALSE(showsChargingBadge(RemotePowerState::onBattery));
  EXPECT_FALSE(showsChargingBadge(RemotePowerState::unknown));
  EXPECT_FALSE(showsChargingBadge(std::nullopt));
}

TEST(RemoteDeviceCardPresenterTests, SelectedCardBorderAndTintFollowTheStatus) {
  const auto pending = remoteDeviceCardLook(true, RemoteDeviceCardStatus::checking, false);
  EXPECT_EQ(pending.border, ColorSpec::dynamic(K4T4TTheme::accent, 0.45));
  EXPECT_EQ(pending.selectionTint, ColorSpec::dynamic(K4T4TTheme::accent, 0.035));
  EXPECT_DOUBLE_EQ(pending.borderWidth, 1.25);

  const auto connected = remoteDeviceCardLook(true, RemoteDeviceCardStatus::connected, true);
  EXPECT_EQ(connected.border, ColorSpec::dynamic(K4T4TTheme::accent, 0.75));
  EXPECT_EQ(connected.selectionTint, ColorSpec::dynamic(K4T4TTheme::accent, 0.065));
}

TEST(RemoteDeviceCardPresenterTests, HoverChangesSurfaceBorderAndShadow) {
  const auto idle = remoteDeviceCardLook(false, RemoteDeviceCardStatus::connected, false);
  EXPECT_EQ(idle.surface, ColorSpec::dynamic(K4T4TTheme::cardSurface));
  EXPECT_EQ(idle.border, ColorSpec::dynamic(K4T4TTheme::hairlineBorder));
  EXPECT_FALSE(idle.selectionTint.has_value());
  EXPECT_DOUBLE_EQ(idle.borderWidth, 1);
  EXPECT_DOUBLE_EQ(idle.shadowRadius, 3);

  const auto hovered = remoteDeviceCardLook(false, RemoteDeviceCardStatus::connected, true);
  EXPECT_EQ(hovered.surface, ColorSpec::dynamic(K4T4TTheme::cardSurfaceHover));
  EXPECT_EQ(hovered.border, ColorSpec::dynamic(K4T4TTheme::hoverBorder));
  EXPECT_DOUBLE_EQ(hovered.shadowRadius, 5);
  EXPECT_EQ(hovered.shadow, ColorSpec::dynamic(K4T4TTheme::cardShadow));
}

TEST(RemoteDeviceCardPresenterTests, StatusLineIndicatorColourAndText) {
  using S = RemoteDeviceCardStatus;
  const auto verifying = statusLinePresentation({S::checking, true});
  EXPECT_EQ(verifying,
            (StatusLinePresentation{StatusIndicator::dot, ColorSpec::system(SystemColor::secondary),
                                    "remote.card.status.connected"}));
  struct Case {
    S status;
    StatusIndicator indicator;
    SystemColor color;
  };
  const Case cases[] = {
      {S::connected, StatusIndicator::dot, SystemColor::green},
      {S::disconnected, StatusIndicator::dot, SystemColor::secondary},
      {S::checking, StatusIndicator::spinner, SystemColor::orange},
      {S::confirming, StatusIndicator::spinner, SystemColor::orange},
      {S::connecting, StatusIndicator::spinner, SystemColor::orange},
      {S::buttonsFailed, StatusIndicator::dot, SystemColor::red},
      {S::notFound, StatusIndicator::dot, SystemColor::red},
      {S::paused, StatusIndicator::dot, SystemColor::secondary},
      {S::cancelled, StatusIndicator::dot, SystemColor::secondary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.status)));
    const auto line = statusLinePresentation({c.status, false});
    EXPECT_EQ(line.indicator, c.indicator);
    EXPECT_EQ(line.color, ColorSpec::system(c.color));
    EXPECT_EQ(line.textKey, "remote.card.status." + std::string(lumaro::toRaw(c.status)));
  }
}

TEST(RemoteDeviceCardPresenterTests, ToolTipAndAccessibilityLabel) {
  EXPECT_EQ(remoteDeviceCardToolTip("Xiaomi RC003", "Living room"),
            "Xiaomi RC003 \u00B7 Living room");
  EXPECT_EQ(remoteDeviceCardAccessibilityLabel("Xiaomi RC003", "Living room", "Connected"),
            "Xiaomi RC003, Living room, Connected");
}

}  // namespace
}  // namespace kestrune
