#pragma once

// The copies of the application running for this user and support folder: who they are, which
// has finished launching, and how one is asked to come forward with a later launch's addresses
// and files. Main queue only, except where a member says otherwise.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace kestrune {

struct RunningCopy {
  std::int32_t processIdentifier = 0;
  // It has finished launching and takes activations.
  bool finishedLaunching = false;
  friend bool operator==(const RunningCopy&, const RunningCopy&) = default;
};

class RunningCopies {
 public:
  // An activation a later launch sent: its addresses and files, none for a bare activation.
  using ActivationHandler = std::function<void(std::vector<std::string> items)>;

  virtual ~RunningCopies() = default;

  // This process joins the running copies, until it ends.
  virtual void registerLaunch() = 0;
  // The running copies, this one included, in the order they are listed.
  virtual std::vector<RunningCopy> runningCopies() = 0;
  // Brings the copy forward, handing it the items; false when it could not be reached. A copy
  // still starting up is given a while to take them.
  virtual bool activate(const RunningCopy& copy, const std::vector<std::string>& items) = 0;
  // This copy is the application: from now on later launches can hand it their items, which
  // are kept until it has finished launching.
  virtual void startListening() = 0;
  // This copy has finished launching: from now on later launches find it so, and their
  // activations, those kept meanwhile first, reach `handler` on `mainQueue`, which outlives
  // this object.
  virtual void announceFinishedLaunching(lumaro::MainQueue& mainQueue,
                                         ActivationHandler handler) = 0;
};

}  // namespace kestrune
