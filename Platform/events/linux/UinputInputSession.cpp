#include "Platform/events/linux/UinputInputSession.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string_view>

#include "Foundation/files/Files.h"
#include "Platform/events/linux/EvdevKeyCodes.h"
#include "Platform/events/linux/KeyEdgePlan.h"

namespace lumaro::platform {

namespace detail_uinput_input_session {

struct EvdevDeleter {
  void operator()(libevdev* description) const { libevdev_free(description); }
};
struct UinputDeleter {
  void operator()(libevdev_uinput* device) const { libevdev_uinput_destroy(device); }
};

}  // namespace detail_uinput_input_session

using detail_uinput_input_session::EvdevDeleter;
using detail_uinput_input_session::UinputDeleter;

namespace {

// The system's buttons 0 to 4 as the input layer's.
constexpr std::uint16_t kUinputButtons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
constexpr std::uint16_t kUinputAxes[] = {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL};
// The input layer's keys are X's keycodes less this.
constexpr std::uint32_t kUinputKeymapOffset = 8;

// What the device can send: key and button edges, and relative motion with both wheels.
std::unique_ptr<libevdev, EvdevDeleter> describeDevice() {
  std::unique_ptr<libevdev, EvdevDeleter> description(libevdev_new());
  if (!description) {
    return nullptr;
  }
  libevdev* made = description.get();
  libevdev_set_name(made, UinputInputSession::kDeviceName);
  libevdev_set_id_bustype(made, BUS_VIRTUAL);
  bool described = libevdev_enable_event_type(made, EV_SYN) == 0;
  for (const auto key : evdev::postableKeys()) {
    described = described && libevdev_enable_event_code(made, EV_KEY, key, nullptr) == 0;
  }
  for (const auto button : kUinputButtons) {
    described = described && libevdev_enable_event_code(made, EV_KEY, button, nullptr) == 0;
  }
  for (const auto axis : kUinputAxes) {
    described = described && libevdev_enable_event_code(made, EV_REL, axis, nullptr) == 0;
  }
  return described ? std::move(description) : nullptr;
}

}  // namespace

struct UinputInputSession::Device {
  // The node stays ours: the uinput device is made on it and destroyed before it closes.
  FileDescriptor node;
  std::unique_ptr<libevdev_uinput, UinputDeleter> uinput;
  std::mutex mutex;  // one post at a time, the held keys and the carried pixels
  std::set<std::uint16_t> heldKeys;
  CarriedPixels carriedPixels;
  std::atomic<std::uint64_t> nextSource{1};
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;

  ~Device() {
    if (keymap != nullptr) {
      xkb_keymap_unref(keymap);
    }
    if (context != nullptr) {
      xkb_context_unref(context);
    }
  }

  bool write(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    return libevdev_uinput_write_event(uinput.get(), type, code, value) == 0;
  }

  bool writeKey(std::uint16_t key, bool down) {
    const bool written = write(EV_KEY, key, down ? 1 : 0) && write(EV_SYN, SYN_REPORT, 0);
    if (written) {
      if (down) {
        heldKeys.insert(key);
      } else {
        heldKeys.erase(key);
      }
    }
    return written;
  }
};

std::unique_ptr<UinputInputSession> UinputInputSession::open(const std::filesystem::path& path) {
  auto device = std::make_unique<Device>();
  device->node.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!device->node.isValid()) {
    return nullptr;
  }
  const auto description = describeDevice();
  libevdev_uinput* made = nullptr;
  if (!description ||
      libevdev_uinput_create_from_device(description.get(), device->node.get(), &made) != 0) {
    return nullptr;
  }
  device->uinput.reset(made);
  device->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (device->context != nullptr) {
    device->keymap =
        xkb_keymap_new_from_names(device->context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  return std::unique_ptr<UinputInputSession>(new UinputInputSession(std::move(device)));
}

UinputInputSession::UinputInputSession(std::unique_ptr<Device> device)
    : device_(std::move(device)) {}

UinputInputSession::~UinputInputSession() {
  std::lock_guard lock(device_->mutex);
  const auto held = device_->heldKeys;
  for (const auto key : held) {
    device_->writeKey(key, false);
  }
}

std::optional<EventSource> UinputInputSession::createSource(EventSourceState state) {
  return EventSource{device_->nextSource++, state};
}

std::string UinputInputSession::charactersOfKey(std::uint16_t key) const {
  std::string characters;
  if (device_->keymap == nullptr) {
    return characters;
  }
  const xkb_keysym_t* symbols = nullptr;
  const int count =
      xkb_keymap_key_get_syms_by_level(device_->keymap, key + kUinputKeymapOffset, 0, 0, &symbols);
  for (int index = 0; index < count; ++index) {
    char buffer[16] = {};
    const int written = xkb_keysym_to_utf8(symbols[index], buffer, sizeof buffer);
    if (written > 1) {
      characters += std::string_view(buffer, static_cast<std::size_t>(written - 1));
    }
  }
  return characters;
}

bool UinputInputSession::post(EventTapLocation, const InputEvent& event) {
  Device& device = *device_;
  std::lock_guard lock(device.mutex);
  switch (event.type) {
    case EventType::keyDown:
    case EventType::keyUp:
    case EventType::flagsChanged:
    case EventType::systemDefined: {
      const auto held =
          heldModifierFlags([&device](std::uint16_t key) { return device.heldKeys.contains(key); });
      const auto edges = keyEdgesFor(event, held);
      if (!edges) {
        return false;
      }
      bool written = true;
      for (const auto& edge : *edges) {
        written = device.writeKey(edge.key, edge.down) && written;
      }
      return written;
    }
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp: {
      const auto edge = buttonEdgeFor(event);
      if (edge->button >= static_cast<std::int64_t>(std::size(kUinputButtons))) {
        return false;
      }
      return device.writeKey(kUinputButtons[edge->button], edge->down);
    }
    case EventType::scrollWheel: {
      const auto steps = wheelStepsFor(event, device.carriedPixels, kPixelsPerLine);
      bool written = true;
      if (steps.vertical != 0) {
        written = device.write(EV_REL, REL_WHEEL, static_cast<std::int32_t>(steps.vertical));
      }
      // The input layer's horizontal wheel counts rightwards.
      if (steps.horizontal != 0) {
        written = device.write(EV_REL, REL_HWHEEL, static_cast<std::int32_t>(-steps.horizontal)) &&
                  written;
      }
      if (steps.vertical != 0 || steps.horizontal != 0) {
        written = device.write(EV_SYN, SYN_REPORT, 0) && written;
      }
      return written;
    }
    default:
      return false;
  }
}

std::uint64_t UinputInputSession::flagsState(EventSourceState) const {
  std::lock_guard lock(device_->mutex);
  return heldModifierFlags([this](std::uint16_t key) { return device_->heldKeys.contains(key); });
}

ScreenPoint UinputInputSession::pointerLocation() const {
  return {};
}

bool UinputInputSession::isSecureEventInputEnabled() const {
  return false;
}

std::unique_ptr<EventTap> UinputInputSession::createTap(EventTapLocation, EventTapOptions,
                                                        std::uint64_t, EventTapCallback) {
  return nullptr;
}

}  // namespace lumaro::platform
