#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"

namespace kestrune {

namespace {

using S = BluetoothBridgeState;

// By the index of the case in BluetoothBridgeState::Value.
constexpr std::array<std::string_view, std::variant_size_v<S::Value>> kStateNames = {
    "bluetoothUnavailable", "ready",       "failed",      "stopped", "scanning",
    "connecting",           "discovering", "reconnecting"};
// The fixed message of each case without a message of its own.
constexpr std::array<std::string_view, std::variant_size_v<S::Value>> kStateKeys = {
    "",
    "connection.status.connected_to_device",
    "",
    "common.status.stopped",
    "connection.status.searching",
    "connection.status.connecting",
    "connection.status.initializing_voice",
    "connection.status.reconnecting"};

const LocalizedMessage* carriedMessage(const S& state) {
  if (const auto* unavailable = std::get_if<S::BluetoothUnavailable>(&state.value)) {
    return &unavailable->message;
  }
  if (const auto* failed = std::get_if<S::Failed>(&state.value)) {
    return &failed->message;
  }
  return nullptr;
}

// The case names of the phases, as printed with their generation.
constexpr std::string_view caseName(BluetoothLifecyclePhase::Kind kind) {
  using K = BluetoothLifecyclePhase::Kind;
  switch (kind) {
    case K::scanning:
      return "scanning";
    case K::connecting:
      return "connecting";
    case K::discovering:
      return "discovering";
    case K::awaitingCapabilities:
      return "awaitingCapabilities";
    case K::ready:
      return "ready";
    case K::disconnecting:
      return "disconnecting";
    case K::waitingReconnect:
      return "waitingReconnect";
    case K::waitingBluetoothPower:
      return "waitingBluetoothPower";
    case K::stopped:
      break;
  }
  return "stopped";
}

}  // namespace

LocalizedMessage BluetoothBridgeState::message() const {
  if (const LocalizedMessage* carried = carriedMessage(*this)) {
    return *carried;
  }
  return {std::string(kStateKeys[value.index()]), {}};
}

std::string describe(const BluetoothBridgeState& state) {
  std::string text(kStateNames[state.value.index()]);
  if (const auto* ready = std::get_if<S::Ready>(&state.value)) {
    text += " " + ready->name;
  } else if (const LocalizedMessage* message = carriedMessage(state)) {
    text += " " + message->key;
    for (const auto& argument : message->arguments) {
      text += " " + argument;
    }
  }
  return text;
}

std::string describe(const BluetoothLifecyclePhase& phase) {
  if (phase.kind == BluetoothLifecyclePhase::Kind::stopped) {
    return "stopped";
  }
  return std::string(caseName(phase.kind)) + "(" + std::to_string(phase.generation) + ")";
}

void BluetoothReconnectPolicy::recordFailure(bool bypassCachedTarget,
                                             lumaro::MonotonicTime uptime) {
  ++consecutiveFailureCount;
  if (bypassCachedTarget) {
    allowsCachedTargetRetrieval = false;
    nextCachedTargetProbeAt = uptime + kCachedTargetCooldown;
  }
}

BluetoothReconnectPolicy::CachedTargetLookup BluetoothReconnectPolicy::lookUpCachedTarget(
    lumaro::MonotonicTime uptime) {
  if (allowsCachedTargetRetrieval) {
    return CachedTargetLookup::allowed;
  }
  if (!nextCachedTargetProbeAt || uptime < *nextCachedTargetProbeAt) {
    return CachedTargetLookup::coolingDown;
  }
  nextCachedTargetProbeAt = uptime + kCachedTargetCooldown;
  return CachedTargetLookup::probe;
}

}  // namespace kestrune
