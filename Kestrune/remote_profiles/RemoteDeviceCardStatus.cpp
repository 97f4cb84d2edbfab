#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"

namespace kestrune {

using CardStatus = RemoteDeviceCardStatus;
using Readiness = RemoteFunctionReadiness;

bool isFailure(RemoteDeviceCardStatus status) {
  switch (status) {
    case CardStatus::buttonsFailed:
    case CardStatus::voiceFailed:
    case CardStatus::deviceFailed:
    case CardStatus::notFound:
      return true;
    default:
      return false;
  }
}

RemoteDeviceCardStatusColor color(RemoteDeviceCardStatus status) {
  if (status == CardStatus::connected) {
    return RemoteDeviceCardStatusColor::green;
  }
  if (isFailure(status)) {
    return RemoteDeviceCardStatusColor::red;
  }
  if (status == CardStatus::checking || status == CardStatus::confirming ||
      status == CardStatus::connecting) {
    return RemoteDeviceCardStatusColor::orange;
  }
  return RemoteDeviceCardStatusColor::secondary;
}

std::string localizationKey(RemoteDeviceCardStatus status) {
  return "remote.card.status." + std::string(lumaro::toRaw(status));
}

RemoteCardStatusSettlingPolicy::Observation RemoteCardStatusSettlingPolicy::observe(
    RemoteDeviceCardStatus status, lumaro::Date now) {
  if (status != CardStatus::checking && status != CardStatus::confirming) {
    transientStartedAt.reset();
    display = RemoteDeviceCardStatusDisplay{status, false};
    return {*display, std::nullopt};
  }
  if (!transientStartedAt) {
    transientStartedAt = now;
  }
  const lumaro::Date threshold = transientStartedAt->addingSeconds(kSettlingDelay);
  if (now < threshold) {
    const double remaining = threshold.secondsSince(now);
    const RemoteDeviceCardStatusDisplay verifying{CardStatus::connected, true};
    if (display && !display->isVerifying &&
        (display->status == CardStatus::connected || isFailure(display->status))) {
      // A card that showed connected or failed keeps showing it while the check runs.
      return {{display->status, false}, remaining};
    }
    display = verifying;
    return {verifying, remaining};
  }
  // The run stays open: a later checking or confirming status of it is shown at once.
  display = RemoteDeviceCardStatusDisplay{status, false};
  return {*display, std::nullopt};
}

RemoteFunctionReadiness buttonsReadiness(std::optional<std::string_view> statusKey) {
  if (!statusKey) {
    return Readiness::unknown;
  }
  const std::string_view key = *statusKey;
  if (key.starts_with("button_mapping.error.") || key.starts_with("button_mapping.permission.")) {
    return Readiness::failed;
  }
  if (key == "button_mapping.status.connected" ||
      key == "button_mapping.status.connected_fallback" ||
      key == "button_mapping.status.system_managed") {
    return Readiness::ready;
  }
  if (key == "button_mapping.status.connected_system_actions_may_remain") {
    return Readiness::failed;
  }
  return Readiness::checking;
}

RemoteDeviceCardStatus remoteCardStatus(const RemoteCardStatusInputs& inputs) {
  if (inputs.screenshotStatus) {
    return *inputs.screenshotStatus;
  }
  if (inputs.isConnected) {
    const bool buttonsFailed = inputs.buttons == Readiness::failed;
    const bool voiceFailed = inputs.voice == Readiness::failed;
    if (buttonsFailed && voiceFailed) {
      return CardStatus::deviceFailed;
    }
    if (buttonsFailed) {
      return CardStatus::buttonsFailed;
    }
    if (voiceFailed) {
      return CardStatus::voiceFailed;
    }
    if (inputs.buttons == Readiness::checking || inputs.voice == Readiness::checking) {
      return CardStatus::checking;
    }
    if (inputs.buttons == Readiness::unknown || inputs.voice == Readiness::unknown) {
      return CardStatus::confirming;
    }
    return CardStatus::connected;
  }
  // Recovery statuses belong to remotes that the Xiaomi Bluetooth bridge drives.
  if (!inputs.history || usesPrivateAdapter(inputs.model) || !inputs.recoveryStatus) {
    return CardStatus::disconnected;
  }
  switch (*inputs.recoveryStatus) {
    case RemoteConnectionRecoveryStatus::recovering:
      return CardStatus::connecting;
    case RemoteConnectionRecoveryStatus::paused:
      return CardStatus::paused;
    case RemoteConnectionRecoveryStatus::cancelled:
      return CardStatus::cancelled;
    case RemoteConnectionRecoveryStatus::notFound:
      return CardStatus::notFound;
    case RemoteConnectionRecoveryStatus::waiting:
    case RemoteConnectionRecoveryStatus::ready:
      return CardStatus::disconnected;
  }
  return CardStatus::disconnected;
}

}  // namespace kestrune
