#pragma once

// The system-wide hot key that toggles the Mac microphone: one user-chosen key combination,
// registered with the system's hot keys, calling back once per press. The handler holds the
// shortcut weakly: one that is gone answers that it did not handle the event. Created once by
// the coordinator. Main queue only: registration comes from it and the system delivers hot-key
// events on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Foundation/LifetimeToken.h"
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

  // Called on each new press of the hot key.
  std::function<void()> onPress;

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
  lumaro::LifetimeToken lifetime_;
};

// The registered handler: passes the event to the shortcut while it exists, else answers that
// it did not handle it.
lumaro::platform::HotKeyStatus macMicrophoneHotKeyHandler(
    const lumaro::platform::HotKeyEvent& event, MacMicrophoneShortcut* shortcut,
    const lumaro::LifetimeToken::Watch& alive);

}  // namespace kestrune
