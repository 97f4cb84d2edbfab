#include "Platform/xpc/sim/SimServiceConnector.h"

#include <algorithm>

namespace lumaro::platform {

void SimServiceClientConnection::setCodeSigningRequirement(std::string requirement) {
  std::lock_guard lock(mutex_);
  requirement_ = std::move(requirement);
}

void SimServiceClientConnection::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  invalidation_ = std::move(handler);
}

void SimServiceClientConnection::setInterruptionHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  interruption_ = std::move(handler);
}

void SimServiceClientConnection::resume() {
  std::lock_guard lock(mutex_);
  resumed_ = true;
}

void SimServiceClientConnection::send(std::string_view selector, ServiceReply reply,
                                      std::function<void()> onError) {
  std::optional<std::pair<bool, std::string>> immediate;
  {
    std::unique_lock lock(mutex_);
    sent_.emplace_back(selector);
    if (ended_) {
      lock.unlock();
      if (onError)
        onError();
      return;
    }
    auto responder = responder_;
    lock.unlock();
    if (responder)
      immediate = responder(selector);
    if (!immediate) {
      lock.lock();
      pending_.emplace_back(std::string(selector), std::move(reply), std::move(onError));
      return;
    }
  }
  reply(immediate->first, std::move(immediate->second));
}

void SimServiceClientConnection::invalidate() {
  finish(false);
}

bool SimServiceClientConnection::finish(bool interrupted) {
  std::vector<Pending> failed;
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    if (ended_)
      return false;
    ended_ = true;
    failed.swap(pending_);
    handler = interrupted ? interruption_ : invalidation_;
  }
  for (auto& request : failed)
    request.fail();
  if (handler)
    handler();
  return true;
}

std::string SimServiceClientConnection::serviceName() const {
  std::lock_guard lock(mutex_);
  return name_;
}

std::string SimServiceClientConnection::requirement() const {
  std::lock_guard lock(mutex_);
  return requirement_;
}

bool SimServiceClientConnection::resumed() const {
  std::lock_guard lock(mutex_);
  return resumed_;
}

bool SimServiceClientConnection::invalidated() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::vector<std::string> SimServiceClientConnection::sentSelectors() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

bool SimServiceClientConnection::answer(std::string_view selector, bool ok, std::string detail) {
  std::optional<Pending> request;
  {
    std::lock_guard lock(mutex_);
    auto found = std::ranges::find_if(
        pending_, [&](const Pending& waiting) { return waiting.selector() == selector; });
    if (found == pending_.end())
      return false;
    request.emplace(std::move(*found));
    pending_.erase(found);
  }
  request->answer(ok, std::move(detail));
  return true;
}

void SimServiceClientConnection::end(bool interrupted) {
  finish(interrupted);
}

std::shared_ptr<ServiceClientConnection> SimServiceConnector::connectToService(
    std::string_view name) {
  auto connection = std::make_shared<SimServiceClientConnection>();
  std::lock_guard lock(mutex_);
  connection->name_ = std::string(name);
  connection->responder_ = responder_;
  connections_.push_back(connection);
  return connection;
}

void SimServiceConnector::setResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

std::size_t SimServiceConnector::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

std::shared_ptr<SimServiceClientConnection> SimServiceConnector::connection(
    std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < connections_.size() ? connections_[index] : nullptr;
}

std::shared_ptr<SimServiceClientConnection> SimServiceConnector::lastConnection() const {
  std::lock_guard lock(mutex_);
  return connections_.empty() ? nullptr : connections_.back();
}

}  // namespace lumaro::platform
