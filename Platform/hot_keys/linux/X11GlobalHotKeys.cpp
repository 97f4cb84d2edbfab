#include "Platform/hot_keys/linux/X11GlobalHotKeys.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "Foundation/dispatch/MainQueue.h"
#include "Platform/events/linux/EvdevKeyCodes.h"
#include "Platform/hot_keys/HotKeyHandlers.h"
#include "Platform/x11/X11Connection.h"
#include "Platform/x11/X11EventReader.h"
#include "Platform/x11/X11Keyboard.h"
#include "Platform/x11/XcbXkb.h"

namespace lumaro::platform {

namespace detail_x11_hot_keys {

// The input layer's left Super, Alt and Control keys and Num Lock.
constexpr std::uint16_t kLeftMetaKey = 125;
constexpr std::uint16_t kLeftAltKey = 56;
constexpr std::uint16_t kNumLockKey = 69;

struct X11GrabbedCombination {
  std::uint8_t keycode = 0;
  std::uint16_t modifiers = 0;
  friend auto operator<=>(const X11GrabbedCombination&, const X11GrabbedCombination&) = default;
};

}  // namespace detail_x11_hot_keys

using detail_x11_hot_keys::kLeftAltKey;
using detail_x11_hot_keys::kLeftMetaKey;
using detail_x11_hot_keys::kNumLockKey;
using detail_x11_hot_keys::X11GrabbedCombination;

// Shared by the hot keys, their registrations and the reader thread.
struct X11GlobalHotKeys::Shared {
  explicit Shared(MainQueue& mainQueue) : mainQueue(mainQueue) {}

  MainQueue& mainQueue;
  std::shared_ptr<X11Connection> connection;
  std::unique_ptr<X11Keyboard> keyboard;
  std::unique_ptr<X11EventReader> reader;
  HotKeyHandlerList handlers;
  std::uint16_t lockMasks[4] = {0, XCB_MOD_MASK_LOCK, 0, 0};
  std::mutex mutex;
  bool closed = false;                                   // guarded by mutex
  std::map<X11GrabbedCombination, HotKeyID> registered;  // guarded by mutex
  std::map<std::uint8_t, HotKeyID> pressed;              // reader thread only

  std::uint16_t ignoredLocks() const { return lockMasks[3]; }

  void ungrab(X11GrabbedCombination combination) {
    xcb_connection_t* xcb = connection->get();
    for (const std::uint16_t locks : lockMasks) {
      xcb_ungrab_key(xcb, combination.keycode, connection->root(),
                     static_cast<std::uint16_t>(combination.modifiers | locks));
    }
    xcb_flush(xcb);
  }

  void dispatch(std::uint32_t kind, HotKeyID id, const std::shared_ptr<Shared>& self) {
    std::lock_guard lock(mutex);
    if (closed) {
      return;
    }
    mainQueue.post([weak = std::weak_ptr<Shared>(self), kind, id] {
      if (auto shared = weak.lock()) {
        shared->handlers.send(HotKeyEvent{{kEventClassKeyboard, kind}, id});
      }
    });
  }

  // On the reader thread.
  void handle(const void* raw, const std::shared_ptr<Shared>& self) {
    if (raw == nullptr) {
      return;
    }
    const auto* event = static_cast<const xcb_key_press_event_t*>(raw);
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_KEY_PRESS) {
      if (pressed.contains(event->detail)) {
        return;  // a repeat of a held combination
      }
      const X11GrabbedCombination combination{
          event->detail, static_cast<std::uint16_t>(event->state & ~ignoredLocks() & 0xFF)};
      std::optional<HotKeyID> id;
      {
        std::lock_guard lock(mutex);
        if (auto found = registered.find(combination); found != registered.end()) {
          id = found->second;
        }
      }
      if (id) {
        pressed.emplace(event->detail, *id);
        dispatch(kEventHotKeyPressed, *id, self);
      }
    } else if (type == XCB_KEY_RELEASE) {
      if (auto found = pressed.find(event->detail); found != pressed.end()) {
        const HotKeyID id = found->second;
        pressed.erase(found);
        dispatch(kEventHotKeyReleased, id, self);
      }
    }
  }
};

namespace {

class X11HotKeyRegistration final : public HotKeyRegistration {
 public:
  X11HotKeyRegistration(std::shared_ptr<X11GlobalHotKeys::Shared> shared,
                        X11GrabbedCombination combination)
      : shared_(std::move(shared)), combination_(combination) {}
  ~X11HotKeyRegistration() override {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->registered.erase(combination_);
    }
    shared_->ungrab(combination_);
  }

 private:
  std::shared_ptr<X11GlobalHotKeys::Shared> shared_;
  X11GrabbedCombination combination_;
};

}  // namespace

std::unique_ptr<X11GlobalHotKeys> X11GlobalHotKeys::open(MainQueue& mainQueue,
                                                         const std::string& displayName) {
  auto shared = std::make_shared<Shared>(mainQueue);
  shared->connection = X11Connection::open(displayName);
  if (!shared->connection) {
    return nullptr;
  }
  shared->keyboard = X11Keyboard::read(*shared->connection);
  if (!shared->keyboard) {
    return nullptr;
  }
  xcb_connection_t* xcb = shared->connection->get();
  // Held keys repeat as presses alone, which the reader drops.
  auto* flags = xcb_xkb_per_client_flags_reply(
      xcb,
      xcb_xkb_per_client_flags(xcb, XCB_XKB_ID_USE_CORE_KBD,
                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
      nullptr);
  std::free(flags);
  const std::uint16_t numLock = shared->keyboard->modifierMaskOf(kNumLockKey);
  shared->lockMasks[2] = numLock;
  shared->lockMasks[3] = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock);
  std::weak_ptr<Shared> weak = shared;
  shared->reader = std::make_unique<X11EventReader>(shared->connection, "Lumaro.X11HotKeys",
                                                    [weak](const void* event) {
                                                      if (auto alive = weak.lock()) {
                                                        alive->handle(event, alive);
                                                      }
                                                    });
  if (!shared->reader->start()) {
    return nullptr;
  }
  return std::unique_ptr<X11GlobalHotKeys>(new X11GlobalHotKeys(std::move(shared)));
}

X11GlobalHotKeys::X11GlobalHotKeys(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

X11GlobalHotKeys::~X11GlobalHotKeys() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
  }
  shared_->reader->stop();
}

Expected<std::unique_ptr<HotKeyHandlerInstallation>, HotKeyStatus>
X11GlobalHotKeys::installApplicationHandler(std::vector<HotKeyEventType> types,
                                            HotKeyEventHandler handler) {
  return shared_->handlers.install(std::move(types), std::move(handler));
}

Expected<std::unique_ptr<HotKeyRegistration>, HotKeyStatus> X11GlobalHotKeys::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) {
  const auto key = evdev::keyForVirtualKey(static_cast<std::uint16_t>(keyCode & 0x7F));
  const auto keycode = key ? shared_->keyboard->keycodeFor(*key) : std::nullopt;
  if (!keycode) {
    return unexpected(kParameterError);
  }
  const std::pair<std::uint32_t, std::uint16_t> masks[] = {
      {HotKeyModifier::command, shared_->keyboard->modifierMaskOf(kLeftMetaKey)},
      {HotKeyModifier::option, shared_->keyboard->modifierMaskOf(kLeftAltKey)},
      {HotKeyModifier::control, XCB_MOD_MASK_CONTROL},
      {HotKeyModifier::shift, XCB_MOD_MASK_SHIFT},
  };
  std::uint16_t xModifiers = 0;
  for (const auto& [bit, mask] : masks) {
    if ((modifiers & bit) != 0) {
      if (mask == 0) {
        return unexpected(kParameterError);
      }
      xModifiers |= mask;
    }
  }
  const X11GrabbedCombination combination{*keycode, xModifiers};
  xcb_connection_t* xcb = shared_->connection->get();
  std::vector<xcb_void_cookie_t> grabs;
  for (const std::uint16_t locks : shared_->lockMasks) {
    grabs.push_back(xcb_grab_key_checked(xcb, 1, shared_->connection->root(),
                                         static_cast<std::uint16_t>(xModifiers | locks), *keycode,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  std::optional<HotKeyStatus> failure;
  for (const auto cookie : grabs) {
    if (auto* error = xcb_request_check(xcb, cookie)) {
      if (!failure) {
        failure = error->error_code == XCB_ACCESS ? kHotKeyExistsError : kParameterError;
      }
      std::free(error);
    }
  }
  // Events read while the grabs were checked wait for the reader.
  shared_->reader->nudge();
  if (shared_->connection->isBroken()) {
    failure = kParameterError;
  }
  if (failure) {
    // Only the grabs this client made go; the other client's stay.
    for (const std::uint16_t locks : shared_->lockMasks) {
      xcb_ungrab_key(xcb, *keycode, shared_->connection->root(),
                     static_cast<std::uint16_t>(xModifiers | locks));
    }
    xcb_flush(xcb);
    return unexpected(*failure);
  }
  {
    std::lock_guard lock(shared_->mutex);
    shared_->registered[combination] = id;
  }
  return std::make_unique<X11HotKeyRegistration>(shared_, combination);
}

bool X11GlobalHotKeys::isKeyHeld(std::uint16_t keyCode) const {
  const auto key = evdev::keyForVirtualKey(keyCode);
  const auto keycode = key ? shared_->keyboard->keycodeFor(*key) : std::nullopt;
  const auto held = shared_->keyboard->heldKeys();
  shared_->reader->nudge();
  return keycode && held && X11Keyboard::isHeld(*held, *keycode);
}

}  // namespace lumaro::platform
