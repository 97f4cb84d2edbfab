#pragma once

// Connections to a named service: the service's listener, which hands each new peer to its
// delegate, and the peer connections, which carry requests named by a selector, each answered
// once with a Boolean and a detail text. Backends: SimServiceListener (in-process peers with a
// scripted signing identity), UnixSocketServiceListener (a Unix stream socket). Handlers run on
// the backend's connection threads, several connections at once.

#include <functional>
#include <string>
#include <string_view>

namespace lumaro::platform {

// The answer to one request; called once.
using ServiceReply = std::function<void(bool ok, std::string detail)>;
// Answers one request, now or later, through the reply. Returns false when the selector is not
// one the exported object answers: the connection then ends.
using ServiceRequestHandler = std::function<bool(std::string_view selector, ServiceReply reply)>;

// One peer's connection as the listener's side sees it. Set up before resume(); the handlers
// then run on the connection's thread.
class ServiceConnection {
 public:
  virtual ~ServiceConnection() = default;

  // The code requirement the peer must meet; a peer that does not is refused and the connection
  // ends before any request reaches the exported object.
  virtual void setCodeSigningRequirement(std::string requirement) = 0;
  virtual void setExportedObject(ServiceRequestHandler handler) = 0;
  // The connection has ended for good (the peer left or was refused). A connection ends once,
  // with either this handler or the interruption handler.
  virtual void setInvalidationHandler(std::function<void()> handler) = 0;
  // The peer's process went away unexpectedly; the connection has ended.
  virtual void setInterruptionHandler(std::function<void()> handler) = 0;
  virtual void resume() = 0;
};

// Decides about each new connection, on the listener's thread.
class ServiceListenerDelegate {
 public:
  virtual ~ServiceListenerDelegate() = default;
  // Configures the connection and resumes it; false refuses it.
  virtual bool shouldAcceptNewConnection(ServiceConnection& connection) = 0;
};

// A named service's listener. Any thread.
class ServiceListener {
 public:
  virtual ~ServiceListener() = default;
  // The delegate outlives the listener.
  virtual void setDelegate(ServiceListenerDelegate& delegate) = 0;
  // Starts handing new connections to the delegate.
  virtual void resume() = 0;
};

}  // namespace lumaro::platform
