#pragma once

// How a remembered remote is doing, as its device card shows it: the card status vocabulary,
// the readiness of a remote's buttons or voice from which the coordinator derives it, the pure
// combination the coordinator applies, and the settling policy that keeps the short-lived
// statuses "checking" and "confirming" from flickering on the card. Plain values and pure
// functions; the policy is a value mutated on the main queue by the card's status line.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

enum class RemoteDeviceCardStatus {
  connected,
  disconnected,
  checking,
  confirming,
  buttonsFailed,
  voiceFailed,
  deviceFailed,
  connecting,
  notFound,
  paused,
  cancelled,
};

// The colour of the status line, resolved by the view kit.
enum class RemoteDeviceCardStatusColor { green, red, orange, secondary };

// True for the three failed cases and notFound.
bool isFailure(RemoteDeviceCardStatus status);
RemoteDeviceCardStatusColor color(RemoteDeviceCardStatus status);
// "remote.card.status." followed by the raw value.
std::string localizationKey(RemoteDeviceCardStatus status);

// What the status line shows; verifying shows the connected text muted, with a muted dot.
struct RemoteDeviceCardStatusDisplay {
  RemoteDeviceCardStatus status = RemoteDeviceCardStatus::disconnected;
  bool isVerifying = false;
  friend bool operator==(const RemoteDeviceCardStatusDisplay&,
                         const RemoteDeviceCardStatusDisplay&) = default;
};

// Holds a checking or confirming status back for 0.8 s from the first of a run, showing what
// the card showed (when that was connected or a failure) or the muted connected line meanwhile.
struct RemoteCardStatusSettlingPolicy {
  static constexpr double kSettlingDelay = 0.8;

  struct Observation {
    RemoteDeviceCardStatusDisplay display;
    // Seconds after which the caller must observe again; absent once the display is settled.
    std::optional<double> refreshAfter;
    friend bool operator==(const Observation&, const Observation&) = default;
  };

  std::optional<RemoteDeviceCardStatusDisplay> display;
  // When the current run of checking / confirming statuses began.
  std::optional<lumaro::Date> transientStartedAt;

  Observation observe(RemoteDeviceCardStatus status, lumaro::Date now);

  friend bool operator==(const RemoteCardStatusSettlingPolicy&,
                         const RemoteCardStatusSettlingPolicy&) = default;
};

enum class RemoteFunctionReadiness { ready, checking, failed, unknown };

// The button readiness that an HID monitor's status message (its localisation key) stands for.
RemoteFunctionReadiness buttonsReadiness(std::optional<std::string_view> statusKey);

// What the coordinator knows of one remote when it titles its card.
struct RemoteCardStatusInputs {
  // Forced by the settings screenshot mode; returned unchanged.
  std::optional<RemoteDeviceCardStatus> screenshotStatus;
  bool isConnected = false;
  RemoteFunctionReadiness buttons = RemoteFunctionReadiness::unknown;
  RemoteFunctionReadiness voice = RemoteFunctionReadiness::unknown;
  // Whether recovery statuses are shown (the list of previously connected remotes).
  bool history = false;
  XiaomiRemoteModel model = XiaomiRemoteModel::unknown;
  std::optional<RemoteConnectionRecoveryStatus> recoveryStatus;
};

// The card status of a remote: the failures and checks of a connected remote, or for a remote
// that is not connected the recovery state of a bridge-driven remote in history mode.
RemoteDeviceCardStatus remoteCardStatus(const RemoteCardStatusInputs& inputs);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::RemoteDeviceCardStatus> {
  using S = kestrune::RemoteDeviceCardStatus;
  static constexpr std::array entries{
      std::pair{S::connected, std::string_view("connected")},
      std::pair{S::disconnected, std::string_view("disconnected")},
      std::pair{S::checking, std::string_view("checking")},
      std::pair{S::confirming, std::string_view("confirming")},
      std::pair{S::buttonsFailed, std::string_view("buttons_failed")},
      std::pair{S::voiceFailed, std::string_view("voice_failed")},
      std::pair{S::deviceFailed, std::string_view("device_failed")},
      std::pair{S::connecting, std::string_view("connecting")},
      std::pair{S::notFound, std::string_view("not_found")},
      std::pair{S::paused, std::string_view("paused")},
      std::pair{S::cancelled, std::string_view("cancelled")},
  };
};
