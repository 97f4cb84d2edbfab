#include "Platform/xpc/sim/SimServiceListener.h"

#include <atomic>

#include "Platform/xpc/HandledServiceConnection.h"

namespace lumaro::platform {

struct SimServiceListener::State {
  std::mutex mutex;
  ServiceListenerDelegate* delegate = nullptr;
  bool resumed = false;
  bool silent = false;
  std::vector<std::string> requirements;
};

// Both ends of one connection: the service's view of it and what the client drives.
struct SimServiceClient::Link final : HandledServiceConnection {
  Link(CodeSigningIdentity peer, std::function<bool()> silent,
       std::function<void(const std::string&)> noteRequirement)
      : peer(std::move(peer)),
        silent(std::move(silent)),
        noteRequirement(std::move(noteRequirement)) {}

  void setCodeSigningRequirement(std::string text) override {
    noteRequirement(text);
    HandledServiceConnection::setCodeSigningRequirement(std::move(text));
  }
  void resume() override {
    resumed = true;
    auto wanted = requirement();
    if (wanted && !satisfiesCodeRequirement(peer, *wanted)) {
      end(false);
    }
  }

  using HandledServiceConnection::end;
  using HandledServiceConnection::exportedObject;
  using HandledServiceConnection::hasEnded;

  const CodeSigningIdentity peer;
  const std::function<bool()> silent;
  const std::function<void(const std::string&)> noteRequirement;
  std::atomic<bool> resumed = false;
};

SimServiceClient::~SimServiceClient() {
  link_->end(false);
}

void SimServiceClient::send(const std::string& selector, ServiceReply reply) {
  ServiceRequestHandler exported = link_->resumed ? link_->exportedObject() : nullptr;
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
  return link_->hasEnded();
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
