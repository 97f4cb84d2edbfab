#pragma once

// The X server's keyboard as the X11 backends read it through XKB: its keymap (read once, when
// made), which keys are held now, its locked modifiers and current layout, what a key types, and
// which core modifier bit a key drives. Keys are named by input-layer codes (EvdevKeyCodes.h):
// the server numbers them as those codes plus 8 when its keymap uses the evdev key names, which
// is checked when the keyboard is read. Any thread: each read is one request of its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace lumaro::platform {

class X11Connection;

class X11Keyboard {
 public:
  // Which keys are held, one bit per X keycode.
  using HeldKeys = std::array<std::uint8_t, 32>;

  // Sets up XKB on the connection and reads the core keyboard's keymap; none when the server has
  // no XKB or its keymap does not number keys as the input layer does.
  static std::unique_ptr<X11Keyboard> read(const X11Connection& connection);
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;
  ~X11Keyboard();

  // The X keycode of an input-layer key when the keymap has a key there; none for a key beyond
  // X's 255 keycodes or one the keymap lacks.
  std::optional<std::uint8_t> keycodeFor(std::uint16_t key) const;
  static std::optional<std::uint16_t> keyForKeycode(std::uint8_t keycode);
  // What the key types at level 0 of the layout, as UTF-8; empty when it types nothing.
  std::string characters(std::uint8_t keycode, std::uint32_t layout) const;

  // The keys held now; none when the server does not answer.
  std::optional<HeldKeys> heldKeys() const;
  static bool isHeld(const HeldKeys& held, std::uint8_t keycode) {
    return (held[keycode / 8] & (1U << (keycode % 8))) != 0;
  }
  struct LockState {
    bool capsLocked = false;
    std::uint32_t layout = 0;
  };
  // The locked modifiers and the current layout; none when the server does not answer.
  std::optional<LockState> lockState() const;
  // The core modifier bit (ShiftMask, LockMask, ControlMask, Mod1Mask ... Mod5Mask) that the key
  // drives in the server's modifier map; 0 when it drives none or the server does not answer.
  std::uint16_t modifierMaskOf(std::uint16_t key) const;

 private:
  X11Keyboard(const X11Connection& connection, xkb_context* context, xkb_keymap* keymap);

  const X11Connection& connection_;
  xkb_context* context_;
  xkb_keymap* keymap_;
};

}  // namespace lumaro::platform
