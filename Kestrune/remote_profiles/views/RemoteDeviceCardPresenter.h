#pragma once

// The device card's inputs and its decisions, without Qt: the status line's indicator, colours
// and text, the battery's colour, symbol and text, the charging badge, and the card's surface,
// tint, border and shadow by selection, status and hover; and the requests a card tells. Plain
// values and pure functions; main queue.

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "ViewKit/Color.h"

namespace kestrune {

// Everything the connection page hands one card; the card reads nothing else.
struct RemoteDeviceCardInputs {
  std::string modelName;   // shown verbatim
  std::string systemName;  // shown verbatim
  RemoteDeviceCardStatus status = RemoteDeviceCardStatus::disconnected;
  std::string statusDetail;  // already localised; only in the accessibility label
  std::optional<RemoteDeviceCardStatusDisplay> statusDisplayOverride;
  bool settlesTransientStatus = false;
  bool selected = false;
  std::optional<int> batteryLevel;  // percent
  std::optional<RemotePowerState> powerState;
  bool showsBattery = false;
  std::optional<std::string> enableTitle;      // shown verbatim; absent: no button
  std::optional<std::string> connectionTitle;  // shown verbatim; absent: no button
  bool actionsDisabled = false;
  bool connectionDisabled = false;
};

// What a card tells its owner of the user's clicks; on the main queue.
class RemoteDeviceCardRequests {
 public:
  // The card, its name, its system name or its status line: select the card's remote.
  lumaro::Signal<>& selectRequested() { return selectRequested_; }
  // The enable button.
  lumaro::Signal<>& enableRequested() { return enableRequested_; }
  // The connection button, with the status the card showed when it was pressed.
  lumaro::Signal<RemoteDeviceCardStatus>& connectionRequested() { return connectionRequested_; }

 private:
  lumaro::Signal<> selectRequested_;
  lumaro::Signal<> enableRequested_;
  lumaro::Signal<RemoteDeviceCardStatus> connectionRequested_;
};

lumaro::viewkit::ColorSpec statusColor(RemoteDeviceCardStatus status);

// The status line: a muted dot while verifying, the spinner for the three waiting statuses,
// else a dot in the status colour; the text of the shown status.
enum class StatusIndicator { dot, spinner };
struct StatusLinePresentation {
  StatusIndicator indicator = StatusIndicator::dot;
  lumaro::viewkit::ColorSpec color;  // the dot's and the text's
  std::string textKey;               // "remote.card.status.<raw value>"
  friend bool operator==(const StatusLinePresentation&, const StatusLinePresentation&) = default;
};
StatusLinePresentation statusLinePresentation(const RemoteDeviceCardStatusDisplay& display);

// Red for 10 % or less, orange for 11 … 25 %, else (and without a level) secondary.
lumaro::viewkit::ColorSpec batteryColor(std::optional<int> level);
// "battery.0percent" … "battery.100percent".
std::string_view batterySymbol(std::optional<int> level);
// "85%", or an em dash without a level.
std::string batteryText(std::optional<int> level);
// The bolt badge on the battery: on external power or charging.
bool showsChargingBadge(std::optional<RemotePowerState> state);

struct RemoteDeviceCardLook {
  lumaro::viewkit::ColorSpec surface;
  std::optional<lumaro::viewkit::ColorSpec> selectionTint;
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 1;
  lumaro::viewkit::ColorSpec shadow;
  double shadowRadius = 3;
  friend bool operator==(const RemoteDeviceCardLook&, const RemoteDeviceCardLook&) = default;
};
RemoteDeviceCardLook remoteDeviceCardLook(bool selected, RemoteDeviceCardStatus status,
                                          bool hovered);

// "<model> · <system>".
std::string remoteDeviceCardToolTip(std::string_view modelName, std::string_view systemName);
// "<model>, <system>, <status detail>".
std::string remoteDeviceCardAccessibilityLabel(std::string_view modelName,
                                               std::string_view systemName,
                                               std::string_view statusDetail);

// Symbols the card names.
inline constexpr std::string_view kSelectedCardSymbol = "checkmark.circle.fill";
inline constexpr std::string_view kChargingBadgeSymbol = "bolt.fill";

}  // namespace kestrune
