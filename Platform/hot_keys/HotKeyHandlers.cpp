#include "Platform/hot_keys/HotKeyHandlers.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace lumaro::platform {

struct HotKeyHandlerList::Shared {
  struct Handler {
    std::uint64_t number = 0;
    std::vector<HotKeyEventType> types;
    std::shared_ptr<const HotKeyEventHandler> handler;
  };
  mutable std::mutex mutex;
  std::uint64_t nextNumber = 1;
  std::vector<Handler> handlers;  // newest first
};

namespace {

class ListedHotKeyHandler final : public HotKeyHandlerInstallation {
 public:
  ListedHotKeyHandler(std::weak_ptr<HotKeyHandlerList::Shared> shared, std::uint64_t number)
      : shared_(std::move(shared)), number_(number) {}
  ~ListedHotKeyHandler() override {
    if (auto shared = shared_.lock()) {
      std::lock_guard lock(shared->mutex);
      std::erase_if(shared->handlers,
                    [this](const auto& handler) { return handler.number == number_; });
    }
  }

 private:
  std::weak_ptr<HotKeyHandlerList::Shared> shared_;
  std::uint64_t number_;
};

}  // namespace

HotKeyHandlerList::HotKeyHandlerList() : shared_(std::make_shared<Shared>()) {}

HotKeyHandlerList::~HotKeyHandlerList() = default;

std::unique_ptr<HotKeyHandlerInstallation> HotKeyHandlerList::install(
    std::vector<HotKeyEventType> types, HotKeyEventHandler handler) {
  std::lock_guard lock(shared_->mutex);
  const std::uint64_t number = shared_->nextNumber++;
  shared_->handlers.insert(
      shared_->handlers.begin(),
      Shared::Handler{number, std::move(types),
                      std::make_shared<const HotKeyEventHandler>(std::move(handler))});
  return std::make_unique<ListedHotKeyHandler>(shared_, number);
}

HotKeyStatus HotKeyHandlerList::send(const HotKeyEvent& event) const {
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const HotKeyEventHandler>>> handlers;
  {
    std::lock_guard lock(shared_->mutex);
    for (const auto& handler : shared_->handlers) {
      if (std::ranges::find(handler.types, event.type) != handler.types.end()) {
        handlers.emplace_back(handler.number, handler.handler);
      }
    }
  }
  HotKeyStatus status = kEventNotHandledError;
  for (const auto& [number, handler] : handlers) {
    // One removed meanwhile (by a handler asked before it, say) is not asked.
    if (!isInstalled(number)) {
      continue;
    }
    status = (*handler)(event);
    if (status != kEventNotHandledError) {
      break;
    }
  }
  return status;
}

bool HotKeyHandlerList::isInstalled(std::uint64_t number) const {
  std::lock_guard lock(shared_->mutex);
  return std::ranges::any_of(shared_->handlers,
                             [number](const auto& handler) { return handler.number == number; });
}

std::size_t HotKeyHandlerList::size() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->handlers.size();
}

}  // namespace lumaro::platform
