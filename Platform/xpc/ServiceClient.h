#pragma once

// The client's side of a connection to a named service: a connector opens a connection by the
// service's name, the client sets the requirement the service must meet and its handlers,
// resumes it and sends requests, each answered once through its reply or, when the connection
// fails first, through its error handler. Backends: SimServiceConnector (scripted services),
// UnixSocketServiceConnector (a Unix stream socket). Handlers run on the backend's threads.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/xpc/ServiceConnection.h"

namespace lumaro::platform {

class ServiceClientConnection {
 public:
  virtual ~ServiceClientConnection() = default;

  // The requirement the service must meet; a service that does not is never reached, and every
  // request fails through its error handler.
  virtual void setCodeSigningRequirement(std::string requirement) = 0;
  // The connection has ended for good. It ends once, with this or the interruption handler.
  virtual void setInvalidationHandler(std::function<void()> handler) = 0;
  // The service's process went away; the connection has ended.
  virtual void setInterruptionHandler(std::function<void()> handler) = 0;
  virtual void resume() = 0;
  // Sends one request. Its reply, or its error handler when the connection fails before the
  // reply, runs at most once; a silent service runs neither.
  virtual void send(std::string_view selector, ServiceReply reply,
                    std::function<void()> onError) = 0;
  // Ends the connection from this side: outstanding requests fail, the invalidation handler runs.
  virtual void invalidate() = 0;
};

// Opens connections to named services. Any thread.
class ServiceConnector {
 public:
  virtual ~ServiceConnector() = default;
  // A new connection, not yet resumed, to the privileged service of this name.
  virtual std::shared_ptr<ServiceClientConnection> connectToService(std::string_view name) = 0;
};

}  // namespace lumaro::platform
