#pragma once

// The system-wide hot key that toggles the Mac microphone: one user-chosen key combination,
// registered with the system's hot keys, announcing each press. The shortcut owns its handler's
// installation: the handler goes with it and is never asked afterwards. Created once by the
// coordinator. Main queue only: registration comes from it and the system delivers hot-key
// events on the main thread.

#include <cstdint>
#include <memory>
#include <optional>

#include "Foundation/Signal.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Platform/hot_keys/GlobalHotKeys.h"

namespace kestrune {

class MacMicrophoneShortcut final {
 public:
  static constexpr lumaro::platform::HotKeyID kHotKeyID{lumaro::platform::hotKeyCode("QVHK"), 1};

  // The hot-key system outlives the shortcut.
  explicit MacMicrophoneShortcut(lumaro::platform::GlobalHotKeys& hotKeys);
  MacMicrophoneShortcut(const MacMicrophoneShortcut&) = delete;
  MacMicrophoneShortcut& operator=(const MacMicrophoneShortcut&) = delete;
  // Unregisters the hot key and removes the handler.
  ~MacMicrophoneShortcut();

  // Each new press of the hot key.
  lumaro::Signal<>& pressed() { return pressed_; }

  // Replaces the hot key with the shortcut; none clears it and answers true. False when the
  // shortcut is refused (a key code of 128 or more, a lone modifier key, no Control, Option or
  // Command, or the function flag) or the system refuses it; then nothing is left registered.
  bool registerShortcut(const std::optional<CustomKeyboardShortcut>& shortcut);

  // The body of the hot-key handler.
  lumaro::platform::HotKeyStatus handle(const lumaro::platform::HotKeyEvent& event);

  bool isRegistered() const { return hotKey_ != nullptr; }
  bool isPressed() const { return isPressed_; }

 private:
  void unregister();

  lumaro::platform::GlobalHotKeys& hotKeys_;
  std::unique_ptr<lumaro::platform::HotKeyHandlerInstallation> handler_;
  std::unique_ptr<lumaro::platform::HotKeyRegistration> hotKey_;
  bool isPressed_ = false;
  lumaro::Signal<> pressed_;
};

}  // namespace kestrune
