#pragma once

// The coordinator's Chromecast remote alone, on the simulated host of a coordinator testbed and
// its virtual time: made with the testbed's scripted facade, over a recording fake of its port
// and published properties of its own, which a test sets as the other roles would.

#include <memory>

#include "Foundation/Signal.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingChromecastRemotePort.h"

namespace kestrune::test {

class ChromecastRemoteTestbed {
 public:
  // The testbed outlives this one.
  explicit ChromecastRemoteTestbed(BridgeAppModelTestbed& bed) : bed_(bed) {}
  ChromecastRemoteTestbed(const ChromecastRemoteTestbed&) = delete;
  ChromecastRemoteTestbed& operator=(const ChromecastRemoteTestbed&) = delete;
  ~ChromecastRemoteTestbed() {
    remote_.reset();
    bed_.mainQueue().runDue();
  }

  // Makes the role (replacing one made before) with its facade and callbacks, which the
  // testbed's chromecast() scripts.
  ChromecastRemote& make() {
    remote_.reset();
    dependencies_ = std::make_unique<BridgeAppModelDependencies>(bed_.dependencies());
    remote_ = std::make_unique<ChromecastRemote>(
        ChromecastRemote::Services{
            .preferences = bed_.settings().preferences(),
            .profiles = bed_.settings().profiles(),
            .onboarding = bed_.settings().onboarding(),
            .usage = bed_.settings().usage(),
            .macroFeature = dependencies_->macroFeature,
            .mainQueue = bed_.mainQueue(),
            .accessibility = dependencies_->platform.accessibility,
            .makeFeature = dependencies_->makeChromecastFeature,
            .objectWillChange = objectWillChange_,
        },
        published_,
        ChromecastRemote::Writes{
            .chromecastStatus = published_.chromecastStatus,
            .k4HCIStatus = published_.k4HCIStatus,
            .activeChromecastControlIDs = published_.activeChromecastControlIDs,
            .chromecastDeclaredCapabilities = published_.chromecastDeclaredCapabilities,
        },
        port_);
    remote_->installCallbacks();
    return *remote_;
  }

  ChromecastRemote& remote() { return *remote_; }
  BridgeAppModelPublished& published() { return published_; }
  RecordingChromecastRemotePort& port() { return port_; }
  lumaro::Signal<>& objectWillChange() { return objectWillChange_; }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  lumaro::Signal<> objectWillChange_;
  RecordingChromecastRemotePort port_;
  std::unique_ptr<BridgeAppModelDependencies> dependencies_;
  std::unique_ptr<ChromecastRemote> remote_;
};

}  // namespace kestrune::test
