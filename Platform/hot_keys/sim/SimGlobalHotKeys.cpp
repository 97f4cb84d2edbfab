#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace lumaro::platform {

struct SimGlobalHotKeys::Shared {
  struct Handler {
    std::uint64_t number = 0;
    std::vector<HotKeyEventType> types;
    std::shared_ptr<const HotKeyEventHandler> handler;
  };
  struct HotKey {
    std::uint64_t number = 0;
    RegisteredHotKey key;
  };

  mutable std::mutex mutex;
  std::uint64_t nextNumber = 1;
  std::optional<HotKeyStatus> failingInstallation;
  std::optional<HotKeyStatus> failingRegistration;
  std::set<std::uint16_t> heldKeys;
  // Newest first.
  std::vector<Handler> handlers;
  std::vector<HotKey> hotKeys;
};

namespace {

class SimHotKeyHandlerInstallation final : public HotKeyHandlerInstallation {
 public:
  SimHotKeyHandlerInstallation(std::shared_ptr<SimGlobalHotKeys::Shared> shared,
                               std::uint64_t number)
      : shared_(std::move(shared)), number_(number) {}
  ~SimHotKeyHandlerInstallation() override {
    std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->handlers,
                  [this](const auto& handler) { return handler.number == number_; });
  }

 private:
  std::shared_ptr<SimGlobalHotKeys::Shared> shared_;
  std::uint64_t number_;
};

class SimHotKeyRegistration final : public HotKeyRegistration {
 public:
  SimHotKeyRegistration(std::shared_ptr<SimGlobalHotKeys::Shared> shared, std::uint64_t number)
      : shared_(std::move(shared)), number_(number) {}
  ~SimHotKeyRegistration() override {
    std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->hotKeys,
                  [this](const auto& hotKey) { return hotKey.number == number_; });
  }

 private:
  std::shared_ptr<SimGlobalHotKeys::Shared> shared_;
  std::uint64_t number_;
};

}  // namespace

SimGlobalHotKeys::SimGlobalHotKeys() : shared_(std::make_shared<Shared>()) {}

SimGlobalHotKeys::~SimGlobalHotKeys() = default;

Expected<std::unique_ptr<HotKeyHandlerInstallation>, HotKeyStatus>
SimGlobalHotKeys::installApplicationHandler(std::vector<HotKeyEventType> types,
                                            HotKeyEventHandler handler) {
  std::lock_guard lock(shared_->mutex);
  if (auto status = std::exchange(shared_->failingInstallation, std::nullopt)) {
    return unexpected(*status);
  }
  const std::uint64_t number = shared_->nextNumber++;
  shared_->handlers.insert(
      shared_->handlers.begin(),
      Shared::Handler{number, std::move(types),
                      std::make_shared<const HotKeyEventHandler>(std::move(handler))});
  return std::make_unique<SimHotKeyHandlerInstallation>(shared_, number);
}

Expected<std::unique_ptr<HotKeyRegistration>, HotKeyStatus> SimGlobalHotKeys::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) {
  std::lock_guard lock(shared_->mutex);
  if (auto status = std::exchange(shared_->failingRegistration, std::nullopt)) {
    return unexpected(*status);
  }
  const std::uint64_t number = shared_->nextNumber++;
  shared_->hotKeys.push_back(Shared::HotKey{number, RegisteredHotKey{keyCode, modifiers, id}});
  return std::make_unique<SimHotKeyRegistration>(shared_, number);
}

bool SimGlobalHotKeys::isKeyHeld(std::uint16_t keyCode) const {
  std::lock_guard lock(shared_->mutex);
  return shared_->heldKeys.contains(keyCode);
}

void SimGlobalHotKeys::failNextHandlerInstallation(HotKeyStatus status) {
  std::lock_guard lock(shared_->mutex);
  shared_->failingInstallation = status;
}

void SimGlobalHotKeys::failNextRegistration(HotKeyStatus status) {
  std::lock_guard lock(shared_->mutex);
  shared_->failingRegistration = status;
}

void SimGlobalHotKeys::setKeyHeld(std::uint16_t keyCode, bool held) {
  std::lock_guard lock(shared_->mutex);
  if (held) {
    shared_->heldKeys.insert(keyCode);
  } else {
    shared_->heldKeys.erase(keyCode);
  }
}

HotKeyStatus SimGlobalHotKeys::sendEvent(const HotKeyEvent& event) {
  std::vector<std::shared_ptr<const HotKeyEventHandler>> handlers;
  {
    std::lock_guard lock(shared_->mutex);
    for (const auto& handler : shared_->handlers) {
      if (std::ranges::find(handler.types, event.type) != handler.types.end()) {
        handlers.push_back(handler.handler);
      }
    }
  }
  // Called without the lock: a handler may install, remove or register.
  HotKeyStatus status = kEventNotHandledError;
  for (const auto& handler : handlers) {
    status = (*handler)(event);
    if (status != kEventNotHandledError) {
      break;
    }
  }
  return status;
}

namespace {

std::optional<HotKeyID> simHotKeyIDFor(const SimGlobalHotKeys& system, std::uint32_t keyCode,
                                       std::uint32_t modifiers) {
  for (const auto& hotKey : system.registeredHotKeys()) {
    if (hotKey.keyCode == keyCode && hotKey.modifiers == modifiers) {
      return hotKey.id;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<HotKeyStatus> SimGlobalHotKeys::pressHotKey(std::uint32_t keyCode,
                                                          std::uint32_t modifiers) {
  auto id = simHotKeyIDFor(*this, keyCode, modifiers);
  if (!id) {
    return std::nullopt;
  }
  return sendEvent(HotKeyEvent{{kEventClassKeyboard, kEventHotKeyPressed}, id});
}

std::optional<HotKeyStatus> SimGlobalHotKeys::releaseHotKey(std::uint32_t keyCode,
                                                            std::uint32_t modifiers) {
  auto id = simHotKeyIDFor(*this, keyCode, modifiers);
  if (!id) {
    return std::nullopt;
  }
  return sendEvent(HotKeyEvent{{kEventClassKeyboard, kEventHotKeyReleased}, id});
}

std::size_t SimGlobalHotKeys::installedHandlerCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->handlers.size();
}

std::vector<SimGlobalHotKeys::RegisteredHotKey> SimGlobalHotKeys::registeredHotKeys() const {
  std::lock_guard lock(shared_->mutex);
  std::vector<RegisteredHotKey> keys;
  for (const auto& hotKey : shared_->hotKeys) {
    keys.push_back(hotKey.key);
  }
  return keys;
}

}  // namespace lumaro::platform
