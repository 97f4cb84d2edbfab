#pragma once

// What every backend keeps for one peer connection: the requirement, exported object and
// handlers it was given, and its single end. Any thread.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/xpc/ServiceConnection.h"

namespace lumaro::platform {

class HandledServiceConnection : public ServiceConnection {
 public:
  void setCodeSigningRequirement(std::string requirement) override;
  void setExportedObject(ServiceRequestHandler handler) override;
  void setInvalidationHandler(std::function<void()> handler) override;
  void setInterruptionHandler(std::function<void()> handler) override;

 protected:
  std::optional<std::string> requirement() const;
  // The exported object; none before it is set and once the connection has ended.
  ServiceRequestHandler exportedObject() const;
  // Ends the connection once, with one handler: the interruption handler when the peer's
  // process went away (and one is set), else the invalidation handler.
  void end(bool interrupted);
  bool hasEnded() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> requirement_;
  ServiceRequestHandler exported_;
  std::function<void()> onInvalidated_;
  std::function<void()> onInterrupted_;
  bool ended_ = false;
};

}  // namespace lumaro::platform
