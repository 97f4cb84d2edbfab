#include "Platform/events/sim/SimGlobalEventMonitor.h"

#include <map>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"

namespace lumaro::platform {

// Held weakly by deliveries still queued, which do nothing once the simulation has gone.
struct SimGlobalEventMonitor::State {
  std::map<std::uint64_t, std::function<void(std::uint64_t)>> modifierFlagsHandlers;
  std::map<std::uint64_t, std::function<void()>> mouseDownHandlers;
  std::map<std::uint64_t, std::function<void()>> leftMouseDownHandlers;
  std::uint64_t nextToken = 1;
  bool refusing = false;
};

SimGlobalEventMonitor::SimGlobalEventMonitor(MainQueue& mainQueue)
    : mainQueue_(mainQueue), state_(std::make_shared<State>()) {}

SimGlobalEventMonitor::~SimGlobalEventMonitor() = default;

std::optional<EventMonitorToken> SimGlobalEventMonitor::addModifierFlagsMonitor(
    std::function<void(std::uint64_t modifierFlags)> handler) {
  if (state_->refusing) {
    return std::nullopt;
  }
  const std::uint64_t token = state_->nextToken++;
  state_->modifierFlagsHandlers.emplace(token, std::move(handler));
  return EventMonitorToken{token};
}

std::optional<EventMonitorToken> SimGlobalEventMonitor::addMouseDownMonitor(
    std::function<void()> handler) {
  if (state_->refusing) {
    return std::nullopt;
  }
  const std::uint64_t token = state_->nextToken++;
  state_->mouseDownHandlers.emplace(token, std::move(handler));
  return EventMonitorToken{token};
}

std::optional<EventMonitorToken> SimGlobalEventMonitor::addLeftMouseDownMonitor(
    std::function<void()> handler) {
  if (state_->refusing) {
    return std::nullopt;
  }
  const std::uint64_t token = state_->nextToken++;
  state_->leftMouseDownHandlers.emplace(token, std::move(handler));
  return EventMonitorToken{token};
}

void SimGlobalEventMonitor::removeMonitor(EventMonitorToken token) {
  state_->modifierFlagsHandlers.erase(token.value);
  state_->mouseDownHandlers.erase(token.value);
  state_->leftMouseDownHandlers.erase(token.value);
}

void SimGlobalEventMonitor::changeModifierFlags(std::uint64_t modifierFlags) {
  for (const auto& [token, handler] : state_->modifierFlagsHandlers) {
    mainQueue_.post([weak = std::weak_ptr<State>(state_), token, modifierFlags] {
      auto state = weak.lock();
      if (!state) {
        return;
      }
      auto found = state->modifierFlagsHandlers.find(token);
      if (found != state->modifierFlagsHandlers.end()) {
        // A copy: the handler may remove its own monitor.
        auto handler = found->second;
        handler(modifierFlags);
      }
    });
  }
}

void SimGlobalEventMonitor::clickMouse(MouseButtonKind button) {
  using Handlers = std::map<std::uint64_t, std::function<void()>>;
  const auto deliver = [this](const Handlers& handlers, Handlers State::*kind) {
    for (const auto& [token, handler] : handlers) {
      mainQueue_.post([weak = std::weak_ptr<State>(state_), token, kind] {
        auto state = weak.lock();
        if (!state) {
          return;
        }
        auto found = ((*state).*kind).find(token);
        if (found != ((*state).*kind).end()) {
          // A copy: the handler may remove its own monitor.
          auto handler = found->second;
          handler();
        }
      });
    }
  };
  deliver(state_->mouseDownHandlers, &State::mouseDownHandlers);
  if (button == MouseButtonKind::left) {
    deliver(state_->leftMouseDownHandlers, &State::leftMouseDownHandlers);
  }
}

void SimGlobalEventMonitor::refuseInstallation(bool refusing) {
  state_->refusing = refusing;
}

std::size_t SimGlobalEventMonitor::installedMonitorCount() const {
  return state_->modifierFlagsHandlers.size() + state_->mouseDownHandlers.size() +
         state_->leftMouseDownHandlers.size();
}

}  // namespace lumaro::platform
