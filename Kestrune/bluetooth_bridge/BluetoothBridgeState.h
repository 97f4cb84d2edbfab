#pragma once

// The vocabulary of a Xiaomi Bluetooth bridge: the state it publishes, the phase of its
// connection cycle, why the remote ended a stream, its bookkeeping of system sleep, and its
// reconnect policy with the cool-down of the cached target. Plain values and pure functions;
// any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Kestrune/localization/LocalizedMessage.h"

namespace kestrune {

// What a bridge publishes; equal when the case and its payload are.
struct BluetoothBridgeState {
  // Bluetooth cannot be used: off, resetting, unsupported, not allowed or not yet known.
  struct BluetoothUnavailable {
    LocalizedMessage message;
    friend bool operator==(const BluetoothUnavailable&, const BluetoothUnavailable&) = default;
  };
  // The remote's link is ready for voice; the name is the remote's.
  struct Ready {
    std::string name;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Failed {
    LocalizedMessage message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Stopped {
    friend bool operator==(const Stopped&, const Stopped&) = default;
  };
  struct Scanning {
    friend bool operator==(const Scanning&, const Scanning&) = default;
  };
  struct Connecting {
    friend bool operator==(const Connecting&, const Connecting&) = default;
  };
  // Connected; services, notifications and capabilities are being set up.
  struct Discovering {
    friend bool operator==(const Discovering&, const Discovering&) = default;
  };
  struct Reconnecting {
    friend bool operator==(const Reconnecting&, const Reconnecting&) = default;
  };

  using Value = std::variant<BluetoothUnavailable, Ready, Failed, Stopped, Scanning, Connecting,
                             Discovering, Reconnecting>;

  BluetoothBridgeState() = default;
  template <class Case>
  requires std::is_constructible_v<Value, Case> BluetoothBridgeState(Case state)
      : value(std::move(state)) {}

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }

  // The status text to show: the payload of bluetoothUnavailable and failed; for the others a
  // fixed key without arguments (ready's name is not one).
  LocalizedMessage message() const;

  Value value = Stopped{};

  friend bool operator==(const BluetoothBridgeState&, const BluetoothBridgeState&) = default;
};

// "stopped", "ready MI RC", "failed connection.history.status.paused", ... (for tests and
// diagnostics; message arguments follow the key, separated by spaces).
std::string describe(const BluetoothBridgeState& state);

// Why the remote ended the last stream.
enum class BluetoothVoiceStopReason { remoteRelease, remoteTimeout };

// The phase of a bridge's connection cycle. Every phase but stopped belongs to the cycle whose
// generation it carries.
struct BluetoothLifecyclePhase {
  enum class Kind {
    scanning,
    connecting,
    discovering,
    awaitingCapabilities,
    ready,
    disconnecting,
    waitingReconnect,
    waitingBluetoothPower,
    stopped,
  };

  Kind kind = Kind::stopped;
  std::uint64_t generation = 0;  // 0 while stopped

  static constexpr BluetoothLifecyclePhase stopped() { return {}; }
  static constexpr BluetoothLifecyclePhase of(Kind kind, std::uint64_t generation) {
    return kind == Kind::stopped ? stopped() : BluetoothLifecyclePhase{kind, generation};
  }

  // This phase of that cycle.
  constexpr bool is(Kind other, std::uint64_t cycle) const {
    return kind == other && kind != Kind::stopped && generation == cycle;
  }
  // Some phase of that cycle.
  constexpr bool belongsTo(std::uint64_t cycle) const {
    return kind != Kind::stopped && generation == cycle;
  }

  friend bool operator==(const BluetoothLifecyclePhase&, const BluetoothLifecyclePhase&) = default;
};

// The phase as log lines print it after "lifecycle=" or "phase=": the case name with the
// generation in parentheses ("ready(12)", "awaitingCapabilities(3)"), plain "stopped".
std::string describe(const BluetoothLifecyclePhase& phase);

// System sleep as the bridge keeps it: the coordinator reported a suspension, and work it
// deferred must be redone on resume.
struct BluetoothSystemSuspensionState {
  bool isSuspended = false;
  bool connectionCycleNeeded = false;

  friend bool operator==(const BluetoothSystemSuspensionState&,
                         const BluetoothSystemSuspensionState&) = default;
};

// A change of the central's state, as the bridge's recovery handles it.
enum class BluetoothCentralRecoveryEvent {
  poweredOn,
  poweredOff,
  resetting,
  unauthorized,
  unsupported
};

// Failed attempts since the last success, and the cool-down of the target's cached
// peripheral: after an attempt through it fails, the bridge stops asking the central for the
// peripheral by its saved identifier, except for one probe every 60 s. The retry delays
// themselves come from the remote's connection recovery.
struct BluetoothReconnectPolicy {
  static constexpr lumaro::Duration kCachedTargetCooldown = std::chrono::seconds(60);

  int consecutiveFailureCount = 0;
  bool allowsCachedTargetRetrieval = true;
  std::optional<lumaro::MonotonicTime> nextCachedTargetProbeAt;

  // What the target lookup may do now.
  enum class CachedTargetLookup {
    allowed,
    // Cooling down, but a probe is due: it may look once; the next probe is 60 s on.
    probe,
    coolingDown,
  };

  // Counts a failed attempt; one that went through the cached target (bypassCachedTarget)
  // starts the cool-down at `uptime`.
  void recordFailure(bool bypassCachedTarget, lumaro::MonotonicTime uptime);
  // Decides the target lookup at `uptime`; a probe moves the next probe time on.
  CachedTargetLookup lookUpCachedTarget(lumaro::MonotonicTime uptime);

  friend bool operator==(const BluetoothReconnectPolicy&,
                         const BluetoothReconnectPolicy&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::BluetoothVoiceStopReason> {
  using R = kestrune::BluetoothVoiceStopReason;
  static constexpr std::array entries{
      std::pair{R::remoteRelease, std::string_view("remote_release")},
      std::pair{R::remoteTimeout, std::string_view("remote_timeout")},
  };
};

// The names of phases in log fields ("state=", "lifecycle=" of a superseded scan) and in the
// skip reason "lifecycle_<name>".
template <>
struct lumaro::EnumTable<kestrune::BluetoothLifecyclePhase::Kind> {
  using K = kestrune::BluetoothLifecyclePhase::Kind;
  static constexpr std::array entries{
      std::pair{K::scanning, std::string_view("scanning")},
      std::pair{K::connecting, std::string_view("connecting")},
      std::pair{K::discovering, std::string_view("discovering")},
      std::pair{K::awaitingCapabilities, std::string_view("awaiting_capabilities")},
      std::pair{K::ready, std::string_view("ready")},
      std::pair{K::disconnecting, std::string_view("disconnecting")},
      std::pair{K::waitingReconnect, std::string_view("waiting_reconnect")},
      std::pair{K::waitingBluetoothPower, std::string_view("waiting_bluetooth_power")},
      std::pair{K::stopped, std::string_view("stopped")},
  };
};
