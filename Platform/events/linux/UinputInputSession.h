#pragma once

// The event services of a session whose display server lets no client post or watch input
// (Wayland): one virtual keyboard and mouse made through /dev/uinput when the session starts
// (compositors take a new device on some time after it appears, so it is made once and kept),
// which types keys by their input-layer codes (EvdevKeyCodes.h), media keys by theirs, buttons at
// wherever the pointer is, and scroll lines as wheel steps (pixels carried into lines). Modifiers
// an event names and the device does not hold are pressed around it and released after it. The
// device cannot see the user's keyboard: the flags state is that of the keys it holds itself,
// the pointer's place is unknown (the origin), pointer motion cannot be posted, and no tap can be
// installed. Key characters come from the default XKB keymap (as XKB_DEFAULT_LAYOUT and its
// kin name it). Destroying the session releases every key it still holds, then the device. Any
// thread.

#include <filesystem>
#include <memory>

#include "Platform/events/linux/EdgeInputSession.h"

namespace lumaro::platform {

class UinputInputSession final : public EdgeInputSession {
 public:
  static constexpr const char* kDevicePath = "/dev/uinput";
  static constexpr const char* kDeviceName = "Lumaro virtual input";
  static constexpr std::int32_t kPixelsPerLine = 10;

  // Makes the device at `path`; none when it cannot be opened or refuses the device.
  static std::unique_ptr<UinputInputSession> open(const std::filesystem::path& path = kDevicePath);
  UinputInputSession(const UinputInputSession&) = delete;
  UinputInputSession& operator=(const UinputInputSession&) = delete;
  ~UinputInputSession() override;

  std::optional<EventSource> createSource(EventSourceState state) override;
  // False for what the device cannot perform (the Fn key, pointer motion, a button beyond the
  // fifth, a system-defined event other than a media key's edge) and when a write fails.
  bool post(EventTapLocation location, const InputEvent& event) override;
  std::uint64_t flagsState(EventSourceState state) const override;
  ScreenPoint pointerLocation() const override;
  bool isSecureEventInputEnabled() const override;
  // None: the device cannot watch input.
  std::unique_ptr<EventTap> createTap(EventTapLocation location, EventTapOptions options,
                                      std::uint64_t eventMask, EventTapCallback callback) override;

 private:
  std::string charactersOfKey(std::uint16_t key) const override;

  struct Device;
  explicit UinputInputSession(std::unique_ptr<Device> device);
  std::unique_ptr<Device> device_;
};

}  // namespace lumaro::platform
