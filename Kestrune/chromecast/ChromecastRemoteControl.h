#pragma once

// The fourteen controls of the Chromecast voice remote, the button under which each one's
// actions are stored, and the edges in which the driver reports them. Plain values; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

// In the order in which the driver and the mapping pages walk the controls.
enum class ChromecastRemoteControl {
  power,
  up,
  down,
  left,
  right,
  select,
  back,
  home,
  mute,
  youtube,
  netflix,
  input,
  volumeUp,
  volumeDown,
};

// The control's identifier on the mapping canvas: its raw value.
std::string_view canvasControlID(ChromecastRemoteControl control);
// The button whose configured actions, triggers and hold modes the control uses; `select` is
// `ok`, every other control the button of its own name.
RemoteButton remoteButton(ChromecastRemoteControl control);
// The controls the system keeps for itself and the mapping page shows as reserved: none.
std::set<ChromecastRemoteControl> systemReservedControls();
// The canvas identifiers the mapping page shows reserved by the system: none while the user
// allows the reserved keys; otherwise those of `reserve` (the system's reserve by default) whose
// raw value is not among the user's exceptions.
std::set<std::string> canvasReservedControlIDs(bool allowSystemReservedKeys,
                                               const std::set<std::string>& exceptions);
std::set<std::string> canvasReservedControlIDs(const std::set<ChromecastRemoteControl>& reserve,
                                               bool allowSystemReservedKeys,
                                               const std::set<std::string>& exceptions);
// The key of what a control the system keeps does on a single click:
// "chromecast.mapping.system.<canvas id>".
std::string systemReservedSummaryKey(ChromecastRemoteControl control);

enum class ChromecastRemoteControlPhase {
  began,
  ended,
  cancelled,
};

// One edge of one control. Each source numbers its own edges from 1.
struct ChromecastRemoteControlEvent {
  ChromecastRemoteControl control = ChromecastRemoteControl::power;
  ChromecastRemoteControlPhase phase = ChromecastRemoteControlPhase::began;
  std::int64_t sequence = 0;
  // The snake_case reason word of a cancelled edge.
  std::optional<std::string> cancellationReason;

  friend bool operator==(const ChromecastRemoteControlEvent&,
                         const ChromecastRemoteControlEvent&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ChromecastRemoteControl> {
  using C = kestrune::ChromecastRemoteControl;
  static constexpr std::array entries{
      std::pair{C::power, std::string_view("power")},
      std::pair{C::up, std::string_view("up")},
      std::pair{C::down, std::string_view("down")},
      std::pair{C::left, std::string_view("left")},
      std::pair{C::right, std::string_view("right")},
      std::pair{C::select, std::string_view("select")},
      std::pair{C::back, std::string_view("back")},
      std::pair{C::home, std::string_view("home")},
      std::pair{C::mute, std::string_view("mute")},
      std::pair{C::youtube, std::string_view("youtube")},
      std::pair{C::netflix, std::string_view("netflix")},
      std::pair{C::input, std::string_view("input")},
      std::pair{C::volumeUp, std::string_view("volume_up")},
      std::pair{C::volumeDown, std::string_view("volume_down")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ChromecastRemoteControlPhase> {
  using P = kestrune::ChromecastRemoteControlPhase;
  static constexpr std::array entries{
      std::pair{P::began, std::string_view("began")},
      std::pair{P::ended, std::string_view("ended")},
      std::pair{P::cancelled, std::string_view("cancelled")},
  };
};
