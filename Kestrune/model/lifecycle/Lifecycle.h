#pragma once

// The coordinator's lifecycle: whether it has started, its start and stop, and the desktop
// observers it installs while started (the changes that end every press, and the application's
// termination, which stops it). Owned by the coordinator; main queue only.

#include <vector>

#include "Foundation/Signal.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class BundleInformation;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class LifecyclePort;

// What the voice road's tests reach of the lifecycle: a started coordinator without the start's
// side effects. The lifecycle implements it with a private member; a test converts the role to
// this port.
class LifecycleTestPort {
 public:
  LifecycleTestPort(const LifecycleTestPort&) = delete;
  LifecycleTestPort& operator=(const LifecycleTestPort&) = delete;

  virtual void markStarted() = 0;

 protected:
  LifecycleTestPort() = default;
  ~LifecycleTestPort() = default;
};

class Lifecycle final : public LifecycleTestPort {
 public:
  // Each reference outlives the role.
  struct Services {
    lumaro::MainQueue& mainQueue;
    lumaro::platform::Workspace& workspace;
    const lumaro::platform::BundleInformation& bundle;
  };

  Lifecycle(Services services, LifecyclePort& port);
  ~Lifecycle();
  Lifecycle(const Lifecycle&) = delete;
  Lifecycle& operator=(const Lifecycle&) = delete;

  // The coordinator's services have been started and not stopped since.
  bool started() const { return started_; }
  // Starts the roads and observes the desktop, once.
  void startIfNeeded();
  // Stops every road; started or not, it ends the button interactions and voice helpers. Safe to
  // repeat.
  void stop();

  // How many desktop changes end every press, and whether termination stops the coordinator.
  std::size_t buttonObserverCount() const { return buttonObservers_.size(); }
  bool followsTermination() const { return terminationObserver_.isActive(); }

 private:
  void markStarted() override { started_ = true; }

  lumaro::MainQueue& mainQueue_;
  lumaro::platform::Workspace& workspace_;
  const lumaro::platform::BundleInformation& bundle_;
  LifecyclePort& port_;

  bool started_ = false;
  lumaro::Subscription terminationObserver_;
  std::vector<lumaro::Subscription> buttonObservers_;
};

}  // namespace kestrune
