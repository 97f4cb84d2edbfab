#pragma once

// A deterministic hot-key system for tests and machines without one: it keeps the installed
// handlers and registered hot keys, delivers what a test sends to the handlers (newest first)
// synchronously on the calling thread, and can refuse the next handler installation or hot-key
// registration with a status. Any thread; handlers run on the thread that sends the event.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/hot_keys/GlobalHotKeys.h"

namespace lumaro::platform {

class SimGlobalHotKeys final : public GlobalHotKeys {
 public:
  struct RegisteredHotKey {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    HotKeyID id;
    friend bool operator==(const RegisteredHotKey&, const RegisteredHotKey&) = default;
  };

  SimGlobalHotKeys();
  SimGlobalHotKeys(const SimGlobalHotKeys&) = delete;
  SimGlobalHotKeys& operator=(const SimGlobalHotKeys&) = delete;
  ~SimGlobalHotKeys() override;

  Expected<std::unique_ptr<HotKeyHandlerInstallation>, HotKeyStatus> installApplicationHandler(
      std::vector<HotKeyEventType> types, HotKeyEventHandler handler) override;
  Expected<std::unique_ptr<HotKeyRegistration>, HotKeyStatus> registerHotKey(
      std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
  bool isKeyHeld(std::uint16_t keyCode) const override;

  // The next installation answers `status` and installs nothing.
  void failNextHandlerInstallation(HotKeyStatus status);
  // The next registration answers `status` and registers nothing.
  void failNextRegistration(HotKeyStatus status);
  // While a status is set, every registration answers it and registers nothing.
  void refuseRegistrations(std::optional<HotKeyStatus> status);
  void setKeyHeld(std::uint16_t keyCode, bool held);

  // Sends an event to the handlers of its type, newest first, until one takes it; the answer
  // of the last handler asked, or kEventNotHandledError when none was.
  HotKeyStatus sendEvent(const HotKeyEvent& event);
  // The user presses (or releases) a registered combination: its event with its id. None when
  // no hot key is registered for the combination.
  std::optional<HotKeyStatus> pressHotKey(std::uint32_t keyCode, std::uint32_t modifiers);
  std::optional<HotKeyStatus> releaseHotKey(std::uint32_t keyCode, std::uint32_t modifiers);

  std::size_t installedHandlerCount() const;
  std::vector<RegisteredHotKey> registeredHotKeys() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
