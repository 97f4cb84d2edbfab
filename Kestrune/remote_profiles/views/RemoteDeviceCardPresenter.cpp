#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"

#include "Kestrune/theme/K4T4TTheme.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

ColorSpec statusColor(RemoteDeviceCardStatus status) {
  switch (color(status)) {
    case RemoteDeviceCardStatusColor::green:
      return ColorSpec::system(SystemColor::green);
    case RemoteDeviceCardStatusColor::red:
      return ColorSpec::system(SystemColor::red);
    case RemoteDeviceCardStatusColor::orange:
      return ColorSpec::system(SystemColor::orange);
    case RemoteDeviceCardStatusColor::secondary:
      return ColorSpec::system(SystemColor::secondary);
  }
  return ColorSpec::system(SystemColor::secondary);
}

StatusLinePresentation statusLinePresentation(const RemoteDeviceCardStatusDisplay& display) {
  if (display.isVerifying) {
    return {StatusIndicator::dot, ColorSpec::system(SystemColor::secondary),
            localizationKey(RemoteDeviceCardStatus::connected)};
  }
  const bool waiting = display.status == RemoteDeviceCardStatus::checking ||
                       display.status == RemoteDeviceCardStatus::confirming ||
                       display.status == RemoteDeviceCardStatus::connecting;
  return {waiting ? StatusIndicator::spinner : StatusIndicator::dot, statusColor(display.status),
          localizationKey(display.status)};
}

ColorSpec batteryColor(std::optional<int> level) {
  if (!level || *level > 25) {
    return ColorSpec::system(SystemColor::secondary);
  }
  return ColorSpec::system(*level <= 10 ? SystemColor::red : SystemColor::orange);
}

std::string_view batterySymbol(std::optional<int> level) {
  if (!level || *level <= 10) {
    return "battery.0percent";
  }
  if (*level <= 25) {
    return "battery.25percent";
  }
  if (*level <= 50) {
    return "battery.50percent";
  }
  if (*level <= 75) {
    return "battery.75percent";
  }
  return "battery.100percent";
}

std::string batteryText(std::optional<int> level) {
  return level ? std::to_string(*level) + "%" : std::string("\u2014");
}

bool showsChargingBadge(std::optional<RemotePowerState> state) {
  return state == RemotePowerState::externalPower || state == RemotePowerState::charging;
}

RemoteDeviceCardLook remoteDeviceCardLook(bool selected, RemoteDeviceCardStatus status,
                                          bool hovered) {
  const bool connected = status == RemoteDeviceCardStatus::connected;
  RemoteDeviceCardLook look;
  look.surface =
      ColorSpec::dynamic(hovered ? K4T4TTheme::cardSurfaceHover : K4T4TTheme::cardSurface);
  if (selected) {
    look.selectionTint = ColorSpec::dynamic(K4T4TTheme::accent, connected ? 0.065 : 0.035);
    look.border = ColorSpec::dynamic(K4T4TTheme::accent, connected ? 0.75 : 0.45);
    look.borderWidth = 1.25;
  } else {
    look.border =
        ColorSpec::dynamic(hovered ? K4T4TTheme::hoverBorder : K4T4TTheme::hairlineBorder);
    look.borderWidth = 1;
  }
  look.shadow = ColorSpec::dynamic(K4T4TTheme::cardShadow);
  look.shadowRadius = hovered ? 5 : 3;
  return look;
}

std::string remoteDeviceCardToolTip(std::string_view modelName, std::string_view systemName) {
  std::string tip;
  tip.append(modelName).append(" \u00B7 ").append(systemName);
  return tip;
}

std::string remoteDeviceCardAccessibilityLabel(std::string_view modelName,
                                               std::string_view systemName,
                                               std::string_view statusDetail) {
  std::string label;
  label.append(modelName).append(", ").append(systemName).append(", ").append(statusDetail);
  return label;
}

}  // namespace kestrune
