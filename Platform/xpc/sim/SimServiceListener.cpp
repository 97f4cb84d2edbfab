#include "Platform/xpc/sim/SimServiceListener.h"

#include <optional>

namespace lumaro::platform {

struct SimServiceListener::State {
  std::mutex mutex;
  ServiceListenerDelegate* delegate = nullptr;
  bool resumed = false;
  bool silent = false;
  std::vector<std::string> requirements;
};

// Both ends of one connection: the service's view of it and what the client drives.
struct SimServiceClient::Link final : ServiceConnection {
  Link(CodeSigningIdentity peer, std::function<bool()> silent,
       std::function<void(const std::string&)> noteRequirement)
      : peer(std::move(peer)),
        silent(std::move(silent)),
        noteRequirement(std::move(noteRequirement)) {}

  void setCodeSigningRequirement(std::string text) override {
    noteRequirement(text);
    std::lock_guard lock(mutex);
    requirement = std::move(text);
  }
  void setExportedObject(ServiceRequestHandler handler) override {
    std::lock_guard lock(mutex);
    exported = std::move(handler);
  }
  void setInvalidationHandler(std::function<void()> handler) override {
    std::lock_guard lock(mutex);
    onInvalidated = std::move(handler);
  }
  void setInterruptionHandler(std::function<void()> handler) override {
    std::lock_guard lock(mutex);
    onInterrupted = std::move(handler);
  }
  void resume() override {
    bool refused = false;
    {
      std::lock_guard lock(mutex);
      resumed = true;
      refused = requirement && !satisfiesCodeRequirement(peer, *requirement);
    }
    if (refused) {
      end(false);
    }
  }

  // Ends the connection once: the interruption handler first when the peer's process went
  // away, then the invalidation handler; neither runs again.
  void end(bool interrupted) {
    std::function<void()> invalidated;
    std::function<void()> interruptedHandler;
    {
      std::lock_guard lock(mutex);
      if (ended) {
        return;
      }
      ended = true;
      invalidated = std::move(onInvalidated);
      interruptedHandler = std::move(onInterrupted);
      exported = nullptr;
    }
    if (interrupted && interruptedHandler) {
      interruptedHandler();
    }
    if (invalidated) {
      invalidated();
    }
  }

  const CodeSigningIdentity peer;
  const std::function<bool()> silent;
  const std::function<void(const std::string&)> noteRequirement;
  mutable std::mutex mutex;
  std::optional<std::string> requirement;
  ServiceRequestHandler exported;
  std::function<void()> onInvalidated;
  std::function<void()> onInterrupted;
  bool resumed = false;
  bool ended = false;
};

SimServiceClient::~SimServiceClient() {
  link_->end(false);
}

void SimServiceClient::send(const std::string& selector, ServiceReply reply) {
  ServiceRequestHandler exported;
  {
    std::lock_guard lock(link_->mutex);
    if (link_->ended || !link_->resumed) {
      return;
    }
    exported = link_->exported;
  }
  if (!exported || link_->silent()) {
    return;
  }
  if (!exported(selector, std::move(reply))) {
    link_->end(false);
  }
}

void SimServiceClient::invalidate() {
  link_->end(false);
}

void SimServiceClient::interrupt() {
  link_->end(true);
}

bool SimServiceClient::isInvalidated() const {
  std::lock_guard lock(link_->mutex);
  return link_->ended;
}

SimServiceListener::SimServiceListener() : state_(std::make_shared<State>()) {}

SimServiceListener::~SimServiceListener() = default;

void SimServiceListener::setDelegate(ServiceListenerDelegate& delegate) {
  std::lock_guard lock(state_->mutex);
  state_->delegate = &delegate;
}

void SimServiceListener::resume() {
  std::lock_guard lock(state_->mutex);
  state_->resumed = true;
}

std::unique_ptr<SimServiceClient> SimServiceListener::connect(CodeSigningIdentity peer) {
  std::weak_ptr<State> weak = state_;
  auto link = std::make_shared<SimServiceClient::Link>(
      std::move(peer),
      [weak] {
        auto state = weak.lock();
        if (!state) {
          return true;
        }
        std::lock_guard lock(state->mutex);
        return state->silent;
      },
      [weak](const std::string& requirement) {
        if (auto state = weak.lock()) {
          std::lock_guard lock(state->mutex);
          state->requirements.push_back(requirement);
        }
      });
  std::unique_ptr<SimServiceClient> client(new SimServiceClient(link));
  ServiceListenerDelegate* delegate = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->resumed) {
      delegate = state_->delegate;
    }
  }
  if (!delegate || !delegate->shouldAcceptNewConnection(*link)) {
    link->end(false);
  }
  return client;
}

void SimServiceListener::silence() {
  std::lock_guard lock(state_->mutex);
  state_->silent = true;
}

std::vector<std::string> SimServiceListener::requirements() const {
  std::lock_guard lock(state_->mutex);
  return state_->requirements;
}

}  // namespace lumaro::platform
