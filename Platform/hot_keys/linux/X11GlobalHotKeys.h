#pragma once

// System-wide hot keys of an X11 session: a registered combination is a passive grab of its key
// on the root window, made in every combination of Caps Lock and Num Lock so that neither lock
// stops it; a combination another client holds is refused with -9878 (the hot-key system's
// "taken" status). The key's X keycode is its input-layer code plus 8 (EvdevKeyCodes.h); command,
// option and control are the core modifiers that the left Super, Alt and Control keys drive.
// Auto-repeat is made detectable and repeats are dropped, so a held combination gives one pressed
// and one released event. A reader thread reads the grabbed keys; the handlers run on the main
// queue. Main queue only.

#include <memory>
#include <string>

#include "Platform/hot_keys/GlobalHotKeys.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class X11GlobalHotKeys final : public GlobalHotKeys {
 public:
  // The status of a registration the server refused because another client holds the
  // combination, and of a key or modifier set that has no X form.
  static constexpr HotKeyStatus kHotKeyExistsError = -9878;
  static constexpr HotKeyStatus kParameterError = -50;

  // Connects to the display; none when it cannot be reached or has no XKB keymap numbered as the
  // input layer numbers keys. Events are handed to the handlers on `mainQueue`, which must
  // outlive this object; nothing is posted to it once this object has gone.
  static std::unique_ptr<X11GlobalHotKeys> open(MainQueue& mainQueue,
                                                const std::string& displayName);
  X11GlobalHotKeys(const X11GlobalHotKeys&) = delete;
  X11GlobalHotKeys& operator=(const X11GlobalHotKeys&) = delete;
  ~X11GlobalHotKeys() override;

  Expected<std::unique_ptr<HotKeyHandlerInstallation>, HotKeyStatus> installApplicationHandler(
      std::vector<HotKeyEventType> types, HotKeyEventHandler handler) override;
  Expected<std::unique_ptr<HotKeyRegistration>, HotKeyStatus> registerHotKey(
      std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
  bool isKeyHeld(std::uint16_t keyCode) const override;

  struct Shared;

 private:
  explicit X11GlobalHotKeys(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
