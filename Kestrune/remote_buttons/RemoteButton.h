#pragma once

// The physical remote buttons every part of the system speaks of, the HID keyboard usages with
// which the Xiaomi voice remote reports them, the native key events some of them also cause,
// and the rows in which a mapping profile lists them. Plain values and pure functions, usable
// on any thread; the display names read the string tables on the main queue.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"

namespace kestrune {

class TextLookup;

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
  playPause,
  mute,
  youtube,
  netflix,
  input,
};

// A key event with a virtual key code.
struct KeyboardNativeEvent {
  std::uint16_t keyCode = 0;
  friend auto operator<=>(const KeyboardNativeEvent&, const KeyboardNativeEvent&) = default;
};

// A system-defined auxiliary key event (media and volume keys) with its key type.
struct SystemKeyNativeEvent {
  std::int32_t type = 0;
  friend auto operator<=>(const SystemKeyNativeEvent&, const SystemKeyNativeEvent&) = default;
};

// A native input event that a remote button also causes in the system.
using RemoteNativeEvent = std::variant<KeyboardNativeEvent, SystemKeyNativeEvent>;

enum class RemoteEventEdge { down, up };

// "remote.button.full." followed by the raw value.
std::string localizationKey(RemoteButton button);
std::string displayName(RemoteButton button, const TextLookup& texts);
std::string_view systemImage(RemoteButton button);
bool isDirectional(RemoteButton button);
// The button's HID usage on the keyboard page; absent for the buttons the Xiaomi remote lacks.
std::optional<std::uint16_t> hidUsage(RemoteButton button);
std::optional<RemoteNativeEvent> nativeEvent(RemoteButton button);
std::set<RemoteNativeEvent> nativeEvents(RemoteButton button);

// The twelve usages of the Xiaomi remote's buttons; built once, read-only afterwards.
const std::map<std::uint16_t, RemoteButton>& usageMap();
// The buttons of the given usages; usages outside the map are dropped.
std::set<RemoteButton> buttons(const std::set<std::uint16_t>& usages);

// One row of the list of buttons a mapping profile covers.
struct ButtonProfileScopeItem {
  struct Button {
    RemoteButton button;
    friend bool operator==(const Button&, const Button&) = default;
  };
  // The four arrows as one row.
  struct Directions {
    friend bool operator==(const Directions&, const Directions&) = default;
  };

  std::variant<Button, Directions> row;

  static ButtonProfileScopeItem button(RemoteButton button) { return {Button{button}}; }
  static ButtonProfileScopeItem directions() { return {Directions{}}; }
  std::string_view systemImage() const;

  friend bool operator==(const ButtonProfileScopeItem&, const ButtonProfileScopeItem&) = default;
};

// The rows for the given buttons: the display order first, the arrows folded into one row
// when all four are present.
std::vector<ButtonProfileScopeItem> profileScopeItems(std::span<const RemoteButton> buttons);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::RemoteButton> {
  using B = kestrune::RemoteButton;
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
      std::pair{B::playPause, std::string_view("play_pause")},
      std::pair{B::mute, std::string_view("mute")},
      std::pair{B::youtube, std::string_view("youtube")},
      std::pair{B::netflix, std::string_view("netflix")},
      std::pair{B::input, std::string_view("input")},
  };
};

template <>
struct std::hash<kestrune::RemoteNativeEvent> {
  std::size_t operator()(const kestrune::RemoteNativeEvent& event) const noexcept {
    if (const auto* key = std::get_if<kestrune::KeyboardNativeEvent>(&event)) {
      return std::hash<std::uint32_t>()(key->keyCode);
    }
    const auto& system = std::get<kestrune::SystemKeyNativeEvent>(event);
    return std::hash<std::uint64_t>()((std::uint64_t{1} << 32) |
                                      static_cast<std::uint32_t>(system.type));
  }
};
