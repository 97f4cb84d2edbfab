#include "Kestrune/remote_buttons/RemoteButton.h"

#include <algorithm>

#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

namespace {

struct ButtonFacts {
  std::string_view systemImage;
  std::optional<std::uint16_t> usage;
  std::optional<RemoteNativeEvent> nativeEvent;
};

ButtonFacts facts(RemoteButton button) {
  using B = RemoteButton;
  using K = KeyboardNativeEvent;
  using S = SystemKeyNativeEvent;
  switch (button) {
    case B::power:
      return {"power", 0x66, K{90}};
    case B::up:
      return {"chevron.up", 0x52, K{126}};
    case B::left:
      return {"chevron.left", 0x50, K{123}};
    case B::ok:
      return {"circle.circle", 0x28, K{36}};
    case B::right:
      return {"chevron.right", 0x4F, K{124}};
    case B::down:
      return {"chevron.down", 0x51, K{125}};
    case B::back:
      return {"arrow.uturn.backward", 0xF1, std::nullopt};
    case B::volumeUp:
      return {"speaker.plus", 0x80, S{0}};
    case B::home:
      return {"house", 0x4A, K{115}};
    case B::volumeDown:
      return {"speaker.minus", 0x81, S{1}};
    case B::menu:
      return {"line.3.horizontal", 0x65, K{110}};
    case B::tv:
      return {"tv", 0x35, K{10}};
    case B::playPause:
      return {"playpause.fill", std::nullopt, S{16}};
    case B::mute:
      return {"speaker.slash", std::nullopt, S{7}};
    case B::youtube:
    case B::netflix:
    case B::input:
      return {"questionmark", std::nullopt, std::nullopt};
  }
  return {"questionmark", std::nullopt, std::nullopt};
}

// The order in which a profile lists the buttons it covers.
constexpr std::array kDisplayOrder{
    RemoteButton::power,    RemoteButton::up,         RemoteButton::down, RemoteButton::left,
    RemoteButton::right,    RemoteButton::ok,         RemoteButton::back, RemoteButton::home,
    RemoteButton::volumeUp, RemoteButton::volumeDown,
};

bool contains(std::span<const RemoteButton> buttons, RemoteButton button) {
  return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

}  // namespace

std::string localizationKey(RemoteButton button) {
  return "remote.button.full." + std::string(lumaro::toRaw(button));
}

std::string displayName(RemoteButton button, const TextLookup& texts) {
  return texts.text(localizationKey(button));
}

std::string_view systemImage(RemoteButton button) {
  return facts(button).systemImage;
}

bool isDirectional(RemoteButton button) {
  return button == RemoteButton::up || button == RemoteButton::down ||
         button == RemoteButton::left || button == RemoteButton::right;
}

std::optional<std::uint16_t> hidUsage(RemoteButton button) {
  return facts(button).usage;
}

std::optional<RemoteNativeEvent> nativeEvent(RemoteButton button) {
  return facts(button).nativeEvent;
}

std::set<RemoteNativeEvent> nativeEvents(RemoteButton button) {
  auto first = nativeEvent(button);
  if (!first) {
    return {};
  }
  if (button == RemoteButton::tv) {
    return {KeyboardNativeEvent{10}, KeyboardNativeEvent{50}};
  }
  return {*first};
}

const std::map<std::uint16_t, RemoteButton>& usageMap() {
  static const std::map<std::uint16_t, RemoteButton> map = [] {
    std::map<std::uint16_t, RemoteButton> built;
    for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
      if (auto usage = hidUsage(button)) {
        built.emplace(*usage, button);
      }
    }
    return built;
  }();
  return map;
}

std::set<RemoteButton> buttons(const std::set<std::uint16_t>& usages) {
  std::set<RemoteButton> found;
  const auto& map = usageMap();
  for (std::uint16_t usage : usages) {
    if (auto entry = map.find(usage); entry != map.end()) {
      found.insert(entry->second);
    }
  }
  return found;
}

std::string_view ButtonProfileScopeItem::systemImage() const {
  if (const auto* item = std::get_if<Button>(&row)) {
    return kestrune::systemImage(item->button);
  }
  return "dpad";
}

std::vector<ButtonProfileScopeItem> profileScopeItems(std::span<const RemoteButton> buttons) {
  std::vector<RemoteButton> ordered;
  for (RemoteButton button : kDisplayOrder) {
    if (contains(buttons, button)) {
      ordered.push_back(button);
    }
  }
  for (RemoteButton button : buttons) {
    if (!contains(kDisplayOrder, button)) {
      ordered.push_back(button);
    }
  }

  const bool foldsArrows =
      contains(ordered, RemoteButton::up) && contains(ordered, RemoteButton::down) &&
      contains(ordered, RemoteButton::left) && contains(ordered, RemoteButton::right);
  std::vector<ButtonProfileScopeItem> rows;
  bool directionsEmitted = false;
  for (RemoteButton button : ordered) {
    if (foldsArrows && isDirectional(button)) {
      if (!directionsEmitted) {
        rows.push_back(ButtonProfileScopeItem::directions());
        directionsEmitted = true;
      }
      continue;
    }
    rows.push_back(ButtonProfileScopeItem::button(button));
  }
  return rows;
}

}  // namespace kestrune
