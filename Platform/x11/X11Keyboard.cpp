#include "Platform/x11/X11Keyboard.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "Platform/x11/X11Connection.h"
#include "Platform/x11/XcbXkb.h"

namespace lumaro::platform {

namespace {

constexpr std::uint16_t kX11KeycodeOffset = 8;
// Keys whose evdev names tell an evdev-numbered keymap apart from the older numbering: the up
// arrow (KEY_UP) and the A key (KEY_A).
constexpr std::pair<std::uint16_t, std::string_view> kEvdevNumberingWitnesses[] = {{103, "UP"},
                                                                                   {30, "AC01"}};

}  // namespace

std::unique_ptr<X11Keyboard> X11Keyboard::read(const X11Connection& connection) {
  xcb_connection_t* xcb = connection.get();
  if (xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                  nullptr) == 0) {
    return nullptr;
  }
  const std::int32_t device = xkb_x11_get_core_keyboard_device_id(xcb);
  if (device < 0) {
    return nullptr;
  }
  xkb_context* context = xkb_context_new(static_cast<xkb_context_flags>(
      XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  if (context == nullptr) {
    return nullptr;
  }
  xkb_keymap* keymap =
      xkb_x11_keymap_new_from_device(context, xcb, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  std::unique_ptr<X11Keyboard> keyboard(new X11Keyboard(connection, context, keymap));
  for (const auto& [key, name] : kEvdevNumberingWitnesses) {
    const char* found = xkb_keymap_key_get_name(keymap, key + kX11KeycodeOffset);
    if (found == nullptr || name != found) {
      return nullptr;
    }
  }
  return keyboard;
}

X11Keyboard::X11Keyboard(const X11Connection& connection, xkb_context* context, xkb_keymap* keymap)
    : connection_(connection), context_(context), keymap_(keymap) {}

X11Keyboard::~X11Keyboard() {
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::optional<std::uint8_t> X11Keyboard::keycodeFor(std::uint16_t key) const {
  const std::uint32_t keycode = std::uint32_t{key} + kX11KeycodeOffset;
  if (keycode > 255 || xkb_keymap_key_get_name(keymap_, keycode) == nullptr ||
      xkb_keymap_num_layouts_for_key(keymap_, keycode) == 0) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(keycode);
}

std::optional<std::uint16_t> X11Keyboard::keyForKeycode(std::uint8_t keycode) {
  if (keycode < kX11KeycodeOffset) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(keycode - kX11KeycodeOffset);
}

std::string X11Keyboard::characters(std::uint8_t keycode, std::uint32_t layout) const {
  const xkb_keysym_t* symbols = nullptr;
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, keycode);
  if (layouts == 0) {
    return {};
  }
  const int count =
      xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout % layouts, 0, &symbols);
  std::string text;
  for (int index = 0; index < count; ++index) {
    char buffer[16] = {};
    const int written = xkb_keysym_to_utf8(symbols[index], buffer, sizeof buffer);
    if (written > 1) {
      text += std::string_view(buffer, static_cast<std::size_t>(written - 1));
    }
  }
  return text;
}

std::optional<X11Keyboard::HeldKeys> X11Keyboard::heldKeys() const {
  xcb_connection_t* xcb = connection_.get();
  auto* reply = xcb_query_keymap_reply(xcb, xcb_query_keymap(xcb), nullptr);
  if (reply == nullptr) {
    return std::nullopt;
  }
  HeldKeys held{};
  std::memcpy(held.data(), reply->keys, held.size());
  std::free(reply);
  return held;
}

std::optional<X11Keyboard::LockState> X11Keyboard::lockState() const {
  xcb_connection_t* xcb = connection_.get();
  auto* reply =
      xcb_xkb_get_state_reply(xcb, xcb_xkb_get_state(xcb, XCB_XKB_ID_USE_CORE_KBD), nullptr);
  if (reply == nullptr) {
    return std::nullopt;
  }
  LockState state{(reply->lockedMods & XCB_MOD_MASK_LOCK) != 0, reply->group};
  std::free(reply);
  return state;
}

std::uint16_t X11Keyboard::modifierMaskOf(std::uint16_t key) const {
  const auto keycode = keycodeFor(key);
  if (!keycode) {
    return 0;
  }
  xcb_connection_t* xcb = connection_.get();
  auto* reply = xcb_get_modifier_mapping_reply(xcb, xcb_get_modifier_mapping(xcb), nullptr);
  if (reply == nullptr) {
    return 0;
  }
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
  const int perModifier = reply->keycodes_per_modifier;
  std::uint16_t mask = 0;
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
    for (int slot = 0; slot < perModifier; ++slot) {
      if (keycodes[modifier * perModifier + slot] == *keycode) {
        mask = static_cast<std::uint16_t>(1U << modifier);
        break;
      }
    }
  }
  std::free(reply);
  return mask;
}

}  // namespace lumaro::platform
