#pragma once

// Connections to a scripted service: each request is held until the test answers it, fails it
// or ends the connection; a responder may answer requests as they come. Everything runs inline
// on the calling thread. Any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/xpc/ServiceClient.h"

namespace lumaro::platform {

class SimServiceClientConnection final : public ServiceClientConnection {
 public:
  void setCodeSigningRequirement(std::string requirement) override;
  void setInvalidationHandler(std::function<void()> handler) override;
  void setInterruptionHandler(std::function<void()> handler) override;
  void resume() override;
  void send(std::string_view selector, ServiceReply reply, std::function<void()> onError) override;
  void invalidate() override;

  // Test controls.
  std::string serviceName() const;
  std::string requirement() const;
  bool resumed() const;
  bool invalidated() const;
  // The selectors sent so far, in order.
  std::vector<std::string> sentSelectors() const;
  // Answers the oldest outstanding request with this selector; false when there is none.
  bool answer(std::string_view selector, bool ok, std::string detail);
  // The connection fails from the service's side: outstanding requests fail, then the
  // invalidation (or, when `interrupted`, the interruption) handler runs.
  void end(bool interrupted = false);

 private:
  friend class SimServiceConnector;
  // A request waiting for its answer: the reply and the error handler its sender gave, one of
  // which runs, once.
  class Pending {
   public:
    Pending(std::string selector, ServiceReply reply, std::function<void()> onError)
        : selector_(std::move(selector)), reply_(std::move(reply)), onError_(std::move(onError)) {}
    const std::string& selector() const { return selector_; }
    void answer(bool ok, std::string detail) { reply_(ok, std::move(detail)); }
    void fail() {
      if (onError_)
        onError_();
    }

   private:
    std::string selector_;
    ServiceReply reply_;
    std::function<void()> onError_;
  };
  // Ends the connection once; false when it had already ended.
  bool finish(bool interrupted);

  mutable std::mutex mutex_;
  std::string name_;
  std::string requirement_;
  std::function<void()> invalidation_;
  std::function<void()> interruption_;
  std::function<std::optional<std::pair<bool, std::string>>(std::string_view)> responder_;
  bool resumed_ = false;
  bool ended_ = false;
  std::vector<std::string> sent_;
  std::vector<Pending> pending_;
};

class SimServiceConnector final : public ServiceConnector {
 public:
  // Answers a request at once when it returns a value; otherwise the request waits.
  using Responder = std::function<std::optional<std::pair<bool, std::string>>(std::string_view)>;

  std::shared_ptr<ServiceClientConnection> connectToService(std::string_view name) override;

  // Test controls. The responder applies to connections made after it is set.
  void setResponder(Responder responder);
  std::size_t connectionCount() const;
  std::shared_ptr<SimServiceClientConnection> connection(std::size_t index) const;
  std::shared_ptr<SimServiceClientConnection> lastConnection() const;

 private:
  mutable std::mutex mutex_;
  Responder responder_;
  std::vector<std::shared_ptr<SimServiceClientConnection>> connections_;
};

}  // namespace lumaro::platform
