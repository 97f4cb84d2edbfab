#pragma once

// What the Siri Remote feature reports, in the application's own terms: the remote's controls
// and their phases, its connection, control events, power snapshots and the kinds of touch
// feedback. Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace kestrune {

enum class SiriRemoteControl {
  up,
  down,
  left,
  right,
  select,
  back,
  tv,
  siri,
  playPause,
  volumeUp,
  volumeDown,
  mute,
  power,
};

enum class SiriRemoteControlPhase { began, ended, cancelled };

struct SiriRemoteConnection {
  SiriRemoteDeviceIdentity device;
  XiaomiRemoteModel model = XiaomiRemoteModel::appleSiriRemoteA2854;
  std::string fingerprint;   // the fingerprint the adapter keeps for this identity
  bool isConnected = false;  // a connection, or else a disconnection

  friend bool operator==(const SiriRemoteConnection&, const SiriRemoteConnection&) = default;
};

struct SiriRemoteControlEvent {
  SiriRemoteDeviceIdentity device;
  SiriRemoteControl control = SiriRemoteControl::select;
  SiriRemoteControlPhase phase = SiriRemoteControlPhase::began;
  std::uint64_t sequence = 0;
  std::optional<std::string> cancellationReason;  // free text

  friend bool operator==(const SiriRemoteControlEvent&, const SiriRemoteControlEvent&) = default;
};

struct SiriRemotePowerSnapshot {
  enum class Availability { available, unavailable, stale };

  SiriRemoteDeviceIdentity device;
  XiaomiRemoteModel model = XiaomiRemoteModel::appleSiriRemoteA2854;
  std::optional<std::int64_t> level;  // battery level when known
  RemotePowerState powerState = RemotePowerState::unknown;
  lumaro::MonotonicTime observedAtUptime;
  Availability availability = Availability::unavailable;
  std::string source;  // where the value came from

  friend bool operator==(const SiriRemotePowerSnapshot&, const SiriRemotePowerSnapshot&) = default;
};

struct SiriRemotePointerMoved {
  double deltaX = 0;
  double deltaY = 0;
  double speed = 0;
  friend bool operator==(const SiriRemotePointerMoved&, const SiriRemotePointerMoved&) = default;
};

struct SiriRemoteScrolled {
  double pixels = 0;
  double speed = 0;
  friend bool operator==(const SiriRemoteScrolled&, const SiriRemoteScrolled&) = default;
};

struct SiriRemoteClicked {
  friend bool operator==(const SiriRemoteClicked&, const SiriRemoteClicked&) = default;
};

using SiriRemoteTouchFeedbackKind =
    std::variant<SiriRemotePointerMoved, SiriRemoteScrolled, SiriRemoteClicked>;

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::SiriRemoteControl> {
  using C = kestrune::SiriRemoteControl;
  static constexpr std::array entries{std::pair{C::up, std::string_view("up")},
                                      std::pair{C::down, std::string_view("down")},
                                      std::pair{C::left, std::string_view("left")},
                                      std::pair{C::right, std::string_view("right")},
                                      std::pair{C::select, std::string_view("select")},
                                      std::pair{C::back, std::string_view("back")},
                                      std::pair{C::tv, std::string_view("tv")},
                                      std::pair{C::siri, std::string_view("siri")},
                                      std::pair{C::playPause, std::string_view("play_pause")},
                                      std::pair{C::volumeUp, std::string_view("volume_up")},
                                      std::pair{C::volumeDown, std::string_view("volume_down")},
                                      std::pair{C::mute, std::string_view("mute")},
                                      std::pair{C::power, std::string_view("power")}};
};

template <>
struct lumaro::EnumTable<kestrune::SiriRemoteControlPhase> {
  using P = kestrune::SiriRemoteControlPhase;
  static constexpr std::array entries{std::pair{P::began, std::string_view("began")},
                                      std::pair{P::ended, std::string_view("ended")},
                                      std::pair{P::cancelled, std::string_view("cancelled")}};
};

template <>
struct lumaro::EnumTable<kestrune::SiriRemotePowerSnapshot::Availability> {
  using A = kestrune::SiriRemotePowerSnapshot::Availability;
  static constexpr std::array entries{std::pair{A::available, std::string_view("available")},
                                      std::pair{A::unavailable, std::string_view("unavailable")},
                                      std::pair{A::stale, std::string_view("stale")}};
};
