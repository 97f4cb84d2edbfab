#include "Platform/events/linux/X11GlobalEventMonitor.h"

#include <map>
#include <optional>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Platform/events/linux/X11RawInput.h"

namespace lumaro::platform {

// Shared with the reader thread; `closed` (under the mutex) keeps it off the main queue once the
// monitor has gone.
struct X11GlobalEventMonitor::State {
  explicit State(MainQueue& mainQueue) : mainQueue(mainQueue) {}

  MainQueue& mainQueue;
  std::mutex mutex;
  bool closed = false;
  std::optional<std::uint64_t> lastFlags;
  // Main queue only.
  std::map<std::uint64_t, std::function<void(std::uint64_t)>> modifierFlagsHandlers;
  std::map<std::uint64_t, std::function<void()>> mouseDownHandlers;
  std::map<std::uint64_t, std::function<void()>> leftMouseDownHandlers;
  std::uint64_t nextToken = 1;

  // On the reader thread.
  void heard(const X11RawInputEvent& input, const std::shared_ptr<State>& self) {
    const InputEvent& event = input.event;
    std::lock_guard lock(mutex);
    if (closed) {
      return;
    }
    const std::weak_ptr<State> weak = self;
    if (event.type == EventType::flagsChanged) {
      if (std::exchange(lastFlags, event.flags) == event.flags) {
        return;
      }
      mainQueue.post([weak, flags = event.flags] {
        if (auto state = weak.lock()) {
          // A copy: a handler may remove monitors.
          const auto handlers = state->modifierFlagsHandlers;
          for (const auto& [token, handler] : handlers) {
            if (state->modifierFlagsHandlers.contains(token)) {
              handler(flags);
            }
          }
        }
      });
    } else if (event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown ||
               event.type == EventType::otherMouseDown) {
      mainQueue.post([weak, left = event.type == EventType::leftMouseDown] {
        if (auto state = weak.lock()) {
          const auto handlers = state->mouseDownHandlers;
          for (const auto& [token, handler] : handlers) {
            if (state->mouseDownHandlers.contains(token)) {
              handler();
            }
          }
          const auto leftHandlers = left ? state->leftMouseDownHandlers : decltype(handlers){};
          for (const auto& [token, handler] : leftHandlers) {
            if (state->leftMouseDownHandlers.contains(token)) {
              handler();
            }
          }
        }
      });
    }
  }
};

X11GlobalEventMonitor::X11GlobalEventMonitor(MainQueue& mainQueue, std::string displayName)
    : displayName_(std::move(displayName)), state_(std::make_shared<State>(mainQueue)) {}

X11GlobalEventMonitor::~X11GlobalEventMonitor() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
  }
  rawInput_.reset();
}

bool X11GlobalEventMonitor::listen() {
  if (!rawInput_) {
    rawInput_ = X11RawInput::start(
        displayName_, "Lumaro.X11Monitor",
        [state = state_](const X11RawInputEvent& input) { state->heard(input, state); });
  }
  return rawInput_ != nullptr;
}

std::optional<EventMonitorToken> X11GlobalEventMonitor::addModifierFlagsMonitor(
    std::function<void(std::uint64_t modifierFlags)> handler) {
  if (!listen()) {
    return std::nullopt;
  }
  const std::uint64_t token = state_->nextToken++;
  state_->modifierFlagsHandlers.emplace(token, std::move(handler));
  return EventMonitorToken{token};
}

std::optional<EventMonitorToken> X11GlobalEventMonitor::addMouseDownMonitor(
    std::function<void()> handler) {
  if (!listen()) {
    return std::nullopt;
  }
  const std::uint64_t token = state_->nextToken++;
  state_->mouseDownHandlers.emplace(token, std::move(handler));
  return EventMonitorToken{token};
}

std::optional<EventMonitorToken> X11GlobalEventMonitor::addLeftMouseDownMonitor(
    std::function<void()> handler) {
  if (!listen()) {
    return std::nullopt;
  }
  const std::uint64_t token = state_->nextToken++;
  state_->leftMouseDownHandlers.emplace(token, std::move(handler));
  return EventMonitorToken{token};
}

void X11GlobalEventMonitor::removeMonitor(EventMonitorToken token) {
  state_->modifierFlagsHandlers.erase(token.value);
  state_->mouseDownHandlers.erase(token.value);
  state_->leftMouseDownHandlers.erase(token.value);
}

}  // namespace lumaro::platform
