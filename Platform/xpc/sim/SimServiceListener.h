#pragma once

// A named service's listener whose peers live in this process: a test connects a client with a
// scripted signing identity, sends selectors and sees the replies. Everything runs inline on the
// calling thread, so several test threads are several connections' queues. The faults: a
// silent service (requests are taken and never answered), and a connection invalidated or
// interrupted from outside. Any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/code_signing/CodeRequirement.h"
#include "Platform/xpc/ServiceConnection.h"

namespace lumaro::platform {

class SimServiceListener;

// The client's end of one simulated connection. Ending it (destruction) invalidates the
// connection, as a client process that exits does.
class SimServiceClient {
 public:
  ~SimServiceClient();
  SimServiceClient(const SimServiceClient&) = delete;
  SimServiceClient& operator=(const SimServiceClient&) = delete;

  // Sends a request; the reply arrives inline, later, or never (a silent or ended connection).
  void send(const std::string& selector, ServiceReply reply);
  // The connection ends: the service's invalidation handler runs.
  void invalidate();
  // The client's process went away: the connection ends with the service's interruption
  // handler.
  void interrupt();
  // Whether the service refused or ended the connection, or the client invalidated it.
  bool isInvalidated() const;

  struct Link;

 private:
  friend class SimServiceListener;
  explicit SimServiceClient(std::shared_ptr<Link> link) : link_(std::move(link)) {}
  std::shared_ptr<Link> link_;
};

class SimServiceListener final : public ServiceListener {
 public:
  SimServiceListener();
  ~SimServiceListener() override;

  void setDelegate(ServiceListenerDelegate& delegate) override;
  void resume() override;

  // Test controls.
  // A new connection from a peer with this identity, offered to the delegate at once. Before
  // resume() no peer is served and the client is invalidated.
  std::unique_ptr<SimServiceClient> connect(CodeSigningIdentity peer);
  // From now on requests reach nobody and are never answered.
  void silence();
  // The requirement each connection was given, in the order they came.
  std::vector<std::string> requirements() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
