#pragma once

// System-wide hot keys: a key combination registered with the system is reported to the
// application's event handlers as a pressed and a released event, whichever application is
// frontmost. Key codes, modifier bits, event classes and statuses are the system's own
// numbering. Backends: SimGlobalHotKeys. Main thread only: handlers are called there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Expected.h"

namespace lumaro::platform {

// The status of a hot-key call or the answer of a handler; 0 is success.
using HotKeyStatus = std::int32_t;
inline constexpr HotKeyStatus kHotKeyNoError = 0;
// A handler's answer for an event it leaves to the next handler.
inline constexpr HotKeyStatus kEventNotHandledError = -9874;

// A four-character code of the hot-key system as it packs it: the first character in the highest
// byte.
constexpr std::uint32_t hotKeyCode(const char (&text)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The keyboard event class and the two hot-key kinds in it.
inline constexpr std::uint32_t kEventClassKeyboard = hotKeyCode("keyb");
inline constexpr std::uint32_t kEventHotKeyPressed = 5;
inline constexpr std::uint32_t kEventHotKeyReleased = 6;

// The modifier bits of a hot key (not the bits of key events' flags).
struct HotKeyModifier {
  static constexpr std::uint32_t command = 0x0100;
  static constexpr std::uint32_t shift = 0x0200;
  static constexpr std::uint32_t option = 0x0800;
  static constexpr std::uint32_t control = 0x1000;
};

// What names a hot key in its events: the owner's signature and a number of its own.
struct HotKeyID {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
  friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

struct HotKeyEventType {
  std::uint32_t eventClass = 0;
  std::uint32_t kind = 0;
  friend bool operator==(const HotKeyEventType&, const HotKeyEventType&) = default;
};

struct HotKeyEvent {
  HotKeyEventType type;
  // The hot key the event is about; none when the event's direct object cannot be read as one.
  std::optional<HotKeyID> hotKeyID;
};

// Answers kHotKeyNoError when it took the event, kEventNotHandledError to pass it on.
using HotKeyEventHandler = std::function<HotKeyStatus(const HotKeyEvent&)>;

// An installed application event handler; destroying it removes the handler.
class HotKeyHandlerInstallation {
 public:
  virtual ~HotKeyHandlerInstallation() = default;
};

// A registered hot key; destroying it unregisters the hot key.
class HotKeyRegistration {
 public:
  virtual ~HotKeyRegistration() = default;
};

class GlobalHotKeys {
 public:
  virtual ~GlobalHotKeys() = default;

  // Installs a handler of the application's event target for the event types. Events reach
  // the newest handler first; one that answers kEventNotHandledError passes them to the next.
  // The status when the system refuses.
  virtual Expected<std::unique_ptr<HotKeyHandlerInstallation>, HotKeyStatus>
  installApplicationHandler(std::vector<HotKeyEventType> types, HotKeyEventHandler handler) = 0;
  // Registers the key code with the modifier bits, delivered to the application's event target
  // under `id`. The status when the system refuses (the combination is taken, for example).
  virtual Expected<std::unique_ptr<HotKeyRegistration>, HotKeyStatus> registerHotKey(
      std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) = 0;
  // Whether the key is held down now, as the hardware reports it.
  virtual bool isKeyHeld(std::uint16_t keyCode) const = 0;
};

}  // namespace lumaro::platform
