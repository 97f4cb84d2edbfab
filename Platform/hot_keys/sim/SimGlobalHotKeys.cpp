#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "Platform/hot_keys/HotKeyHandlers.h"

namespace lumaro::platform {

struct SimGlobalHotKeys::Shared {
  struct HotKey {
    std::uint64_t number = 0;
    RegisteredHotKey key;
  };

  mutable std::mutex mutex;
  std::uint64_t nextNumber = 1;
  std::optional<HotKeyStatus> failingInstallation;
  std::optional<HotKeyStatus> failingRegistration;
  std::optional<HotKeyStatus> refusingRegistrations;
  std::set<std::uint16_t> heldKeys;
  HotKeyHandlerList handlers;
  std::vector<HotKey> hotKeys;
};

namespace {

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
  {
    std::lock_guard lock(shared_->mutex);
    if (auto status = std::exchange(shared_->failingInstallation, std::nullopt)) {
      return unexpected(*status);
    }
  }
  return shared_->handlers.install(std::move(types), std::move(handler));
}

Expected<std::unique_ptr<HotKeyRegistration>, HotKeyStatus> SimGlobalHotKeys::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) {
  std::lock_guard lock(shared_->mutex);
  if (auto status = std::exchange(shared_->failingRegistration, std::nullopt)) {
    return unexpected(*status);
  }
  if (shared_->refusingRegistrations) {
    return unexpected(*shared_->refusingRegistrations);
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
  return shared_->handlers.send(event);
}

void SimGlobalHotKeys::refuseRegistrations(std::optional<HotKeyStatus> status) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusingRegistrations = status;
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
