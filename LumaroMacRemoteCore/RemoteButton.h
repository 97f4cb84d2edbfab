#pragma once

// The companion remotes' own button vocabulary, the phases of a companion button event and the
// answer to a companion's voice start. The twelve buttons carry the raw values of the first
// twelve buttons of the application's vocabulary, which converts them by raw value. Plain
// values; any thread.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace lumaro_mac_remote_core {

enum class RemoteButton {
  power,
  up,
  left,
  ok,
  right,
  down,
  back,
  volumeUp,
  home,
  volumeDown,
  menu,
  tv,
};

// A button's identifier: its raw value.
std::string_view id(RemoteButton button);

enum class RemoteButtonPhase {
  press,
  release,
};

// How the application answers a companion's request to start voice input.
enum class RemoteVoiceStartResult {
  started,
  busy,
  unavailable,
};

}  // namespace lumaro_mac_remote_core

template <>
struct lumaro::EnumTable<lumaro_mac_remote_core::RemoteButton> {
  using B = lumaro_mac_remote_core::RemoteButton;
  static constexpr std::array entries{
      std::pair{B::power, std::string_view("power")},
      std::pair{B::up, std::string_view("up")},
      std::pair{B::left, std::string_view("left")},
      std::pair{B::ok, std::string_view("ok")},
      std::pair{B::right, std::string_view("right")},
      std::pair{B::down, std::string_view("down")},
      std::pair{B::back, std::string_view("back")},
      std::pair{B::volumeUp, std::string_view("volume_up")},
      std::pair{B::home, std::string_view("home")},
      std::pair{B::volumeDown, std::string_view("volume_down")},
      std::pair{B::menu, std::string_view("menu")},
      std::pair{B::tv, std::string_view("tv")},
  };
};

template <>
struct lumaro::EnumTable<lumaro_mac_remote_core::RemoteButtonPhase> {
  using P = lumaro_mac_remote_core::RemoteButtonPhase;
  static constexpr std::array entries{
      std::pair{P::press, std::string_view("press")},
      std::pair{P::release, std::string_view("release")},
  };
};
